// The bit reader's loads from a source, through its buffer or in place.
#include "mym/bit_reader.h"

#include <cstring>

namespace tonvert {

namespace {

// Reads the `size` bytes at `data`, loading the cursor from their start.
void read_bytes_at(bit_reader& reader, const std::uint8_t* data, std::size_t size) {
    reader.start = data;
    reader.end = data + size;
    reader.next = data;
    reader.load_end = size >= word_bytes - 1 ? reader.end - (word_bytes - 1) : data;
}

std::size_t within_span(std::size_t size) {
    return size < largest_bit_reader_span ? size : largest_bit_reader_span;
}

}  // namespace

void start_bit_reader(bit_reader& reader, byte_source source, std::uint8_t* buffer,
                      std::size_t buffer_size) {
    reader.source = source;
    reader.buffer = buffer;
    reader.buffer_size = static_cast<std::uint32_t>(within_span(buffer_size));
    reader.ended = false;
    reader.failed = false;
    reader.bytes_before_start = 0;
    reader.source_bytes = 0;
    read_bytes_at(reader, buffer, 0);
    // Nothing loaded yet: all the word's bits count as read, and the first top-up fills the buffer.
    reader.used = word_bits;
    loaded_bits(reader) = 0;
}

void start_bit_reader(bit_reader& reader, const std::uint8_t* data, std::size_t size,
                      std::uint8_t* buffer, std::size_t buffer_size) {
    // No source: the bytes in memory are all there are.
    start_bit_reader(reader, {nullptr, nullptr}, buffer, buffer_size);
    reader.ended = true;
    reader.source_bytes = static_cast<std::uint32_t>(within_span(size));
    read_bytes_at(reader, data, reader.source_bytes);
    reader.used = 0;
    top_up_bits(reader, reader);
}

namespace {

// Moves the unread bytes to the front of the buffer, reads the source once more where `read_more`
// or where no unread byte is left, and loads the cursor from the front. Where the source has not
// ended and less than a word is there, the load is short: the bytes after them read as 0xFF but
// are not the stream's, and stream_bits_unread counts only the stream's.
void load_buffer(bit_reader& reader, bool read_more) {
    bit_cursor cursor = cursor_of(reader);
    // The byte that holds the next unread bit; before the first load it is the end.
    std::size_t read_bytes = cursor.used / 8;
    auto left = static_cast<std::size_t>(reader.end - cursor.next);
    const std::uint8_t* unread = cursor.next + (read_bytes < left ? read_bytes : left);
    auto kept = static_cast<std::size_t>(reader.end - unread);
    reader.bytes_before_start += static_cast<std::uint32_t>(unread - reader.start);
    // Less than a word, unless more are asked for, which may lie in the caller's memory or in
    // the buffer already; there may be none, and no memory at all behind `unread`.
    if (kept > 0) {
        std::memmove(reader.buffer, unread, kept);
    }
    if (!reader.ended && (read_more || kept == 0)) {
        // One read, however few bytes it gives: a pipe gives what has arrived, and waiting for
        // more than the decoder needs might be waiting for ever.
        std::ptrdiff_t got = reader.source.read(reader.source.context, reader.buffer + kept,
                                                reader.buffer_size - kept);
        if (got > 0) {
            kept += static_cast<std::size_t>(got);
        } else {
            reader.failed = got < 0;
            reader.ended = true;
            reader.source_bytes = reader.bytes_before_start + static_cast<std::uint32_t>(kept);
        }
    }
    if (reader.ended) {
        std::memset(reader.buffer + kept, 0xFF, reader.buffer_size - kept);
        kept = reader.buffer_size;
    } else if (kept < word_bytes) {
        std::memset(reader.buffer + kept, 0xFF, word_bytes - kept);  // loaded, not counted as read
    }
    read_bytes_at(reader, reader.buffer, kept);
    cursor.next = reader.next;
    cursor.load_end = reader.load_end;
    cursor.used %= 8;
    cursor.bits = load_big_endian(reader.buffer) << cursor.used;
    keep_cursor(reader, cursor);
}

}  // namespace

void refill_bit_reader(bit_reader& reader) {
    load_buffer(reader, false);
}

void read_more_bits(bit_reader& reader) {
    load_buffer(reader, true);
}

namespace {

// Whether more bits were read than the source gave: a reader whose source has not ended has read
// none of its own 0xFF bytes.
bool read_past_source(const bit_reader& reader) {
    if (!reader.ended) {
        return false;
    }
    std::uint64_t bits_read =
        (reader.bytes_before_start + static_cast<std::uint64_t>(reader.next - reader.start)) * 8 +
        reader.used;
    return bits_read > static_cast<std::uint64_t>(reader.source_bytes) * 8;
}

}  // namespace

bool read_past_failure(const bit_reader& reader) {
    return reader.failed && read_past_source(reader);
}

bool read_past_end(const bit_reader& reader) {
    return !reader.failed && read_past_source(reader);
}

}  // namespace tonvert
