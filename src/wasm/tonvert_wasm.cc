// What the WebAssembly module exports beside the C interface, for the JavaScript package: memory
// in the module's own linear memory for a tune's bytes, its decoder and its frames or PSG file,
// since the C interface allocates nothing and JavaScript can hand the module no pointer of its
// own; and the conversion, decoding, rendering and packing over that memory, with the read and
// write functions that tonvert_convert, the renderer and the packer call inside the module. Built
// for wasm32 alone, with no C library: memcpy and memset are the bulk memory instructions.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/tonvert.h"

// Where the linker ends the module's stack and data: the memory after it is the heap's.
extern "C" unsigned char __heap_base;

namespace {

constexpr std::size_t page_size = 65536;

// A piece of the heap. A free one is in the list of free pieces, in the order of their addresses;
// an allocated one keeps its size alone, in front of the bytes it gives.
struct piece {
    std::size_t size;  // the whole piece, these fields included
    piece* next;
};
constexpr std::size_t piece_alignment = 8;  // what the decoder's doubles and integers need
constexpr std::size_t piece_header = 8;     // the size, and room to keep the bytes aligned
static_assert(sizeof(piece) <= 2 * piece_header && alignof(piece) <= piece_alignment);

piece* free_pieces = nullptr;
bool heap_started = false;

// Whether the piece at `first` ends where `second` starts.
bool adjoins(const piece* first, const piece* second) {
    return reinterpret_cast<const char*>(first) + first->size ==
           reinterpret_cast<const char*>(second);
}

// Puts the piece of `size` bytes at `released` among the free ones, joined with a free neighbour
// on either side.
void release_piece(piece* released, std::size_t size) {
    released->size = size;
    piece* before = nullptr;
    piece* after = free_pieces;
    while (after != nullptr && after < released) {
        before = after;
        after = after->next;
    }
    if (after != nullptr && adjoins(released, after)) {
        released->size += after->size;
        after = after->next;
    }
    released->next = after;
    if (before == nullptr) {
        free_pieces = released;
    } else if (adjoins(before, released)) {
        before->size += released->size;
        before->next = after;
    } else {
        before->next = released;
    }
}

// Grows the memory by enough pages for a free piece of `size` bytes at its end, counting the free
// piece that ends there already, and makes them free. Returns false when the memory cannot grow so
// far.
bool grow_heap(std::size_t size) {
    const piece* last = free_pieces;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    std::size_t end = __builtin_wasm_memory_size(0) * page_size;
    std::size_t free_at_end =
        last != nullptr && reinterpret_cast<std::uintptr_t>(last) + last->size == end ? last->size
                                                                                      : 0;
    std::size_t pages = (size - free_at_end + page_size - 1) / page_size;
    std::size_t old_pages = __builtin_wasm_memory_grow(0, pages);
    if (old_pages == SIZE_MAX) {
        return false;
    }
    release_piece(reinterpret_cast<piece*>(old_pages * page_size), pages * page_size);
    return true;
}

}  // namespace

extern "C" {

// `size` bytes aligned to 8, or NULL when the memory cannot grow to hold them. The bytes stay until
// tonvert_wasm_release is given them. The first free piece that is large enough is taken, so the
// time grows with the number of free pieces, which is small: JavaScript holds a piece only for a
// conversion, or for a tune being decoded. A few bytes of stack.
TONVERT_API void* tonvert_wasm_allocate(size_t size) {
    if (!heap_started) {
        heap_started = true;
        auto start = (reinterpret_cast<std::uintptr_t>(&__heap_base) + piece_alignment - 1) &
                     ~(piece_alignment - 1);
        std::size_t end = __builtin_wasm_memory_size(0) * page_size;
        if (end > start + 2 * piece_header) {
            release_piece(reinterpret_cast<piece*>(start), end - start);
        }
    }
    if (size > SIZE_MAX / 2) {
        return nullptr;
    }
    std::size_t needed = (size + piece_header + piece_alignment - 1) & ~(piece_alignment - 1);
    needed = needed < 2 * piece_header ? 2 * piece_header : needed;
    for (;;) {
        for (piece** link = &free_pieces; *link != nullptr; link = &(*link)->next) {
            piece* found = *link;
            if (found->size < needed) {
                continue;
            }
            if (found->size - needed >= 2 * piece_header) {
                auto* rest = reinterpret_cast<piece*>(reinterpret_cast<char*>(found) + needed);
                rest->size = found->size - needed;
                rest->next = found->next;
                *link = rest;
                found->size = needed;
            } else {
                *link = found->next;
            }
            return reinterpret_cast<char*>(found) + piece_header;
        }
        if (!grow_heap(needed)) {
            return nullptr;
        }
    }
}

// Gives back bytes that tonvert_wasm_allocate gave; NULL does nothing. A few bytes of stack.
TONVERT_API void tonvert_wasm_release(void* bytes) {
    if (bytes != nullptr) {
        auto* released = reinterpret_cast<piece*>(static_cast<char*>(bytes) - piece_header);
        release_piece(released, released->size);
    }
}

}  // extern "C"

