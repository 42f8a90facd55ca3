// The C interface: thin functions over the C++ library, which check the caller's pointers, keep
// the streaming decoder in the caller's tonvert_mym_decoder and turn the library's statuses into
// the C ones. This file holds the decoder, the statuses and the version; c_conversion.cc the
// writing and the rescaling, so that a program that only decodes links neither the writer nor any
// floating point (which a microcontroller does in software).
#include "interface/tonvert.h"

#include <array>
#include <cstdint>
#include <new>

#include "interface/c_status_internal.h"
#include "mym/mym_stream.h"

namespace tonvert {
namespace {

static_assert(sizeof(mym_stream) <= sizeof(tonvert_mym_decoder));
static_assert(alignof(mym_stream) <= alignof(tonvert_mym_decoder));
static_assert(TONVERT_MYM_PACE_BUFFER_SIZE == tonvert::mym_paced_block_size);

constexpr std::array<const char*, 7> status_strings = {
    "success",      "end of the tune", "source read failed", "corrupt source",
    "write failed", "out of memory",   "invalid argument",
};

// The stream that opening placed in the decoder's storage.
mym_stream& stream_of(tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<mym_stream*>(decoder->state));
}

const mym_stream& stream_of(const tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<const mym_stream*>(decoder->state));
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
    return stream.decoder.result == tonvert::status::ok ? TONVERT_END
                                                        : c_status(stream.decoder.result);
}

tonvert_status tonvert_mym_pace(tonvert_mym_decoder* decoder, void* buffer, size_t size) {
    if (decoder == nullptr || buffer == nullptr || size < TONVERT_MYM_PACE_BUFFER_SIZE ||
        reinterpret_cast<std::uintptr_t>(buffer) % TONVERT_MYM_PACE_BUFFER_ALIGNMENT != 0) {
        return TONVERT_INVALID_ARGUMENT;
    }
    mym_stream& stream = stream_of(decoder);
    if (stream.decoder.result != tonvert::status::ok) {
        return c_status(stream.decoder.result);
    }
    return pace_mym_stream(stream, static_cast<std::uint8_t*>(buffer)) ? TONVERT_OK
                                                                       : TONVERT_INVALID_ARGUMENT;
}

tonvert_status tonvert_mym_read_frames(tonvert_mym_decoder* decoder, uint8_t (*frames)[14],
                                       size_t capacity, size_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (decoder == nullptr || frames == nullptr || count == nullptr || capacity == 0) {
        return TONVERT_INVALID_ARGUMENT;
    }
    mym_stream& stream = stream_of(decoder);
    *count = read_mym_frames(stream, frames[0], capacity);
    if (*count > 0) {
        return TONVERT_OK;
    }
    return stream.decoder.result == tonvert::status::ok ? TONVERT_END
                                                        : c_status(stream.decoder.result);
}

bool tonvert_mym_truncated(const tonvert_mym_decoder* decoder) {
    return decoder != nullptr && mym_truncated(stream_of(decoder));
}

}  // extern "C"
