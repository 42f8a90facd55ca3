#include "psg/write_psg.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tonvert {

namespace {

constexpr std::array<std::uint8_t, 16> psg_header = {'P', 'S', 'G', 0x1A};
constexpr std::uint8_t frame_marker = 0xFF;
constexpr std::size_t longest_record = 1 + 2 * register_count;

// Output is gathered here and handed to the sink a buffer at a time.
struct output_buffer {
    byte_sink sink;
    std::size_t used = 0;
    std::uint8_t bytes[64 * 1024];
};

bool flush(output_buffer& output) {
    bool written =
        output.used == 0 || output.sink.write(output.sink.context, output.bytes, output.used);
    output.used = 0;
    return written;
}

}  // namespace

status write_psg(byte_sink sink, register_streams& streams, frame_adjustment adjustment) {
    output_buffer output;
    output.sink = sink;
    std::memcpy(output.bytes, psg_header.data(), psg_header.size());
    output.used = psg_header.size();

    for (std::size_t frame = 0; frame < streams.frame_count; ++frame) {
        if (sizeof output.bytes - output.used < longest_record && !flush(output)) {
            return status::destination_write_failed;
        }
        output.bytes[output.used++] = frame_marker;
        if (adjustment.adjust != nullptr) {
            adjustment.adjust(adjustment.context, streams, frame);
        }
        for (unsigned r = 0; r < register_count; ++r) {
            std::uint8_t value = streams.values[r][frame];
            if (r == envelope_shape && value == shape_not_written) {
                continue;
            }
            output.bytes[output.used++] = static_cast<std::uint8_t>(r);
            output.bytes[output.used++] = value;
        }
    }
    return flush(output) ? status::ok : status::destination_write_failed;
}

}  // namespace tonvert
