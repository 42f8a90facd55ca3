// What the WebAssembly module exports beside the C interface, for the JavaScript package: memory
// in the module's own linear memory for a tune's bytes, its decoder and its frames or PSG file,
// since the C interface allocates nothing and JavaScript can hand the module no pointer of its
// own; and the conversion, decoding and packing over that memory, with the read and write
// functions that tonvert_convert and the packer call inside the module. Built for wasm32 alone,
// with no C library: memcpy and memset are the bulk memory instructions.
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

// Puts up to `capacity` frames from the decoder at `frames`, 14 bytes each, as
// tonvert_mym_next_frame does one at a time, and returns how many: fewer once the tune ends or
// fails, which tonvert_mym_next_frame then returns on every call. JavaScript thus calls the module
// once a block rather than once a frame. No heap; the stack tonvert_mym_next_frame takes.
TONVERT_API size_t tonvert_wasm_next_frames(tonvert_mym_decoder* decoder, uint8_t* frames,
                                            size_t capacity) {
    std::size_t given = 0;
    while (given < capacity &&
           tonvert_mym_next_frame(decoder, frames + TONVERT_REGISTER_COUNT * given) == TONVERT_OK) {
        ++given;
    }
    return given;
}

}  // extern "C"

namespace {

// A PSG file opens with its signature, "PSG" and 0x1A; any other file is taken for a MYM file.
bool is_psg(const std::uint8_t* tune, std::size_t size) {
    return size >= 4 && std::memcmp(tune, "PSG\x1A", 4) == 0;
}

// The frames of a tune being packed, read from its file, and the packer. Static: together they
// are larger than the module's stack should hold, and JavaScript packs one tune at a time.
struct packing {
    tonvert_mym_decoder decoder;
    tonvert_psg_reader reader;
    tonvert_mym_packer packer;
    bool psg;
};
packing packing_state;

// Opens the tune in the `size` bytes at `tune` for packing.
tonvert_status open_packing(const std::uint8_t* tune, std::size_t size) {
    packing_state.psg = is_psg(tune, size);
    return packing_state.psg ? tonvert_psg_open_memory(&packing_state.reader, tune, size)
                             : tonvert_mym_open_memory(&packing_state.decoder, tune, size);
}

tonvert_status next_packing_frame(std::uint8_t* registers) {
    return packing_state.psg ? tonvert_psg_next_frame(&packing_state.reader, registers)
                             : tonvert_mym_next_frame(&packing_state.decoder, registers);
}

}  // namespace

extern "C" {

// Sets `*frame_count` to the frames of the tune in the `size` bytes at `tune`, a PSG file or a MYM
// file: a MYM file's header says it, a PSG file is read through to count them, as far as 65536,
// one more than a MYM file holds. Returns TONVERT_OK, or the failure of opening or reading the
// file. No heap; the stack the reader takes.
TONVERT_API tonvert_status tonvert_wasm_pack_frames(const uint8_t* tune, size_t size,
                                                    size_t* frame_count) {
    tonvert_status result = open_packing(tune, size);
    *frame_count = 0;
    if (!packing_state.psg) {
        *frame_count = tonvert_mym_frame_count(&packing_state.decoder);
        return result;
    }
    std::uint8_t registers[TONVERT_REGISTER_COUNT];
    while (result == TONVERT_OK && *frame_count <= 0xFFFF &&
           (result = tonvert_psg_next_frame(&packing_state.reader, registers)) == TONVERT_OK) {
        ++*frame_count;
    }
    return result == TONVERT_END ? TONVERT_OK : result;
}

// Packs the tune in the `size` bytes at `tune`, of `frame_count` frames as
// tonvert_wasm_pack_frames counted them (at most 65535), into the MYM file at `mym`, which has
// room for `*mym_size` bytes, and sets `*mym_size` to the bytes written. A packed file takes at
// most 2 + 1858 bytes a block of 128 frames, a new value at every frame. No heap; the stack the
// packer takes.
TONVERT_API tonvert_status tonvert_wasm_pack(const uint8_t* tune, size_t size, size_t frame_count,
                                             uint8_t* mym, size_t* mym_size) {
    memory_sink sink{mym, *mym_size};
    tonvert_status result = open_packing(tune, size);
    if (result == TONVERT_OK) {
        result = tonvert_mym_pack_open(&packing_state.packer, frame_count, write_memory, &sink);
    }
    std::uint8_t registers[TONVERT_REGISTER_COUNT];
    for (std::size_t f = 0; f < frame_count && result == TONVERT_OK; ++f) {
        result = next_packing_frame(registers);
        if (result == TONVERT_OK) result = tonvert_mym_pack_frame(&packing_state.packer, registers);
    }
    if (result == TONVERT_OK) result = tonvert_mym_pack_finish(&packing_state.packer);
    *mym_size = static_cast<std::size_t>(sink.next - mym);
    return result;
}

}  // extern "C"
