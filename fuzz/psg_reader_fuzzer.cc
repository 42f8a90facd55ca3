// The PSG reader, through the C interface: the file read in place, from an allocation of its own
// exactly as long, so that the sanitizers see any read beyond it, and through a read function with
// short reads and a read error where the input's plan says. Whatever the bytes, opening must end
// as the header rule says, the reading in place must end in TONVERT_END, the reading through the
// function must give the same frames, or a part of them and TONVERT_READ_FAILED where the
// function failed, and an ended reader must give its end again and change nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "interface/tonvert.h"

namespace tonvert {
namespace {

using frame = std::array<std::uint8_t, 14>;

// The file as the plan frames it, and how it is read through a function.
struct planned_psg {
    std::vector<std::uint8_t> bytes;
    std::size_t read_length = 0;
    std::size_t failing_at = 0;  // the file's size when the source just ends
    std::size_t at = 0;
};

std::ptrdiff_t read_planned(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& file = *static_cast<planned_psg*>(context);
    if (file.at == file.failing_at && file.failing_at != file.bytes.size()) {
        return -1;
    }
    std::size_t count = std::min(capacity, file.failing_at - file.at);
    if (file.read_length > 0) count = std::min(count, file.read_length);
    if (count > 0) std::memcpy(buffer, file.bytes.data() + file.at, count);
    file.at += count;
    return static_cast<std::ptrdiff_t>(count);
}

// What opening must give, from the header rule written out afresh.
tonvert_status expected_opening(const std::vector<std::uint8_t>& file) {
    const std::uint8_t signature[4] = {'P', 'S', 'G', 0x1A};
    if (file.size() < 4) return TONVERT_READ_FAILED;
    if (!std::equal(signature, signature + 4, file.begin())) return TONVERT_CORRUPT;
    if (file.size() > 4 && file[4] == 0xFF) return TONVERT_OK;
    return file.size() < 16 ? TONVERT_READ_FAILED : TONVERT_OK;
}

// Every frame the reader gives, checked as it comes; returns the status that ends them.
tonvert_status take_frames(tonvert_psg_reader& reader, std::vector<frame>& frames,
                           std::size_t most) {
    frame registers{};
    tonvert_status result;
    while ((result = tonvert_psg_next_frame(&reader, registers.data())) == TONVERT_OK) {
        require(frames.size() < most, "the reader gives more frames than its bytes can make");
        frames.push_back(registers);
    }
    frame untouched;
    untouched.fill(0xA5);
    registers = untouched;
    require(tonvert_psg_next_frame(&reader, registers.data()) == result,
            "an ended reader did not give its end again");
    require(registers == untouched, "an ended reader changed the registers");
    return result;
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    fuzz_input input{data, size};
    const psg_reader_plan plan = take_plan(input, psg_reader_maxima);
    static planned_psg file;
    file.bytes.clear();
    if (plan[psg_framing] == 1) {
        file.bytes = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    } else if (plan[psg_framing] == 2) {
        file.bytes = {'P', 'S', 'G', 0x1A};
    }
    file.bytes.insert(file.bytes.end(), input.data, input.data + input.size);
    file.read_length = plan[psg_read_length];
    file.failing_at = plan[psg_read_fails] == 0
                          ? plan[psg_failing_read_at] % (file.bytes.size() + 1)
                          : file.bytes.size();
    file.at = 0;
    // Each frame takes a byte of its own, or a 0xFE record's two bytes make up to 1020.
    const std::size_t most = 510 * file.bytes.size() + 1;

    auto place = std::make_unique<std::uint8_t[]>(file.bytes.size());
    std::copy(file.bytes.begin(), file.bytes.end(), place.get());
    tonvert_psg_reader in_place;
    tonvert_status opening = expected_opening(file.bytes);
    require(tonvert_psg_open_memory(&in_place, file.bytes.empty() ? nullptr : place.get(),
                                    file.bytes.size()) == opening,
            "opening in place did not end as the header rule says");
    static std::vector<frame> whole;
    whole.clear();
    tonvert_status end = take_frames(in_place, whole, most);
    require(end == (opening == TONVERT_OK ? TONVERT_END : opening),
            "reading in place did not end in the tune's end or the opening's failure");

    tonvert_psg_reader through;
    bool fails_in_header = file.failing_at < std::min<std::size_t>(file.bytes.size(), 16);
    tonvert_status opened = tonvert_psg_open(&through, read_planned, &file);
    require(opened == (fails_in_header ? TONVERT_READ_FAILED : opening),
            "opening through a read function did not end as in place");
    static std::vector<frame> read;
    read.clear();
    tonvert_status read_end = take_frames(through, read, most);
    if (opened != TONVERT_OK) {
        require(read_end == opened && read.empty(), "a reader whose opening failed gave a frame");
    } else if (file.failing_at == file.bytes.size()) {
        require(read_end == TONVERT_END && read == whole,
                "reading through a read function did not give what reading in place gives");
    } else {
        require(read.size() <= whole.size() && std::equal(read.begin(), read.end(), whole.begin()),
                "a failing read function gave other frames than those before its failure");
        require(read_end == TONVERT_READ_FAILED || (read_end == TONVERT_END && read == whole),
                "a failing read function did not end in its failure or the tune's end");
    }
    return 0;
}
