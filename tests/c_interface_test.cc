// The C interface: its statuses, its null checks, frame-by-frame decoding and tonvert_convert.
#include "interface/tonvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "example_tune.h"
#include "failing_source.h"
#include "mym/decode_mym.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"
#include "rescale/rescale_frame.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

static_assert(TONVERT_OK == 0 && TONVERT_END == 1 && TONVERT_READ_FAILED == 2 &&
              TONVERT_CORRUPT == 3 && TONVERT_WRITE_FAILED == 4 && TONVERT_OUT_OF_MEMORY == 5 &&
              TONVERT_INVALID_ARGUMENT == 6);
static_assert(sizeof(tonvert_status) == 4);
static_assert(sizeof(tonvert_mym_decoder) <= 2048);

using frame = std::array<std::uint8_t, register_count>;

// A read function over a memory_bytes, giving at most 5 bytes a call, so that the decoder's own
// buffer is filled by many calls.
std::ptrdiff_t read_memory(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& bytes = *static_cast<memory_bytes*>(context);
    std::size_t count = std::min({capacity, bytes.size, std::size_t{5}});
    if (count == 0) {
        return 0;  // the data of an empty source may be null
    }
    std::memcpy(buffer, bytes.data, count);
    bytes.data += count;
    bytes.size -= count;
    return static_cast<std::ptrdiff_t>(count);
}

// A write function that counts its calls and refuses the one numbered `refused` (from 1).
struct refusing_sink {
    int refused;
    int calls = 0;
};

bool refuse(void* context, const std::uint8_t* /*bytes*/, std::size_t /*count*/) {
    auto& sink = *static_cast<refusing_sink*>(context);
    return ++sink.calls != sink.refused;
}

// The frames the C decoder gives, and the status that ends them, which a second call must repeat.
struct decoded {
    std::vector<frame> frames;
    tonvert_status end = TONVERT_OK;
};

decoded next_frames(tonvert_mym_decoder& decoder) {
    decoded result;
    frame registers{};
    while ((result.end = tonvert_mym_next_frame(&decoder, registers.data())) == TONVERT_OK) {
        result.frames.push_back(registers);
    }
    frame untouched;
    untouched.fill(0xA5);
    registers = untouched;
    EXPECT_EQ(tonvert_mym_next_frame(&decoder, registers.data()), result.end);
    EXPECT_EQ(registers, untouched) << "a call that gives no frame changed the registers";
    return result;
}

std::vector<frame> frames_of(const register_streams& streams) {
    std::vector<frame> frames(streams.frame_count);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (unsigned r = 0; r < register_count; ++r) frames[f][r] = streams.values[r][f];
    }
    return frames;
}

TEST(c_interface, status_strings_and_version) {
    std::set<std::string> phrases;
    for (int s = TONVERT_OK; s <= TONVERT_INVALID_ARGUMENT; ++s) {
        const char* phrase = tonvert_status_string(static_cast<tonvert_status>(s));
        ASSERT_NE(phrase, nullptr);
        EXPECT_TRUE(phrases.insert(phrase).second) << "two statuses read " << phrase;
    }
    for (std::int32_t s : {std::numeric_limits<std::int32_t>::min(), -1, 7,
                           std::numeric_limits<std::int32_t>::max()}) {
        const char* phrase = tonvert_status_string(static_cast<tonvert_status>(s));
        ASSERT_NE(phrase, nullptr) << s;
        EXPECT_EQ(phrases.count(phrase), 0U) << s << " reads as a status: " << phrase;
    }
    // A line for every failure, each its own, and none for the two statuses that are no failures;
    // a value that is no status has a line too, so that it is never taken for success.
    std::set<std::string> lines;
    for (int s = TONVERT_OK; s <= TONVERT_INVALID_ARGUMENT; ++s) {
        const char* line = tonvert_status_message(static_cast<tonvert_status>(s));
        if (s == TONVERT_OK || s == TONVERT_END) {
            EXPECT_EQ(line, nullptr) << s;
        } else {
            ASSERT_NE(line, nullptr) << s;
            EXPECT_TRUE(lines.insert(line).second) << "two statuses print " << line;
        }
    }
    for (std::int32_t s : {std::numeric_limits<std::int32_t>::min(), -1, 7,
                           std::numeric_limits<std::int32_t>::max()}) {
        const char* line = tonvert_status_message(static_cast<tonvert_status>(s));
        ASSERT_NE(line, nullptr) << s;
        EXPECT_EQ(lines.count(line), 0U) << s << " prints as a status: " << line;
    }
    // The header's macros, the library's string and the project's version are one.
    std::string built = std::to_string(TONVERT_VERSION_MAJOR) + "." +
                        std::to_string(TONVERT_VERSION_MINOR) + "." +
                        std::to_string(TONVERT_VERSION_PATCH);
    EXPECT_EQ(built, TONVERT_VERSION_STRING);
    EXPECT_STREQ(tonvert_version_string(), TONVERT_VERSION_STRING);
    EXPECT_EQ(built, TONVERT_PROJECT_VERSION);
}

