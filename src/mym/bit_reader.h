#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_streams.h"

namespace tonvert {

// Reads a stream of bits, most significant bit of each byte first, with no alignment anywhere.
// Bytes are taken from the source a buffer at a time. Once the source has ended, or failed, every
// further byte reads as 0xFF: a stream cut short decodes as if its end were all 1 bits.
struct bit_reader {
    byte_source source;
    std::uint64_t bits = 0;  // unread bits, the next one in the most significant place
    unsigned bit_count = 0;  // how many of `bits` are unread
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    bool ended = false;   // the source has no more bytes; the buffer is all 0xFF
    bool failed = false;  // the source reported a read error
    std::uint8_t buffer[64 * 1024];
};

void start_bit_reader(bit_reader& reader, byte_source source);

// Refills the buffer from the source; out of line since it runs once a buffer.
void refill_bit_reader(bit_reader& reader);

inline void top_up_bits(bit_reader& reader) {
    while (reader.bit_count <= 56) {
        if (reader.next == reader.end) {
            refill_bit_reader(reader);
        }
        reader.bits |= std::uint64_t{*reader.next++} << (56 - reader.bit_count);
        reader.bit_count += 8;
    }
}

// Reads `count` bits, at most 32, as an unsigned value whose first bit read is the most
// significant. Reading 0 bits gives 0 and consumes nothing.
inline unsigned read_bits(bit_reader& reader, unsigned count) {
    if (count == 0) {
        return 0;
    }
    if (reader.bit_count < count) {
        top_up_bits(reader);
    }
    auto value = static_cast<unsigned>(reader.bits >> (64 - count));
    reader.bits <<= count;
    reader.bit_count -= count;
    return value;
}

inline unsigned read_bit(bit_reader& reader) {
    return read_bits(reader, 1);
}

}  // namespace tonvert
