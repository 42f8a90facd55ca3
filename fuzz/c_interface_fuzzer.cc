// The C interface, called as a C program might call it: a script from the input's plan of calls to
// open a decoder on a source or on bytes in memory, pace it, take frames, ask the frame count, and
// pass NULLs, before and after the tune's end or a failure; then the rest of the frames, paced or
// not, frame by frame or in bulk (tonvert_mym_read_frames, mixed with single frames); then, where
// the plan says, tonvert_convert into a writer that refuses bytes where the plan says. Every frame
// must be the reference decoder's, every result the one the header promises, tonvert_mym_truncated
// after each frame asked for whether the reference's bits so far ran past the source's end, and
// every converted byte the PSG file's, with the periods rescaled by the model of the rule.
#include "interface/tonvert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/register_streams.h"
#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "interface/tonvert.hpp"

namespace tonvert {
namespace {

// What a decoder must do next: how it was opened and how far it has gone.
struct expected_decoder {
    const std::vector<std::uint8_t>* values = nullptr;  // the reference's, for this opening
    std::size_t length = 0;                             // of each of its arrays
    status outcome = status::ok;                        // the reference's, for this opening
    std::size_t failing_frame = 0;                      // the first frame of the failing block
    std::size_t frame_count = 0;                        // 0 if opening failed
    std::size_t next = 0;
    bool asked = false;  // whether a frame has been asked for since opening
    bool open_failed = false;
    // The reference's bits read by the end of each block, and the bits past which a read is past
    // the end: none for a source that fails first, after which no bit counts.
    const std::vector<std::uint64_t>* bits_read = nullptr;
    std::uint64_t stream_bits = 0;
    std::size_t blocks = 0;  // how many blocks the decoder has gone into
};

// The reference's decoding of the file as one opening reads it.
struct reference_decoding {
    std::vector<std::uint8_t> values;
    status outcome = status::ok;
    std::size_t failing_block = 0;
    std::vector<std::uint64_t> bits_read;
    bool done = false;
};

// The file once through its source, with the plan's short reads and read error, and once in
// memory, where it simply ends; each decoded by the reference when first opened.
struct openings {
    planned_file file;
    std::vector<std::uint8_t> bytes;  // the whole file, for the opening in memory
    reference_decoding reference[2];  // through the source, and in memory
};

expected_decoder expect_opening(openings& o, bool in_memory) {
    expected_decoder expected;
    planned_file whole = o.file;
    whole.failing_at = whole.size;
    const planned_file& file = in_memory ? whole : o.file;
    reference_decoding& reference = o.reference[in_memory ? 1 : 0];
    if (!reference.done) {
        reference.outcome = reference_outcome(file, reference.values, &reference.failing_block,
                                              &reference.bits_read);
        reference.done = true;
    }
    expected.bits_read = &reference.bits_read;
    expected.stream_bits =
        file.failing_at == file.size ? 8 * std::uint64_t{file.size - 2} : UINT64_MAX;
    expected.values = &reference.values;
    expected.length = file.frame_count + block_length;
    expected.outcome = reference.outcome;
    expected.failing_frame = reference.failing_block * block_length;
    expected.open_failed = !header_readable(file);
    expected.frame_count = expected.open_failed ? 0 : file.frame_count;
    return expected;
}

// Whether the decoder has used a bit past the end of its source, as the reference has by the end
// of the blocks that the decoder has gone into.
bool expect_truncated(const expected_decoder& expected) {
    return expected.blocks > 0 && (*expected.bits_read)[expected.blocks - 1] > expected.stream_bits;
}

// One call of tonvert_mym_next_frame on a decoder that is open, checked against what it must do.
tonvert_status take_frame(tonvert_mym_decoder* decoder, expected_decoder& expected) {
    std::uint8_t registers[TONVERT_REGISTER_COUNT];
    std::memset(registers, 0xA5, sizeof registers);
    tonvert_status result = tonvert_mym_next_frame(decoder, registers);
    expected.asked = true;
    if (!expected.open_failed && expected.next < expected.frame_count) {
        expected.blocks = expected.next / block_length + 1;
    }
    require(tonvert_mym_truncated(decoder) == expect_truncated(expected),
            "tonvert_mym_truncated is not whether the tune's bits ran past the source's end");
    tonvert_status wanted = TONVERT_OK;
    if (expected.open_failed) {
        wanted = TONVERT_READ_FAILED;
    } else if (expected.next == expected.frame_count) {
        wanted = TONVERT_END;
    } else if (expected.outcome != status::ok && expected.next == expected.failing_frame) {
        wanted = c_status_of(expected.outcome);
    }
    require(result == wanted, "tonvert_mym_next_frame did not return what the tune holds");
    if (result != TONVERT_OK) {
        for (std::uint8_t value : registers) {
            require(value == 0xA5, "tonvert_mym_next_frame changed the registers on no frame");
        }
        return result;
    }
    for (unsigned r = 0; r < register_count; ++r) {
        require(registers[r] == (*expected.values)[r * expected.length + expected.next],
                "a frame is not the one the rules decode");
    }
    ++expected.next;
    return result;
}

// One call of tonvert_mym_read_frames for up to `capacity` frames on a decoder that is open,
// checked against what it must do, after the calls that it must refuse without a change.
tonvert_status take_frames(tonvert_mym_decoder* decoder, expected_decoder& expected,
                           std::size_t capacity) {
    static std::uint8_t frames[c_interface_maxima[c_bulk_capacity]][TONVERT_REGISTER_COUNT];
    std::memset(frames, 0xA5, sizeof frames);
    std::size_t count = 1;
    require(
        tonvert_mym_read_frames(nullptr, frames, capacity, &count) == TONVERT_INVALID_ARGUMENT &&
            count == 0,
        "tonvert_mym_read_frames took a NULL decoder");
    count = 1;
    require(
        tonvert_mym_read_frames(decoder, frames, 0, &count) == TONVERT_INVALID_ARGUMENT &&
            count == 0 &&
            tonvert_mym_read_frames(decoder, nullptr, capacity, &count) ==
                TONVERT_INVALID_ARGUMENT &&
            tonvert_mym_read_frames(decoder, frames, capacity, nullptr) == TONVERT_INVALID_ARGUMENT,
        "tonvert_mym_read_frames took no room, NULL frames or a NULL count");
    tonvert_status result = tonvert_mym_read_frames(decoder, frames, capacity, &count);
    expected.asked = true;
    // The frames there are to give: up to the end, or to the failing block.
    std::size_t limit =
        expected.outcome != status::ok ? expected.failing_frame : expected.frame_count;
    std::size_t wanted_count = 0;
    tonvert_status wanted = TONVERT_OK;
    if (expected.open_failed) {
        wanted = TONVERT_READ_FAILED;
    } else if (expected.next == expected.frame_count) {
        wanted = TONVERT_END;
    } else if (expected.next == limit) {
        wanted = c_status_of(expected.outcome);
    } else {
        wanted_count = limit - expected.next < capacity ? limit - expected.next : capacity;
    }
    // The blocks the decoder has gone into: those of the frames given, and the one that stopped
    // it short of `capacity`, if the tune goes on.
    if (!expected.open_failed) {
        std::size_t after = expected.next + wanted_count;
        if (wanted_count > 0) expected.blocks = (after - 1) / block_length + 1;
        if (wanted_count < capacity && after < expected.frame_count) {
            expected.blocks = after / block_length + 1;
        }
    }
    require(tonvert_mym_truncated(decoder) == expect_truncated(expected),
            "tonvert_mym_truncated is not whether the tune's bits ran past the source's end");
    require(result == wanted && count == wanted_count,
            "tonvert_mym_read_frames did not give what the tune holds");
    for (std::size_t k = 0; k < wanted_count; ++k, ++expected.next) {
        for (unsigned r = 0; r < register_count; ++r) {
            require(frames[k][r] == (*expected.values)[r * expected.length + expected.next],
                    "a frame read in bulk is not the one the rules decode");
        }
    }
    for (std::size_t k = wanted_count; k < capacity; ++k) {
        for (std::uint8_t value : frames[k]) {
            require(value == 0xA5, "tonvert_mym_read_frames wrote past the frames it gave");
        }
    }
    return result;
}

// The second block of a paced decoder, and a byte more, to be passed misaligned.
struct paced_buffer {
    alignas(TONVERT_MYM_PACE_BUFFER_ALIGNMENT) std::uint8_t bytes[TONVERT_MYM_PACE_BUFFER_SIZE + 1];
};

// tonvert_mym_pace on an open decoder, refused with a buffer too small or misaligned, then given
// one: it must be refused past the first frame, give the failure of a decoder that has one, and
// pace any other; the decoder then gives what it would have given unpaced.
void pace(tonvert_mym_decoder* decoder, const expected_decoder& expected) {
    static paced_buffer buffer;
    require(tonvert_mym_pace(decoder, buffer.bytes, TONVERT_MYM_PACE_BUFFER_SIZE - 1) ==
                    TONVERT_INVALID_ARGUMENT &&
                tonvert_mym_pace(decoder, buffer.bytes + 1, TONVERT_MYM_PACE_BUFFER_SIZE) ==
                    TONVERT_INVALID_ARGUMENT &&
                tonvert_mym_pace(nullptr, buffer.bytes, TONVERT_MYM_PACE_BUFFER_SIZE) ==
                    TONVERT_INVALID_ARGUMENT,
            "tonvert_mym_pace took a NULL decoder or a buffer too small or misaligned");
    tonvert_status wanted = TONVERT_OK;
    if (expected.open_failed) {
        wanted = TONVERT_READ_FAILED;
    } else if (expected.next > 0) {
        wanted = TONVERT_INVALID_ARGUMENT;
    } else if (expected.asked && expected.outcome != status::ok && expected.failing_frame == 0 &&
               expected.frame_count > 0) {
        wanted = c_status_of(expected.outcome);
    }
    require(tonvert_mym_pace(decoder, buffer.bytes, TONVERT_MYM_PACE_BUFFER_SIZE) == wanted,
            "tonvert_mym_pace did not return what the decoder's state says");
}

// Plays the script of calls: three bits a call, the lowest first, after a first opening.
void play_script(const c_interface_plan& plan, openings& o) {
    auto decoder = std::make_unique<tonvert_mym_decoder>();
    const byte_source source = planned_source(o.file);
    o.file.at = 0;
    require(tonvert_mym_open(decoder.get(), source.read, source.context) ==
                (header_readable(o.file) ? TONVERT_OK : TONVERT_READ_FAILED),
            "tonvert_mym_open did not end as reading the header does");
    expected_decoder expected = expect_opening(o, false);
    std::uint8_t registers[TONVERT_REGISTER_COUNT] = {};
    for (std::uint64_t script = plan[c_script]; script != 0; script >>= 3) {
        switch (script & 7) {
        case 0:  // reopen on the source, from its start
            o.file.at = 0;
            (void)tonvert_mym_open(decoder.get(), source.read, source.context);
            expected = expect_opening(o, false);
            break;
        case 1: {
            bool empty = o.bytes.empty();
            require(tonvert_mym_open_memory(decoder.get(), empty ? nullptr : o.bytes.data(),
                                            o.bytes.size()) ==
                        (o.bytes.size() >= 2 ? TONVERT_OK : TONVERT_READ_FAILED),
                    "tonvert_mym_open_memory did not end as reading the header does");
            expected = expect_opening(o, true);
            break;
        }
        case 2: (void)take_frame(decoder.get(), expected); break;
        case 3: pace(decoder.get(), expected); break;
        case 4:
            require(tonvert_mym_frame_count(decoder.get()) == expected.frame_count,
                    "tonvert_mym_frame_count is not the header's");
            break;
        case 5:
            require(tonvert_mym_next_frame(decoder.get(), nullptr) == TONVERT_INVALID_ARGUMENT,
                    "NULL registers were taken");
            break;
        case 6:
            require(
                tonvert_mym_open(decoder.get(), nullptr, &o.file) == TONVERT_INVALID_ARGUMENT &&
                    tonvert_mym_open_memory(decoder.get(), nullptr, 1) == TONVERT_INVALID_ARGUMENT,
                "opening with NULL was not refused");
            break;
        default:
            require(tonvert_mym_open(nullptr, source.read, source.context) ==
                            TONVERT_INVALID_ARGUMENT &&
                        tonvert_mym_next_frame(nullptr, registers) == TONVERT_INVALID_ARGUMENT &&
                        tonvert_mym_frame_count(nullptr) == 0,
                    "a NULL decoder was taken");
            break;
        }
    }
    // The rest of the tune, in bulk if the plan says, and one call each way past its end or
    // failure.
    const std::size_t capacity = plan[c_bulk_capacity];
    for (std::size_t k = 0; k <= expected.frame_count + 1; ++k) {
        bool in_bulk = capacity > 0 && k % 2 == 0;
        tonvert_status result = in_bulk ? take_frames(decoder.get(), expected, capacity)
                                        : take_frame(decoder.get(), expected);
        if (result != TONVERT_OK) break;
    }
    require(take_frame(decoder.get(), expected) != TONVERT_OK, "a frame came after the end");
    require(take_frames(decoder.get(), expected, capacity > 0 ? capacity : 1) != TONVERT_OK,
            "frames came in bulk after the end");
}

double convert_ratio(const c_interface_plan& plan) {
    double nudge = static_cast<double>(plan[c_ratio_nudge]) - 32768;
    switch (plan[c_ratio_kind]) {
    case 0: return 1;  // exactly 1: nothing is rescaled
    case 1: return 2000000.0 / 1773400.0 + std::ldexp(nudge, -40);
    case 2: return 32768 + std::ldexp(nudge, -30);
    default: return -nudge;
    }
}

void check_convert(const c_interface_plan& plan, openings& o) {
    static std::vector<std::uint8_t> expected;
    double ratio = convert_ratio(plan);
    expected_decoder decoded = expect_opening(o, false);
    // Up to the failing block, if any; the file ends with its closing marker only if whole.
    std::size_t frames =
        decoded.outcome == status::ok ? decoded.frame_count : decoded.failing_frame;
    model_psg(decoded.values->data(), decoded.length, frames, &ratio, expected);
    if (decoded.outcome != status::ok && frames > 0) expected.pop_back();
    checking_sink writer{expected, expected.size()};
    if (plan[c_write_fails] == 0) writer.room = plan[c_failing_write_at] % (expected.size() + 1);
    const byte_source source = planned_source(o.file);
    o.file.at = 0;
    tonvert_status result =
        tonvert_convert(source.read, source.context, write_checked, &writer, ratio);
    if (decoded.open_failed || decoded.outcome != status::ok) {
        bool refused_first = writer.refused;
        require(
            result == (refused_first ? TONVERT_WRITE_FAILED
                                     : c_status_of(decoded.open_failed ? status::source_read_failed
                                                                       : decoded.outcome)),
            "tonvert_convert did not fail as the source does");
        if (decoded.failing_frame == 0)
            require(writer.taken == 0, "a failing first block was written");
        return;
    }
    if (writer.room < expected.size()) {
        require(result == TONVERT_WRITE_FAILED, "a refused write was not reported");
    } else {
        require(result == TONVERT_OK && writer.taken == expected.size(),
                "tonvert_convert did not write the whole file");
    }
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    fuzz_input input{data, size};
    const c_interface_plan plan = take_plan(input, c_interface_maxima);
    static openings o;  // its arrays are kept from run to run
    o.file = plan_file(input, plan);
    for (reference_decoding& reference : o.reference) reference.done = false;
    o.bytes.resize(o.file.size);
    copy_planned_file(o.file, o.bytes.data());

    play_script(plan, o);
    if (plan[c_convert] != 0) check_convert(plan, o);
    for (int status = 0; status < 9; ++status) {
        require(tonvert_status_string(static_cast<tonvert_status>(status)) != nullptr,
                "a status has no text");
    }
    return 0;
}
