// What the WebAssembly module exports beside the C interface, for the JavaScript package: memory
// in the module's own linear memory for a tune's bytes, its decoder and its frames or PSG file,
// since the C interface allocates nothing and JavaScript can hand the module no pointer of its
// own; and the conversion from that memory to that memory, through the C interface's decoder and
// PSG records. Built for wasm32 alone, with no C library: what the library's memcpy and memset
// become are the bulk memory instructions.
#include <cstddef>
#include <cstdint>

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