extern "C" {

// Converts the MYM tune in the `size` bytes at `mym` into the PSG file at `psg`, as tonvert_convert
// does, and sets `*psg_size` to the bytes written. `psg` has room for the largest PSG file of the
// tune, 16 + 29 * frame_count + 1 bytes, since the decoder gives the header's frame count. The
// tune is decoded where it lies and the records are put straight into the file, 128 frames at a
// time, rather than through a read and a write function, which would copy every byte in and out
// of buffers of their own. On a failure, what is written is not to be used. No heap; the decoder,
// a block of frames and the C interface's calls of stack.
TONVERT_API tonvert_status tonvert_wasm_convert(const uint8_t* mym, size_t size, uint8_t* psg,
                                                size_t* psg_size, double rescale_ratio) {
    tonvert_mym_decoder decoder;
    tonvert_status status = tonvert_mym_open_memory(&decoder, mym, size);
    if (status != TONVERT_OK) {
        return status;
    }
    std::uint8_t* out = psg + tonvert_psg_header(psg);
    bool rescaling = rescale_ratio != 1.0;
    std::uint8_t frames[128][TONVERT_REGISTER_COUNT];
    std::size_t count = 0;
    while ((status = tonvert_mym_read_frames(&decoder, frames, 128, &count)) == TONVERT_OK) {
        for (std::size_t frame = 0; frame < count; ++frame) {
            if (rescaling) {
                tonvert_rescale_registers(frames[frame], rescale_ratio);
            }
            out += tonvert_psg_frame(frames[frame], out);
        }
    }
    if (status != TONVERT_END) {
        return status;
    }
    // The closing marker, after the last record.
    if (out != psg + 16) {
        *out++ = 0xFF;
    }
    *psg_size = static_cast<std::size_t>(out - psg);
    return TONVERT_OK;
}

}  // extern "C"

// --- Tunes as the renderer plays them and the packer takes them -------------------------------

// Where the WAV file's bytes go: JavaScript's function, which copies them out of the module's
// memory and returns whether it took them. The module's one import, so that a long tune's file,
// larger than the module's memory may grow, leaves it in pieces.
extern "C" __attribute__((import_module("env"), import_name("tonvert_wasm_take_bytes"))) bool
tonvert_wasm_take_bytes(const uint8_t* bytes, size_t count);

namespace {

// A MYM or a PSG tune opened on bytes in memory, and its frame count.
struct rendered_tune {
    union {
        tonvert_mym_decoder decoder;
        tonvert_psg_reader reader;
    };
    std::size_t frame_count;
    bool psg;
};

tonvert_status next_tune_frame(void* context, uint8_t registers[TONVERT_REGISTER_COUNT]) {
    auto* tune = static_cast<rendered_tune*>(context);
    return tune->psg ? tonvert_psg_next_frame(&tune->reader, registers)
                     : tonvert_mym_next_frame(&tune->decoder, registers);
}

// The WAV file's bytes gathered into pieces of 64 KiB before they go out: JavaScript is called
// once a piece rather than once a block of samples.
constexpr std::size_t wav_piece_size = 65536;
struct wav_pieces {
    std::uint8_t* bytes;
    std::size_t held;
};

bool pass_on(wav_pieces& pieces) {
    bool taken = pieces.held == 0 || tonvert_wasm_take_bytes(pieces.bytes, pieces.held);
    pieces.held = 0;
    return taken;
}

bool gather_wav(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto* pieces = static_cast<wav_pieces*>(context);
    while (count > 0) {
        std::size_t room = wav_piece_size - pieces->held;
        std::size_t taken = count < room ? count : room;
        std::memcpy(pieces->bytes + pieces->held, bytes, taken);
        pieces->held += taken;
        bytes += taken;
        count -= taken;
        if (pieces->held == wav_piece_size && !pass_on(*pieces)) {
            return false;
        }
    }
    return true;
}

// Where the packer writes: the `room` bytes at `next` on.
struct memory_sink {
    std::uint8_t* next;
    std::size_t room;
};

bool write_memory(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto* sink = static_cast<memory_sink*>(context);
    if (count > sink->room) {
        return false;
    }
    std::memcpy(sink->next, bytes, count);
    sink->next += count;
    sink->room -= count;
    return true;
}

}  // namespace

