// The PSG writer: records put 16 frames at a time in vector registers where the compiler can.
#include "psg/write_psg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tonvert {

namespace {

// Where the compiler has __builtin_shufflevector, records are put 16 at a time in vector
// registers; elsewhere one at a time, which gives the same bytes.
#if __has_builtin(__builtin_shufflevector)

// Sixteen bytes in one vector register, split up on machines that have none.
using bytes_16 [[gnu::vector_size(16)]] = std::uint8_t;

// The bytes of the first halves of a and b, interleaved: a0 b0 a1 b1 ... a7 b7.
bytes_16 interleave_low(bytes_16 a, bytes_16 b) {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}

// The bytes of the second halves: a8 b8 a9 b9 ... a15 b15.
bytes_16 interleave_high(bytes_16 a, bytes_16 b) {
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                   31);
}

// Turns 16 rows of 16 bytes into 16 columns: four rounds, each interleaving row i with row i + 8,
// move every byte to its place.
void transpose(std::array<bytes_16, 16>& rows) {
    for (int round = 0; round < 4; ++round) {
        std::array<bytes_16, 16> from = rows;
        for (std::size_t i = 0; i < 8; ++i) {
            rows[2 * i] = interleave_low(from[i], from[i + 8]);
            rows[2 * i + 1] = interleave_high(from[i], from[i + 8]);
        }
    }
}

// Puts the records of 16 frames from `first` on at `out` and returns where they end. The frames'
// values are loaded sixteen at a time from each array and turned, in vector registers, into one
// vector of the 14 values per frame; interleaved with the register numbers, a vector makes the
// record's pairs.
std::uint8_t* put_16_records(std::uint8_t* out, const std::uint8_t* const* values,
                             std::size_t first) {
    std::array<bytes_16, 16> frames{};
    for (unsigned r = 0; r < register_count; ++r) {
        std::memcpy(&frames[r], values[r] + first, sizeof frames[r]);
    }
    transpose(frames);
    const bytes_16 numbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // In a local, since a store into `out` may alias `values`.
    const std::uint8_t* shapes = values[envelope_shape] + first;
    for (std::size_t k = 0; k < 16; ++k) {
        bytes_16 low_pairs = interleave_low(numbers, frames[k]);
        bytes_16 high_pairs = interleave_high(numbers, frames[k]);
        out[0] = psg_frame_marker;
        std::memcpy(out + 1, &low_pairs, sizeof low_pairs);
        std::memcpy(out + 1 + sizeof low_pairs, &high_pairs, sizeof high_pairs);
        bool shape_written = shapes[k] != shape_not_written;
        out += shape_written ? psg_longest_record : psg_longest_record - 2;
    }
    return out;
}

#endif

// The 14 values of one frame, R0's first.
std::array<std::uint8_t, register_count> frame_values(const std::uint8_t* const* values,
                                                      std::size_t frame) {
    std::array<std::uint8_t, register_count> registers{};
    for (unsigned r = 0; r < register_count; ++r) {
        registers[r] = values[r][frame];
    }
    return registers;
}

// Writes the records of frames `first` to `last` - 1 at `out`, which has room for them all, and
// returns where they end.
std::uint8_t* put_records(std::uint8_t* out, const std::uint8_t* const* values, std::size_t first,
                          std::size_t last) {
    std::size_t frame = first;
#if __has_builtin(__builtin_shufflevector)
    for (; last - frame >= 16; frame += 16) {
        out = put_16_records(out, values, frame);
    }
#endif
    for (; frame < last; ++frame) {
        out += put_psg_record(frame_values(values, frame).data(), out);
    }
    return out;
}

std::size_t gathered(const psg_writer& writer) {
    return static_cast<std::size_t>(writer.out - writer.buffer);
}

