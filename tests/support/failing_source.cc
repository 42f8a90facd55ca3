// The failing source's reads.
#include "failing_source.h"

#include <algorithm>
#include <cstring>

namespace tonvert {

// Each read gives at most 5 bytes, so a reader must cope with short reads. Progress lives in the
// caller's `source`, which must outlive the result. Reaching `good` gives -1; running out of file
// before it gives 0.
byte_source read_until_failure(failing_source& source) {
    return {&source, [](void* context, std::uint8_t* buffer, std::size_t capacity) {
                auto& s = *static_cast<failing_source*>(context);
                if (s.at == s.good) return std::ptrdiff_t{-1};
                std::size_t count =
                    std::min({capacity, s.good - s.at, s.file.size() - s.at, std::size_t{5}});
                std::memcpy(buffer, s.file.data() + s.at, count);
                s.at += count;
                return static_cast<std::ptrdiff_t>(count);
            }};
}

}  // namespace tonvert
