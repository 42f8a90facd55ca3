// The program as a user runs it: arguments, files, messages and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "example_tune.h"
#include "mym_encoder.h"
#include "psg_frames.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// Two frames in one block, every section starting with a new value; R13 is 0xFF in frame 1.
const std::vector<std::uint8_t> two_frame_source = {
    0x02, 0x00, 0xEB, 0x5A, 0xDD, 0xFF, 0xEF, 0x35, 0xFF, 0xEF, 0x10, 0x5F, 0xFE,
    0xF1, 0x5F, 0xFE, 0xF0, 0x05, 0xFF, 0xEF, 0x05, 0xFF, 0xEF, 0xFA, 0xFF, 0xF7,
    0x9C, 0x2F, 0xFF, 0x7B, 0xD7, 0xFF, 0xBD, 0x8B, 0xFF, 0xDF, 0x05, 0xFF, 0xEF,
    0x00, 0x5F, 0xFE, 0xF0, 0x25, 0xFF, 0xEF, 0x0E, 0xFF, 0xEF, 0xFF, 0x40};

// The 16 bytes of header are followed by the frames, each 0xFF and then pairs of register and
// value. Frame 1 has no pair for R13, whose value there is 0xFF; its pairs stop at R12, and one
// more 0xFF ends the file.
const std::vector<std::uint8_t> two_frame_output = {
    0x50, 0x53, 0x47, 0x1A, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0xFF, 0x00, 0x5A, 0x01, 0x03, 0x02, 0x10, 0x03, 0x01, 0x04, 0x00, 0x05, 0x00, 0x06,
    0x1F, 0x07, 0x38, 0x08, 0x0F, 0x09, 0x0C, 0x0A, 0x10, 0x0B, 0x00, 0x0C, 0x02, 0x0D, 0x0E,
    0xFF, 0x00, 0x5B, 0x01, 0x03, 0x02, 0x10, 0x03, 0x01, 0x04, 0x00, 0x05, 0x00, 0x06, 0x1F,
    0x07, 0x38, 0x08, 0x0F, 0x09, 0x0C, 0x0A, 0x10, 0x0B, 0x00, 0x0C, 0x02, 0xFF};

// What a destination holds before a failing run, and must still hold after it.
const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};

TEST(program, converts_a_tune_silently) {
    scratch_folder folder;
    write_file(folder.file("in.mym"), two_frame_source);
    run_result run = run_tonvert({folder.file("in.mym"), folder.file("out.psg")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file(folder.file("out.psg")), two_frame_output);
}

// Source and destination are one file, so the output is right only if opening or writing the
// destination does not destroy source bytes that are still to be read.
TEST(program, converts_onto_its_own_source) {
    scratch_folder folder;
    write_file(folder.file("tune"), two_frame_source);
    run_result run = run_tonvert({folder.file("tune"), folder.file("tune")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_file(folder.file("tune")), two_frame_output);
}

TEST(program, converts_files_named_in_any_script) {
    // On Windows the names reach the program as UTF-16; elsewhere as the bytes of their UTF-8.
    scratch_folder folder;
    write_file(folder.file("Мелодия.mym"), two_frame_source);
    run_result run = run_tonvert({folder.file("Мелодия.mym"), folder.file("曲.psg")});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_file(folder.file("曲.psg")), two_frame_output);
    // The whole folder is compared, so a name garbled on its way to the program, or an extra file
    // left behind, fails the test even if the output could be read back.
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"Мелодия.mym", "曲.psg"}));
}

TEST(program, overwrites_an_existing_destination) {
    scratch_folder folder;
    write_file(folder.file("in.mym"), two_frame_source);
    // The 500 old bytes are more than the 73 of the new output, so a write that did not shorten
    // the file would leave a tail of 0x77.
    write_file(folder.file("out.psg"), std::vector<std::uint8_t>(500, 0x77));
    EXPECT_EQ(run_tonvert({folder.file("in.mym"), folder.file("out.psg")}).exit_status, 0);
    EXPECT_EQ(read_file(folder.file("out.psg")), two_frame_output);
}

