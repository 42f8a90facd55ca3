// The whole conversion on arbitrary bytes, read as a MYM file. Whatever they are, decoding ends in
// one of the decoder's outcomes, with the same outcome and values as the rules read bit by bit; a
// decoded tune is written as a well-formed PSG file that holds exactly the decoded values; the
// same input gives the same output; and a rescale ratio taken from the input's last eight bytes
// changes nothing but the periods, which stay within their registers, and changes them run by run
// as it does frame by frame.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mym/decode_mym.h"
#include "psg/write_psg.h"
#include "psg_frames.h"
#include "reference_decoder.h"
#include "rescale/rescale_frame.h"

namespace tonvert {
namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        (void)std::fprintf(stderr, "convert_fuzzer: %s\n", what);
        std::abort();
    }
}

// Two allocations whose memory starts out different, so that an entry the decoder never wrote
// would tell two decodes of the same input apart.
void* allocate_zeros(std::size_t size) {
    return std::calloc(size, 1);
}

void* allocate_ones(std::size_t size) {
    void* memory = std::malloc(size);
    if (memory != nullptr) {
        std::memset(memory, 0xFF, size);
    }
    return memory;
}

status decode(const std::uint8_t* data, std::size_t size, register_streams& streams,
              allocate_function allocate) {
    memory_bytes bytes{data, size};
    return decode_mym(memory_source(bytes), streams, allocate);
}

std::vector<std::uint8_t> write(register_streams& streams, const frame_adjustment& adjustment) {
    std::vector<std::uint8_t> psg;
    require(write_psg(memory_sink(psg), streams, adjustment) == status::ok,
            "the writer failed on a sink that takes everything");
    return psg;
}

// `psg` is the 16-byte header and one record per frame of `streams`: the marker, then the pairs
// of R0 to R13 in register order with the values of the streams, R13's left out where it is 0xFF;
// then, if there were frames, one closing marker.
// Every value fits its register's width.
void require_written(const std::vector<std::uint8_t>& psg, const register_streams& streams) {
    std::size_t frame_count = streams.frame_count;
    std::size_t shapes_not_written = 0;
    for (std::size_t f = 0; f < frame_count; ++f) {
        shapes_not_written += streams.values[envelope_shape][f] == shape_not_written;
    }
    std::size_t closing_marker = frame_count > 0 ? 1 : 0;
    require(psg.size() == 16 + 29 * frame_count - 2 * shapes_not_written + closing_marker,
            "the output is not 16 + 29 n - 2 (frames without a shape) + 1 (n > 0) bytes");
    tune_values written;
    require(psg_frames(psg, written), "a record is not the marker and pairs in register order");
    for (unsigned r = 0; r < register_count; ++r) {
        require(written[r].size() == frame_count, "a register has not one value per frame");
        for (std::size_t f = 0; f < frame_count; ++f) {
            require(written[r][f] == streams.values[r][f],
                    "a pair does not carry its frame's value");
            require(written[r][f] >> register_widths[r] == 0, "a value is wider than its register");
        }
    }
}

// Rescaling leaves the mixer, the amplitudes and the envelope shape of every frame alone.
void require_only_periods_changed(const register_streams& original,
                                  const register_streams& rescaled) {
    for (unsigned r : {mixer, amplitude_a, amplitude_b, amplitude_c, envelope_shape}) {
        require(std::memcmp(original.values[r], rescaled.values[r], original.frame_count) == 0,
                "rescaling changed a register that holds no period");
    }
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    register_streams first;
    register_streams second;
    status decoded = decode(data, size, first, allocate_zeros);
    require(decode(data, size, second, allocate_ones) == decoded,
            "the same input, another outcome");
    tune_values expected;
    require(reference_decode({data, data + size}, expected) == decoded,
            "the outcome is not that of the rules read bit by bit");
    if (size < 2) {
        require(decoded == status::source_read_failed, "a source without a header was accepted");
        return 0;
    }
    require(decoded == status::ok || decoded == status::source_corrupt,
            "decoding a whole header ended in an outcome other than a tune or a corrupt source");
    if (decoded != status::ok) {
        return 0;
    }
    require(first.frame_count == data[0] + 256u * data[1], "the frame count is not the header's");

    for (unsigned r = 0; r < register_count; ++r) {
        require(std::memcmp(first.values[r], second.values[r], first.frame_count) == 0,
                "the same input, other values");
        require(std::equal(expected[r].begin(), expected[r].end(), first.values[r]),
                "the values are not those of the rules read bit by bit");
    }
    std::vector<std::uint8_t> plain = write(first, {});
    require_written(plain, first);

    double rescale_ratio = 0;
    if (size >= 2 + sizeof rescale_ratio) {
        std::memcpy(&rescale_ratio, data + size - sizeof rescale_ratio, sizeof rescale_ratio);
        std::vector<std::uint8_t> rescaled = write(second, rescale_adjustment(rescale_ratio));
        require_written(rescaled, second);  // the writer rescaled `second` in place
        require_only_periods_changed(first, second);
        require(rescale_ratio != 1.0 || rescaled == plain, "a ratio of 1 changed the output");
        // The writer rescaled whole runs of frames; one frame at a time takes another path.
        for (std::size_t f = 0; f < first.frame_count; ++f) {
            rescale_frame(first, f, rescale_ratio);
        }
        for (unsigned r = 0; r < register_count; ++r) {
            require(std::memcmp(first.values[r], second.values[r], first.frame_count) == 0,
                    "rescaling runs of frames differs from rescaling frame by frame");
        }
    }
    return 0;
}