extern "C" {

// The bytes JavaScript allocates for a tune opened by tonvert_wasm_tune_open.
TONVERT_API size_t tonvert_wasm_tune_size() {
    return sizeof(rendered_tune);
}

// Opens the tune in the `size` bytes at `bytes`, a PSG file when `psg` is not 0 and a MYM file
// otherwise, as tonvert-render and tonvert-pack open their sources: a MYM file's frame count is its
// header's, a PSG file is read through once to count its frames, as far as one past `most_frames`
// (SIZE_MAX counts them all; the packer needs to know no more than that a file has more than a MYM
// file holds), and opened again. Returns the opening's or the reading's failure. The bytes are read
// in place and must stay until the tune is read. No heap; the stack the decoder or the reader
// takes.
TONVERT_API tonvert_status tonvert_wasm_tune_open(void* opened, const uint8_t* bytes, size_t size,
                                                  int psg, size_t most_frames) {
    auto* tune = static_cast<rendered_tune*>(opened);
    tune->psg = psg != 0;
    tune->frame_count = 0;
    if (!tune->psg) {
        tonvert_status status = tonvert_mym_open_memory(&tune->decoder, bytes, size);
        tune->frame_count = tonvert_mym_frame_count(&tune->decoder);
        return status;
    }
    uint8_t registers[TONVERT_REGISTER_COUNT];
    tonvert_status read = tonvert_psg_open_memory(&tune->reader, bytes, size);
    while (read == TONVERT_OK && tune->frame_count <= most_frames &&
           (read = tonvert_psg_next_frame(&tune->reader, registers)) == TONVERT_OK) {
        ++tune->frame_count;
    }
    return read == TONVERT_END ? tonvert_psg_open_memory(&tune->reader, bytes, size) : read;
}

// The frame count of a tune that tonvert_wasm_tune_open opened.
TONVERT_API size_t tonvert_wasm_tune_frame_count(const void* opened) {
    return static_cast<const rendered_tune*>(opened)->frame_count;
}

// Puts up to `capacity` of the opened tune's next frames at `frames`, 14 bytes each, and returns
// how many, with the status that ended them, TONVERT_OK when all were given, in `*status`. No
// heap; the stack the decoder or the reader takes.
TONVERT_API size_t tonvert_wasm_tune_frames(void* opened, uint8_t* frames, size_t capacity,
                                            tonvert_status* status) {
    std::size_t given = 0;
    *status = TONVERT_OK;
    while (given < capacity &&
           (*status = next_tune_frame(opened, frames + TONVERT_REGISTER_COUNT * given)) ==
               TONVERT_OK) {
        ++given;
    }
    return given;
}

// Renders the opened tune through `chip` into a WAV file, as tonvert_render_wav does with the
// settings and frame rate, passing its bytes to tonvert_wasm_take_bytes in pieces of 64 KiB
// gathered at `piece`, which has room for them. Returns tonvert_render_wav's status,
// TONVERT_WRITE_FAILED when JavaScript does not take a piece. No heap; the stack
// tonvert_render_wav takes.
TONVERT_API tonvert_status tonvert_wasm_render_wav(void* opened, tonvert_chip* chip,
                                                   const tonvert_chip_settings* settings,
                                                   double frame_rate, uint8_t* piece) {
    wav_pieces pieces{piece, 0};
    tonvert_status status =
        tonvert_render_wav(chip, settings, frame_rate, tonvert_wasm_tune_frame_count(opened),
                           next_tune_frame, opened, gather_wav, &pieces);
    if (status == TONVERT_OK && !pass_on(pieces)) {
        status = TONVERT_WRITE_FAILED;
    }
    return status;
}

// Packs the tune that tonvert_wasm_tune_open opened, of at most 65535 frames, with the packer at
// `packer` into the MYM file at `mym`, which has room for `*mym_size` bytes, and sets `*mym_size`
// to the bytes written. A packed file takes at most 2 + 1858 bytes a block of 128 frames, a new
// value at every frame. Returns the packer's status, or the reading's failure. No heap; the stack
// the packer takes.
TONVERT_API tonvert_status tonvert_wasm_pack(void* opened, tonvert_mym_packer* packer, uint8_t* mym,
                                             size_t* mym_size) {
    memory_sink sink{mym, *mym_size};
    std::size_t frame_count = tonvert_wasm_tune_frame_count(opened);
    tonvert_status result = tonvert_mym_pack_open(packer, frame_count, write_memory, &sink);
    uint8_t registers[TONVERT_REGISTER_COUNT];
    for (std::size_t f = 0; f < frame_count && result == TONVERT_OK; ++f) {
        result = next_tune_frame(opened, registers);
        if (result == TONVERT_OK) result = tonvert_mym_pack_frame(packer, registers);
    }
    if (result == TONVERT_OK) result = tonvert_mym_pack_finish(packer);
    *mym_size = static_cast<std::size_t>(sink.next - mym);
    return result;
}

}  // extern "C"