// Hands the run of frames `first` to `last` - 1 to the adjustment's `adjust_frames` in a copy of
// its own, and puts the records of the adjusted copy. Out of line, so that the copy and the
// writer's buffer are in two frames of the stack, each well under 4 KiB.
[[gnu::noinline]] status put_adjusted_run(psg_writer& writer, const register_streams& streams,
                                          std::size_t first, std::size_t last,
                                          const frame_adjustment& adjustment) {
    std::uint8_t copy[register_count][frame_run_length];
    frame_run run{first, last - first, {}};
    for (unsigned r = 0; r < register_count; ++r) {
        // A whole run, in a few wide moves rather than a call: the arrays reach block_length
        // entries beyond the tune's end.
        static_assert(frame_run_length <= block_length);
        std::memcpy(copy[r], streams.values[r] + first, frame_run_length);
        run.values[r] = copy[r];
    }
    adjustment.adjust_frames(adjustment, run);
    return put_psg_frames(writer, run.values, 0, run.count);
}

}  // namespace

void put_psg_header(std::uint8_t* out) {
    const std::uint8_t header[psg_header_length] = {'P', 'S', 'G', 0x1A};
    std::memcpy(out, header, sizeof header);
}

psg_writer start_psg(byte_sink sink, std::uint8_t* buffer, std::size_t piece_length) {
    put_psg_header(buffer);
    return {sink, buffer, buffer + psg_header_length, piece_length, 0};
}

status hand_psg_pieces(psg_writer& writer) {
    while (gathered(writer) >= writer.piece_length) {
        if (!writer.sink.write(writer.sink.context, writer.buffer, writer.piece_length)) {
            return status::destination_write_failed;
        }
        std::size_t beyond = gathered(writer) - writer.piece_length;
        std::memmove(writer.buffer, writer.buffer + writer.piece_length, beyond);
        writer.out = writer.buffer + beyond;
    }
    return status::ok;
}

status put_psg_frames(psg_writer& writer, const std::uint8_t* const* values, std::size_t first,
                      std::size_t last) {
    while (first < last) {
        // The groups of 16 frames that surely start short of a full piece, even if every frame
        // has all 14 pairs.
        std::size_t room = writer.piece_length - gathered(writer);
        std::size_t groups = (room + 16 * psg_longest_record - 1) / (16 * psg_longest_record);
        std::size_t next = std::min(last, first + 16 * groups);
        writer.out = put_records(writer.out, values, first, next);
        writer.frames_put += next - first;
        first = next;
        if (hand_psg_pieces(writer) != status::ok) {
            return status::destination_write_failed;
        }
    }
    return status::ok;
}

status finish_psg(psg_writer& writer) {
    if (writer.frames_put > 0) {
        *writer.out++ = psg_frame_marker;
    }
    return flush_psg(writer);
}

status flush_psg(psg_writer& writer) {
    bool written = writer.sink.write(writer.sink.context, writer.buffer, gathered(writer));
    return written ? status::ok : status::destination_write_failed;
}

status write_psg(byte_sink sink, const register_streams& streams,
                 const frame_adjustment& adjustment) {
    std::uint8_t buffer[psg_gather_minimum];
    return write_psg(sink, streams, adjustment, buffer, sizeof buffer);
}

status write_psg(byte_sink sink, const register_streams& streams,
                 const frame_adjustment& adjustment, std::uint8_t* buffer,
                 std::size_t buffer_size) {
    std::size_t piece_length =
        (buffer_size - psg_gather_overflow) / psg_piece_length * psg_piece_length;
    psg_writer writer = start_psg(sink, buffer, piece_length);
    status put = status::ok;
    if (adjustment.adjust_frames != nullptr) {
        for (std::size_t frame = 0; put == status::ok && frame < streams.frame_count;
             frame += frame_run_length) {
            std::size_t last = std::min(streams.frame_count, frame + frame_run_length);
            put = put_adjusted_run(writer, streams, frame, last, adjustment);
        }
    } else if (adjustment.adjust != nullptr) {
        for (std::size_t frame = 0; put == status::ok && frame < streams.frame_count; ++frame) {
            std::array<std::uint8_t, register_count> registers =
                frame_values(streams.values, frame);
            adjustment.adjust(adjustment, frame, registers.data());
            put = put_psg_frame(writer, registers.data());
        }
    } else {
        put = put_psg_frames(writer, streams.values, 0, streams.frame_count);
    }
    return put == status::ok ? finish_psg(writer) : put;
}

}  // namespace tonvert