TEST(program, converts_the_bundled_example) {
    scratch_folder folder;
    run_result run = run_tonvert({TONVERT_EXAMPLES "/tune.mym", folder.file("tune.psg")});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    tune_values written;
    // The output is parsed back into register values and compared with the tune the example was
    // encoded from, so decoding and PSG writing are checked together over a whole tune.
    ASSERT_TRUE(psg_frames(read_file(folder.file("tune.psg")), written));
    EXPECT_EQ(written, example_tune());
}

// The example moved between the two common clocks, both ways, checked against each period scaled
// in exact integer arithmetic: p * to / from, rounded down and limited to the registers' range.
TEST(program, rescales_the_bundled_example_between_clocks) {
    struct clock_case {
        std::uint64_t from;
        std::uint64_t to;
    };
    for (clock_case c : {clock_case{1773400, 2000000}, clock_case{2000000, 1773400}}) {
        SCOPED_TRACE(c.from);
        scratch_folder folder;
        run_result run = run_tonvert({TONVERT_EXAMPLES "/tune.mym", folder.file("tune.psg"),
                                      std::to_string(c.from), std::to_string(c.to)});
        ASSERT_EQ(run.exit_status, 0) << run.output;
        tune_values written;
        ASSERT_TRUE(psg_frames(read_file(folder.file("tune.psg")), written));

        tune_values expected = example_tune();
        auto scale = [&](std::uint64_t period, std::uint64_t top) {
            // Multiplying before dividing rounds only once: period 1000 from 1773400 to 2000000 is
            // 1127.7..., so 1127, and the other way 886.7, so 886. The product needs 64 bits, as
            // 65535 * 2000000 is far above 2^32.
            return std::min(period * c.to / c.from, top);
        };
        for (std::size_t f = 0; f < expected[0].size(); ++f) {
            for (unsigned fine : {tone_a_fine, tone_b_fine, tone_c_fine, envelope_fine}) {
                // The envelope period fills two whole registers, a tone period only 12 bits.
                // Either way the coarse half is in the register after the fine one, hence fine + 1
                // below.
                std::uint64_t top = fine == envelope_fine ? 0xFFFF : 0xFFF;
                std::uint64_t period = scale(expected[fine][f] + 256u * expected[fine + 1][f], top);
                expected[fine][f] = static_cast<std::uint8_t>(period & 0xFF);
                expected[fine + 1][f] = static_cast<std::uint8_t>(period >> 8);
            }
            // The noise period has a single register and a top of 31, so it needs no joining and
            // splitting.
            expected[noise_period][f] =
                static_cast<std::uint8_t>(scale(expected[noise_period][f], 31));
        }
        EXPECT_EQ(written, expected);
        // Shows that the clocks had an effect: if scaling left the example as it was, the check
        // above would pass even for a program that ignores its last two arguments.
        EXPECT_NE(written, example_tune());
    }
}

