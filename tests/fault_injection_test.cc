// Faults injected at every point at which a conversion can fail: the source failing at each byte,
// the destination refusing each byte, and memory running out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "failing_source.h"
#include "mym/decode_mym.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// Offsets spread over an output of `size` bytes: the header and the first record, both sides of
// every power of two (where buffers fill up), the middle, the last byte and the end.
std::vector<std::size_t> spread_offsets(std::size_t size) {
    std::vector<std::size_t> offsets = {0, 1, 15, 16, 17, 30, size / 2, size - 1, size};
    for (std::size_t power = 32; power < size; power *= 2) {
        offsets.insert(offsets.end(), {power - 1, power, power + 1});
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

child_limits file_size_limit(std::size_t bytes) {
    child_limits limits;
    limits.file_size = bytes;
    return limits;
}

child_limits address_space_limit(std::size_t bytes) {
    child_limits limits;
    limits.address_space = bytes;
    return limits;
}

std::vector<std::size_t> every_offset(std::size_t size) {
    std::vector<std::size_t> offsets(size + 1);
    for (std::size_t i = 0; i <= size; ++i) offsets[i] = i;
    return offsets;
}

TEST(fault_injection, read_error_at_any_byte_is_a_read_failure) {
    // Every byte of the encoding holds bits that the decoder needs, so a read error anywhere before
    // the end must be reported.
    std::vector<std::uint8_t> file = random_file(200, 1);
    for (std::size_t good = 0; good <= file.size(); ++good) {
        SCOPED_TRACE(good);
        failing_source source{file, good};
        register_streams streams;
        EXPECT_EQ(decode_mym(read_until_failure(source), streams),
                  good < file.size() ? status::source_read_failed : status::ok);
    }
}

// Takes bytes until `room` of them are written, then refuses, keeping the part that fitted as a
// full disk does.
struct refusing_sink {
    std::size_t room;
    std::vector<std::uint8_t> written;
    bool refused = false;
    bool called_after_refusal = false;
};

bool write_until_full(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& sink = *static_cast<refusing_sink*>(context);
    sink.called_after_refusal = sink.called_after_refusal || sink.refused;
    std::size_t taken = std::min(count, sink.room - sink.written.size());
    sink.written.insert(sink.written.end(), bytes, bytes + taken);
    sink.refused = sink.refused || taken < count;
    return taken == count;
}

TEST(fault_injection, refused_write_at_any_byte_is_a_write_failure) {
    struct tune_case {
        std::size_t frame_count;
        bool at_every_byte;
    };
    for (tune_case c : {tune_case{3, true}, tune_case{65535, false}}) {
        SCOPED_TRACE(c.frame_count);
        std::vector<std::uint8_t> file = random_file(c.frame_count, 2);
        memory_bytes bytes{file.data(), file.size()};
        register_streams streams;
        ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
        std::vector<std::uint8_t> whole;
        ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);

        for (std::size_t room :
             c.at_every_byte ? every_offset(whole.size()) : spread_offsets(whole.size())) {
            SCOPED_TRACE(room);
            refusing_sink sink{room, {}};
            EXPECT_EQ(write_psg({&sink, write_until_full}, streams),
                      room < whole.size() ? status::destination_write_failed : status::ok);
            EXPECT_FALSE(sink.called_after_refusal);
            ASSERT_EQ(sink.written.size(), room);
            EXPECT_TRUE(std::equal(sink.written.begin(), sink.written.end(), whole.begin()));
        }
    }
}

TEST(fault_injection, file_size_limit_at_any_byte_is_a_write_failure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot limit the size of the files a process writes";
#endif
    // Three frames go out in one write; 5000 frames in several, any of which the limit may stop.
    // The limit's signal keeps its default action, which would end the program unless it is
    // ignored there.
    struct tune_case {
        std::size_t frame_count;
        bool at_every_byte;
    };
    const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};
    for (tune_case c : {tune_case{3, true}, tune_case{5000, false}}) {
        SCOPED_TRACE(c.frame_count);
        scratch_folder folder;
        const std::string source = folder.file("in.mym");
        const std::string destination = folder.file("out.psg");
        write_file(source, random_file(c.frame_count, 3));
        ASSERT_EQ(run_tonvert({source, destination}).exit_status, 0);
        const std::vector<std::uint8_t> whole = read_file(destination);

        for (std::size_t limit :
             c.at_every_byte ? every_offset(whole.size()) : spread_offsets(whole.size())) {
            SCOPED_TRACE(limit);
            write_file(destination, old_bytes);
            run_result run = run_tonvert({source, destination}, file_size_limit(limit));
            bool fits = limit == whole.size();
            EXPECT_EQ(run.exit_status, fits ? 0 : 1);
            EXPECT_EQ(run.output, fits ? "" : "Cannot write destination file.\n");
            // All of the new file, or none of it, and nothing else is left behind.
            EXPECT_EQ(read_file(destination), fits ? whole : old_bytes);
            EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"in.mym", "out.psg"}));
        }
    }
}

TEST(fault_injection, address_space_limit_too_small_for_the_arrays_gives_out_of_memory) {
#ifdef TONVERT_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than such a limit allows";
#elif defined(TONVERT_EMULATED)
    GTEST_SKIP() << "qemu-user ignores a limit on the address space, and needs far more itself";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows cannot limit a process's address space";
#endif
    scratch_folder folder;
    const std::string no_frames = folder.file("none.mym");
    const std::string most_frames = folder.file("full.mym");
    const std::string destination = folder.file("out.psg");
    write_file(no_frames, {0, 0});
    write_file(most_frames, {0xFF, 0xFF});  // 65535 frames, every bit past the header 1
    auto converts = [&](const std::string& source, std::size_t limit) {
        return run_tonvert({source, destination}, address_space_limit(limit)).exit_status == 0;
    };

    // The smallest limit, to a page, under which the program converts a tune of no frames.
    std::size_t too_small = std::size_t{1} << 20;
    std::size_t enough = std::size_t{1} << 30;
    ASSERT_FALSE(converts(no_frames, too_small));
    ASSERT_TRUE(converts(no_frames, enough));
    while (enough - too_small > 4096) {
        std::size_t middle = too_small + (enough - too_small) / 2;
        (converts(no_frames, middle) ? enough : too_small) = middle;
    }

    // From there, half an array at a time, the 65535-frame tune runs out of memory until all 14 of
    // its arrays fit.
    const std::size_t array_bytes = max_frame_count + block_length;
    std::size_t limit = enough;
    for (;; limit += array_bytes / 2) {
        SCOPED_TRACE(limit);
        ASSERT_LT(limit, enough + array_bytes * 2 * register_count) << "the tune never fits";
        std::filesystem::remove(destination);
        run_result run = run_tonvert({most_frames, destination}, address_space_limit(limit));
        if (run.exit_status == 0) break;
        ASSERT_EQ(run.exit_status, 1);
        ASSERT_EQ(run.output, "Out of memory.\n");
        ASSERT_FALSE(std::filesystem::exists(destination));
    }
    EXPECT_EQ(read_file(destination).size(), 16 + 27 * max_frame_count + 1);
    // It fitted only with room for 13 arrays more than a tune of no frames needs: every limit short
    // of its arrays' whole size failed.
    EXPECT_GE(limit - enough, array_bytes * (register_count - 1));
}

}  // namespace
}  // namespace tonvert
