// tonvert-render as a user runs it: arguments, files, messages on standard error and exit status.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/byte_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "program_failures.h"
#include "psg_frames.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// An array, so that the macro may expand to one string or to several separated by commas, such as
// a launcher followed by the program.
const char* const render_command[] = {TONVERT_RENDER_COMMAND};

run_result run_render(const std::vector<std::string>& arguments) {
    return run_program({std::begin(render_command), std::end(render_command)}, arguments);
}

// The WAV file that tonvert_render_wav makes of the MYM tune in memory.
std::vector<std::uint8_t> wav_of(const std::vector<std::uint8_t>& mym,
                                 const tonvert_chip_settings& settings, double frame_rate) {
    // The helper returns a value, so it can use only EXPECT checks: ASSERT returns without one. A
    // failure is recorded and the function goes on.
    tonvert_mym_decoder decoder;
    EXPECT_EQ(tonvert_mym_open_memory(&decoder, mym.data(), mym.size()), TONVERT_OK);
    std::vector<std::uint8_t> wav;
    const byte_sink sink = memory_sink(wav);
    auto chip = std::make_unique<tonvert_chip>();
    // The renderer pulls the frames itself through the callback. The lambda captures nothing,
    // which lets it convert to a plain C function pointer, and the decoder reaches it as the
    // context.
    EXPECT_EQ(tonvert_render_wav(
                  chip.get(), &settings, frame_rate, tonvert_mym_frame_count(&decoder),
                  [](void* context, uint8_t registers[14]) {
                      return tonvert_mym_next_frame(static_cast<tonvert_mym_decoder*>(context),
                                                    registers);
                  },
                  &decoder, sink.write, sink.context),
              TONVERT_OK);
    return wav;
}

// The ratio of 1.0 leaves the tone as it is, so that the PSG file can be expected to render to the
// same WAV bytes as the MYM file.
std::vector<std::uint8_t> psg_of(const std::vector<std::uint8_t>& mym) {
    memory_bytes source{mym.data(), mym.size()};
    const byte_source read = memory_source(source);
    std::vector<std::uint8_t> psg;
    const byte_sink sink = memory_sink(psg);
    EXPECT_EQ(tonvert_convert(read.read, read.context, sink.write, sink.context, 1.0), TONVERT_OK);
    return psg;
}

// The same count and seed give the same file, so a test can make a tune again instead of keeping
// it.
std::vector<std::uint8_t> tune_file(std::size_t frame_count, unsigned seed) {
    std::mt19937 random(seed);
    return encode_mym(random_tune(frame_count, random));
}

// The program writes what the library renders, silently, from a MYM file and from the PSG file of
// the same tune alike, with every option as it says.
TEST(render_program, renders_mym_and_psg_files_as_the_library_does) {
    const std::vector<std::uint8_t> mym = tune_file(200, 1);
    // `settings` and `frame_rate` are what the options must amount to, including the defaults for
    // those not named.
    struct option_case {
        std::vector<std::string> options;
        tonvert_chip_settings settings;
        double frame_rate;
    };
    // The first case pins all the defaults. The others mix the two ways to give a value, "--rate
    // 8000" and "--rate=48000", and the last names only some options, so the rest must stay at
    // their defaults.
    const option_case cases[] = {
        {{}, {TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC}, 50},
        {{"--chip", "ym", "--clock", "2000000", "--rate=48000", "--stereo", "mono", "--frame-rate",
          "60"},
         {TONVERT_CHIP_YM, 2000000, 48000, TONVERT_STEREO_MONO},
         60},
        {{"--stereo=acb", "--rate", "8000"},
         {TONVERT_CHIP_AY, 1773400, 8000, TONVERT_STEREO_ACB},
         50},
    };
    scratch_folder folder;
    write_file(folder.file("in.mym"), mym);
    write_file(folder.file("in.psg"), psg_of(mym));
    for (const option_case& c : cases) {
        // Rendered from the MYM bytes once for each case and compared with both sources, so a
        // difference between the two readers shows as well.
        const std::vector<std::uint8_t> expected = wav_of(mym, c.settings, c.frame_rate);
        for (const char* source : {"in.mym", "in.psg"}) {
            SCOPED_TRACE(source);
            std::vector<std::string> arguments = {folder.file(source), folder.file("out.wav")};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            run_result run = run_render(arguments);
            EXPECT_EQ(run.exit_status, 0);
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(run.errors, "");
            EXPECT_TRUE(read_file(folder.file("out.wav")) == expected);
        }
    }
}

