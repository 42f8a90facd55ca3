// The bit reader's record, which the decoders keep in their own state, in one layout for every
// build: the reader's functions, and the choice of the word it loads, are in bit_reader.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../core/byte_streams.h"

namespace tonvert {

// Reads a stream of bits, most significant bit of each byte first, with no alignment anywhere.
// The bytes are read where they are: in the caller's memory when the whole stream is there, or else
// in a buffer that the reader is given, which it fills from the source as it runs out; they are
// loaded a word at a time, of 32 or 64 bits as the library was built. Once the source has ended, or
// failed, every further byte reads as 0xFF: a stream cut short decodes as if its end were all 1
// bits.
struct bit_reader {
    // Where the reader stands, as bit_reader.h's bit_cursor says, which the decoder copies out to
    // work on. The word loaded, of 32 or 64 bits as the library was built, has the room of 64
    // either way.
    union {
        std::uint64_t bits_64 = 0;
        std::uint32_t bits_32;
    };
    const std::uint8_t* next = nullptr;
    const std::uint8_t* load_end = nullptr;
    const std::uint8_t* start = nullptr;  // the first of the bytes being read
    const std::uint8_t* end = nullptr;    // the end of them
    std::uint8_t* buffer = nullptr;
    byte_source source;
    // Bytes, counted in 32 bits, which room for a tune's bits and a buffer of at most
    // largest_bit_reader_span bytes leaves.
    std::uint32_t buffer_size = 0;
    std::uint32_t bytes_before_start = 0;  // how many stream bytes came before `start`
    std::uint32_t source_bytes = 0;        // once ended, how many bytes the source gave
    std::uint8_t used = 0;                 // how many of the loaded bits are read
    bool ended = false;   // the source has no more bytes; the buffer is filled up with 0xFF
    bool failed = false;  // the source reported a read error
};

// The smallest buffer a reader can be given: room for a word's bytes and more.
inline constexpr std::size_t min_bit_reader_buffer = 16;

// The most bytes that a reader reads in place, or of a buffer that it fills, leaving the rest
// alone: far more than the bits of any tune, which come under 2 MiB.
inline constexpr std::size_t largest_bit_reader_span = std::size_t{1} << 30;

}  // namespace tonvert
