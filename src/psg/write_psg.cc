#include "psg/write_psg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tonvert {

namespace {

// A whole record with every value 0: the marker, then the pairs of R0 to R13. A frame's record is
// put by copying this and storing the frame's values into it, and is then cut short by R13's pair
// where R13 is 0xFF.
constexpr std::array<std::uint8_t, psg_longest_record> record_template = [] {
    std::array<std::uint8_t, psg_longest_record> record{psg_frame_marker};
    for (unsigned r = 0; r < register_count; ++r) {
        record[1 + 2 * r] = static_cast<std::uint8_t>(r);
    }
    return record;
}();

using stream_arrays = std::array<const std::uint8_t*, register_count>;

// Records are put 16 at a time by shuffling bytes in vector registers where the compiler has
// __builtin_shufflevector (GCC from 12 on, clang); elsewhere every record is put by the loop that
// puts one frame's, which gives the same bytes.
#if __has_builtin(__builtin_shufflevector)

// Sixteen bytes, held and shuffled in one vector register where the machine has them; the compiler
// splits them up where it has none.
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
std::uint8_t* put_16_records(std::uint8_t* out, const stream_arrays& values, std::size_t first) {
    std::array<bytes_16, 16> frames{};
    for (unsigned r = 0; r < register_count; ++r) {
        std::memcpy(&frames[r], values[r] + first, sizeof frames[r]);
    }
    transpose(frames);
    const bytes_16 numbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // R13's array in a local: the stores into `out` may alias anything, so the compiler would
    // otherwise load the pointer from `values` again for every record.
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
std::array<std::uint8_t, register_count> frame_values(const stream_arrays& values,
                                                      std::size_t frame) {
    std::array<std::uint8_t, register_count> registers{};
    for (unsigned r = 0; r < register_count; ++r) {
        registers[r] = values[r][frame];
    }
    return registers;
}

// Writes the records of frames `first` to `last` - 1 at `out`, which has room for them all, and
// returns where they end.
std::uint8_t* put_records(std::uint8_t* out, const stream_arrays& values, std::size_t first,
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

// put_records, passing each frame to the adjustment's `adjust` first. Apart from the loops without
// it, which would otherwise have a call in them, around which the compiler would have to keep the
// arrays out of registers.
std::uint8_t* put_adjusted_records(std::uint8_t* out, const stream_arrays& values,
                                   std::size_t first, std::size_t last,
                                   const frame_adjustment& adjustment) {
    for (std::size_t frame = first; frame < last; ++frame) {
        std::array<std::uint8_t, register_count> registers = frame_values(values, frame);
        adjustment.adjust(adjustment, frame, registers.data());
        out += put_psg_record(registers.data(), out);
    }
    return out;
}

// The output gathered for the sink, which gets it in pieces of exactly `piece_length` bytes, a
// multiple of psg_piece_length. Records are put in whole groups of 16 while fewer than a piece's
// bytes are gathered, so that only the tune's last frames are put one by one; beyond the piece the
// buffer has room for all that putting the rest of a group writes.
struct gathered_pieces {
    byte_sink sink;
    std::uint8_t* out;
    std::uint8_t* buffer;
    std::size_t piece_length;
};

std::size_t gathered(const gathered_pieces& pieces) {
    return static_cast<std::size_t>(pieces.out - pieces.buffer);
}

// Puts the records of frames `first` to `last` - 1 of `values`, each adjusted by the adjustment's
// `adjust` first where `adjusting`, handing the sink each piece as it fills. Returns false as soon
// as the sink refuses one.
template <bool adjusting>
bool put_frames(gathered_pieces& pieces, const stream_arrays& values, std::size_t first,
                std::size_t last, const frame_adjustment& adjustment) {
    while (first < last) {
        // The groups of 16 frames that surely start short of a full piece, even if every frame
        // has all 14 pairs.
        std::size_t room = pieces.piece_length - gathered(pieces);
        std::size_t groups = (room + 16 * psg_longest_record - 1) / (16 * psg_longest_record);
        std::size_t next = std::min(last, first + 16 * groups);
        pieces.out = adjusting ? put_adjusted_records(pieces.out, values, first, next, adjustment)
                               : put_records(pieces.out, values, first, next);
        first = next;
        if (gathered(pieces) >= pieces.piece_length) {
            if (!pieces.sink.write(pieces.sink.context, pieces.buffer, pieces.piece_length)) {
                return false;
            }
            std::size_t beyond = gathered(pieces) - pieces.piece_length;
            std::memmove(pieces.buffer, pieces.buffer + pieces.piece_length, beyond);
            pieces.out = pieces.buffer + beyond;
        }
    }
    return true;
}

// Hands the run of frames `first` to `last` - 1 to the adjustment's `adjust_frames` in a copy of
// the writer's, and puts the records of the adjusted copy. Out of line, so that the copy and the
// gathered pieces are in two frames of the stack, each well under 4 KiB.
[[gnu::noinline]] bool put_adjusted_run(gathered_pieces& pieces, const stream_arrays& values,
                                        std::size_t first, std::size_t last,
                                        const frame_adjustment& adjustment) {
    std::uint8_t copy[register_count][frame_run_length];
    frame_run run{first, last - first, {}};
    stream_arrays copied;
    for (unsigned r = 0; r < register_count; ++r) {
        // A whole run's length, which copies in a few wide moves rather than a call: the arrays
        // have block_length entries beyond the tune's last frame, and the frames past the run's
        // end are never written out.
        static_assert(frame_run_length <= block_length);
        std::memcpy(copy[r], values[r] + first, frame_run_length);
        run.values[r] = copy[r];
    }
    std::copy(std::begin(run.values), std::end(run.values), copied.begin());
    adjustment.adjust_frames(adjustment, run);
    return put_frames<false>(pieces, copied, 0, run.count, adjustment);
}

}  // namespace

void put_psg_header(std::uint8_t* out) {
    const std::uint8_t header[psg_header_length] = {'P', 'S', 'G', 0x1A};
    std::memcpy(out, header, sizeof header);
}

std::size_t put_psg_record(const std::uint8_t* registers, std::uint8_t* out) {
    std::memcpy(out, record_template.data(), record_template.size());
    for (unsigned r = 0; r < register_count; ++r) {
        out[2 + 2 * r] = registers[r];
    }
    bool shape_written = registers[envelope_shape] != shape_not_written;
    return shape_written ? psg_longest_record : psg_longest_record - 2;
}

// The adjustment is taken by value, as the interface has always taken it, and only handed on.
// cppcheck-suppress passedByValue
status write_psg(byte_sink sink, const register_streams& streams, frame_adjustment adjustment) {
    std::uint8_t buffer[psg_gather_minimum];
    return write_psg(sink, streams, adjustment, buffer, sizeof buffer);
}

status write_psg(byte_sink sink, const register_streams& streams, frame_adjustment adjustment,
                 std::uint8_t* buffer, std::size_t buffer_size) {
    gathered_pieces pieces;
    pieces.sink = sink;
    pieces.buffer = buffer;
    pieces.out = buffer;
    pieces.piece_length = (buffer_size - psg_gather_overflow) / psg_piece_length * psg_piece_length;
    put_psg_header(pieces.out);
    pieces.out += psg_header_length;

    // The arrays, in locals: a store into the buffer could otherwise change what the compiler
    // must assume of the streams' pointers.
    stream_arrays values;
    std::copy(std::begin(streams.values), std::end(streams.values), values.begin());
    // Only an adjustment of runs needs the frames in runs; the others are put in one go.
    bool put = true;
    if (adjustment.adjust_frames != nullptr) {
        for (std::size_t frame = 0; put && frame < streams.frame_count; frame += frame_run_length) {
            std::size_t last = std::min(streams.frame_count, frame + frame_run_length);
            put = put_adjusted_run(pieces, values, frame, last, adjustment);
        }
    } else if (adjustment.adjust != nullptr) {
        put = put_frames<true>(pieces, values, 0, streams.frame_count, adjustment);
    } else {
        put = put_frames<false>(pieces, values, 0, streams.frame_count, adjustment);
    }
    if (!put) {
        return status::destination_write_failed;
    }
    // The closing marker, for the players that take a marker for a frame's end.
    if (streams.frame_count > 0) {
        *pieces.out++ = psg_frame_marker;
    }
    // What is left: at least the header or the closing marker.
    bool written = sink.write(sink.context, pieces.buffer, gathered(pieces));
    return written ? status::ok : status::destination_write_failed;
}

}  // namespace tonvert
