// The C interface's conversions: one frame to another clock, a PSG file's header and records, and
// a whole tune to a PSG file. Apart from the decoder, which a player may link alone.
#include <cstdint>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "mym/mym_stream.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"

namespace tonvert {
namespace {

// tonvert_convert gathers its output in a buffer on the stack, beside the decoder, and hands the
// write function pieces of this length.
constexpr std::size_t convert_buffer_size = 1024;
constexpr std::size_t convert_piece_length = convert_buffer_size - psg_longest_record;

tonvert_status convert_stream(tonvert_read_function read, void* read_context,
                              tonvert_write_function write, void* write_context,
                              double rescale_ratio) {
    mym_stream stream;
    status opened = open_mym_stream(stream, byte_source{read_context, read});
    if (opened != status::ok) {
        return c_status_of(opened);
    }
    std::uint8_t buffer[convert_buffer_size];
    psg_writer writer = start_psg(byte_sink{write_context, write}, buffer, convert_piece_length);
    // The first frame comes only once its block is decoded whole, so a source found corrupt or
    // failing in its first block fails before anything is written.
    std::uint8_t registers[register_count];
    bool rescaling = rescale_ratio != 1.0;
    status put = status::ok;
    while (put == status::ok && next_mym_frame(stream, registers)) {
        if (rescaling) {
            rescale_frame(registers, rescale_ratio);
        }
        put = put_psg_frame(writer, registers);
    }
    if (put != status::ok) {
        return c_status_of(put);
    }
    if (stream.decoder.result == status::ok) {
        return c_status_of(finish_psg(writer));
    }
    // The blocks before the failing one go out, as promised.
    if (writer.frames_put > 0 && flush_psg(writer) != status::ok) {
        return TONVERT_WRITE_FAILED;
    }
    return c_status_of(stream.decoder.result);
}

}  // namespace
}  // namespace tonvert

extern "C" {

void tonvert_rescale_registers(uint8_t registers[TONVERT_REGISTER_COUNT], double rescale_ratio) {
    if (registers != nullptr) {
        tonvert::rescale_frame(registers, rescale_ratio);
    }
}

size_t tonvert_psg_header(uint8_t out[16]) {
    if (out == nullptr) {
        return 0;
    }
    tonvert::put_psg_header(out);
    return tonvert::psg_header_length;
}

size_t tonvert_psg_frame(const uint8_t registers[TONVERT_REGISTER_COUNT], uint8_t out[29]) {
    return registers == nullptr || out == nullptr ? 0 : tonvert::put_psg_record(registers, out);
}

tonvert_status tonvert_convert(tonvert_read_function read, void* read_context,
                               tonvert_write_function write, void* write_context,
                               double rescale_ratio) {
    if (read == nullptr || write == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    return tonvert::convert_stream(read, read_context, write, write_context, rescale_ratio);
}

}  // extern "C"
