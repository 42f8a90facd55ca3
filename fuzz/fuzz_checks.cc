// The fuzz targets' shared checks: the planned source, the expected outcomes and the checked sink.
#include "fuzz_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/registers.h"
#include "reference_decoder.h"

namespace tonvert {

void require(bool holds, const char* what) {
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

planned_file plan_file(fuzz_input input, bool cut, std::uint64_t read_length, bool fails,
                       std::uint64_t failing_at) {
    // Starts as a file with no fault: failing_at equal to the size means that it simply ends
    // there.
    planned_file file{{}, input.data + 2, input.size, 0, input.size, read_length};
    if (input.size >= 2) {
        // The count is stored low byte first, so 0x2C 0x01 gives 44 + 256 = 300 frames.
        file.frame_count = input.data[0] + 256u * input.data[1];
        file.frame_count = cut ? file.frame_count % 512 : file.frame_count;
        // Writes the cut count back, so that the decoder under test and the reference decoder
        // agree on it: 600 is cut to 88, and the header becomes 88, 0.
        file.header[0] = static_cast<std::uint8_t>(file.frame_count % 256);
        file.header[1] = static_cast<std::uint8_t>(file.frame_count / 256);
    } else {
        // With fewer than two bytes there is no stream. The one byte, if present, is served from
        // the header, and the frame count stays 0.
        file.header[0] = input.size > 0 ? input.data[0] : 0;
        file.stream = input.data;
    }
    // The size itself is a possible result and means no fault: for 10 bytes, 21 % 11 = 10 lets the
    // file end normally.
    if (fails) file.failing_at = failing_at % (input.size + 1);
    return file;
}

namespace {

// The file's byte at `at`, which lies before its size.
std::uint8_t planned_byte(const planned_file& file, std::size_t at) {
    return at < 2 ? file.header[at] : file.stream[at - 2];
}

}  // namespace

void copy_planned_file(const planned_file& file, std::uint8_t* out) {
    for (std::size_t at = 0; at < file.size; ++at) out[at] = planned_byte(file, at);
}

byte_source planned_source(planned_file& file) {
    // The source keeps a pointer to the caller's file and advances its `at`, so the file must
    // outlive the source, and a second pass would go on where the first stopped.
    return {&file, [](void* context, std::uint8_t* buffer, std::size_t capacity) {
                auto& f = *static_cast<planned_file*>(context);
                if (f.at >= f.failing_at && f.failing_at < f.size) {
                    return std::ptrdiff_t{-1};
                }
                // A read that would cross the fault is cut to end just before it, and only the
                // next one fails. With 10 bytes, a fault at 6 and a capacity of 4, reads return 4,
                // 2 and then -1; without the fault they return 4, 4, 2 and then 0.
                std::size_t end = f.failing_at < f.size ? f.failing_at : f.size;
                std::size_t count = std::min(end - f.at, capacity);
                if (f.read_length != 0) count = std::min(count, f.read_length);
                for (std::size_t k = 0; k < count; ++k) buffer[k] = planned_byte(f, f.at++);
                return static_cast<std::ptrdiff_t>(count);
            }};
}

bool header_readable(const planned_file& file) {
    return file.size >= 2 && file.failing_at >= 2;
}

status reference_outcome(const planned_file& file, std::vector<std::uint8_t>& values,
                         std::size_t* failing_block, std::vector<std::uint64_t>* bits_read) {
    // Must come before the subtractions below, which would wrap around for a size or fault
    // position under 2.
    if (!header_readable(file)) {
        if (failing_block != nullptr) *failing_block = 0;
        if (bits_read != nullptr) bits_read->clear();
        return status::source_read_failed;
    }
    // Both positions are made relative to the stream, so a fault position equal to the size still
    // means no fault.
    return reference_decode(file.frame_count, file.stream, file.size - 2, file.failing_at - 2,
                            values, failing_block, bits_read);
}

bool write_checked(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& sink = *static_cast<checking_sink*>(context);
    require(!sink.refused, "the writer wrote on after the sink refused");
    require(count <= sink.expected.size() - sink.taken, "the writer wrote past the file's end");
    // The whole write is compared before it is cut to the room left, so bytes that the sink
    // refuses are checked too.
    require(std::memcmp(bytes, sink.expected.data() + sink.taken, count) == 0,
            "a written byte is not the PSG file's");
    // With a room of 10 and 8 taken, a write of 5 adds 2 and is refused. A write that exactly
    // fills the room still succeeds.
    std::size_t fits = std::min(count, sink.room - sink.taken);
    sink.taken += fits;
    bool took_all = fits == count;
    sink.refused = !took_all;
    return took_all;
}

unsigned model_rescaled_period(unsigned period, double rescale_ratio, unsigned top) {
    double product = period * rescale_ratio;
    // Catches an infinite ratio, and also period 0 times infinity, which is NaN.
    if (!std::isfinite(product)) {
        return 0;
    }
    double whole = std::trunc(product);
    if (whole < -2147483648.0 || whole > 2147483647.0 || whole < 0) {
        return 0;
    }
    // From 1773400 to 2000000 Hz, period 284 gives about 320.29 and so 320, while 4095 gives about
    // 4618 and is held at a top of 4095.
    return whole < top ? static_cast<unsigned>(whole) : top;
}

void model_psg(const std::uint8_t* values, std::size_t length, std::size_t frame_count,
               const double* rescale_ratio, std::vector<std::uint8_t>& psg) {
    // Room for the longest file of this many frames, cut to the length written at the end.
    psg.resize(16 + (1 + 2 * register_count) * frame_count + 1);
    // A raw pointer suffices because the vector already has its greatest size: 46 bytes for one
    // frame, being 16 + 29 + 1.
    std::uint8_t* out = psg.data();
    const std::uint8_t header[16] = {'P', 'S', 'G', 0x1A};
    out = std::copy(header, header + 16, out);
    for (std::size_t f = 0; f < frame_count; ++f) {
        std::uint8_t frame[register_count];
        // Values are stored register by register, so the stride is `length`, which may exceed the
        // number of frames written.
        for (unsigned r = 0; r < register_count; ++r) frame[r] = values[r * length + f];
        if (rescale_ratio != nullptr) {
            // The pairs of fine and coarse registers, the top each may hold, and then the noise.
            struct period {
                unsigned fine;
                unsigned coarse;
                unsigned top;
            };
            for (period p : {period{0, 1, 4095}, period{2, 3, 4095}, period{4, 5, 4095},
                             period{11, 12, 65535}}) {
                // The two registers are joined before scaling, since scaling each alone would lose
                // the carry between them: 28 and 1 make 284, which becomes 320 and is split into
                // 64 and 1.
                unsigned scaled = model_rescaled_period(frame[p.fine] + 256u * frame[p.coarse],
                                                        *rescale_ratio, p.top);
                frame[p.fine] = static_cast<std::uint8_t>(scaled % 256);
                frame[p.coarse] = static_cast<std::uint8_t>(scaled / 256);
            }
            frame[6] =
                static_cast<std::uint8_t>(model_rescaled_period(frame[6], *rescale_ratio, 31));
        }
        *out++ = 0xFF;
        for (unsigned r = 0; r < register_count; ++r) {
            // Only the last register is ever left out; 0xFF in another one is written as a normal
            // value.
            if (r != register_count - 1 || frame[r] != 0xFF) {
                *out++ = static_cast<std::uint8_t>(r);
                *out++ = frame[r];
            }
        }
    }
    // Each frame's leading marker also ends the frame before it, so only the last needs this one.
    // A tune without frames stays a bare 16-byte header.
    if (frame_count > 0) *out++ = 0xFF;  // the marker that closes the last frame
    psg.resize(static_cast<std::size_t>(out - psg.data()));
}

}  // namespace tonvert