TEST(render_program, answers_help_and_version_on_standard_output) {
    run_result help = run_render({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    // rfind with position 0 can match only at the very start, so the result is 0 when the output
    // begins with the usage line and npos otherwise.
    EXPECT_EQ(
        help.output.rfind(as_lines("Usage: tonvert-render source destination.wav [options]\n"), 0),
        0U)
        << help.output;
    for (const char* option : {"--chip", "--clock", "--rate", "--stereo", "--frame-rate"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.errors, "");
    run_result version = run_render({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output,
              as_lines(std::string("tonvert-render (tonvert) ") + TONVERT_VERSION_STRING + "\n"));
}

// Every failure is one line on standard error naming the file or the argument at fault, exit
// status 1, and the destination as it was.
TEST(render_program, failures_say_what_failed_and_leave_the_destination_alone) {
    std::vector<std::uint8_t> cut_psg = psg_of(tune_file(5, 2));
    // Ten bytes keep the signature but not the whole 16-byte header.
    cut_psg.resize(10);
    // The source is always named "in", without an extension, so the program has to tell MYM from
    // PSG by the content. The tune that is too long has 5593 frames of one second at 192000 Hz, or
    // 1,073,856,000 samples; at 4 bytes each that is just over 4 GiB, while 5592 frames would fit.
    const std::vector<program_failure> cases = {
        {"no arguments",
         {},
         {},
         "tonvert-render: a source and a destination are needed; try 'tonvert-render --help'\n"},
        {"an unknown option",
         {"@/in", "@/out.wav", "--loud"},
         tune_file(3, 1),
         "tonvert-render: unrecognized option '--loud'; try 'tonvert-render --help'\n"},
        {"a bad value",
         {"@/in", "@/out.wav", "--rate", "44.1k"},
         tune_file(3, 1),
         "tonvert-render: invalid value '44.1k' for --rate; try 'tonvert-render --help'\n"},
        {"a missing value",
         {"@/in", "@/out.wav", "--clock"},
         tune_file(3, 1),
         "tonvert-render: option '--clock' needs a value; try 'tonvert-render --help'\n"},
        {"a missing source",
         {"@/none", "@/out.wav"},
         {},
         "tonvert-render: @/none: File open error.\n"},
        {"an empty source", {"@/in", "@/out.wav"}, {}, "tonvert-render: @/in: File read error.\n"},
        {"a corrupt MYM file",
         {"@/in", "@/out.wav"},
         copy_before_frame_0(300),
         "tonvert-render: @/in: Corrupt source file.\n"},
        {"a PSG file shorter than its header",
         {"@/in", "@/out.wav"},
         cut_psg,
         "tonvert-render: @/in: File read error.\n"},
        {"a tune too long for a WAV file",
         {"@/in", "@/out.wav", "--rate", "192000", "--frame-rate", "1"},
         tune_file(5593, 3),
         "tonvert-render: @/in: Too long for a WAV file, which holds 4 GiB.\n"},
        {"a destination folder that is not there",
         {"@/in", "@/no/out.wav"},
         tune_file(3, 1),
         "tonvert-render: @/no/out.wav: Cannot open destination file.\n"},
    };
    // The name must be the destination that the cases give, because expect_failures puts an old
    // file there for its second round and checks that its bytes survive.
    expect_failures({std::begin(render_command), std::end(render_command)}, cases, "out.wav");
}

TEST(render_program, a_full_disk_is_a_write_failure) {
    // /dev/full is a Linux device that opens normally and fails each write for lack of space.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    scratch_folder folder;
    write_file(folder.file("in.mym"), tune_file(100, 4));
    // Run directly and not through expect_failures, since the destination lies outside the scratch
    // folder and has no content to compare.
    run_result run = run_render({folder.file("in.mym"), "/dev/full"});
    EXPECT_EQ(run.exit_status, 1);
    // Opening the destination succeeds here, so the message must be the one for writing and not
    // "Cannot open destination file."
    EXPECT_EQ(run.errors, "tonvert-render: /dev/full: Cannot write destination file.\n");
}

}  // namespace
}  // namespace tonvert
