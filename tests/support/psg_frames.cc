// Collecting written bytes in memory, and reading a PSG file back into plain values.
#include "psg_frames.h"

#include <algorithm>

namespace tonvert {

byte_sink memory_sink(std::vector<std::uint8_t>& out) {
    // The sink keeps only the address of `out`, so the vector must outlive it.
    return {&out, [](void* context, const std::uint8_t* bytes, std::size_t count) {
                auto& v = *static_cast<std::vector<std::uint8_t>*>(context);
                v.insert(v.end(), bytes, bytes + count);
                return true;
            }};
}

bool psg_frames(const std::vector<std::uint8_t>& file, tune_values& tune) {
    const std::uint8_t header[16] = {'P', 'S', 'G', 0x1A};
    tune.assign(register_count, {});
    if (file.size() < 16 || !std::equal(header, header + 16, file.begin())) {
        return false;
    }
    // A file with frames closes with one more marker, which opens no record.
    std::size_t end = file.size();
    // A bare header leaves `end` at 16 and gives zero frames.
    if (end > 16 && file[--end] != 0xFF) {
        return false;
    }
    std::size_t at = 16;
    while (at < end) {
        if (file[at++] != 0xFF) {
            return false;
        }
        for (unsigned r = 0; r < register_count; ++r) {
            // One frame without R13 makes 16 + 27 + 1 = 44 bytes: at R13 both `at` and `end` are
            // 43, so 0xFF is stored.
            bool has_pair = at + 1 < end && file[at] == r;
            if (has_pair ? r == envelope_shape && file[at + 1] == 0xFF : r != envelope_shape) {
                return false;  // a missing pair, or one for R13 that carries 0xFF
            }
            tune[r].push_back(has_pair ? file[at + 1] : 0xFF);
            at += has_pair ? 2 : 0;
        }
    }
    return true;
}

}  // namespace tonvert
