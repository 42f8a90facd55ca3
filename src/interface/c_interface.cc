// The C interface: thin functions over the C++ library, which check the caller's pointers, keep
// the streaming decoder in the caller's tonvert_mym_decoder and turn the library's statuses into
// the C ones.
#include "interface/tonvert.h"

#include <array>
#include <new>

#include "mym/mym_stream.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"

namespace tonvert {
namespace {

static_assert(sizeof(mym_stream) <= sizeof(tonvert_mym_decoder));
static_assert(alignof(mym_stream) <= alignof(tonvert_mym_decoder));

constexpr std::array<const char*, 7> status_strings = {
    "success",      "end of the tune", "source read failed", "corrupt source",
    "write failed", "out of memory",   "invalid argument",
};

tonvert_status c_status(status result) {
    switch (result) {
    case status::ok: return TONVERT_OK;
    case status::source_read_failed: return TONVERT_READ_FAILED;
    case status::source_corrupt: return TONVERT_CORRUPT;
    case status::out_of_memory: return TONVERT_OUT_OF_MEMORY;
    case status::destination_write_failed: return TONVERT_WRITE_FAILED;
    }
    return TONVERT_OK;  // no other value is ever made
}

// The stream that opening placed in the decoder's storage.
mym_stream& stream_of(tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<mym_stream*>(decoder->state));
}

const mym_stream& stream_of(const tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<const mym_stream*>(decoder->state));
}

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
        return c_status(opened);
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
        return c_status(put);
    }
    if (stream.result == status::ok) {
        return c_status(finish_psg(writer));
    }
    // The blocks before the failing one go out, as promised.
    if (writer.frames_put > 0 && flush_psg(writer) != status::ok) {
        return TONVERT_WRITE_FAILED;
    }
    return c_status(stream.result);
}

}  // namespace
}  // namespace tonvert

using tonvert::c_status;
using tonvert::mym_stream;
using tonvert::stream_of;

extern "C" {

const char* tonvert_version_string(void) {
    return TONVERT_VERSION_STRING;
}

const char* tonvert_status_string(tonvert_status status) {
    auto number = static_cast<std::size_t>(status);
    return number < tonvert::status_strings.size() ? tonvert::status_strings[number]
                                                   : "unknown status";
}

tonvert_status tonvert_mym_open(tonvert_mym_decoder* decoder, tonvert_read_function read,
                                void* context) {
    if (decoder == nullptr || read == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return c_status(open_mym_stream(*stream, tonvert::byte_source{context, read}));
}

tonvert_status tonvert_mym_open_memory(tonvert_mym_decoder* decoder, const void* data,
                                       size_t size) {
    if (decoder == nullptr || (data == nullptr && size != 0)) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return c_status(open_mym_stream(*stream, static_cast<const std::uint8_t*>(data), size));
}

size_t tonvert_mym_frame_count(const tonvert_mym_decoder* decoder) {
    return decoder == nullptr ? 0 : mym_frame_count(stream_of(decoder));
}

tonvert_status tonvert_mym_next_frame(tonvert_mym_decoder* decoder, uint8_t registers[14]) {
    if (decoder == nullptr || registers == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    mym_stream& stream = stream_of(decoder);
    if (next_mym_frame(stream, registers)) {
        return TONVERT_OK;
    }
    return stream.result == tonvert::status::ok ? TONVERT_END : c_status(stream.result);
}

bool tonvert_mym_truncated(const tonvert_mym_decoder* decoder) {
    return decoder != nullptr && read_past_end(stream_of(decoder).reader);
}

void tonvert_rescale_registers(uint8_t registers[14], double rescale_ratio) {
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

size_t tonvert_psg_frame(const uint8_t registers[14], uint8_t out[29]) {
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
