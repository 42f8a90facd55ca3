// The program's conversion of a MYM file to a PSG file, the two sharing one static buffer.
#include "convert_files.h"

#include <cstdint>

#include "interface/tonvert.hpp"
#include "platform/file_io.h"
#include "platform/tune_memory.h"

namespace tonvert {

run_outcome convert_files(const run_settings& settings) {
    source_file source;
    static destination_file destination;
    // The decoder reads through this buffer, a whole file buffer's worth beside the up to 7 bytes
    // it keeps from its last load; then the writer gathers whole file buffers in it, which the
    // destination writes without a copy. The source is closed before the destination is opened, so
    // one buffer serves both, and its pages are mapped only once.
    static std::uint8_t buffer[file_buffer_size + psg_gather_overflow];
    static_assert(psg_gather_overflow >= 8);
    register_streams streams;
    if (!open_source(settings.source_path, source)) {
        return {run_failure::source_open_failed};
    }
    status decoded =
        decode_mym(read_from(source), streams, allocate_mapped, buffer, file_buffer_size + 8);
    close_source(source);
    if (decoded != status::ok) {
        return {run_failure::none, decoded};
    }

    if (!open_destination(settings.destination_path, destination)) {
        return {run_failure::destination_open_failed};
    }
    frame_adjustment adjustment;
    if (settings.rescaling) {
        adjustment = rescale_adjustment(settings.freq_to / settings.freq_from);
    }
    status written = write_psg(write_to(destination), streams, adjustment, buffer, sizeof buffer);
    bool closed = close_destination(destination, written == status::ok);
    if (written == status::ok && !closed) {
        written = status::destination_write_failed;
    }
    return {run_failure::none, written};
}

}  // namespace tonvert
