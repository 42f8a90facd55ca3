// What the WebAssembly module exports beside the C interface, for the JavaScript package: memory
// in the module's own linear memory for a tune's bytes, its decoder and its frames or PSG file,
// since the C interface allocates nothing and JavaScript can hand the module no pointer of its
// own; and the conversion over that memory, with the read and write functions that tonvert_convert
// calls inside the module. Built for wasm32 alone, with no C library: memcpy and memset are the
// bulk memory instructions.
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

namespace {

struct memory_source {
    const std::uint8_t* next;
    std::size_t left;
};

std::ptrdiff_t read_memory(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto* source = static_cast<memory_source*>(context);
    std::size_t count = capacity < source->left ? capacity : source->left;
    std::memcpy(buffer, source->next, count);
    source->next += count;
    source->left -= count;
    return static_cast<std::ptrdiff_t>(count);
}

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

// Converts the MYM tune in the `size` bytes at `mym` into the PSG file at `psg`, which has room for
// `*psg_size` bytes, as tonvert_convert does, and sets `*psg_size` to the bytes written. A PSG file
// takes at most 16 + 29 * frame_count + 1 bytes. No heap; the stack tonvert_convert takes.
TONVERT_API tonvert_status tonvert_wasm_convert(const uint8_t* mym, size_t size, uint8_t* psg,
                                                size_t* psg_size, double rescale_ratio) {
    memory_source source{mym, size};
    memory_sink sink{psg, *psg_size};
    tonvert_status result =
        tonvert_convert(read_memory, &source, write_memory, &sink, rescale_ratio);
    *psg_size = static_cast<std::size_t>(sink.next - psg);
    return result;
}

}  // extern "C"