// Words in place of the clocks do not make the run fail. It converts the tune with the nine period
// registers at 0, and leaves the mixer, the amplitudes and the envelope shape as they were. The
// rescale_frame tests expect the same zeros for a ratio of 0 over 0.
TEST(program, clocks_that_are_no_numbers_zero_every_period) {
    scratch_folder folder;
    run_result run =
        run_tonvert({TONVERT_EXAMPLES "/tune.mym", folder.file("tune.psg"), "fast", "slow"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    tune_values written;
    ASSERT_TRUE(psg_frames(read_file(folder.file("tune.psg")), written));
    tune_values expected = example_tune();
    for (unsigned r : {tone_a_fine, tone_a_coarse, tone_b_fine, tone_b_coarse, tone_c_fine,
                       tone_c_coarse, noise_period, envelope_fine, envelope_coarse}) {
        std::fill(expected[r].begin(), expected[r].end(), 0);
    }
    EXPECT_EQ(written, expected);
}

// Ties the stored example to the code: after a change to example_tune or to the codes encode_mym
// chooses, the file has to be written again or this fails.
TEST(program, bundled_example_is_what_its_generator_makes) {
    EXPECT_EQ(read_file(TONVERT_EXAMPLES "/tune.mym"), encode_mym(example_tune()))
        << "run make_example to write examples/tune.mym again";
}

// A failing run prints its line and leaves the destination as it was, absent or not.
struct failure_case {
    const char* what;
    std::vector<std::string> arguments;  // "@" stands for the scratch folder
    std::vector<std::uint8_t> source;    // written to @/in.mym
    const char* message;
};

TEST(program, failures_print_their_line_and_leave_the_destination_alone) {
    std::vector<std::uint8_t> corrupt = copy_before_frame_0();
    const failure_case cases[] = {
        {"no arguments",
         {},
         two_frame_source,
         "Usage: tonvert source.mym destination.psg [freq_from freq_to]\n"},
        {"one argument",
         {"@/in.mym"},
         two_frame_source,
         "Usage: tonvert source.mym destination.psg [freq_from freq_to]\n"},
        {"three arguments",
         {"@/in.mym", "@/out.psg", "1"},
         two_frame_source,
         "Usage: tonvert source.mym destination.psg [freq_from freq_to]\n"},
        {"five arguments",
         {"@/in.mym", "@/out.psg", "1", "2", "3"},
         two_frame_source,
         "Usage: tonvert source.mym destination.psg [freq_from freq_to]\n"},
        {"missing source", {"@/missing.mym", "@/out.psg"}, two_frame_source, "File open error.\n"},
        {"empty source", {"@/in.mym", "@/out.psg"}, {}, "File read error.\n"},
        {"half a header", {"@/in.mym", "@/out.psg"}, {5}, "File read error.\n"},
        {"a folder as source", {"@", "@/out.psg"}, two_frame_source, "File read error.\n"},
        {"copy before frame 0", {"@/in.mym", "@/out.psg"}, corrupt, "Corrupt source file.\n"},
        {"an empty destination",
         {"@/in.mym", ""},
         two_frame_source,
         "Cannot open destination file.\n"},
        {"destination folder missing",
         {"@/in.mym", "@/no/such/out.psg"},
         two_frame_source,
         "Cannot open destination file.\n"},
    };
    // Each case runs twice, without and with an old destination, and in a new scratch folder each
    // time, so no run sees what another left.
    for (bool destination_exists : {false, true}) {
        for (const failure_case& c : cases) {
            SCOPED_TRACE(c.what);
            scratch_folder folder;
            write_file(folder.file("in.mym"), c.source);
            if (destination_exists) write_file(folder.file("out.psg"), old_bytes);
            std::vector<std::string> arguments;
            for (std::string argument : c.arguments) {
                // Only a leading @ is replaced, so "@" alone becomes the folder itself. For the
                // empty destination, argument[0] is the terminating null character, which
                // std::string allows to be read, and the argument stays empty.
                if (argument[0] == '@') argument.replace(0, 1, folder.path.string());
                arguments.push_back(argument);
            }
            run_result run = run_tonvert(arguments);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.output, c.message);
            if (destination_exists) {
                // Checked for cases that name another destination too, where out.psg must not be
                // touched or appear either.
                EXPECT_EQ(read_file(folder.file("out.psg")), old_bytes);
            } else {
                EXPECT_FALSE(std::filesystem::exists(folder.file("out.psg")));
            }
        }
    }
}

// On Linux /dev/full can be opened, but writing to it fails for lack of space. That reaches the
// write error, whose message differs from the one for a destination that cannot be opened.
TEST(program, full_disk_is_a_write_failure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    scratch_folder folder;
    write_file(folder.file("in.mym"), two_frame_source);
    run_result run = run_tonvert({folder.file("in.mym"), "/dev/full"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Cannot write destination file.\n");
}

TEST(program, reads_an_endless_source_only_as_far_as_the_tune_goes) {
    // /dev/zero never ends; its first two bytes say the tune has no frames, and nothing more is
    // read. A program that read its source whole would never finish here.
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    scratch_folder folder;
    run_result run = run_tonvert({"/dev/zero", folder.file("out.psg")});
    EXPECT_EQ(run.exit_status, 0);
    // A tune without frames still gives a file: the 16 bytes of header and nothing after them.
    EXPECT_EQ(read_file(folder.file("out.psg")).size(), 16u);
}

}  // namespace
}  // namespace tonvert
