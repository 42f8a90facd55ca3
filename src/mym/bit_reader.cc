#include "mym/bit_reader.h"

#include <cstring>

namespace tonvert {

void start_bit_reader(bit_reader& reader, byte_source source) {
    reader.source = source;
    reader.bits = 0;
    reader.bit_count = 0;
    reader.next = reader.buffer;
    reader.end = reader.buffer;
    reader.ended = false;
    reader.failed = false;
}

void refill_bit_reader(bit_reader& reader) {
    std::ptrdiff_t got = 0;
    if (!reader.ended) {
        got = reader.source.read(reader.source.context, reader.buffer, sizeof reader.buffer);
        if (got <= 0) {
            reader.failed = got < 0;
            reader.ended = true;
            std::memset(reader.buffer, 0xFF, sizeof reader.buffer);
        }
    }
    if (reader.ended) {
        got = sizeof reader.buffer;
    }
    reader.next = reader.buffer;
    reader.end = reader.buffer + got;
}

}  // namespace tonvert
