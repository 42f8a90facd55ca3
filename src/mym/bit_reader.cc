#include "mym/bit_reader.h"

#include <cstring>

namespace tonvert {

void start_bit_reader(bit_reader& reader, byte_source source) {
    reader.source = source;
    // Nothing loaded yet: all 64 bits count as read, and the buffer is empty.
    reader.cursor = {0, 64, reader.buffer, reader.buffer};
    reader.end = reader.buffer;
    reader.ended = false;
    reader.failed = false;
    reader.bytes_before_buffer = 0;
    reader.source_bytes = 0;
}

void refill_bit_reader(bit_reader& reader) {
    bit_cursor& cursor = reader.cursor;
    // The byte that holds the next unread bit; before the first load it is the buffer's end.
    std::size_t read_bytes = cursor.used / 8;
    auto left_in_buffer = static_cast<std::size_t>(reader.end - cursor.next);
    const std::uint8_t* unread =
        cursor.next + (read_bytes < left_in_buffer ? read_bytes : left_in_buffer);
    auto kept = static_cast<std::size_t>(reader.end - unread);
    reader.bytes_before_buffer += static_cast<std::size_t>(unread - reader.buffer);
    std::memmove(reader.buffer, unread, kept);
    while (kept < 8) {
        if (!reader.ended) {
            std::ptrdiff_t got = reader.source.read(reader.source.context, reader.buffer + kept,
                                                    sizeof reader.buffer - kept);
            if (got > 0) {
                kept += static_cast<std::size_t>(got);
                continue;
            }
            reader.failed = got < 0;
            reader.ended = true;
            reader.source_bytes = reader.bytes_before_buffer + kept;
        }
        std::memset(reader.buffer + kept, 0xFF, sizeof reader.buffer - kept);
        kept = sizeof reader.buffer;
    }
    cursor.next = reader.buffer;
    reader.end = reader.buffer + kept;
    cursor.load_end = reader.end - 7;
    cursor.used %= 8;
    cursor.bits = load_big_endian(reader.buffer) << cursor.used;
}

bool read_past_failure(const bit_reader& reader) {
    const bit_cursor& cursor = reader.cursor;
    std::uint64_t bits_read =
        (reader.bytes_before_buffer + static_cast<std::size_t>(cursor.next - reader.buffer)) * 8 +
        cursor.used;
    return reader.failed && bits_read > reader.source_bytes * 8;
}

}  // namespace tonvert
