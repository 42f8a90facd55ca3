// The MYM decoders' bit reader: the bits of a source, most significant first, a word at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "../core/byte_streams.h"
#include "bit_reader_state.h"

// The bits that the reader loads at once: 64 where the machine has 64-bit registers, WebAssembly's
// among them, and 32 on a smaller one, where a 64-bit shift takes several instructions or a call.
// A build may choose either with TONVERT_BIT_WORD_BITS (the sanitize preset tests the 32-bit reader
// on a 64-bit machine).
#ifndef TONVERT_BIT_WORD_BITS
#if UINTPTR_MAX > 0xFFFFFFFF || defined(__wasm__)
#define TONVERT_BIT_WORD_BITS 64
#else
#define TONVERT_BIT_WORD_BITS 32
#endif
#endif

namespace tonvert {

using bit_word = std::conditional_t<TONVERT_BIT_WORD_BITS == 64, std::uint64_t, std::uint32_t>;
inline constexpr unsigned word_bits = sizeof(bit_word) * 8;
inline constexpr std::size_t word_bytes = sizeof(bit_word);

// The reading position, as the decoder works on it in locals, so that the compiler can hold it in
// registers: the next word_bits bits of the stream as they were loaded at the last top-up, shifted
// left by the bits read since. The reader keeps it between uses (see cursor_of and keep_cursor).
struct bit_cursor {
    bit_word bits;
    unsigned used;  // how many of the loaded bits are read: the first word_bits - used of `bits`
                    // are the next ones of the stream, the rest are not
    const std::uint8_t* next;  // where among the bytes read the bits were loaded from
    // A word can be loaded from anywhere before this: it is word_bytes - 1 bytes short of the end
    // of the bytes being read, or their start while there are fewer.
    const std::uint8_t* load_end;
};

// The loaded bits of a copy of the cursor.
[[gnu::always_inline]] inline bit_word& loaded_bits(bit_cursor& cursor) {
    return cursor.bits;
}

// The loaded bits of the reader's own cursor: the member of its record for the word of this build.
template <class reader_type>
[[gnu::always_inline]] inline auto& loaded_bits(reader_type& reader) {
#if TONVERT_BIT_WORD_BITS == 64
    return reader.bits_64;
#else
    return reader.bits_32;
#endif
}

// The reader's position, to work on.
[[gnu::always_inline]] inline bit_cursor cursor_of(const bit_reader& reader) {
    return {loaded_bits(reader), reader.used, reader.next, reader.load_end};
}

// Keeps `cursor` as the reader's position.
[[gnu::always_inline]] inline void keep_cursor(bit_reader& reader, const bit_cursor& cursor) {
    loaded_bits(reader) = cursor.bits;
    reader.used = static_cast<std::uint8_t>(cursor.used);
    reader.next = cursor.next;
    reader.load_end = cursor.load_end;
}

// Starts reading `source` from its next byte through the buffer of `buffer_size` bytes, at least
// min_bit_reader_buffer, at `buffer`, which must stay while the reader is used. Every refill of the
// buffer is a read of the source, so a larger buffer makes fewer of them.
void start_bit_reader(bit_reader& reader, byte_source source, std::uint8_t* buffer,
                      std::size_t buffer_size);

// Starts reading the `size` bytes at `data` in place, which must stay there while they are read;
// only their last seven bytes are copied, to the buffer at `buffer`, as start_bit_reader's.
void start_bit_reader(bit_reader& reader, const std::uint8_t* data, std::size_t size,
                      std::uint8_t* buffer, std::size_t buffer_size);

// Loads the cursor where less than a word is left to read where they are: moves the bytes to the
// front of the buffer and, if none is left, fills the rest from the source. The source is read only
// once no unread byte is left, since the bytes left may hold all the bits the decoder still needs:
// a load may thus be short (see stream_bits_unread). Out of line, since it runs once a buffer.
void refill_bit_reader(bit_reader& reader);

// Reads the source once more, waiting for it if need be, for bits beyond those loaded, and loads
// the cursor again at the same bit. For a load that is short of bits that a read needs.
void read_more_bits(bit_reader& reader);

// Whether a bit read so far stood in for a byte that the source failed to give. Bits read past a
// plain end of the source, or loaded but never read, do not count.
bool read_past_failure(const bit_reader& reader);

// Whether a bit read so far stood in for a byte after the plain end of the source: the stream was
// cut short. Bits loaded but never read, and bits after a failure, do not count.
bool read_past_end(const bit_reader& reader);

// The word_bytes bytes at `bytes` as one word, the first byte most significant.
[[gnu::always_inline]] inline bit_word load_big_endian(const std::uint8_t* bytes) {
#if defined(__wasm__) && TONVERT_BIT_WORD_BITS == 64
    // WebAssembly has no byte-swap instruction, and clang makes one of 22 operations, a shift and
    // a mask for each byte. These swap in 11: the bytes of each pair, the pairs of each half, then
    // the halves. The asm, which emits nothing, keeps clang from seeing a byte swap in them and
    // making its own, which would be the slower one.
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);  // little-endian, as WebAssembly's memory is
    word = (word >> 8 & 0x00FF00FF00FF00FF) | (word & 0x00FF00FF00FF00FF) << 8;
    __asm__("" : "+r"(word));
    word = (word >> 16 & 0x0000FFFF0000FFFF) | (word & 0x0000FFFF0000FFFF) << 16;
    return std::rotl(word, 32);
#else
    bit_word word = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < word_bytes; ++i) {
        word = word << 8 | bytes[i];
    }
    return word;