TEST(c_interface, refuses_null_pointers_and_changes_nothing) {
    const std::vector<std::uint8_t> file = random_file(200, 1);
    std::uint8_t registers[register_count];
    std::vector<std::uint8_t> written;
    const byte_sink sink = memory_sink(written);
    memory_bytes source{file.data(), file.size()};
    struct call {
        const char* what;
        std::function<tonvert_status(tonvert_mym_decoder*)> run;
    };
    const call calls[] = {
        {"open, no decoder",
         [&](auto*) { return tonvert_mym_open(nullptr, read_memory, &source); }},
        {"open, no read function", [&](auto* d) { return tonvert_mym_open(d, nullptr, &source); }},
        {"open_memory, no decoder",
         [&](auto*) { return tonvert_mym_open_memory(nullptr, file.data(), file.size()); }},
        {"open_memory, no data with a size",
         [&](auto* d) { return tonvert_mym_open_memory(d, nullptr, 1); }},
        {"next_frame, no decoder",
         [&](auto*) { return tonvert_mym_next_frame(nullptr, registers); }},
        {"next_frame, no registers", [&](auto* d) { return tonvert_mym_next_frame(d, nullptr); }},
        {"convert, no read function",
         [&](auto*) { return tonvert_convert(nullptr, &source, sink.write, sink.context, 1.0); }},
        {"convert, no write function",
         [&](auto*) { return tonvert_convert(read_memory, &source, nullptr, sink.context, 1.0); }},
    };
    for (const call& c : calls) {
        // A decoder one frame into the tune: what it holds must survive the refused call.
        tonvert_mym_decoder decoder;
        ASSERT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
        ASSERT_EQ(tonvert_mym_next_frame(&decoder, registers), TONVERT_OK);
        tonvert_mym_decoder before = decoder;
        std::memset(registers, 0xA5, sizeof registers);
        source = {file.data(), file.size()};

        EXPECT_EQ(c.run(&decoder), TONVERT_INVALID_ARGUMENT) << c.what;
        EXPECT_EQ(std::memcmp(decoder.state, before.state, sizeof decoder.state), 0) << c.what;
        EXPECT_EQ(std::count(registers, registers + register_count, 0xA5), TONVERT_REGISTER_COUNT)
            << c.what;
        EXPECT_EQ(source.size, file.size()) << c.what << ": the source was read";
        EXPECT_TRUE(written.empty()) << c.what << ": something was written";
    }
    // Those that return a size or nothing do nothing with a NULL.
    std::uint8_t out[29];
    EXPECT_EQ(tonvert_mym_frame_count(nullptr), 0U);
    EXPECT_EQ(tonvert_psg_header(nullptr), 0U);
    EXPECT_EQ(tonvert_psg_frame(nullptr, out), 0U);
    EXPECT_EQ(tonvert_psg_frame(registers, nullptr), 0U);
    tonvert_rescale_registers(nullptr, 2.0);
}

