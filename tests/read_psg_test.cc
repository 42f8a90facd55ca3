// The PSG reader: the dialect case by case, tonvert's own files read back, files cut at every
// length and sources that fail, in the library and through the C interface.
#include "psg/read_psg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "failing_source.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"

namespace tonvert {
namespace {

using frame = std::array<std::uint8_t, register_count>;
using bytes = std::vector<std::uint8_t>;

// The pieces a fixture file is spelled with.
const bytes header = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Followed directly by data, these four bytes spell a file with no header. The reader is expected
// to tell the two forms apart by byte 4: 0xFF there means the data starts at byte 4, and another
// value means a 16-byte header.
const bytes signature = {'P', 'S', 'G', 0x1A};
const bytes marker = {0xFF};
const bytes end_of_tune = {0xFD};
// A 0xFE record stands for 4 * count markers. skip(2) is therefore eight: seven frames with no
// writes and an eighth that takes the writes after it.
bytes skip(std::uint8_t count) {
    return {0xFE, count};
}
// `number` may also be 0x10 to 0xFC, another device's register, whose value the reader must pass
// over as part of the pair.
bytes write(std::uint8_t number, std::uint8_t value) {
    return {number, value};
}
// Joins the pieces with nothing between them, so a test can count byte offsets: data after
// `header` starts at 16, a marker takes one byte and a write two.
bytes file_of(std::initializer_list<bytes> pieces) {
    bytes file;
    for (const bytes& piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
    return file;
}

// A frame in which the registers listed hold the values given, R13 is 0xFF unless listed, and
// every other register is 0.
frame frame_with(std::initializer_list<std::pair<unsigned, std::uint8_t>> values = {}) {
    frame registers{};
    // R13 differs from the other registers in that it tells whether the frame writes it, since
    // writing a shape restarts the envelope even when the value is the same. A default of 0 here
    // would mean that shape 0 was written.
    registers[envelope_shape] = shape_not_written;
    for (auto [number, value] : values) registers[number] = value;
    return registers;
}

// What one pass over a tune gave: the frames in order, then the first status that was not
// TONVERT_OK. A normal end is TONVERT_END, and a failure may still have frames before it.
struct read_result {
    std::vector<frame> frames;
    tonvert_status end = TONVERT_OK;
};

// A read function over a memory_bytes that gives at most `most` bytes a call.
struct trickle {
    // The bytes still to be given. It points into the caller's file and owns nothing, so the file
    // must outlive the reads.
    memory_bytes bytes;
    // Must be at least 1: with 0 the function would return 0 at once, which is also what it
    // returns when the bytes have run out.
    std::size_t most;
};

std::ptrdiff_t read_trickle(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& source = *static_cast<trickle*>(context);
    // The smallest of three limits: the room in the buffer, what is left, and the cap. With 5
    // bytes left and a cap of 3, calls with enough room give 3, 2 and then 0.
    std::size_t count = std::min({capacity, source.bytes.size, source.most});
    // An empty file may come with a null data pointer, which memcpy must not be given even for a
    // count of 0.
    if (count > 0) std::memcpy(buffer, source.bytes.data, count);
    source.bytes.data += count;
    source.bytes.size -= count;
    return static_cast<std::ptrdiff_t>(count);
}

// Every frame of an opened C reader, and the status that ends them, which a second call must give
// again without touching the registers.
read_result next_frames(tonvert_psg_reader& reader) {
    read_result result;
    frame registers{};
    // `registers` is reused for all the calls and copied into the list after each success. After
    // an open that failed, the first call already gives the failure, so the loop adds no frames.
    while ((result.end = tonvert_psg_next_frame(&reader, registers.data())) == TONVERT_OK) {
        result.frames.push_back(registers);
    }
    // A filler of 0xA5 shows up both a call that clears the registers and one that writes the last
    // frame again; leaving the old values in place would hide the second.
    frame untouched;
    untouched.fill(0xA5);
    registers = untouched;
    EXPECT_EQ(tonvert_psg_next_frame(&reader, registers.data()), result.end);
    EXPECT_EQ(registers, untouched) << "a call that gives no frame changed the registers";
    return result;
}

// The file read through the C interface in memory.
read_result read_in_memory(const bytes& file, tonvert_status* opened = nullptr) {
    tonvert_psg_reader reader;
    // data() of an empty vector may or may not be null, so null is passed outright. Null with size
    // 0 must count as an empty file, whereas null with size 1 is an invalid argument.
    tonvert_status status =
        tonvert_psg_open_memory(&reader, file.empty() ? nullptr : file.data(), file.size());
    // The reader is read on even when opening failed, because it must then report that same
    // failure from its frame calls.
    if (opened != nullptr) *opened = status;
    return next_frames(reader);
}

// The file read through a read function giving `most` bytes a call, so that the records and the
// header straddle the reader's refills.
read_result read_through(const bytes& file, std::size_t most, tonvert_status* opened = nullptr) {
    // The reader gets only a pointer to `source`, so `source` has to live until next_frames has
    // returned.
    trickle source{{file.data(), file.size()}, most};
    tonvert_psg_reader reader;
    tonvert_status status = tonvert_psg_open(&reader, read_trickle, &source);
    if (opened != nullptr) *opened = status;
    return next_frames(reader);
}

// Each case is read in memory and through read functions of 1 byte and of 1000 bytes a call, which
// must all give its frames and end.
TEST(read_psg, reads_the_dialect_as_recorders_write_it) {
    // `end` serves twice: it is the status after the last frame, and when it is a failure it is
    // also what opening must return, since the failures in this table all lie in the signature or
    // header.
    struct dialect_case {
        const char* what;
        bytes file;
        std::vector<frame> frames;
        tonvert_status end;
    };
    // Expected frames are written out in full, as registers keep their values from frame to frame:
    // after R0 = 5, a frame that writes only R1 = 2 is {0, 5}, {1, 2}. R13 is the exception and
    // goes back to 0xFF in a frame that does not write it.
    const dialect_case cases[] = {
        {"a header alone is a tune of no frames", header, {}, TONVERT_END},
        {"the closing marker alone starts no frame", file_of({header, marker}), {}, TONVERT_END},
        {"two markers make one frame with no writes",
         file_of({header, marker, marker}),
         {frame_with()},
         TONVERT_END},
        {"writes after a marker are its frame's; the last marker closes the frame",
         file_of({header, marker, write(0, 0x5A), write(7, 0x38), marker, write(8, 0x0F), marker}),
         {frame_with({{0, 0x5A}, {7, 0x38}}), frame_with({{0, 0x5A}, {7, 0x38}, {8, 0x0F}})},
         TONVERT_END},
        {"without a closing marker the file's end closes the frame",
         file_of({header, marker, write(0, 1), marker, write(0, 2)}),
         {frame_with({{0, 1}}), frame_with({{0, 2}})},
         TONVERT_END},
        {"a marker before the file's last byte starts a frame",
         file_of({header, marker, write(0, 1), marker, marker}),
         {frame_with({{0, 1}}), frame_with({{0, 1}})},
         TONVERT_END},
        {"data that does not open with a marker reads as though it did",
         file_of({header, write(0, 5), marker, write(1, 2), marker}),
         {frame_with({{0, 5}}), frame_with({{0, 5}, {1, 2}})},
         TONVERT_END},
        {"another device's write before the first marker makes a frame too",
         file_of({header, write(0x20, 0x55), marker, write(0, 1), marker}),
         {frame_with(), frame_with({{0, 1}})},
         TONVERT_END},
        {"the signature alone, told by byte 4 being a marker",
         file_of({signature, marker, write(0, 5), marker, write(0, 6), marker}),
         {frame_with({{0, 5}}), frame_with({{0, 6}})},
         TONVERT_END},
        {"the signature alone and the closing marker",
         file_of({signature, marker}),
         {},
         TONVERT_END},
        {"a header's version and rate bytes are no data",
         file_of(
             {signature, {10, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFD}, marker, write(0, 1), marker}),
         {frame_with({{0, 1}})},
         TONVERT_END},
        {"0xFE 1 is four markers: three frames with no writes, and one with those that follow",
         file_of({header, marker, write(0, 1), skip(1), marker, write(0, 2), marker}),
         {frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}),
          frame_with({{0, 1}}), frame_with({{0, 2}})},
         TONVERT_END},
        {"0xFE 2 followed by writes: seven empty frames, then the writes' frame",
         file_of({header, marker, write(0, 1), skip(2), write(0, 3)}),
         {frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}),
          frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}), frame_with({{0, 1}}),
          frame_with({{0, 3}})},
         TONVERT_END},
        {"0xFE 0 starts no frame",
         file_of({header, marker, write(0, 1), skip(0), write(1, 2), marker, write(0, 2), marker}),
         {frame_with({{0, 1}, {1, 2}}), frame_with({{0, 2}, {1, 2}})},
         TONVERT_END},
        {"0xFE at the data's start: its frames are the first",
         file_of({header, skip(1), write(0, 1), marker}),
         {frame_with(), frame_with(), frame_with(), frame_with({{0, 1}})},
         TONVERT_END},
        {"0xFD ends the tune, whatever follows",
         file_of({header, marker, write(0, 1), end_of_tune, marker, write(0, 2), marker}),
         {frame_with({{0, 1}})},
         TONVERT_END},
        {"0xFD after a marker ends a frame with no writes",
         file_of({header, marker, write(0, 1), marker, end_of_tune}),
         {frame_with({{0, 1}}), frame_with({{0, 1}})},
         TONVERT_END},
        {"in a frame the last write to a register wins",
         file_of({header, marker, write(0, 1), write(0, 2), write(12, 7), write(12, 8), marker}),
         {frame_with({{0, 2}, {12, 8}})},
         TONVERT_END},
        {"a shape written twice is the frame's one write of the last; the next frame has none",
         file_of({header, marker, write(13, 0x08), write(13, 0x0A), marker, marker}),
         {frame_with({{13, 0x0A}}), frame_with()},
         TONVERT_END},
        {"the same shape written in two frames is written in both",
         file_of({header, marker, write(13, 0x0E), marker, write(13, 0x0E), marker}),
         {frame_with({{13, 0x0E}}), frame_with({{13, 0x0E}})},
         TONVERT_END},
        {"a written shape 0xFF is the shape 0x0F, not the mark of no write",
         file_of({header, marker, write(13, 0xFF), marker}),
         {frame_with({{13, 0x0F}})},
         TONVERT_END},
        {"the I/O ports carry no sound",
         file_of({header, marker, write(14, 0x55), write(15, 0x0D), write(0, 1), marker}),
         {frame_with({{0, 1}})},
         TONVERT_END},
        {"other devices' writes are skipped with their values, markers and register numbers alike",
         file_of({header, marker, write(0x10, 0xFF), write(0xFC, 0x0D), write(0x80, 0xFD),
                  write(0, 1), marker}),
         {frame_with({{0, 1}})},
         TONVERT_END},
        {"values are given as written, even those that look like markers",
         file_of({header, marker, write(0, 0xFF), write(1, 0xFE), write(6, 0xFD), write(8, 0xFF),
                  marker}),
         {frame_with({{0, 0xFF}, {1, 0xFE}, {6, 0xFD}, {8, 0xFF}})},
         TONVERT_END},
        {"a file cut inside a write ends the tune before it",
         file_of({header, marker, write(0, 1), marker, write(2, 9), {3}}),
         {frame_with({{0, 1}}), frame_with({{0, 1}, {2, 9}})},
         TONVERT_END},
        {"a file cut inside the first write has no frame", file_of({header, {0}}), {}, TONVERT_END},
        {"a file cut inside a 0xFE record ends before it",
         file_of({header, marker, write(0, 1), {0xFE}}),
         {frame_with({{0, 1}})},
         TONVERT_END},
        {"no signature: not a PSG file",
         file_of({{'P', 'S', 'H', 0x1A}, bytes(12), marker, marker}),
         {},
         TONVERT_CORRUPT},
        {"a MYM file is no PSG file", random_file(129, 3), {}, TONVERT_CORRUPT},
        {"shorter than the signature", {'P', 'S', 'G'}, {}, TONVERT_READ_FAILED},
        {"empty", {}, {}, TONVERT_READ_FAILED},
        {"the signature without byte 4", signature, {}, TONVERT_READ_FAILED},
        {"shorter than the header whose byte 4 says it has one",
         file_of({signature, bytes(11)}),
         {},
         TONVERT_READ_FAILED},
    };
    for (const dialect_case& c : cases) {
        SCOPED_TRACE(c.what);
        tonvert_status opened = TONVERT_OK;
        read_result in_memory = read_in_memory(c.file, &opened);
        // TONVERT_END is a good end, so it calls for a successful open, even for a header with no
        // data behind it.
        bool opens = c.end == TONVERT_OK || c.end == TONVERT_END;
        EXPECT_EQ(opened, opens ? TONVERT_OK : c.end);
        EXPECT_EQ(in_memory.frames, c.frames);
        EXPECT_EQ(in_memory.end, c.end);
        // One byte a call splits the header and each two-byte record; 1000 bytes a call can hand
        // over a whole hand-spelled file at once. Both must match the pass in memory.
        for (std::size_t most : {std::size_t{1}, std::size_t{1000}}) {
            read_result through = read_through(c.file, most, &opened);
            EXPECT_EQ(opened, opens ? TONVERT_OK : c.end) << most << " bytes a read";
            EXPECT_EQ(through.frames, c.frames) << most << " bytes a read";
            EXPECT_EQ(through.end, c.end) << most << " bytes a read";
        }
    }
}

