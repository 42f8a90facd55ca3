// tonvert-pack as a user runs it: PSG and MYM sources, the success line, the source kept where the
// packer does not beat it, the messages on standard error and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/byte_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "program_failures.h"
#include "psg_frames.h"
#include "reference_decoder.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

const char* const pack_command[] = {TONVERT_PACK_COMMAND};

run_result run_pack(const std::vector<std::string>& arguments) {
    return run_program({std::begin(pack_command), std::end(pack_command)}, arguments);
}

std::vector<std::uint8_t> psg_of(const std::vector<std::uint8_t>& mym) {
    memory_bytes source{mym.data(), mym.size()};
    const byte_source read = memory_source(source);
    std::vector<std::uint8_t> psg;
    const byte_sink sink = memory_sink(psg);
    EXPECT_EQ(tonvert_convert(read.read, read.context, sink.write, sink.context, 1.0), TONVERT_OK);
    return psg;
}

// The frames of the packed file, which must keep the portable rules.
tune_values frames_of_packed(const std::vector<std::uint8_t>& file) {
    EXPECT_EQ(broken_portable_rule(file), "");
    tune_values frames;
    EXPECT_EQ(reference_decode(file, frames, 0xFF), status::ok);
    return frames;
}

tune_values frames_of_psg(const std::vector<std::uint8_t>& psg) {
    tonvert_psg_reader reader;
    tune_values frames(register_count);
    EXPECT_EQ(tonvert_psg_open_memory(&reader, psg.data(), psg.size()), TONVERT_OK);
    std::uint8_t registers[register_count];
    while (tonvert_psg_next_frame(&reader, registers) == TONVERT_OK) {
        for (unsigned r = 0; r < register_count; ++r) {
            frames[r].push_back(
                static_cast<std::uint8_t>(registers[r] & ((1u << register_widths[r]) - 1)));
        }
    }
    return frames;
}

std::string success_line(const std::string& destination, std::size_t frames, std::size_t in,
                         std::size_t out) {
    return as_lines(destination + ": " + std::to_string(frames) + " frames, " + std::to_string(in) +
                    " bytes in, " + std::to_string(out) + " bytes out\n");
}

// A PSG file that tonvert wrote, and one in other recorders' ways (0xFE counts of empty frames,
// writes to the ports and to other devices, a shape written twice and as 0xFF, 0xFD and what
// follows it), pack to the frames they hold, with one line on standard output or none.
TEST(pack_program, packs_psg_files_to_their_frames) {
    std::mt19937 random(7);
    tune_values tune = random_tune(1000, random);
    std::vector<std::uint8_t> recorded = {
        'P',  'S',  'G',  0x1A, 0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0x00, 0x10, 0xFF, 0x01, 0x02, 0x0D, 0x0E, 0x0D,
        0xFF, 0xFE, 0x02, 0x07, 0x38, 0xFE, 0x00, 0xFF, 0x0E, 0x55, 0x0F, 0x66,
        0x20, 0xFF, 0xFC, 0x0D, 0xFF, 0xFF, 0x08, 0x1F, 0xFD, 0xFF, 0x00, 0x01};
    struct psg_case {
        const char* what;
        std::vector<std::uint8_t> psg;
    };
    const psg_case cases[] = {
        {"tonvert's", psg_of(encode_mym(tune))},
        {"a recorder's", recorded},
        {"the longest", psg_of(encode_mym(random_tune(65535, random)))},
    };
    for (const psg_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        write_file(folder.file("in.psg"), c.psg);
        for (bool quiet : {false, true}) {
            std::vector<std::string> arguments = {folder.file("in.psg"), folder.file("out.mym")};
            if (quiet) arguments.insert(arguments.begin(), "--quiet");
            run_result run = run_pack(arguments);
            EXPECT_EQ(run.exit_status, 0);
            EXPECT_EQ(run.errors, "");
            std::vector<std::uint8_t> packed = read_file(folder.file("out.mym"));
            tune_values frames = frames_of_psg(c.psg);
            EXPECT_EQ(frames_of_packed(packed), frames);
            EXPECT_EQ(run.output, quiet ? ""
                                        : success_line(folder.file("out.mym"), frames[0].size(),
                                                       c.psg.size(), packed.size()));
        }
    }
}