// The C decoder gives what decode_mym gives, from memory and through a read function alike, and
// ends as it does; each end is given again on every later call.
TEST(c_interface, decodes_frame_by_frame_as_decode_mym) {
    const std::vector<std::uint8_t> example = encode_mym(example_tune());
    std::vector<std::uint8_t> cut = random_file(300, 2);
    cut.resize(cut.size() / 2);
    struct source_case {
        const char* what;
        std::vector<std::uint8_t> file;
        tonvert_status end;
    };
    const source_case cases[] = {
        {"the bundled example", example, TONVERT_END},
        {"no frames", mym_file(0, {}), TONVERT_END},
        {"one block and one frame", random_file(129, 3), TONVERT_END},
        {"cut short, read as 1 bits", cut, TONVERT_END},
        {"corrupt", copy_before_frame_0(2 * block_length), TONVERT_CORRUPT},
        {"shorter than its header", {0x05}, TONVERT_READ_FAILED},
        {"empty", {}, TONVERT_READ_FAILED},
    };
    for (const source_case& c : cases) {
        register_streams streams;
        memory_bytes whole{c.file.data(), c.file.size()};
        status expected = decode_mym(memory_source(whole), streams);

        tonvert_mym_decoder from_memory;
        tonvert_status opened = tonvert_mym_open_memory(&from_memory, c.file.data(), c.file.size());
        tonvert_mym_decoder from_reads;
        memory_bytes bytes{c.file.data(), c.file.size()};
        EXPECT_EQ(tonvert_mym_open(&from_reads, read_memory, &bytes), opened) << c.what;
        EXPECT_EQ(opened, c.end == TONVERT_READ_FAILED ? TONVERT_READ_FAILED : TONVERT_OK)
            << c.what;
        std::size_t frame_count =
            opened == TONVERT_OK ? static_cast<std::size_t>(c.file[0] | c.file[1] << 8) : 0;
        EXPECT_EQ(tonvert_mym_frame_count(&from_memory), frame_count) << c.what;

        decoded memory_frames = next_frames(from_memory);
        decoded read_frames = next_frames(from_reads);
        EXPECT_EQ(memory_frames.end, c.end) << c.what;
        EXPECT_EQ(read_frames.end, c.end) << c.what;
        EXPECT_EQ(memory_frames.frames, read_frames.frames) << c.what;
        if (expected == status::ok) {
            EXPECT_EQ(memory_frames.frames, frames_of(streams)) << c.what;
        } else {
            EXPECT_TRUE(memory_frames.frames.empty()) << c.what;
        }
    }
}

TEST(c_interface, a_failing_read_function_fails_the_decoder) {
    const std::vector<std::uint8_t> file = random_file(400, 4);
    for (std::size_t good : {std::size_t{0}, std::size_t{1}, std::size_t{40}, file.size() / 2}) {
        failing_source failing{file, good};
        byte_source source = read_until_failure(failing);
        tonvert_mym_decoder decoder;
        tonvert_status opened = tonvert_mym_open(&decoder, source.read, source.context);
        EXPECT_EQ(opened, good < 2 ? TONVERT_READ_FAILED : TONVERT_OK) << good;
        EXPECT_EQ(next_frames(decoder).end, TONVERT_READ_FAILED) << good;
    }
}

