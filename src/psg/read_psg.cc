// Reading PSG files a frame at a time: the header, then the records of the data as they come.
#include "psg/read_psg.h"

#include <cstring>

#include "psg/write_psg.h"

namespace tonvert {

namespace {

// Each 0xFE record starts this many frames for each unit of its count.
constexpr std::uint32_t frames_per_skip_unit = 4;

// The envelope shape 0xFF, when written, is the shape 0x0F: the chip keeps only 4 bits of it.
constexpr std::uint8_t written_shape_0xff = 0x0F;

void start_reader(psg_reader& reader, byte_source source) {
    reader.source = source;
    reader.next = reader.buffer;
    reader.end = reader.buffer;
    reader.markers_due = 0;
    std::memset(reader.registers, 0, sizeof reader.registers);
    reader.registers[envelope_shape] = shape_not_written;
    reader.frame_open = false;
    reader.marker_read = false;
    reader.ended = false;
    reader.result = status::ok;
}

// Takes the header from the `size` bytes at `bytes`, which are the file's first, and sets the
// reader at the data after it, within those bytes. Returns the opening's status.
status take_header(psg_reader& reader, const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t signature[psg_signature_length] = {'P', 'S', 'G', 0x1A};
    bool signature_alone =
        size > psg_signature_length && bytes[psg_signature_length] == psg_frame_marker;
    std::size_t data_start = signature_alone ? psg_signature_length : psg_header_length;
    if (size >= psg_signature_length && std::memcmp(bytes, signature, sizeof signature) != 0) {
        reader.result = status::source_corrupt;
    } else if (size < data_start) {
        reader.result = status::source_read_failed;
    }
    reader.ended = reader.result != status::ok;
    if (!reader.ended) {
        reader.next = bytes + data_start;
        reader.end = bytes + size;
    }
    return reader.result;
}

// Whether a byte of the data is at hand, reading the source when none is: false at the file's
// end, and when the source fails, which reader.result then says.
bool byte_at_hand(psg_reader& reader) {
    if (reader.next != reader.end) {
        return true;
    }
    if (reader.source.read == nullptr) {
        return false;
    }
    std::ptrdiff_t got =
        reader.source.read(reader.source.context, reader.buffer, sizeof reader.buffer);
    if (got < 0) {
        reader.result = status::source_read_failed;
        return false;
    }
    reader.next = reader.buffer;
    reader.end = reader.buffer + got;
    return got > 0;
}

// Gives the frame that the writes so far make, and starts the next with no shape written.
void give_frame(psg_reader& reader, std::uint8_t* registers) {
    std::memcpy(registers, reader.registers, register_count);
    reader.registers[envelope_shape] = shape_not_written;
}

// A frame marker: gives the frame that was open, if one was, and starts the next. Returns
// whether a frame was given.
bool take_marker(psg_reader& reader, std::uint8_t* registers) {
    bool give = reader.frame_open;
    if (give) {
        give_frame(reader, registers);
    }
    reader.frame_open = true;
    return give;
}

// Ends the tune, giving the frame that was open unless a read failed in it. Returns whether a
// frame was given.
bool end_tune(psg_reader& reader, std::uint8_t* registers) {
    bool give = reader.frame_open && reader.result == status::ok;
    if (give) {
        give_frame(reader, registers);
    }
    reader.frame_open = false;
    reader.ended = true;
    return give;
}

}  // namespace

status open_psg(psg_reader& reader, byte_source source) {
    start_reader(reader, source);
    std::ptrdiff_t got = read_fully(source, reader.buffer, psg_header_length);
    if (got < 0) {
        reader.result = status::source_read_failed;
        reader.ended = true;
        return reader.result;
    }
    return take_header(reader, reader.buffer, static_cast<std::size_t>(got));
}

status open_psg(psg_reader& reader, const std::uint8_t* data, std::size_t size) {
    start_reader(reader, {nullptr, nullptr});
    return take_header(reader, data, size);
}

bool next_psg_frame(psg_reader& reader, std::uint8_t* registers) {
    while (!reader.ended) {
        if (reader.markers_due > 0) {
            --reader.markers_due;
            if (take_marker(reader, registers)) {
                return true;
            }
            continue;
        }
        if (!byte_at_hand(reader)) {
            return end_tune(reader, registers);
        }
        // A byte follows the last marker, which therefore starts a frame.
        reader.frame_open = reader.frame_open || reader.marker_read;
        reader.marker_read = false;
        std::uint8_t code = *reader.next++;
        if (code == psg_end_marker) {
            return end_tune(reader, registers);
        }
        if (code == psg_frame_marker) {
            // The marker ends the open frame whether or not it starts another.
            bool give = reader.frame_open;
            if (give) {
                give_frame(reader, registers);
            }
            reader.frame_open = false;
            reader.marker_read = true;
            if (give) {
                return true;
            }
            continue;
        }
        if (!byte_at_hand(reader)) {
            return end_tune(reader, registers);  // a record cut short
        }
        std::uint8_t value = *reader.next++;
        if (code == psg_skip_marker) {
            reader.markers_due = frames_per_skip_unit * value;
            continue;
        }
        reader.frame_open = true;  // writes before the first marker make a frame
        if (code == envelope_shape) {
            reader.registers[code] = value == shape_not_written ? written_shape_0xff : value;
        } else if (code < register_count) {
            reader.registers[code] = value;
        }
    }
    return false;
}

}  // namespace tonvert
