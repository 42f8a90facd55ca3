// The test-side file source and sink: reading to the end, read errors and refused writes.
#include "core/byte_streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "file_streams.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// The last byte, 0xFF, would equal EOF if it were taken as a signed char, so these bytes also show
// that high values pass through unchanged.
const std::vector<std::uint8_t> five_bytes = {1, 2, 3, 0xFE, 0xFF};

TEST(byte_streams, file_source_reads_to_the_end) {
    scratch_folder folder;
    const std::string path = folder.file("bytes");
    write_file(path, five_bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    byte_source source = file_source(file);
    std::uint8_t buffer[8] = {};
    // The buffer has room for 8 bytes and the file holds 5, so the read must meet the end of the
    // file and return the short count.
    EXPECT_EQ(read_fully(source, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5), five_bytes);
    // The end is given as 0, which keeps it distinct from the -1 of a read error.
    EXPECT_EQ(source.read(source.context, buffer, sizeof buffer), 0) << "past the end";
    (void)std::fclose(file);
}

TEST(byte_streams, file_source_reports_a_read_error) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so on Windows the rest is compiled but does not run.
    GTEST_SKIP() << "the Windows C runtime reads a file open only for writing as empty, no error";
#endif
    // A file open only for writing cannot be read from.
    scratch_folder folder;
    std::FILE* write_only = std::fopen(folder.file("bytes").c_str(), "wb");
    ASSERT_NE(write_only, nullptr);
    byte_source source = file_source(write_only);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(source.read(source.context, buffer, sizeof buffer), -1);
    (void)std::fclose(write_only);
}

TEST(byte_streams, file_sink_writes_every_byte_or_reports_that_it_could_not) {
    scratch_folder folder;
    const std::string path = folder.file("bytes");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    byte_sink sink = file_sink(file);
    EXPECT_TRUE(sink.write(sink.context, five_bytes.data(), five_bytes.size()));
    // Closing flushes what stdio still buffers, so it must succeed before the file is read back by
    // its path.
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(read_file(path), five_bytes);

    // A file open only for reading cannot be written to.
    std::FILE* read_only = std::fopen(path.c_str(), "rb");
    ASSERT_NE(read_only, nullptr);
    // The earlier sink was made from a FILE that is now closed, so it is replaced before the next
    // write.
    sink = file_sink(read_only);
    EXPECT_FALSE(sink.write(sink.context, five_bytes.data(), five_bytes.size()));
    (void)std::fclose(read_only);
}

}  // namespace
}  // namespace tonvert