// Every cut of a two-block tune, from memory and through reads of a few bytes or of as many as fit,
// which load the decoder's buffer ahead of the bits it uses: a tune is truncated once a block
// needed a bit that the cut left out, and not before, nor when the cut keeps the last byte needed.
TEST(c_interface, tells_a_tune_cut_short) {
    mym_encoder e;
    put_changed(e);  // R0: a new value every frame
    for (unsigned f = 0; f < block_length; ++f) put_new_value(e, f * 7 % 256);
    put_unchanged_to_block_end(e);
    const std::size_t first_block_end = 2 + e.bytes.size();
    put_changed(e);  // R0: a new value, then a copy of the block before for the rest
    put_new_value(e, 0x5A);
    put_copy(e, 1, 126);
    put_unchanged_to_block_end(e);
    const std::vector<std::uint8_t> file = mym_file(200, e);

    for (std::size_t size = 0; size <= file.size() + 1; ++size) {
        std::vector<std::uint8_t> cut = file;
        cut.resize(size);  // past the file, a zero byte more than the tune needs
        bool opens = size >= 2;
        memory_bytes few_bytes{cut.data(), cut.size()};
        memory_bytes many_bytes{cut.data(), cut.size()};
        const byte_source many = memory_source(many_bytes);
        tonvert_mym_decoder decoders[3];
        tonvert_mym_open_memory(&decoders[0], cut.data(), cut.size());
        tonvert_mym_open(&decoders[1], read_memory, &few_bytes);
        tonvert_mym_open(&decoders[2], many.read, many.context);
        for (tonvert_mym_decoder& d : decoders) {
            EXPECT_FALSE(tonvert_mym_truncated(&d)) << size << " bytes, opened";
            frame registers;
            EXPECT_EQ(tonvert_mym_next_frame(&d, registers.data()),
                      opens ? TONVERT_OK : TONVERT_READ_FAILED);
            EXPECT_EQ(tonvert_mym_truncated(&d), opens && size < first_block_end)
                << size << " bytes, after the first block";
            decoded rest = next_frames(d);
            EXPECT_EQ(rest.end, opens ? TONVERT_END : TONVERT_READ_FAILED) << size;
            EXPECT_EQ(tonvert_mym_truncated(&d), opens && size < file.size())
                << size << " bytes, at the end";
        }
    }
    // No frames use no bits, and a failing source is a read error, not a cut.
    tonvert_mym_decoder decoder;
    const std::vector<std::uint8_t> empty = mym_file(0, {});
    ASSERT_EQ(tonvert_mym_open_memory(&decoder, empty.data(), empty.size()), TONVERT_OK);
    EXPECT_EQ(next_frames(decoder).end, TONVERT_END);
    EXPECT_FALSE(tonvert_mym_truncated(&decoder));
    failing_source failing{file, file.size() / 2};
    byte_source source = read_until_failure(failing);
    ASSERT_EQ(tonvert_mym_open(&decoder, source.read, source.context), TONVERT_OK);
    EXPECT_EQ(next_frames(decoder).end, TONVERT_READ_FAILED);
    EXPECT_FALSE(tonvert_mym_truncated(&decoder));
    EXPECT_FALSE(tonvert_mym_truncated(nullptr));
}

// Header, records and rescaling frame by frame make the file that write_psg writes, with the
// rescaler as its adjustment where a ratio is given.
TEST(c_interface, header_frames_and_rescaling_make_write_psgs_file) {
    std::mt19937 random(5);
    const tune_values tunes[] = {example_tune(), random_tune(300, random)};  // R13 0xFF in some
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // None; within the range where the products need no checks, at its edges, and beyond them.
    const std::optional<double> ratios[] = {
        std::nullopt, 2000000.0 / 1773400, 0.5, 1.0, 3.0, 0.0, -1.0, 32767.9, 32768.0, 1e9, nan,
        infinity};
    for (const tune_values& tune : tunes) {
        register_streams streams;
        std::vector<std::uint8_t> file = encode_mym(tune);
        memory_bytes bytes{file.data(), file.size()};
        ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
        for (const std::optional<double>& ratio : ratios) {
            std::vector<std::uint8_t> expected;
            frame_adjustment adjustment = ratio ? rescale_adjustment(*ratio) : frame_adjustment{};
            ASSERT_EQ(write_psg(memory_sink(expected), streams, adjustment), status::ok);

            std::vector<std::uint8_t> psg(16);
            ASSERT_EQ(tonvert_psg_header(psg.data()), 16U);
            for (frame registers : frames_of(streams)) {
                if (ratio) tonvert_rescale_registers(registers.data(), *ratio);
                std::uint8_t record[29];
                std::size_t length = tonvert_psg_frame(registers.data(), record);
                EXPECT_EQ(length, registers[envelope_shape] == 0xFF ? 27U : 29U);
                psg.insert(psg.end(), record, record + length);
            }
            psg.push_back(0xFF);
            EXPECT_EQ(psg, expected) << "ratio " << ratio.value_or(-2);
        }
    }
}

