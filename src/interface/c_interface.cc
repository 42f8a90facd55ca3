// The C interface: thin functions over the C++ library, which check the caller's pointers, keep
// the streaming decoder in the caller's tonvert_mym_decoder and turn the library's statuses into
// the C ones. This file holds the decoder and the version; c_conversion.cc the writing and the
// rescaling, so that a program that only decodes links neither the writer nor any floating point
// (which a microcontroller does in software); c_status.cc the statuses' words, which such a
// program need not keep either.
#include "interface/tonvert.h"

#include <new>

#include "interface/tonvert.hpp"
#include "mym/mym_stream.h"

namespace tonvert {
namespace {

static_assert(sizeof(mym_stream) <= sizeof(tonvert_mym_decoder));
static_assert(alignof(mym_stream) <= alignof(tonvert_mym_decoder));

static_assert(TONVERT_REGISTER_COUNT == register_count);

// The stream that opening placed in the decoder's storage.
mym_stream& stream_of(tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<mym_stream*>(decoder->state));
}

const mym_stream& stream_of(const tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<const mym_stream*>(decoder->state));
}

}  // namespace
}  // namespace tonvert

using tonvert::c_status_of;
using tonvert::mym_stream;
using tonvert::stream_of;

extern "C" {

const char* tonvert_version_string(void) {
    return TONVERT_VERSION_STRING;
}

tonvert_status tonvert_mym_open(tonvert_mym_decoder* decoder, tonvert_read_function read,
                                void* context) {
    if (decoder == nullptr || read == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return c_status_of(open_mym_stream(*stream, tonvert::byte_source{context, read}));
}

tonvert_status tonvert_mym_open_memory(tonvert_mym_decoder* decoder, const void* data,
                                       size_t size) {
    if (decoder == nullptr || (data == nullptr && size != 0)) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return c_status_of(open_mym_stream(*stream, static_cast<const std::uint8_t*>(data), size));
}

size_t tonvert_mym_frame_count(const tonvert_mym_decoder* decoder) {
    return decoder == nullptr ? 0 : mym_frame_count(stream_of(decoder));
}

tonvert_status tonvert_mym_next_frame(tonvert_mym_decoder* decoder,
                                      uint8_t registers[TONVERT_REGISTER_COUNT]) {
    if (decoder == nullptr || registers == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    mym_stream& stream = stream_of(decoder);
    if (next_mym_frame(stream, registers)) {
        return TONVERT_OK;
    }
    return stream.decoder.result == tonvert::status::ok ? TONVERT_END
                                                        : c_status_of(stream.decoder.result);
}

bool tonvert_mym_truncated(const tonvert_mym_decoder* decoder) {
    return decoder != nullptr && mym_truncated(stream_of(decoder));
}

}  // extern "C"