// Streams of the tune's frames, for write_psg.
void fill_streams(register_streams& streams, const tune_values& tune) {
    // ASSERT_EQ returns from the function it stands in, so this helper has to be void, and a
    // failure here does not stop the test that called it. The frame count is taken from R0, so the
    // other registers must have as many values.
    ASSERT_EQ(allocate_register_streams(streams, tune[0].size(), std::malloc), status::ok);
    for (unsigned r = 0; r < register_count; ++r) {
        std::copy(tune[r].begin(), tune[r].end(), streams.values[r]);
    }
}

// Turns the tune from one list per register into one array per frame: tune[7][2], R7 in the third
// frame, becomes frames[2][7].
std::vector<frame> frames_of(const tune_values& tune) {
    std::vector<frame> frames(tune[0].size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (unsigned r = 0; r < register_count; ++r) frames[f][r] = tune[r][f];
    }
    return frames;
}

// Every PSG file that tonvert writes, of any length, rescaled or not, reads back as exactly the
// frames it holds, in memory and through a read function.
TEST(read_psg, reads_back_every_file_tonvert_writes) {
    // A fixed seed gives the same tunes on each run. The engine is shared by all the lengths, so
    // adding or reordering a length changes the tunes after it.
    std::mt19937 random(24);
    for (std::size_t frame_count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{129}, std::size_t{5000},
          max_frame_count, max_frame_count + 1, std::size_t{70001}}) {
        SCOPED_TRACE(frame_count);
        tune_values tune = random_tune(frame_count, random);
        std::vector<bytes> files;
        register_streams streams;
        fill_streams(streams, tune);
        files.emplace_back();
        // The sink is made after emplace_back and used up before the next one, because growing
        // `files` may move the vector that the sink writes to.
        ASSERT_EQ(write_psg(memory_sink(files.back()), streams), status::ok);
        // Longer tunes are tested only as write_psg writes them, since the conversion starts from
        // a MYM file, which is made here for at most max_frame_count frames.
        if (frame_count <= max_frame_count) {
            bytes mym = encode_mym(tune);
            // One conversion that keeps the pitch, one with a ratio of about 1.128 and one that
            // halves it, so up to four files are read back for a length.
            for (double ratio : {1.0, 2000000.0 / 1773400.0, 0.5}) {
                // Made anew for each ratio so that each conversion starts at the first byte of the
                // MYM file.
                memory_bytes source{mym.data(), mym.size()};
                files.emplace_back();
                const byte_sink sink = memory_sink(files.back());
                const byte_source read = memory_source(source);
                ASSERT_EQ(tonvert_convert(read.read, read.context, sink.write, sink.context, ratio),
                          TONVERT_OK);
            }
        }
        for (const bytes& file : files) {
            tune_values written;
            ASSERT_TRUE(psg_frames(file, written));
            // The expected frames come from psg_frames' parse of the same file and not from
            // `tune`, because a ratio other than 1 changes the values written.
            const std::vector<frame> expected = frames_of(written);
            read_result in_memory = read_in_memory(file);
            EXPECT_EQ(in_memory.end, TONVERT_END);
            EXPECT_TRUE(in_memory.frames == expected) << "in memory";
            read_result through = read_through(file, 4096);
            EXPECT_EQ(through.end, TONVERT_END);
            EXPECT_TRUE(through.frames == expected) << "through a read function";
        }
    }
}

