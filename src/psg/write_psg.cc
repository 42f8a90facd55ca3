#include "psg/write_psg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tonvert {

namespace {

constexpr std::array<std::uint8_t, 16> psg_header = {'P', 'S', 'G', 0x1A};
constexpr std::uint8_t frame_marker = 0xFF;
constexpr std::size_t longest_record = 1 + 2 * register_count;

// A whole record with every value 0: the marker, then the pairs of R0 to R13. A frame's record is
// put one register at a time by copying this and storing the frame's values into it, and is then
// cut short by R13's pair where R13 is 0xFF. Padded to a size that copies in a few wide moves.
constexpr std::array<std::uint8_t, 32> record_template = [] {
    std::array<std::uint8_t, 32> record{frame_marker};
    for (unsigned r = 0; r < register_count; ++r) {
        record[1 + 2 * r] = static_cast<std::uint8_t>(r);
    }
    return record;
}();

// The most bytes that putting one record writes: the template, or the marker and two vectors.
constexpr std::size_t record_room = 1 + 2 * 16;

// Output is gathered in a buffer and handed to the sink in pieces of exactly this many bytes, the
// last one excepted. A file then grows by whole, aligned 64 KiB at a time, which the kernel takes
// in much less time than pieces of other lengths.
constexpr std::size_t piece_length = std::size_t{64} * 1024;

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
    for (std::size_t k = 0; k < 16; ++k) {
        bytes_16 low_pairs = interleave_low(numbers, frames[k]);
        bytes_16 high_pairs = interleave_high(numbers, frames[k]);
        out[0] = frame_marker;
        std::memcpy(out + 1, &low_pairs, sizeof low_pairs);
        std::memcpy(out + 1 + sizeof low_pairs, &high_pairs, sizeof high_pairs);
        bool shape_written = values[envelope_shape][first + k] != shape_not_written;
        out += shape_written ? longest_record : longest_record - 2;
    }
    return out;
}

#endif

// Writes the records of frames `first` to `last` - 1 at `out`, which has room for them all, and
// returns where they end. Whether each frame is first passed to the adjustment's `adjust` is a
// template argument, so that the loops without it have no call in them, around which the compiler
// would have to keep the arrays out of registers.
template <bool adjusting>
std::uint8_t* put_records(std::uint8_t* out, const stream_arrays& values, std::size_t first,
                          std::size_t last, register_streams& streams,
                          frame_adjustment adjustment) {
    std::size_t frame = first;
#if __has_builtin(__builtin_shufflevector)
    if (!adjusting) {
        for (; last - frame >= 16; frame += 16) {
            out = put_16_records(out, values, frame);
        }
    }
#endif
    for (; frame < last; ++frame) {
        std::memcpy(out, record_template.data(), record_template.size());
        if (adjusting) {
            adjustment.adjust(adjustment.context, streams, frame);
        }
        for (unsigned r = 0; r < register_count; ++r) {
            out[2 + 2 * r] = values[r][frame];
        }
        bool shape_written = values[envelope_shape][frame] != shape_not_written;
        out += shape_written ? longest_record : longest_record - 2;
    }
    return out;
}

}  // namespace

status write_psg(byte_sink sink, register_streams& streams, frame_adjustment adjustment) {
    // Records are put while fewer than piece_length bytes are gathered; beyond that the buffer has
    // room for all that putting the last record writes, which may start one byte short of a full
    // piece.
    std::uint8_t buffer[piece_length - 1 + record_room];
    std::uint8_t* out = buffer;
    auto gathered = [&] { return static_cast<std::size_t>(out - buffer); };
    std::memcpy(out, psg_header.data(), psg_header.size());
    out += psg_header.size();

    // The arrays, in locals: a store into the buffer could otherwise change what the compiler
    // must assume of the streams' pointers.
    stream_arrays values;
    std::copy(std::begin(streams.values), std::end(streams.values), values.begin());
    bool frame_by_frame = adjustment.adjust != nullptr && adjustment.adjust_frames == nullptr;
    std::size_t frame = 0;
    while (frame < streams.frame_count) {
        // As many frames as surely start short of a full piece, even if every one has all 14 pairs.
        std::size_t room = piece_length - gathered();
        std::size_t last =
            std::min(streams.frame_count, frame + (room + longest_record - 1) / longest_record);
        if (adjustment.adjust_frames != nullptr) {
            adjustment.adjust_frames(adjustment.context, streams, frame, last);
        }
        out = frame_by_frame ? put_records<true>(out, values, frame, last, streams, adjustment)
                             : put_records<false>(out, values, frame, last, streams, adjustment);
        frame = last;
        if (gathered() >= piece_length) {
            if (!sink.write(sink.context, buffer, piece_length)) {
                return status::destination_write_failed;
            }
            std::size_t beyond = gathered() - piece_length;
            std::memmove(buffer, buffer + piece_length, beyond);
            out = buffer + beyond;
        }
    }
    // Some players take the marker for the end of a frame rather than its start, and send a frame
    // to the chip only when they meet the next marker; one more marker after the last record lets
    // them play the last frame too. Players of the other kind see one more, empty frame, which
    // holds the last values for one frame as files recorded from emulators do.
    if (streams.frame_count > 0) {
        *out++ = frame_marker;
    }
    bool written = gathered() == 0 || sink.write(sink.context, buffer, gathered());
    return written ? status::ok : status::destination_write_failed;
}

}  // namespace tonvert
