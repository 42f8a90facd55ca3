#pragma once

// The C interface's status for each of the library's: for the interface's own sources.

#include "core/status.h"
#include "interface/tonvert.h"

namespace tonvert {

inline tonvert_status c_status(status result) {
    switch (result) {
    case status::ok: return TONVERT_OK;
    case status::source_read_failed: return TONVERT_READ_FAILED;
    case status::source_corrupt: return TONVERT_CORRUPT;
    case status::out_of_memory: return TONVERT_OUT_OF_MEMORY;
    case status::destination_write_failed: return TONVERT_WRITE_FAILED;
    }
    return TONVERT_OK;  // no other value is ever made
}

}  // namespace tonvert