// A file tonvert wrote, cut at every length: the cut frame keeps the writes that are whole and
// the registers' earlier values for the rest, and a marker that the cut leaves last starts
// nothing.
TEST(read_psg, reads_a_file_cut_at_every_length) {
    std::mt19937 random(7);
    tune_values tune = random_tune(40, random);
    register_streams streams;
    fill_streams(streams, tune);
    bytes whole;
    ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);
    const std::vector<frame> frames = frames_of(tune);
    // Where each frame's marker lies in the uncut file, so that the frames expected of any cut can
    // be worked out without parsing it.
    std::vector<std::size_t> record_starts;
    for (std::size_t at = header.size(), f = 0; f < frames.size(); ++f) {
        record_starts.push_back(at);
        // A record is a marker and a pair for each register: 1 + 2 * 13 = 27 bytes without a
        // shape, 1 + 2 * 14 = 29 with one. If the first frame at 16 writes no shape, the second
        // starts at 43. This holds only while write_psg writes the unchanged registers too.
        at += frames[f][envelope_shape] == shape_not_written ? 27 : 29;
    }
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<frame> expected;
        // A frame exists once a byte follows its marker. For the record at 16, length 17 leaves
        // the marker last and gives no frame, and length 18 gives a frame with no whole pair yet.
        for (std::size_t f = 0; f < frames.size() && record_starts[f] + 1 < length; ++f) {
            frame registers = f > 0 ? frames[f - 1] : frame_with();
            // The other registers carry over from the frame before, but a shape does not: until
            // R13's own pair is whole the frame has no shape write.
            registers[envelope_shape] = shape_not_written;
            for (unsigned r = 0; r < register_count; ++r) {
                // After the marker, R r's pair takes bytes 1 + 2r and 2 + 2r of the record.
                std::size_t pair_end = record_starts[f] + 3 + 2 * std::size_t{r};
                // For the record at 16, R0's pair takes bytes 17 and 18 and so needs length 19; at
                // length 18 its number is there without its value, and R0 keeps its earlier value.
                bool pair_whole = pair_end <= length;
                bool pair_written = r != envelope_shape || frames[f][r] != shape_not_written;
                if (pair_whole && pair_written) registers[r] = frames[f][r];
            }
            expected.push_back(registers);
        }
        // Lengths 0 to 15 cut the header and must fail; from 16 on, a cut is a normal end wherever
        // it falls.
        tonvert_status wanted = length < header.size() ? TONVERT_READ_FAILED : TONVERT_END;
        if (length < header.size()) expected.clear();
        read_result in_memory = read_in_memory(cut);
        EXPECT_EQ(in_memory.end, wanted);
        EXPECT_TRUE(in_memory.frames == expected) << "in memory";
        read_result through = read_through(cut, 3);
        EXPECT_EQ(through.end, wanted);
        EXPECT_TRUE(through.frames == expected) << "through a read function";
    }
}