#endif
}

// How many unread bits a top-up surely leaves: a word loaded, but for the up to 7 bits of its
// first byte that were read already.
inline constexpr unsigned bits_after_top_up = word_bits - 7;

// The functions below work on the cursor that they are given: a copy of the reader's, which the
// caller keeps in locals, or the reader itself, where a caller reads once and needs no copy that
// would take registers from the code around it.
template <class cursor_type>
constexpr bool is_readers_own() {
    return std::is_same_v<cursor_type, bit_reader>;
}

// How many of the cursor's unread bits are the stream's own: all of them but after a short load,
// which the reader makes from the last bytes the source has given so far. A source that has ended
// reads on as 1 bits, so a load is never short after that.
template <class cursor_type>
inline unsigned stream_bits_unread(const bit_reader& reader, const cursor_type& cursor) {
    auto loaded = static_cast<std::size_t>(reader.end - cursor.next);
    return static_cast<unsigned>(loaded < word_bytes ? loaded * 8 : word_bits) - cursor.used;
}

// Loads the word from the byte that holds the next unread bit, the reader's cursor being `cursor`.
// Returns true when that makes at least bits_after_top_up of the stream's bits unread; false after
// a short load, which only a refill makes, and which holds fewer. Inlined, so that a caller's
// cursor can stay in registers.
template <class cursor_type>
[[gnu::always_inline]] inline bool top_up_bits(bit_reader& reader, cursor_type& cursor) {
    const std::uint8_t* next = cursor.next + cursor.used / 8;
    if (next < cursor.load_end) {
        cursor.next = next;
        cursor.used = static_cast<decltype(cursor.used)>(cursor.used % 8);
        loaded_bits(cursor) = load_big_endian(next) << cursor.used;
        return true;
    }
    if constexpr (is_readers_own<cursor_type>()) {
        refill_bit_reader(reader);
    } else {
        keep_cursor(reader, cursor);
        refill_bit_reader(reader);
        cursor = cursor_of(reader);
    }
    return reader.end - cursor.next >= std::ptrdiff_t{word_bytes};
}

// The most bits that read_bits reads at once.
inline constexpr unsigned longest_read = bits_after_top_up < 32 ? bits_after_top_up : 32;

// Reads `count` bits, at most longest_read, as an unsigned value whose first bit read is the most
// significant, the reader's cursor being `cursor`. Reading 0 bits gives 0 and consumes nothing.
template <class cursor_type>
inline unsigned read_bits(bit_reader& reader, cursor_type& cursor, unsigned count) {
    if (count == 0) {
        return 0;
    }
    if (word_bits - cursor.used < count) {
        top_up_bits(reader, cursor);
    }
    while (stream_bits_unread(reader, cursor) < count) {
        if constexpr (is_readers_own<cursor_type>()) {
            read_more_bits(reader);
        } else {
            keep_cursor(reader, cursor);
            read_more_bits(reader);
            cursor = cursor_of(reader);
        }
    }
    bit_word& bits = loaded_bits(cursor);
    auto value = static_cast<unsigned>(bits >> (word_bits - count));
    bits <<= count;
    cursor.used = static_cast<decltype(cursor.used)>(cursor.used + count);
    return value;
}

// read_bits at the reader's own cursor.
inline unsigned read_bits(bit_reader& reader, unsigned count) {
    return read_bits(reader, reader, count);
}

}  // namespace tonvert
