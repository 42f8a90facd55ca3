// The program's file calls themselves, on every system: a destination is replaced only once it is
// complete, and a write given up leaves it as it was, with nothing beside it.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/file_io_system.h"
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "run_tonvert.h"

namespace tonvert {
namespace {

const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};

// More than the file's buffer holds, so that some of it has gone to the system when it is given up.
const std::vector<std::uint8_t> new_bytes(3 * file_buffer_size + 5, 0x5A);

bool write_new_bytes(destination_file& file) {
    byte_sink sink = write_to(file);
    return sink.write(sink.context, new_bytes.data(), new_bytes.size());
}

TEST(destination, is_replaced_only_once_complete) {
    static destination_file file;  // too large for the stack
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "an existing destination" : "a new destination");
        for (bool complete : {false, true}) {
            SCOPED_TRACE(complete ? "complete" : "given up");
            scratch_folder folder;
            const std::filesystem::path destination = folder.path / "out.psg";
            if (existed) write_file(utf8_string(destination), old_bytes);
            ASSERT_TRUE(open_destination(destination.c_str(), file));
            ASSERT_TRUE(write_new_bytes(file));
            // Until it is closed, the destination is as it was, and the new bytes lie beside it.
            EXPECT_EQ(folder_entries(folder).size(), existed ? 2u : 1u);
            if (existed) {
                EXPECT_EQ(read_file(utf8_string(destination)), old_bytes);
            } else {
                EXPECT_FALSE(std::filesystem::exists(destination));
            }

            EXPECT_EQ(close_destination(file, complete), complete);
            if (complete) {
                EXPECT_EQ(read_file(utf8_string(destination)), new_bytes);
            } else if (existed) {
                EXPECT_EQ(read_file(utf8_string(destination)), old_bytes);
            }
            EXPECT_EQ(folder_entries(folder), complete || existed
                                                  ? std::vector<std::string>{"out.psg"}
                                                  : std::vector<std::string>{});
        }
    }
}

TEST(destination, keeps_the_bytes_in_order_however_they_are_given) {
    // Pieces smaller than the buffer, as large as it or larger, into an empty buffer and into one
    // that holds some bytes already: some are copied, some go out directly.
    static destination_file file;
    const std::size_t whole = file_buffer_size;
    const std::vector<std::size_t> orders[] = {
        {whole, whole, 5}, {5, whole, 3 * whole + 1}, {2 * whole + 7, whole - 7, 1, whole}};
    for (const std::vector<std::size_t>& order : orders) {
        scratch_folder folder;
        const std::filesystem::path destination = folder.path / "out.psg";
        ASSERT_TRUE(open_destination(destination.c_str(), file));
        byte_sink sink = write_to(file);
        std::vector<std::uint8_t> expected;
        for (std::size_t count : order) {
            // Each byte its place modulo a prime, so that a piece out of place shows.
            std::vector<std::uint8_t> piece(count);
            for (std::uint8_t& byte : piece) {
                byte = static_cast<std::uint8_t>(expected.size() % 251);
                expected.push_back(byte);
            }
            ASSERT_TRUE(sink.write(sink.context, piece.data(), piece.size()));
        }
        ASSERT_TRUE(close_destination(file, true));
        EXPECT_EQ(read_file(utf8_string(destination)), expected);
    }
}

TEST(destination, that_may_not_be_written_is_refused) {
#ifndef _WIN32
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file; the program is tried as an unprivileged user in "
                        "file_io_posix_test";
    }
#endif
    static destination_file file;
    scratch_folder folder;
    const std::filesystem::path destination = folder.path / "out.psg";
    write_file(utf8_string(destination), old_bytes);
    using std::filesystem::perms;
    std::filesystem::permissions(destination, perms::owner_read | perms::group_read);
    bool opened = open_destination(destination.c_str(), file);
    if (opened) (void)close_destination(file, false);
    EXPECT_FALSE(opened);
    std::filesystem::permissions(destination, perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(read_file(utf8_string(destination)), old_bytes);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.psg"});
}

#ifdef _WIN32
// Ctrl-C while a destination is written: the console runs the handler, whose FALSE hands the event
// on to the default handler, which ends the process with STATUS_CONTROL_C_EXIT. The child does the
// same, and must leave the old destination alone with nothing beside it. A death test on Windows
// runs the whole test again in the child, so the folder has a fixed name that both can find.
TEST(destination, ctrl_c_while_writing_removes_the_temporary_file) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tonvert-ctrl-c-test";
    const std::filesystem::path destination = folder / "out.psg";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    write_file(utf8_string(destination), old_bytes);
    auto interrupted_while_writing = [&] {
        static destination_file file;
        if (!open_destination(destination.c_str(), file)) std::exit(2);
        if (!write_new_bytes(file) || folder_entries(folder).size() != 2) std::exit(3);
        if (remove_pending_temporary(CTRL_C_EVENT) != FALSE) std::exit(4);
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    };
    EXPECT_EXIT(interrupted_while_writing(),
                testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.psg"});
    EXPECT_EQ(read_file(utf8_string(destination)), old_bytes);
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace tonvert