// A source that fails: the frames before the one it failed in, then TONVERT_READ_FAILED for good.
TEST(read_psg, a_failing_source_ends_the_tune_with_its_failure) {
    // The offsets that the cases count on: markers at 16, 19, 24 and 27, writes at 17, 20, 22 and
    // 25, and 28 bytes in all.
    const bytes file = file_of({header, marker, write(0, 1), marker, write(0, 2), write(1, 3),
                                marker, write(0, 4), marker});
    struct failure_case {
        const char* what;
        std::size_t good;  // bytes read before the failure
        std::vector<frame> frames;
    };
    // A frame is given only when what closes it has been read. With 23 good bytes the value of the
    // write at 22 is missing, so the second frame is lost whole, unlike in a file that simply ends
    // there. With 25 the marker at 24 has closed it.
    const failure_case cases[] = {
        {"in the header", 10, {}},
        {"in the first frame", 18, {}},
        {"in the second frame's writes", 23, {frame_with({{0, 1}})}},
        {"on the byte after a marker", 25, {frame_with({{0, 1}}), frame_with({{0, 2}, {1, 3}})}},
        {"on the byte after the last marker, which has closed the last frame",
         file.size(),
         {frame_with({{0, 1}}), frame_with({{0, 2}, {1, 3}}), frame_with({{0, 4}, {1, 3}})}},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        failing_source source{file, c.good};
        const byte_source read = read_until_failure(source);
        tonvert_psg_reader reader;
        tonvert_status opened = tonvert_psg_open(&reader, read.read, read.context);
        // Opening must report only a failure within the 16 header bytes; a later one must wait
        // until the frames before it have been given.
        EXPECT_EQ(opened, c.good < header.size() ? TONVERT_READ_FAILED : TONVERT_OK);
        // next_frames asks once more after the end, which checks that the failure stays and does
        // not turn into TONVERT_END.
        read_result result = next_frames(reader);
        EXPECT_EQ(result.frames, c.frames);
        EXPECT_EQ(result.end, TONVERT_READ_FAILED);
    }
}