// tonvert_convert writes what the program writes, with and without a pair of clocks.
TEST(c_interface, converts_as_the_program_does) {
    scratch_folder folder;
    struct tune_case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    const tune_case tunes[] = {
        {"the bundled example", encode_mym(example_tune())},
        {"no frames", mym_file(0, {})},
        {"one frame", random_file(1, 10)},
        {"several blocks", random_file(1000, 7)},
    };
    const std::vector<std::string> clock_pairs[] = {{}, {"1773400", "2000000"}, {"2", "1"}};
    for (const tune_case& t : tunes) {
        write_file(folder.file("in.mym"), t.file);
        for (const std::vector<std::string>& clocks : clock_pairs) {
            std::vector<std::string> arguments = {folder.file("in.mym"), folder.file("out.psg")};
            arguments.insert(arguments.end(), clocks.begin(), clocks.end());
            ASSERT_EQ(run_tonvert(arguments).exit_status, 0) << t.what;
            double ratio = clocks.empty() ? 1.0 : std::stod(clocks[1]) / std::stod(clocks[0]);

            memory_bytes bytes{t.file.data(), t.file.size()};
            std::vector<std::uint8_t> written;
            byte_sink sink = memory_sink(written);
            EXPECT_EQ(tonvert_convert(read_memory, &bytes, sink.write, sink.context, ratio),
                      TONVERT_OK);
            EXPECT_EQ(written, read_file(folder.file("out.psg")))
                << t.what << " at the ratio " << ratio;
        }
    }
}

// tonvert_status_message gives the line that the program prints when it fails as tonvert_convert
// does.
TEST(c_interface, a_failures_message_is_the_programs_line) {
    scratch_folder folder;
    struct failure_case {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* destination;  // in the folder, or a path of its own
        tonvert_status result;
    };
    std::vector<failure_case> cases = {
        {"an empty source", {}, "out.psg", TONVERT_READ_FAILED},
        {"half a header", {5}, "out.psg", TONVERT_READ_FAILED},
        {"corrupt", copy_before_frame_0(), "out.psg", TONVERT_CORRUPT},
    };
    if (std::filesystem::exists("/dev/full")) {
        cases.push_back({"a full disk", random_file(200, 9), "/dev/full", TONVERT_WRITE_FAILED});
    }
    for (const failure_case& c : cases) {
        write_file(folder.file("in.mym"), c.file);
        std::string destination =
            c.destination[0] == '/' ? std::string(c.destination) : folder.file(c.destination);
        run_result run = run_tonvert({folder.file("in.mym"), destination});
        ASSERT_EQ(run.exit_status, 1) << c.what;

        memory_bytes bytes{c.file.data(), c.file.size()};
        refusing_sink sink{1};
        tonvert_status result = tonvert_convert(read_memory, &bytes, refuse, &sink, 1.0);
        ASSERT_EQ(result, c.result) << c.what;
        ASSERT_NE(tonvert_status_message(result), nullptr) << c.what;
        EXPECT_EQ(tonvert_status_message(result) + std::string("\n"), run.output) << c.what;
    }
}

