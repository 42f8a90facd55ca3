// Reading the command line: how many arguments, the clocks as atof reads them, the fixed lines.
#include "run_settings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "native_arguments.h"

namespace tonvert {
namespace {

// One array of six arguments serves each call and only the count changes, so the parser has to go
// by the count and not by what the array holds.
TEST(run_settings, only_two_or_four_arguments_are_accepted) {
    native_arguments arguments({"a.mym", "b.psg", "1", "2", "3", "4"});
    for (int count : {0, 1, 3, 5, 6}) {
        run_settings settings;
        EXPECT_EQ(parse_run_settings(count, arguments.pointers.data(), settings),
                  run_failure::usage)
            << count;
    }
    run_settings settings;
    // The array still holds "1" and "2" after the paths, but a count of 2 puts them out of reach:
    // rescaling stays off and both clocks stay 0.
    ASSERT_EQ(parse_run_settings(2, arguments.pointers.data(), settings), run_failure::none);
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
    // Leading blanks are skipped and the longest number at the start is taken: ".5e1x" gives 0.5 x
    // 10 = 5, "1.75MHz" gives 1.75 with the unit ignored, and "+0x10" is hexadecimal 16. Text with
    // no number gives 0 and is not a usage failure.
    const frequency_case cases[] = {
        {"1773400", 1773400}, {"  2e6", 2e6}, {"1.75MHz", 1.75}, {"-3.5", -3.5},
        {"not a number", 0},  {"", 0},        {".5e1x", 5},      {"+0x10", 16},
        {"12\xC3\xA9", 12},  // anything but ASCII ends the number
    };
    for (const frequency_case& c : cases) {
        // The same text goes in as both clocks, so each row tests the reading of freq_from and of
        // freq_to.
        native_arguments arguments({"a.mym", "b.psg", c.text, c.text});
        run_settings settings;
        ASSERT_EQ(parse_run_settings(4, arguments.pointers.data(), settings), run_failure::none);
        // Rescaling depends on there being four arguments, not on their values: it is on even
        // where both clocks read as 0.
        EXPECT_TRUE(settings.rescaling);
        EXPECT_EQ(settings.freq_from, c.value) << '"' << c.text << '"';
        EXPECT_EQ(settings.freq_to, c.value) << '"' << c.text << '"';
    }
}

TEST(run_settings, every_failure_has_its_fixed_line) {
    struct message_case {
        run_outcome outcome;
        const char* text;
    };
    // A row with one value sets the run failure and leaves the status at its default. Rows
    // starting with run_failure::none take their line from the status instead.
    const message_case cases[] = {
        {{run_failure::usage}, "Usage: tonvert source.mym destination.psg [freq_from freq_to]"},
        {{run_failure::source_open_failed}, "File open error."},
        {{run_failure::none, status::source_read_failed}, "File read error."},
        {{run_failure::none, status::source_corrupt}, "Corrupt source file."},
        {{run_failure::none, status::out_of_memory}, "Out of memory."},
        {{run_failure::destination_open_failed}, "Cannot open destination file."},
        {{run_failure::none, status::destination_write_failed}, "Cannot write destination file."},
        // a value that no operation makes fails as an unknown error, never as success
        {{run_failure::none, status::count}, "Unknown error."},
        {{run_failure::none, static_cast<status>(-1)}, "Unknown error."},
        {{static_cast<run_failure>(99)}, "Unknown error."},
    };
    for (const message_case& c : cases) {
        EXPECT_STREQ(outcome_message(c.outcome), c.text);
        EXPECT_FALSE(succeeded(c.outcome)) << c.text;
    }
    // Success has no line at all: the message is a null pointer, not an empty string, so a caller
    // must test for it before printing.
    EXPECT_EQ(outcome_message(run_outcome{}), nullptr);
    EXPECT_TRUE(succeeded(run_outcome{}));
}

}  // namespace
}  // namespace tonvert
