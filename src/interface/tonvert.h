/* tonvert's C interface: decodes MYM chip-music register logs frame by frame and writes them as
 * PSG files, optionally moved to a chip with another clock. C99, and valid C++ too.
 *
 * A MYM tune is the values of the 14 sound registers R0..R13 of an AY-3-8910 family chip, once a
 * frame; a PSG file writes every register in every frame (R13 only in frames in which its value is
 * not 0xFF). The decoder keeps its whole state in a tonvert_mym_decoder of fixed size that the
 * caller places where it likes; no function of this interface allocates, and nothing in it is
 * global or thread-local, so every function may be called from several threads at once as long
 * as they work on different decoders. No function reads or writes outside the buffers it is
 * given, whatever the bytes of a source hold. No function uses more than 4 KiB of stack, besides
 * what the caller's read and write functions use.
 *
 * A function that returns a tonvert_status checks its arguments first: for a NULL decoder,
 * register array, read or write function, or a NULL data pointer with a nonzero size it returns
 * TONVERT_INVALID_ARGUMENT and changes nothing. Context pointers are handed on unseen and may be
 * NULL. A function that returns a size or nothing states what it needs in its comment, and does
 * nothing when given a NULL pointer. */
#ifndef TONVERT_TONVERT_H
#define TONVERT_TONVERT_H

