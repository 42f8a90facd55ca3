// The streaming decoder, frame by frame or a block at a time, read from a source (through its own
// buffer or the caller's, with short reads and a read error where the input's plan says) or from
// the bytes in place. Whatever the input, it must give exactly the frames that the reference
// decoder decodes, end with the same outcome, give no frame of a failing block, and once ended,
// give nothing more and change nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "mym/mym_stream.h"

namespace tonvert {
namespace {

// Opens `stream` on `file` in the way the plan says; `place` keeps the caller's buffer or the
// in-place copy of the file, each exactly as large as it must be, so that the sanitizers see a
// read or write beyond it.
status open_planned(mym_stream& stream, planned_file& file, const stream_plan& plan,
                    std::unique_ptr<std::uint8_t[]>& place) {
    if (plan[stream_reading] == 0) {
        return open_mym_stream(stream, planned_source(file));
    }
    if (plan[stream_reading] == 1) {
        std::size_t size = min_bit_reader_buffer + plan[stream_buffer_extra];
        place = std::make_unique<std::uint8_t[]>(size);
        return open_mym_stream(stream, planned_source(file), place.get(), size);
    }
    // In place the bytes simply end: there is no read error to model.
    file.failing_at = file.size;
    place = std::make_unique<std::uint8_t[]>(file.size);
    copy_planned_file(file, place.get());
    return open_mym_stream(stream, file.size > 0 ? place.get() : nullptr, file.size);
}

// Takes every frame the stream gives, checking each against the reference's; returns how many.
std::size_t take_frames(mym_stream& stream, const std::vector<std::uint8_t>& values,
                        std::size_t length) {
    std::size_t given = 0;
    std::uint8_t registers[register_count + 1];
    registers[register_count] = 0x5A;  // a byte that next_mym_frame must leave alone
    while (next_mym_frame(stream, registers)) {
        require(given < mym_frame_count(stream), "the stream gives more frames than it holds");
        for (unsigned r = 0; r < register_count; ++r) {
            require(registers[r] == values[r * length + given],
                    "a frame is not the one the rules decode");
        }
        ++given;
    }
    require(registers[register_count] == 0x5A, "the stream wrote past a frame's registers");
    return given;
}

// Takes every block the stream decodes, checking each against the reference's; returns how many
// frames they hold.
std::size_t take_blocks(mym_stream& stream, const std::vector<std::uint8_t>& values,
                        std::size_t length) {
    std::size_t frame_count = mym_frame_count(stream);
    std::size_t given = 0;
    while (given < frame_count && decode_mym_block(stream) == status::ok) {
        std::size_t in_tune =
            frame_count - given < block_length ? frame_count - given : block_length;
        for (unsigned r = 0; r < register_count; ++r) {
            for (std::size_t j = 0; j < in_tune; ++j) {
                require(stream.block[j * register_count + r] == values[r * length + given + j],
                        "a block is not the one the rules decode");
            }
        }
        given += in_tune;
    }
    return given;
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    fuzz_input input{data, size};
    const stream_plan plan = take_plan(input, stream_maxima);
    planned_file file = plan_file(input, plan);
    std::unique_ptr<std::uint8_t[]> place;
    static mym_stream stream;
    status opened = open_planned(stream, file, plan, place);

    static std::vector<std::uint8_t> values;
    std::size_t failing_block = 0;
    status expected = reference_outcome(file, values, &failing_block);
    bool header_read = header_readable(file);
    require(opened == (header_read ? status::ok : status::source_read_failed),
            "opening did not end as reading the header does");
    require(mym_frame_count(stream) == (header_read ? file.frame_count : 0),
            "the frame count is not the header's");

    std::size_t length = file.frame_count + block_length;
    std::size_t given = plan[stream_by_blocks] == 0 ? take_frames(stream, values, length)
                                                    : take_blocks(stream, values, length);
    require(stream.decoder.result == expected, "the stream ended otherwise than the rules say");
    require(given == (expected == status::ok ? file.frame_count : failing_block * block_length),
            "the stream gave other frames than those of the blocks before the end or a failure");
    if (expected != status::ok) {
        require(decode_mym_block(stream) == expected, "a failed stream decoded another block");
    }
    if (plan[stream_by_blocks] == 0) {
        std::uint8_t registers[register_count] = {};
        require(!next_mym_frame(stream, registers), "an ended stream gave a frame");
        for (std::uint8_t value : registers) require(value == 0, "an ended stream changed a frame");
        require(stream.decoder.result == expected, "an ended stream changed its outcome");
    }
    return 0;
}
