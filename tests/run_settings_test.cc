#include "run_settings.h"

#include <gtest/gtest.h>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>

#include <initializer_list>
#include <string>
#include <vector>

namespace tonvert {
namespace {

using native_string = std::basic_string<path_char>;

// ASCII text as the entry point receives it on this system: UTF-16 on Windows.
native_string native(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

struct native_arguments {
    std::vector<native_string> texts;
    std::vector<const path_char*> pointers;
    native_arguments(std::initializer_list<std::string> ascii) {
        for (const std::string& text : ascii) texts.push_back(native(text));
        for (const native_string& text : texts) pointers.push_back(text.c_str());
    }
};

TEST(run_settings, only_two_or_four_arguments_are_accepted) {
    native_arguments arguments = {"a.mym", "b.psg", "1", "2", "3", "4"};
    for (int count : {0, 1, 3, 5, 6}) {
        run_settings settings;
        EXPECT_EQ(parse_run_settings(count, arguments.pointers.data(), settings), status::usage)
            << count;
    }
    run_settings settings;
    ASSERT_EQ(parse_run_settings(2, arguments.pointers.data(), settings), status::ok);
    EXPECT_EQ(native_string(settings.source_path), native("a.mym"));
    EXPECT_EQ(native_string(settings.destination_path), native("b.psg"));
    EXPECT_FALSE(settings.rescaling);
    EXPECT_EQ(settings.freq_from, 0);
    EXPECT_EQ(settings.freq_to, 0);
}

TEST(run_settings, frequencies_are_read_as_atof_reads_them) {
    struct frequency_case {
        const char* text;
        double value;
    };
    const frequency_case cases[] = {
        {"1773400", 1773400}, {"  2e6", 2e6}, {"1.75MHz", 1.75}, {"-3.5", -3.5},
        {"not a number", 0},  {"", 0},        {".5e1x", 5},      {"+0x10", 16},
        {"12\xC3\xA9", 12},  // anything but ASCII ends the number
    };
    for (const frequency_case& c : cases) {
        native_arguments arguments = {"a.mym", "b.psg", c.text, c.text};
        run_settings settings;
        ASSERT_EQ(parse_run_settings(4, arguments.pointers.data(), settings), status::ok);
        EXPECT_TRUE(settings.rescaling);
        EXPECT_EQ(settings.freq_from, c.value) << '"' << c.text << '"';
        EXPECT_EQ(settings.freq_to, c.value) << '"' << c.text << '"';
    }
}

TEST(run_settings, every_failure_has_its_fixed_line) {
    struct message_case {
        status result;
        const char* text;
    };
    const message_case cases[] = {
        {status::usage, "Usage: tonvert source.mym destination.psg [freq_from freq_to]"},
        {status::source_open_failed, "File open error."},
        {status::source_read_failed, "File read error."},
        {status::source_corrupt, "Corrupt source file."},
        {status::out_of_memory, "Out of memory."},
        {status::destination_open_failed, "Cannot open destination file."},
        {status::destination_write_failed, "Cannot write destination file."},
    };
    for (const message_case& c : cases) {
        EXPECT_STREQ(status_message(c.result), c.text);
    }
    EXPECT_EQ(status_message(status::ok), nullptr);
}

TEST(run_settings, stream_arrays_come_with_their_pages_mapped) {
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "this system cannot map pages ahead";
#else
    // A fresh page, asked to be mapped ahead and then asked whether it is: an older kernel refuses
    // the advice, and qemu-user takes it without passing it on.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    unsigned char probe_state = 0;
    bool can_map_ahead = madvise(probe, page, MADV_POPULATE_WRITE) == 0 &&
                         mincore(probe, page, &probe_state) == 0 && (probe_state & 1) != 0;
    munmap(probe, page);
    if (!can_map_ahead) GTEST_SKIP() << "this system cannot map pages ahead";

    // Large enough to be a fresh mapping of its own, whose pages no earlier use has touched.
    const std::size_t size = std::size_t{4} << 20;
    void* array = allocate_mapped(size);
    ASSERT_NE(array, nullptr);
    std::size_t before_first_page = (page - reinterpret_cast<std::uintptr_t>(array) % page) % page;
    std::size_t pages = (size - before_first_page) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(static_cast<char*>(array) + before_first_page, pages * page, resident.data()),
              0);
    std::size_t mapped = 0;
    for (unsigned char page_state : resident) mapped += page_state & 1;
    EXPECT_EQ(mapped, pages);
    std::free(array);
#endif
}

}  // namespace
}  // namespace tonvert