TEST(c_interface, convert_stops_at_the_first_failure) {
    const std::vector<std::uint8_t> tune = random_file(1000, 8);
    const std::vector<std::uint8_t> corrupt = copy_before_frame_0(2 * block_length);
    struct failure_case {
        const char* what;
        const std::vector<std::uint8_t>& file;
        std::size_t good;  // bytes the source gives before it fails
        int refused;       // the write call that fails, 0 for none
        tonvert_status result;
        bool writes;  // whether anything reaches the sink
    };
    const failure_case cases[] = {
        {"corrupt", corrupt, SIZE_MAX, 0, TONVERT_CORRUPT, false},
        {"a read error in the header", tune, 1, 0, TONVERT_READ_FAILED, false},
        {"a read error in the first block", tune, 30, 0, TONVERT_READ_FAILED, false},
        {"a read error in a later block", tune, tune.size() / 2, 0, TONVERT_READ_FAILED, true},
        {"the first write refused", tune, SIZE_MAX, 1, TONVERT_WRITE_FAILED, true},
        {"the third write refused", tune, SIZE_MAX, 3, TONVERT_WRITE_FAILED, true},
    };
    for (const failure_case& c : cases) {
        failing_source failing{c.file, c.good};
        byte_source source = read_until_failure(failing);
        refusing_sink sink{c.refused};
        EXPECT_EQ(tonvert_convert(source.read, source.context, refuse, &sink, 1.0), c.result)
            << c.what;
        // The refused write is the last one made.
        EXPECT_EQ(sink.calls > 0, c.writes) << c.what;
        if (c.refused > 0) {
            EXPECT_EQ(sink.calls, c.refused) << c.what;
        }
    }
}

// A read error in a later block leaves the records of every frame before that block written, and
// nothing of the block that failed.
TEST(c_interface, convert_writes_the_blocks_before_a_read_error) {
    const std::vector<std::uint8_t> tune = random_file(1000, 8);
    failing_source for_decoder{tune, tune.size() / 2};
    byte_source source = read_until_failure(for_decoder);
    tonvert_mym_decoder decoder;
    ASSERT_EQ(tonvert_mym_open(&decoder, source.read, source.context), TONVERT_OK);
    decoded before = next_frames(decoder);
    ASSERT_EQ(before.end, TONVERT_READ_FAILED);
    ASSERT_GT(before.frames.size(), 0U);
    std::vector<std::uint8_t> expected(16);
    tonvert_psg_header(expected.data());
    for (frame& registers : before.frames) {
        std::uint8_t record[29];
        expected.insert(expected.end(), record,
                        record + tonvert_psg_frame(registers.data(), record));
    }

    failing_source for_convert{tune, tune.size() / 2};
    source = read_until_failure(for_convert);
    std::vector<std::uint8_t> written;
    byte_sink sink = memory_sink(written);
    EXPECT_EQ(tonvert_convert(source.read, source.context, sink.write, sink.context, 1.0),
              TONVERT_READ_FAILED);
    EXPECT_EQ(written, expected);
}

// The C example prints the tune's frame count, then each frame's registers in hexadecimal.
TEST(c_example, prints_every_frame_of_the_bundled_tune) {
    register_streams streams;
    std::vector<std::uint8_t> file = read_file(TONVERT_EXAMPLES "/tune.mym");
    memory_bytes bytes{file.data(), file.size()};
    ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
    std::string expected = std::to_string(streams.frame_count) + " frames\n";
    std::vector<frame> frames = frames_of(streams);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        std::string number = std::to_string(f);
        expected += std::string(5 - std::min<std::size_t>(number.size(), 5), ' ') + number + ":";
        for (std::uint8_t value : frames[f]) {
            const char* digits = "0123456789ABCDEF";
            expected += {' ', digits[value >> 4], digits[value & 15]};
        }
        expected += '\n';
    }

    run_result run = run_program({TONVERT_PRINT_FRAMES}, {TONVERT_EXAMPLES "/tune.mym"});
    EXPECT_EQ(run.exit_status, 0);
    std::erase(run.output, '\r');  // Windows' C runtime ends lines in CR LF
    EXPECT_EQ(run.output, expected);
}

}  // namespace
}  // namespace tonvert