// A MYM file packs to the same frames, smaller where the packer beats it; where it does not, a
// source that every decoder reads alike is written as it is, and one that is not, is packed.
TEST(pack_program, never_makes_a_portable_mym_file_larger) {
    scratch_folder folder;
    std::mt19937 random(8);
    tune_values tune = random_tune(700, random);
    std::vector<std::uint8_t> quick = encode_mym(tune);
    write_file(folder.file("quick.mym"), quick);
    ASSERT_EQ(run_pack({folder.file("quick.mym"), folder.file("packed.mym")}).exit_status, 0);
    std::vector<std::uint8_t> packed = read_file(folder.file("packed.mym"));
    EXPECT_LT(packed.size(), quick.size());
    EXPECT_EQ(frames_of_packed(packed), tune);

    // The packer's own file with its padding bits set: as small as the packer makes it, portable,
    // and not the packer's bytes.
    std::uint64_t bits = 0;
    ASSERT_EQ(broken_portable_rule(packed, &bits), "");
    ASSERT_NE(bits % 8, 0u) << "the tune's codes fill their last byte; pick another";
    std::vector<std::uint8_t> padded = packed;
    padded.back() = static_cast<std::uint8_t>(padded.back() | ((1u << (8 - bits % 8)) - 1));
    write_file(folder.file("padded.mym"), padded);
    run_result run = run_pack({folder.file("padded.mym"), folder.file("out.mym")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, success_line(folder.file("out.mym"), 700, padded.size(), padded.size()));
    EXPECT_EQ(read_file(folder.file("out.mym")), padded);

    // Silence whose first block is unchanged: smaller than any portable file, and read alike only
    // by decoders that start from 0, so it is packed, though that makes it larger.
    mym_encoder e;
    for (unsigned r = 0; r < register_count; ++r) put_unchanged(e);
    std::vector<std::uint8_t> unportable = mym_file(100, e);
    write_file(folder.file("silence.mym"), unportable);
    ASSERT_EQ(run_pack({folder.file("silence.mym"), folder.file("out.mym")}).exit_status, 0);
    std::vector<std::uint8_t> silence = read_file(folder.file("out.mym"));
    EXPECT_GT(silence.size(), unportable.size());
    tune_values frames;
    ASSERT_EQ(reference_decode(unportable, frames), status::ok);
    EXPECT_EQ(frames_of_packed(silence), frames);

    // A file cut short reads its missing bits as 1s here, but not necessarily elsewhere: packed.
    std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 1);
    write_file(folder.file("cut.mym"), cut);
    ASSERT_EQ(run_pack({folder.file("cut.mym"), folder.file("out.mym")}).exit_status, 0);
    ASSERT_EQ(reference_decode(cut, frames), status::ok);
    EXPECT_EQ(frames_of_packed(read_file(folder.file("out.mym"))), frames);
}

TEST(pack_program, answers_help_and_version_on_standard_output) {
    run_result help = run_pack({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(
        help.output.rfind(as_lines("Usage: tonvert-pack source destination.mym [options]\n"), 0),
        0U)
        << help.output;
    EXPECT_NE(help.output.find("--quiet"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    run_result version = run_pack({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output,
              as_lines(std::string("tonvert-pack (tonvert) ") + TONVERT_VERSION_STRING + "\n"));
}

// Every failure is one line on standard error naming the file or the argument at fault, exit
// status 1, nothing on standard output, and the destination as it was.
TEST(pack_program, failures_say_what_failed_and_leave_the_destination_alone) {
    // 65 counts of 1020 empty frames: 66300 frames, more than a MYM file holds.
    std::vector<std::uint8_t> too_long = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 65; ++k) too_long.insert(too_long.end(), {0xFE, 0xFF});
    std::vector<std::uint8_t> cut_psg =
        psg_of(encode_mym(tune_values(register_count, std::vector<std::uint8_t>{1, 2})));
    cut_psg.resize(10);
    const std::vector<program_failure> cases = {
        {"no arguments",
         {},
         {},
         "tonvert-pack: a source and a destination are needed; try 'tonvert-pack --help'\n"},
        {"three files",
         {"@/in", "@/out.mym", "@/more"},
         {0, 0},
         "tonvert-pack: a source and a destination are needed; try 'tonvert-pack --help'\n"},
        {"an unknown option",
         {"@/in", "@/out.mym", "--fast"},
         {0, 0},
         "tonvert-pack: unrecognized option '--fast'; try 'tonvert-pack --help'\n"},
        {"a missing source",
         {"@/none", "@/out.mym"},
         {},
         "tonvert-pack: @/none: File open error.\n"},
        {"a source shorter than a header",
         {"@/in", "@/out.mym"},
         {1},
         "tonvert-pack: @/in: File read error.\n"},
        {"a corrupt MYM file",
         {"@/in", "@/out.mym"},
         copy_before_frame_0(300),
         "tonvert-pack: @/in: Corrupt source file.\n"},
        {"a PSG file shorter than its header",
         {"@/in", "@/out.mym"},
         cut_psg,
         "tonvert-pack: @/in: File read error.\n"},
        {"a PSG file of more than 65535 frames",
         {"@/in", "@/out.mym"},
         too_long,
         "tonvert-pack: @/in: More than 65535 frames, which is more than a MYM file can hold.\n"},
        {"a destination folder that is not there",
         {"@/in", "@/no/out.mym"},
         {0, 0},
         "tonvert-pack: @/no/out.mym: Cannot open destination file.\n"},
    };
    expect_failures({std::begin(pack_command), std::end(pack_command)}, cases, "out.mym");
}

}  // namespace
}  // namespace tonvert
