// The C interface's PSG reader: the library's psg_reader kept in the caller's tonvert_psg_reader.
// A file of its own, so that a program that reads no PSG file links none of it.
#include <new>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "psg/read_psg.h"

namespace tonvert {
namespace {

static_assert(sizeof(psg_reader) <= sizeof(tonvert_psg_reader));
static_assert(alignof(psg_reader) <= alignof(tonvert_psg_reader));

// The reader that opening placed in the caller's storage.
psg_reader& reader_of(tonvert_psg_reader* reader) {
    return *std::launder(reinterpret_cast<psg_reader*>(reader->state));
}

}  // namespace
}  // namespace tonvert

extern "C" {

tonvert_status tonvert_psg_open(tonvert_psg_reader* reader, tonvert_read_function read,
                                void* context) {
    if (reader == nullptr || read == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* opened = new (reader->state) tonvert::psg_reader;
    return tonvert::c_status_of(tonvert::open_psg(*opened, tonvert::byte_source{context, read}));
}

tonvert_status tonvert_psg_open_memory(tonvert_psg_reader* reader, const void* data, size_t size) {
    if (reader == nullptr || (data == nullptr && size != 0)) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* opened = new (reader->state) tonvert::psg_reader;
    return tonvert::c_status_of(
        tonvert::open_psg(*opened, static_cast<const std::uint8_t*>(data), size));
}

tonvert_status tonvert_psg_next_frame(tonvert_psg_reader* reader,
                                      uint8_t registers[TONVERT_REGISTER_COUNT]) {
    if (reader == nullptr || registers == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    tonvert::psg_reader& opened = tonvert::reader_of(reader);
    if (next_psg_frame(opened, registers)) {
        return TONVERT_OK;
    }
    return opened.result == tonvert::status::ok ? TONVERT_END : tonvert::c_status_of(opened.result);
}

}  // extern "C"