TEST(read_psg, refuses_null_pointers_and_changes_nothing) {
    const bytes file = file_of({header, marker, write(0, 1), marker, write(0, 2), marker});
    tonvert_psg_reader reader;
    ASSERT_EQ(tonvert_psg_open_memory(&reader, file.data(), file.size()), TONVERT_OK);
    frame registers{};
    ASSERT_EQ(tonvert_psg_next_frame(&reader, registers.data()), TONVERT_OK);
    // Taken after one frame, so that a refused call which started the reader over would show as a
    // difference from this copy.
    const tonvert_psg_reader before = reader;
    // A good source for the calls that must be refused. Its size shrinks with each read, so the
    // check below can tell that nothing was taken from it.
    trickle source{{file.data(), file.size()}, 1};
    EXPECT_EQ(tonvert_psg_open(nullptr, read_trickle, &source), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_psg_open(&reader, nullptr, &source), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_psg_open_memory(nullptr, file.data(), file.size()), TONVERT_INVALID_ARGUMENT);
    // The size of 1 is what makes this an invalid argument, as null with size 0 is an empty file.
    EXPECT_EQ(tonvert_psg_open_memory(&reader, nullptr, 1), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_psg_next_frame(nullptr, registers.data()), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_psg_next_frame(&reader, nullptr), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(std::memcmp(reader.state, before.state, sizeof reader.state), 0);
    EXPECT_EQ(source.bytes.size, file.size()) << "the source was read";
    // The reader goes on where it was.
    ASSERT_EQ(tonvert_psg_next_frame(&reader, registers.data()), TONVERT_OK);
    // The second frame, which shows that the refused calls neither skipped a frame nor went back
    // to the first.
    EXPECT_EQ(registers, frame_with({{0, 2}}));
}

// The library's reader as the C interface's: a reader on the bytes in place reads none beyond
// them, which the sanitizers see for a file whose last byte ends an allocation of its own.
TEST(read_psg, reads_nothing_beyond_the_bytes_in_place) {
    const bytes file = file_of({header, marker, write(0, 1), marker, write(0, 2), {13}});
    for (std::size_t length = 0; length <= file.size(); ++length) {
        // An allocation of exactly `length` bytes: reading one byte more leaves it, whereas in a
        // prefix of `file` that byte would still be valid memory and the error would go unseen.
        auto place = std::make_unique<std::uint8_t[]>(length);
        std::copy_n(file.begin(), length, place.get());
        psg_reader reader;
        (void)open_psg(reader, length > 0 ? place.get() : nullptr, length);
        std::uint8_t registers[register_count];
        std::size_t frames = 0;
        while (next_psg_frame(reader, registers)) ++frames;
        // The markers lie at 16 and 19, and a marker starts a frame only when a byte follows it.
        // The first frame therefore appears at length 18 and the second at 21; at 19 and 20 there
        // is still one.
        EXPECT_EQ(frames, length < 18 ? 0U : length < 21 ? 1U : 2U) << length;
    }
}

}  // namespace
}  // namespace tonvert
