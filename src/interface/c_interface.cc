// The C interface: thin functions over the C++ library, which check the caller's pointers, keep
// the streaming decoder in the caller's tonvert_mym_decoder and turn the library's statuses into
// the C ones. This file holds the decoder, the statuses and the version; c_conversion.cc the
// writing and the rescaling, so that a program that only decodes links neither the writer nor any
// floating point (which a microcontroller does in software).
#include "interface/tonvert.h"

#include <new>

#include "interface/tonvert.hpp"
#include "mym/mym_stream.h"

namespace tonvert {
namespace {

static_assert(sizeof(mym_stream) <= sizeof(tonvert_mym_decoder));
static_assert(alignof(mym_stream) <= alignof(tonvert_mym_decoder));

static_assert(TONVERT_REGISTER_COUNT == register_count);

// The C interface's statuses that no status of the library becomes, since the interface itself
// ends the call with them: after a tune's last frame, and before a call given a NULL. Only
// failures have a line.
constexpr status_faces interface_statuses[] = {
    {status::count, TONVERT_END, "end of the tune", nullptr},
    {status::count, TONVERT_INVALID_ARGUMENT, "invalid argument", "Invalid argument."},
};

// The row of the C status `c`, in status_table or interface_statuses; unknown_status_faces for a
// value that is no C status.
constexpr const status_faces& faces_of_c_status(tonvert_status c) {
    for (const status_faces& row : status_table) {
        if (row.c == c) return row;
    }
    for (const status_faces& row : interface_statuses) {
        if (row.c == c) return row;
    }
    return unknown_status_faces;
}

// Whether each C status, TONVERT_OK to TONVERT_INVALID_ARGUMENT, has one row, and only one.
constexpr bool every_c_status_has_one_row() {
    for (int number = TONVERT_OK; number <= TONVERT_INVALID_ARGUMENT; ++number) {
        int rows = 0;
        for (const status_faces& row : status_table) {
            rows += row.c == number ? 1 : 0;
        }
        for (const status_faces& row : interface_statuses) {
            rows += row.c == number ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return true;
}
static_assert(every_c_status_has_one_row());

// The stream that opening placed in the decoder's storage.
mym_stream& stream_of(tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<mym_stream*>(decoder->state));
}

const mym_stream& stream_of(const tonvert_mym_decoder* decoder) {
    return *std::launder(reinterpret_cast<const mym_stream*>(decoder->state));
}

}  // namespace
}  // namespace tonvert

using tonvert::faces_of;
using tonvert::faces_of_c_status;
using tonvert::mym_stream;
using tonvert::stream_of;

extern "C" {

const char* tonvert_version_string(void) {
    return TONVERT_VERSION_STRING;
}

const char* tonvert_status_string(tonvert_status status) {
    return faces_of_c_status(status).phrase;
}

const char* tonvert_status_message(tonvert_status status) {
    return faces_of_c_status(status).line;
}

tonvert_status tonvert_mym_open(tonvert_mym_decoder* decoder, tonvert_read_function read,
                                void* context) {
    if (decoder == nullptr || read == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return faces_of(open_mym_stream(*stream, tonvert::byte_source{context, read})).c;
}

tonvert_status tonvert_mym_open_memory(tonvert_mym_decoder* decoder, const void* data,
                                       size_t size) {
    if (decoder == nullptr || (data == nullptr && size != 0)) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* stream = new (decoder->state) mym_stream;
    return faces_of(open_mym_stream(*stream, static_cast<const std::uint8_t*>(data), size)).c;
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
    return stream.result == tonvert::status::ok ? TONVERT_END : faces_of(stream.result).c;
}

bool tonvert_mym_truncated(const tonvert_mym_decoder* decoder) {
    return decoder != nullptr && read_past_end(stream_of(decoder).reader);
}

}  // extern "C"