/* This header is C first: its headers, typedefs and upper-case constants are C's, not C++'s.
 * NOLINTBEGIN(modernize-deprecated-headers, modernize-use-using, readability-identifier-naming) */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Every function of the library is declared with TONVERT_API. With GCC and clang it makes the
 * function visible outside the shared library, which hides everything else. On Windows the DLL is
 * built with TONVERT_BUILDING_SHARED, which exports the functions, and a program using the DLL
 * defines TONVERT_SHARED (CMake's tonvert::tonvert does so), which imports them; a program
 * linking the static library defines neither. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(TONVERT_BUILDING_SHARED)
#define TONVERT_API __declspec(dllexport)
#elif defined(TONVERT_SHARED)
#define TONVERT_API __declspec(dllimport)
#else
#define TONVERT_API
#endif
#elif defined(__GNUC__)
#define TONVERT_API __attribute__((visibility("default")))
#else
#define TONVERT_API
#endif

/* The version of this header: the major number changes with changes that break programs built
 * against an earlier one, the minor with additions, the patch with fixes. */
#define TONVERT_VERSION_MAJOR 1
#define TONVERT_VERSION_MINOR 6
#define TONVERT_VERSION_PATCH 0
#define TONVERT_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define TONVERT_VERSION_TEXT(major, minor, patch) TONVERT_VERSION_TEXT_(major, minor, patch)
#define TONVERT_VERSION_STRING \
    TONVERT_VERSION_TEXT(TONVERT_VERSION_MAJOR, TONVERT_VERSION_MINOR, TONVERT_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library actually linked, as "major.minor.patch", which may differ from the
 * header's TONVERT_VERSION_STRING when a program runs with another shared library. Never fails;
 * no heap, a few bytes of stack. */
TONVERT_API const char* tonvert_version_string(void);

/* The outcome of a call. The numbers are fixed for good. The last two names are no outcomes: they
 * give the type the range of a signed 32-bit integer, so that it keeps its size whatever values
 * are added, and so that any such number a caller passes is a value of the type. */
typedef enum tonvert_status {
    TONVERT_OK = 0,               /* done */
    TONVERT_END = 1,              /* the tune has no more frames */
    TONVERT_READ_FAILED = 2,      /* the source is shorter than its header or failed to read */
    TONVERT_CORRUPT = 3,          /* the source copies frames from before the tune's first */
    TONVERT_WRITE_FAILED = 4,     /* the write function refused bytes */
    TONVERT_OUT_OF_MEMORY = 5,    /* an allocation failed (this interface allocates nothing) */
    TONVERT_INVALID_ARGUMENT = 6, /* a NULL where the function needs a pointer */
    TONVERT_STATUS_LOWEST_ = -0x7FFFFFFF - 1,
    TONVERT_STATUS_HIGHEST_ = 0x7FFFFFFF
} tonvert_status;

/* A short English phrase for `status`, such as "corrupt source"; for a value that is no status of
 * this library, a phrase saying so. Never NULL; the text is static. No heap, a few bytes of
 * stack. */
TONVERT_API const char* tonvert_status_string(tonvert_status status);

/* The line the tonvert program prints for the failure `status`, a sentence for a person such as
 * "File read error." or "Corrupt source file.", for a program that wants to say what the tonvert
 * program says. NULL for TONVERT_OK and TONVERT_END, which are no failures; "Invalid argument."
 * for TONVERT_INVALID_ARGUMENT, which the program never meets; for a value that is no status of
 * this library, "Unknown error.", so that only the two statuses that are no failures give NULL.
 * The text is static. No heap, a few bytes of stack. */
TONVERT_API const char* tonvert_status_message(tonvert_status status);

/* Where the decoder's bytes come from: fills up to `capacity` bytes of `buffer` and returns how
 * many it filled, 0 at the end of the source, or -1 on a read error. The decoder asks for bytes
 * only as it needs them, a block of the tune at a time; paced (tonvert_mym_pace), up to a block
 * ahead of the frames it gives. */
typedef ptrdiff_t (*tonvert_read_function)(void* context, uint8_t* buffer, size_t capacity);

/* Where tonvert_convert's bytes go: returns true when all `count` bytes were written. */
typedef bool (*tonvert_write_function)(void* context, const uint8_t* bytes, size_t count);

/* The number of sound registers, R0..R13, whose values make a frame: the length of every register
 * array of this interface. */
#define TONVERT_REGISTER_COUNT 14

/* The decoder's state. Its size is fixed, TONVERT_MYM_DECODER_SIZE bytes, so that it can be a
 * static, a local or a member of the caller's own struct; its contents are private. A MYM stream
 * holds its tune in blocks of 128 frames, any of which may copy frames from up to 128 frames
 * back, so the state keeps one block of every register, and reads its source as it decodes.
 * After opening, it holds pointers into itself and to the source: it must not be copied or moved
 * until the tune is read. */
#define TONVERT_MYM_DECODER_SIZE 2048
typedef union tonvert_mym_decoder {
    unsigned char state[TONVERT_MYM_DECODER_SIZE];
    uint64_t align_integer;
    void* align_pointer;
    double align_double;
} tonvert_mym_decoder;

/* Opens a tune read through `read` with `context`: reads the 2-byte frame count that heads a MYM
 * file, and nothing more. Returns TONVERT_OK, or TONVERT_READ_FAILED when the source ends before
 * 2 bytes or fails; then every later tonvert_mym_next_frame returns TONVERT_READ_FAILED too. `read`
 * is called again by tonvert_mym_next_frame, so it and its context must stay usable until the tune
 * is read. Any decoder, fresh or used, may be opened; no heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_mym_open(tonvert_mym_decoder* decoder,
                                            tonvert_read_function read, void* context);

/* Opens the tune held in the `size` bytes at `data`, which are read in place, never copied, and
 * must stay where they are until the tune is read. Returns as tonvert_mym_open does: NULL data
 * with size 0 is an empty source, and gives TONVERT_READ_FAILED as any source shorter than its
 * header does. No heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_mym_open_memory(tonvert_mym_decoder* decoder, const void* data,
                                                   size_t size);

/* The number of frames of an opened tune, from its header: 0 to 65535. 0 for a decoder whose
 * opening failed, and for NULL. The decoder must have been opened, successfully or not: one that
 * opening refused as TONVERT_INVALID_ARGUMENT holds what it held before. No heap, a few bytes of
 * stack. */
TONVERT_API size_t tonvert_mym_frame_count(const tonvert_mym_decoder* decoder);

/* Puts the next frame's 14 register values, R0's first, in `registers`, and returns TONVERT_OK.
 * After the last frame it returns TONVERT_END, on this call and every later one. Unless paced
 * (tonvert_mym_pace), the tune is decoded a block of 128 frames at a time, on the call that needs
 * the block; either way a block's read error (TONVERT_READ_FAILED) or corruption
 * (TONVERT_CORRUPT) is returned before any of its frames, and from then on; `registers` is left as
 * it was whenever the result is not TONVERT_OK. A source that ends early is no error: the rest of
 * the stream reads as 1 bits, as MYM files cut short are decoded. A decoder whose opening failed
 * returns that failure; one never opened must not be passed. No heap; under 1 KiB of stack.
 *
 * A player writes each frame to the chip as it comes, at the tune's frame rate, which the file does
 * not record: 50 frames a second for most tunes, made on machines whose screens draw 50 a second.
 * It writes R13, the envelope shape, only when its value is not 0xFF: every write of R13 restarts
 * the envelope, and 0xFF marks a frame in which the tune leaves it running (as in a PSG file). To
 * play the tune again, open it again, with tonvert_mym_open or tonvert_mym_open_memory: the
 * decoder goes one way only. */
TONVERT_API tonvert_status tonvert_mym_next_frame(tonvert_mym_decoder* decoder,
                                                  uint8_t registers[TONVERT_REGISTER_COUNT]);

/* Whether the decoder has used a bit beyond the end of its source, which reads as a 1 bit: true
 * once the tune decoded so far needed more bits than the source holds, false before. Only the bits
 * that decoding used count, not bytes read ahead into the decoder's buffer, so a source cut right
 * after the last bit the tune needs is whole. The tune is decoded a block of 128 frames at a time,
 * so the answer covers the blocks of the frames given so far, and is final once
 * tonvert_mym_next_frame has returned TONVERT_END. A cut-short file, or one that is no MYM file
 * at all (any 2 bytes or more decode to some tune), is thus told from a whole one. False for NULL,
 * for a decoder whose opening failed and for one whose source failed, which
 * tonvert_mym_next_frame reports as TONVERT_READ_FAILED. The decoder must have been opened, as for
 * tonvert_mym_frame_count. No heap, a few bytes of stack. */
TONVERT_API bool tonvert_mym_truncated(const tonvert_mym_decoder* decoder);

/* Moves one frame's values from a chip clocked at freq_from to one clocked at freq_to, where
 * rescale_ratio = freq_to / freq_from, exactly as the tonvert program does: each tone, noise and
 * envelope period is multiplied by the ratio, truncated toward zero and limited to what its
 * registers hold (4095 for a tone, 31 for the noise, 65535 for the envelope), and a product that
 * is not a number or lies outside the range of a signed 32-bit integer gives 0. The mixer, the
 * amplitudes and the envelope shape are left alone. `registers` holds R0..R13; NULL does nothing.
 * No heap; under 256 bytes of stack. */
TONVERT_API void tonvert_rescale_registers(uint8_t registers[TONVERT_REGISTER_COUNT],
                                           double rescale_ratio);

/* Puts the 16-byte header of a PSG file, "PSG", 0x1A and twelve zero bytes, in `out`, and returns
 * 16; NULL puts nothing and returns 0.
 *
 * A PSG file is this header, then each frame's record as tonvert_psg_frame puts it, then, when the
 * tune has one frame or more, one more 0xFF, as the tonvert program writes it: readers that take
 * 0xFF as the end of a frame then play the last frame too. No heap; a few bytes of stack. */
TONVERT_API size_t tonvert_psg_header(uint8_t out[16]);

/* Puts the record of one frame with the values `registers` (R0..R13) in `out`, and returns its
 * length: the frame marker 0xFF and the pairs (register number, value) of R0 to R13, 29 bytes,
 * or 27 when R13 is 0xFF, the value that marks a frame in which the envelope shape is not written.
 * NULL for either puts nothing and returns 0. No heap; a few bytes of stack. */
TONVERT_API size_t tonvert_psg_frame(const uint8_t registers[TONVERT_REGISTER_COUNT],
                                     uint8_t out[29]);

/* Converts a whole MYM tune read through `read` into a PSG file written through `write`, byte for
 * byte as the tonvert program writes it, moving it to another clock as tonvert_rescale_registers
 * does unless rescale_ratio is exactly 1, which leaves every period as it is. The tune passes
 * through a decoder and a buffer of 1 KiB on the stack, never whole, so the memory used is the
 * same for every tune: no heap, under 4 KiB of stack. Returns TONVERT_OK; TONVERT_READ_FAILED or
 * TONVERT_CORRUPT for a source that tonvert_mym_next_frame would refuse; TONVERT_WRITE_FAILED
 * as soon as `write` returns false, which is not called again. A source that fails to open, or
 * is found corrupt or failing in its first block of 128 frames, has nothing written; one that
 * fails in a later block has had the blocks before it written. */
TONVERT_API tonvert_status tonvert_convert(tonvert_read_function read, void* read_context,
                                           tonvert_write_function write, void* write_context,
                                           double rescale_ratio);

/* Paced decoding: a player that takes each frame from a timer cannot wait for a whole block to be
 * decoded, which tonvert_mym_next_frame does on the first frame of each block. Paced, a decoder
 * gives a block's frames from a second block of the caller's while it decodes the next block a
 * share at a time, with each frame, so that no call takes long. */

/* The size of the second block that tonvert_mym_pace takes, and its alignment, at which a block
 * is copied into it a word at a time. */
#define TONVERT_MYM_PACE_BUFFER_SIZE 1792
#define TONVERT_MYM_PACE_BUFFER_ALIGNMENT 4

/* Paces a decoder opened successfully that has given no frame yet, with the `size` bytes at
 * `buffer`, at least TONVERT_MYM_PACE_BUFFER_SIZE, at an address that is a multiple of
 * TONVERT_MYM_PACE_BUFFER_ALIGNMENT, which must stay there, untouched, until the tune is read or
 * the decoder is opened again, which makes it unpaced. The first tonvert_mym_next_frame decodes
 * the first block whole; from then on the first call of each block copies the block into the
 * buffer, and every other call decodes a bounded share of the next block with the frame it gives,
 * so that no call decodes a whole block. The share is counted in work, not in sections: frames of
 * the block's registers, each of which takes at most one code of the source, and a few more for
 * each copy. The frames, TONVERT_END, tonvert_mym_truncated and every failure are those of the
 * unpaced decoder, at the same frames: a block found failing while it is decoded ahead is reported
 * when its first frame is asked for, all frames before it given. Only the reading changes: the
 * source is read up to a block ahead of the frames given. Returns TONVERT_OK;
 * TONVERT_INVALID_ARGUMENT, the decoder left as it was, for NULL, a buffer too small or
 * misaligned, or a decoder that has given a frame; the failure of a decoder whose opening failed,
 * or whose first block failed. No heap; a few bytes of stack. */
TONVERT_API tonvert_status tonvert_mym_pace(tonvert_mym_decoder* decoder, void* buffer,
                                            size_t size);

/* Frames in bulk: for a program that reads a whole tune, or many frames at once, one call for
 * many frames rather than one a frame. */

/* Puts up to `capacity` next frames of the decoder, each 14 register values as
 * tonvert_mym_next_frame puts them, in frames[0], frames[1] and so on, and their number in
 * `*count`. Returns TONVERT_OK with *count at least 1; TONVERT_END with *count 0 once the last
 * frame has been given; the failure of a block (TONVERT_READ_FAILED or TONVERT_CORRUPT) with
 * *count 0 once every frame before it has been given, so that a call that meets a failing block
 * after some frames returns those with TONVERT_OK, and the next call the failure;
 * TONVERT_INVALID_ARGUMENT for NULL or a capacity of 0, with *count 0 where count is not NULL,
 * the decoder left as it was. The frames come exactly as tonvert_mym_next_frame would give them,
 * paced or not, and the two may be mixed: each goes on where the other left off. No heap; under
 * 1 KiB of stack. */
TONVERT_API tonvert_status tonvert_mym_read_frames(tonvert_mym_decoder* decoder,
                                                   uint8_t (*frames)[TONVERT_REGISTER_COUNT],
                                                   size_t capacity, size_t* count);

/* The sound chip -------------------------------------------------------------------------------
 *
 * An AY-3-8910/8912 or YM2149 emulated from its register values to stereo samples, band-limited
 * so that nothing the chip makes above half the sample rate folds back into what is heard, and
 * the same bit for bit on every system the library is built for. Its whole state is a
 * tonvert_chip of fixed size that the caller places where it likes; it holds no pointers, so it
 * may be copied, and several chips may run on several threads at once.
 *
 * The model: a tick of clock / 8; tone A, B and C at clock / (16 x TP), TP their 12-bit periods,
 * 0 playing as 1; noise from a 17-bit generator (feedback bit 0 XOR bit 3, seeded with 1), stepped
 * every 16 x NP clocks, NP its 5-bit period, 0 as 1; the mixer's bits (R7) active low, a channel
 * with its tone and its noise both off giving its level, so that writes of the amplitude play
 * samples; amplitude bit 4 selects the envelope, whose 16 shapes ramp in 16 steps on the AY and 32
 * on the YM, each ramp 256 x EP clocks long, EP its 16-bit period, 0 as 1. Counters count up, so a
 * period written shorter than the count fires on the next tick. The levels are the AY's 16 as
 * Introspec measured them (2015) and the YM's 32, a fixed YM level L sounding as envelope level
 * 2L + 1, summed linearly. The output is delayed by 22.5 samples, and a high-pass at 4 Hz keeps
 * it free of DC.
 *
 * Panning is equal-power: a channel in the centre has sqrt(1/2) of its level on each side, one at
 * a side all of it on that side and none on the other. ABC puts A left, B in the centre and C
 * right; ACB puts A left, C in the centre and B right; MONO puts all three in the centre. Each side
 * is scaled so that its loudest output stays within [-1, 1] whatever the registers hold: a
 * channel's level 1 (its loudest) adds gain / (G x 2.0093) to a side, where gain is its panning
 * gain on that side, G the sum of the three channels' gains on a side (1 + sqrt(1/2) for ABC and
 * ACB, 3 x sqrt(1/2) for MONO) and 2.0093 the most that the band-limiting filter can overshoot by.
 */

/* The chip emulated: the General Instrument AY-3-8910 or AY-3-8912, or the Yamaha YM2149. */
typedef enum tonvert_chip_kind { TONVERT_CHIP_AY = 0, TONVERT_CHIP_YM = 1 } tonvert_chip_kind;

/* Where the channels are heard. */
typedef enum tonvert_stereo {
    TONVERT_STEREO_ABC = 0,
    TONVERT_STEREO_ACB = 1,
    TONVERT_STEREO_MONO = 2
} tonvert_stereo;

/* The clocks in Hz and the sample rates in samples a second that a chip is opened with, ends
 * included: the one place that says them, for the C interface and the programs. */
#define TONVERT_CHIP_CLOCK_MIN 100000.0
#define TONVERT_CHIP_CLOCK_MAX 8000000.0
#define TONVERT_CHIP_RATE_MIN 8000u
#define TONVERT_CHIP_RATE_MAX 192000u

/* What tonvert_chip_open makes. */
typedef struct tonvert_chip_settings {
    int kind;             /* TONVERT_CHIP_AY or TONVERT_CHIP_YM */
    double clock;         /* the chip's clock in Hz: finite, from 100,000 to 8,000,000 */
    uint32_t sample_rate; /* samples a second, from 8,000 to 192,000 */
    int stereo;           /* TONVERT_STEREO_ABC, TONVERT_STEREO_ACB or TONVERT_STEREO_MONO */
} tonvert_chip_settings;

/* The chip's state, of a fixed size, TONVERT_CHIP_SIZE bytes; its contents are private. */
#define TONVERT_CHIP_SIZE 4096
typedef union tonvert_chip {
    unsigned char state[TONVERT_CHIP_SIZE];
    uint64_t align_integer;
    void* align_pointer;
    double align_double;
} tonvert_chip;

/* Puts a chip as `settings` describe it in `chip`, every register 0 and the envelope started with
 * shape 0, and returns TONVERT_OK. Returns TONVERT_INVALID_ARGUMENT, and leaves `chip` as it was,
 * for NULL, or for settings of another kind, clock, sample rate or stereo than those above. Any
 * chip, fresh or used, may be opened. No heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_chip_open(tonvert_chip* chip,
                                             const tonvert_chip_settings* settings);

/* Writes one frame's values R0..R13 to an opened chip, at the point its rendering has reached.
 * An R13 of 0xFF leaves the envelope's shape unwritten, and the envelope runs on; any other value
 * restarts the envelope with its shape, as a write to the real chip does, even when the shape is
 * the one it holds. NULL for either does nothing. No heap; under 256 bytes of stack. */
TONVERT_API void tonvert_chip_write(tonvert_chip* chip,
                                    const uint8_t registers[TONVERT_REGISTER_COUNT]);

/* Puts an opened chip's next `count` stereo samples in `samples`, 2 x `count` floats in [-1, 1],
 * left first, going on exactly where the last call stopped: a tune rendered in pieces of any
 * sizes gives the same samples as in one piece. A NULL chip, or NULL samples, does nothing. No
 * heap; under 1 KiB of stack. */
TONVERT_API void tonvert_chip_render(tonvert_chip* chip, float* samples, size_t count);

/* PSG files as they are found ---------------------------------------------------------------
 * A streaming reader of PSG files as recorders, players and the tonvert program write them, giving
 * the same frames of 14 values as the MYM decoder. The file opens with the signature "PSG", 0x1A,
 * and a 16-byte header, or with the signature alone when byte 4 is 0xFF. In its data, 0xFF starts
 * a frame whose writes follow (writes before the first 0xFF make a frame too); 0xFE n starts
 * n x 4 frames, as that many 0xFF would, 0xFE 0 none; 0xFD ends the tune; a register number 0 to
 * 15 is followed by the value written to it, the last write to a register in a frame winning;
 * bytes 0x10 to 0xFC are writes to other devices, skipped with their value. A 0xFF that is the
 * file's last byte closes the last frame rather than starting one, so that a PSG file written by
 * tonvert_convert or the tonvert program reads back as exactly its frames; a record cut short by
 * the end of the file ends the tune before it. A tune may have any number of frames. */

/* The reader's state. Its size is fixed, TONVERT_PSG_READER_SIZE bytes, so that it can be a
 * static, a local or a member of the caller's own struct; its contents are private. It holds the
 * registers' values and a buffer of the bytes read. After opening it holds pointers into itself
 * and to the source: it must not be copied or moved until the tune is read. */
#define TONVERT_PSG_READER_SIZE 512
typedef union tonvert_psg_reader {
    unsigned char state[TONVERT_PSG_READER_SIZE];
    uint64_t align_integer;
    void* align_pointer;
    double align_double;
} tonvert_psg_reader;

/* Opens a PSG file read through `read` with `context`: reads its header, and its data as far as
 * the reader's buffer takes it. Returns TONVERT_OK; TONVERT_CORRUPT for a source of 4 bytes or
 * more that does not open with the signature, which is no PSG file; TONVERT_READ_FAILED when
 * `read` fails, or the source ends before 4 bytes, or before the 16 of the header when byte 4 is
 * not 0xFF. After a failure every later tonvert_psg_next_frame returns the same. `read` is called
 * again by tonvert_psg_next_frame, so it and its context must stay usable until the tune is read.
 * Any reader, fresh or used, may be opened; no heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_psg_open(tonvert_psg_reader* reader, tonvert_read_function read,
                                            void* context);

/* Opens the PSG file held in the `size` bytes at `data`, which are read in place, never copied,
 * and must stay where they are until the tune is read. Returns as tonvert_psg_open does; NULL data
 * with size 0 is an empty source, TONVERT_READ_FAILED. No heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_psg_open_memory(tonvert_psg_reader* reader, const void* data,
                                                   size_t size);

/* Puts the next frame's 14 register values, R0's first, in `registers`, and returns TONVERT_OK.
 * The values are those written last, in this frame or an earlier one, 0 for a register never
 * written, and given as written: the chip takes the bits its registers hold. R13 is 0xFF in a
 * frame that does not write it, and otherwise the shape written, once however often the frame
 * writes it, a written 0xFF given as 0x0F, the same shape, since 0xFF marks "not written". After
 * the last frame it returns TONVERT_END, on this call and every later one; when `read` fails,
 * TONVERT_READ_FAILED, and the frame it failed in is not given; a reader whose opening failed
 * returns that failure. `registers` is left as it was whenever the result is not TONVERT_OK.
 * Reads nothing outside the file's bytes and writes nothing outside the reader and `registers`,
 * whatever the file holds. A reader never opened must not be passed. Takes time in proportion to
 * the bytes it reads, which for a frame has no bound (a file may hold any number of other
 * devices' writes); no heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_psg_next_frame(tonvert_psg_reader* reader,
                                                  uint8_t registers[TONVERT_REGISTER_COUNT]);

/* WAV files ------------------------------------------------------------------------------------
 * A tune rendered as a WAV file: the 44-byte header of 16-bit PCM in two channels, left first, at
 * the sample rate, then the samples. Frame f, played at frame_rate frames a second, starts at
 * sample floor(f x sample_rate / frame_rate), computed in double. Samples are rounded to 16 bits
 * with triangular dither from a fixed seed, so the same frames and settings give the same file,
 * bit for bit, on every system. A RIFF file holds at most 4 GiB: a tune whose file would be longer
 * is refused. */

/* The frame rates in frames a second that a tune is played at, ends included. */
#define TONVERT_FRAME_RATE_MIN 1.0
#define TONVERT_FRAME_RATE_MAX 1000.0

/* The size in bytes of the WAV file of a tune of `frame_count` frames played at `frame_rate`
 * frames a second, a finite number from 1 to 1000, and rendered at `sample_rate` samples a second,
 * from 8,000 to 192,000: the header's 44 bytes and 4 for each stereo sample. 0 when the file would
 * pass the 4 GiB that RIFF sizes can count, or when a rate is out of its range. No heap, a few
 * bytes of stack. */
TONVERT_API uint64_t tonvert_wav_size(uint32_t sample_rate, double frame_rate, size_t frame_count);

/* Where tonvert_render_wav's frames come from: puts the next frame's 14 register values, R0's
 * first, in `registers` and returns TONVERT_OK, or returns another status without a frame,
 * TONVERT_END at the tune's end. A function that returns what tonvert_mym_next_frame or
 * tonvert_psg_next_frame returns for the decoder or reader that is its context is one. */
typedef tonvert_status (*tonvert_frame_function)(void* context,
                                                 uint8_t registers[TONVERT_REGISTER_COUNT]);

/* Renders a tune of `frame_count` frames, taken from `next_frame` with `frame_context` one at a
 * time, through `chip`, opened with `settings` as tonvert_chip_open opens it, into a WAV file
 * written through `write` with `write_context`: its header, then each frame's samples, the frame
 * written to the chip before its first sample. The tune is played at `frame_rate` frames a second,
 * a finite number from 1 to 1000. Returns TONVERT_OK; TONVERT_INVALID_ARGUMENT for a NULL, for
 * settings the chip refuses, for a frame rate out of its range, or for a tune whose file would pass
 * 4 GiB (tonvert_wav_size says 0), with nothing written and the chip left as it was;
 * TONVERT_WRITE_FAILED as soon as `write` returns false, which is not called again; the status of
 * a frame that `next_frame` does not give, TONVERT_READ_FAILED where it gives TONVERT_END before
 * `frame_count` frames. `next_frame` is called exactly frame_count times, or until it fails. The
 * samples pass through a buffer of 128 stereo samples on the stack: no heap, under 2 KiB of stack
 * besides what the chip's rendering and the caller's functions use. */
TONVERT_API tonvert_status tonvert_render_wav(tonvert_chip* chip,
                                              const tonvert_chip_settings* settings,
                                              double frame_rate, size_t frame_count,
                                              tonvert_frame_function next_frame,
                                              void* frame_context, tonvert_write_function write,
                                              void* write_context);

/* Packing: frames in, a MYM file out ---------------------------------------------------------
 *
 * The packer writes the smallest MYM stream it can find for the frames it is given, one frame at
 * a time, through a write function. The stream is portable: it decodes to those frames under any
 * decoder that follows the format, whatever value the decoder starts its registers from (every
 * register's first block opens with a new value, and no copy reaches outside the tune's blocks).
 * For each block of 128 frames and each register it is never longer than the shortest such code
 * for that block alone, which the packer finds by a search that is exact, not by taking the
 * longest copy; it is often shorter, where a copy run on past a block's end lets the next block
 * start with its value. Each value is masked to the bits its register has (4 for R1, R3 and R5,
 * 5 for R6 and R8 to R10, 8 for the rest), so R13 keeps 0xFF, a frame that leaves the envelope
 * shape alone. The state is meant for hosted programs, not for the microcontroller. */

/* The packer's state: fixed, TONVERT_MYM_PACKER_SIZE bytes whatever the tune's length, placed by
 * the caller; its contents are private. It keeps three blocks of every register, the one to write
 * and the two around it. It must not be copied or moved once opened. */
#define TONVERT_MYM_PACKER_SIZE 16384
typedef union tonvert_mym_packer {
    unsigned char state[TONVERT_MYM_PACKER_SIZE];
    uint64_t align_integer;
    void* align_pointer;
    double align_double;
} tonvert_mym_packer;

/* Starts packing a tune of `frame_count` frames, written through `write` with `context`: writes
 * the 2-byte header at once. Returns TONVERT_OK; TONVERT_INVALID_ARGUMENT, writing nothing, for a
 * NULL packer or write function or a frame count over 65535; TONVERT_WRITE_FAILED when `write`
 * refuses the header, as every later call on the packer then returns. `write` is called again by
 * the other two functions, so it and its context must stay usable until the packing is finished.
 * Any packer, fresh or used, may be opened. No heap; under 256 bytes of stack. */
TONVERT_API tonvert_status tonvert_mym_pack_open(tonvert_mym_packer* packer, size_t frame_count,
                                                 tonvert_write_function write, void* context);

/* Takes the next frame's 14 values, R0's first. Returns TONVERT_OK;
 * TONVERT_INVALID_ARGUMENT, taking nothing, for NULL, or once the frame count given to
 * tonvert_mym_pack_open has been taken; TONVERT_WRITE_FAILED once `write` has refused bytes, on
 * that call and every later one, `write` not being called again. Every 128th frame completes a
 * block: that call searches it, comparing each frame of each register with the 128 before it
 * (side by side where the processor can), and writes the block before it; the other calls only
 * keep the frame. No heap; under 3 KiB of stack. */
TONVERT_API tonvert_status tonvert_mym_pack_frame(tonvert_mym_packer* packer,
                                                  const uint8_t registers[TONVERT_REGISTER_COUNT]);

/* Writes the rest of the stream once all the frames are taken: the last two blocks, the last
 * byte padded with 0 bits. Returns TONVERT_OK, the whole file written; TONVERT_INVALID_ARGUMENT,
 * writing nothing, for NULL, before the last frame is taken, or once the packing is finished;
 * TONVERT_WRITE_FAILED as tonvert_mym_pack_frame does. Costs as two completed blocks do. */
TONVERT_API tonvert_status tonvert_mym_pack_finish(tonvert_mym_packer* packer);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-deprecated-headers, modernize-use-using, readability-identifier-naming) */

#endif /* TONVERT_TONVERT_H */
