// How the program treats its files on a POSIX system: a pipe is read as its bytes arrive; a
// regular-file destination is replaced whole or not at all, keeping what its name stood for;
// anything whose name a replacement would change is written in place.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

const std::string example = TONVERT_EXAMPLES "/tune.mym";
const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};

// The example as the program writes it, to compare the destinations with.
std::vector<std::uint8_t> example_output() {
    scratch_folder folder;
    EXPECT_EQ(run_tonvert({example, folder.file("out.psg")}).exit_status, 0);
    return read_file(folder.file("out.psg"));
}

struct stat status_of(const std::string& path) {
    struct stat found = {};
    EXPECT_EQ(lstat(path.c_str(), &found), 0) << path;
    return found;
}

// Runs the test's own steps in a folder that an unprivileged child may or may not write to, and
// undoes that so that the folder can be removed.
struct folder_mode {
    const scratch_folder& folder;
    folder_mode(const scratch_folder& f, mode_t mode) : folder(f) {
        EXPECT_EQ(chmod(folder.path.c_str(), mode), 0);
    }
    folder_mode(const folder_mode&) = delete;
    folder_mode& operator=(const folder_mode&) = delete;
    ~folder_mode() { (void)chmod(folder.path.c_str(), 0700); }
};

child_limits unprivileged() {
    child_limits limits;
    limits.unprivileged = true;
    return limits;
}

// Whether the unprivileged user may run the program at all: the folders it was built in need not
// let that user in. Run without arguments, it prints its usage line.
bool runs_unprivileged() {
    return run_tonvert({}, unprivileged()).exit_status == 1;
}

TEST(source, a_fifo_is_decoded_as_its_bytes_arrive) {
    // A writer gives the tune in two parts, the second once the program has taken the first, and
    // then keeps the FIFO open. The program must take a short read for what it is, and finish
    // once it has the tune's last bits, without waiting for more. Should it wait, the alarm ends
    // it.
    const std::vector<std::uint8_t> output = example_output();
    const std::vector<std::uint8_t> tune = read_file(example);
    scratch_folder folder;
    const std::string fifo = folder.file("in.mym");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int hold[2];  // the writer keeps the FIFO open until this pipe is closed
    ASSERT_EQ(pipe(hold), 0);
    pid_t writer = fork();
    if (writer == 0) {
        close(hold[1]);
        int fd = open(fifo.c_str(), O_WRONLY);
        const std::size_t first = 3;
        if (fd < 0 || write(fd, tune.data(), first) != static_cast<ssize_t>(first)) _exit(2);
        int waiting = 1;
        while (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) usleep(1000);
        if (write(fd, tune.data() + first, tune.size() - first) !=
            static_cast<ssize_t>(tune.size() - first)) {
            _exit(3);
        }
        char ignored = 0;
        (void)read(hold[0], &ignored, 1);
        _exit(0);
    }
    close(hold[0]);
    child_limits limits;
    limits.seconds = 10;
    run_result run = run_tonvert({fifo, folder.file("out.psg")}, limits);
    close(hold[1]);
    int wait_status = 0;
    waitpid(writer, &wait_status, 0);
    EXPECT_EQ(wait_status, 0);
    ASSERT_EQ(run.exit_status, 0) << "ended by signal " << run.end_signal;
    EXPECT_EQ(read_file(folder.file("out.psg")), output);
}

TEST(destination, a_failed_write_leaves_every_file_as_it_was) {
    // The output is over 1000 bytes; the limit stops it after 100, as a full disk would.
    child_limits limit;
    limit.file_size = 100;
    struct failure_case {
        const char* what;
        bool destination_exists;
        bool destination_is_source;
    };
    for (failure_case c : {failure_case{"a new destination", false, false},
                           failure_case{"an existing destination", true, false},
                           failure_case{"the source itself", true, true}}) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        const std::vector<std::uint8_t> source_bytes = read_file(example);
        write_file(folder.file("in.mym"), source_bytes);
        if (c.destination_exists && !c.destination_is_source) {
            write_file(folder.file("out.psg"), old_bytes);
        }
        const std::vector<std::string> before = folder_entries(folder);
        std::string destination = folder.file(c.destination_is_source ? "in.mym" : "out.psg");

        run_result run = run_tonvert({folder.file("in.mym"), destination}, limit);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.output, "Cannot write destination file.\n");
        EXPECT_EQ(folder_entries(folder), before);
        EXPECT_EQ(read_file(folder.file("in.mym")), source_bytes);
        if (c.destination_exists && !c.destination_is_source) {
            EXPECT_EQ(read_file(destination), old_bytes);
        }
    }
}

TEST(destination, a_replaced_file_keeps_its_mode_owner_and_group) {
    const std::vector<std::uint8_t> output = example_output();
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        scratch_folder folder;
        const std::string destination = folder.file("out.psg");
        write_file(destination, old_bytes);
        ASSERT_EQ(chmod(destination.c_str(), mode), 0);
        bool chowned =
            geteuid() == 0 && chown(destination.c_str(), unprivileged_id, unprivileged_id) == 0;
        ino_t old_inode = status_of(destination).st_ino;

        ASSERT_EQ(run_tonvert({example, destination}).exit_status, 0);
        struct stat found = status_of(destination);
        EXPECT_EQ(read_file(destination), output);
        EXPECT_NE(found.st_ino, old_inode) << "written in place, not replaced";
        EXPECT_EQ(found.st_mode & 07777, mode);
        if (chowned) {
            EXPECT_EQ(found.st_uid, unprivileged_id);
            EXPECT_EQ(found.st_gid, unprivileged_id);
        }
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.psg"});
    }
}

TEST(destination, a_new_file_gets_the_mode_the_umask_allows) {
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        scratch_folder folder;
        mode_t previous = umask(mask);  // the child inherits it
        run_result run = run_tonvert({example, folder.file("out.psg")});
        umask(previous);
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(status_of(folder.file("out.psg")).st_mode & 07777, 0666 & ~mask);
    }
}

TEST(destination, a_symbolic_link_stays_a_link_to_its_replaced_target) {
    const std::vector<std::uint8_t> output = example_output();
    struct link_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name in the folder, its text
        const char* target;                                      // what they end at
        bool target_exists;
    };
    const link_case cases[] = {
        {"a link to a file beside it", {{"out.psg", "real.psg"}}, "real.psg", true},
        {"a link into a subfolder", {{"out.psg", "sub/real.psg"}}, "sub/real.psg", true},
        {"a link to a link",
         {{"out.psg", "sub/link"}, {"sub/link", "real.psg"}},
         "sub/real.psg",
         true},
        {"an absolute link", {{"out.psg", "@/sub/real.psg"}}, "sub/real.psg", true},
        {"a dangling link", {{"out.psg", "sub/missing.psg"}}, "sub/missing.psg", false},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        std::filesystem::create_directory(folder.path / "sub");
        if (c.target_exists) {
            write_file(folder.file(c.target), old_bytes);
            ASSERT_EQ(chmod(folder.file(c.target).c_str(), 0604), 0);
        }
        for (auto [name, text] : c.links) {
            if (text[0] == '@') text.replace(0, 1, folder.path.string());
            std::filesystem::create_symlink(text, folder.path / name);
        }

        ASSERT_EQ(run_tonvert({example, folder.file("out.psg")}).exit_status, 0);
        for (const auto& [name, text] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder.path / name)) << name;
        }
        EXPECT_EQ(read_file(folder.file(c.target)), output);
        if (c.target_exists) {
            EXPECT_EQ(status_of(folder.file(c.target)).st_mode & 07777, 0604);
        }
    }
}

TEST(destination, a_file_of_several_names_is_written_in_place) {
    const std::vector<std::uint8_t> output = example_output();
    scratch_folder folder;
    write_file(folder.file("out.psg"), old_bytes);
    std::filesystem::create_hard_link(folder.file("out.psg"), folder.file("other.psg"));
    ASSERT_EQ(run_tonvert({example, folder.file("out.psg")}).exit_status, 0);
    EXPECT_EQ(read_file(folder.file("other.psg")), output);
    EXPECT_EQ(status_of(folder.file("out.psg")).st_nlink, 2u);
    EXPECT_EQ(status_of(folder.file("out.psg")).st_ino, status_of(folder.file("other.psg")).st_ino);
}

TEST(destination, a_fifo_is_written_in_place) {
    // A tune of no frames is the header alone, which fits into the pipe's buffer: the program need
    // not wait for it to be read.
    scratch_folder folder;
    write_file(folder.file("in.mym"), {0, 0});
    ASSERT_EQ(run_tonvert({folder.file("in.mym"), folder.file("file.psg")}).exit_status, 0);
    const std::vector<std::uint8_t> output = read_file(folder.file("file.psg"));
    const std::string fifo = folder.file("out.psg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run_tonvert({folder.file("in.mym"), fifo}).exit_status, 0);
    std::vector<std::uint8_t> got(output.size() + 1);
    EXPECT_EQ(read(reader, got.data(), got.size()), static_cast<ssize_t>(output.size()));
    got.resize(output.size());
    close(reader);
    EXPECT_EQ(got, output);
    EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"file.psg", "in.mym", "out.psg"}));
}

TEST(destination, a_name_for_an_open_file_is_written_in_place) {
    // /dev/fd/N, like /dev/stdout, stands for a descriptor the program was given, here one open on
    // a regular file: the file behind it is written, not replaced by another of that path.
    if (!std::filesystem::exists("/dev/fd")) GTEST_SKIP() << "no /dev/fd here";
    const std::vector<std::uint8_t> output = example_output();
    scratch_folder folder;
    write_file(folder.file("out.psg"), old_bytes);
    int held = open(folder.file("out.psg").c_str(), O_WRONLY);  // inherited by the program
    ASSERT_GE(held, 0);
    run_result run = run_tonvert({example, "/dev/fd/" + std::to_string(held)});
    struct stat through_descriptor = {};
    EXPECT_EQ(fstat(held, &through_descriptor), 0);
    close(held);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_file(folder.file("out.psg")), output);
    EXPECT_EQ(status_of(folder.file("out.psg")).st_ino, through_descriptor.st_ino);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.psg"});
}

// These depend on permission bits, so the program runs as an unprivileged user where the test
// runs as root.
TEST(destination, a_file_that_may_not_be_written_is_refused_even_in_a_writable_folder) {
    if (!runs_unprivileged()) GTEST_SKIP() << "user 65534 may not run the program where it is";
    scratch_folder folder;
    write_file(folder.file("in.mym"), read_file(example));
    write_file(folder.file("out.psg"), old_bytes);
    ASSERT_EQ(chmod(folder.file("out.psg").c_str(), 0444), 0);
    folder_mode writable(folder, 0777);
    run_result run = run_tonvert({folder.file("in.mym"), folder.file("out.psg")}, unprivileged());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Cannot open destination file.\n");
    EXPECT_EQ(read_file(folder.file("out.psg")), old_bytes);
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"in.mym", "out.psg"}));
}

TEST(destination, a_file_in_a_folder_that_may_not_be_written_is_written_in_place) {
    if (!runs_unprivileged()) GTEST_SKIP() << "user 65534 may not run the program where it is";
    const std::vector<std::uint8_t> output = example_output();
    scratch_folder folder;
    write_file(folder.file("in.mym"), read_file(example));
    write_file(folder.file("out.psg"), old_bytes);
    ASSERT_EQ(chmod(folder.file("out.psg").c_str(), 0666), 0);
    ino_t old_inode = status_of(folder.file("out.psg")).st_ino;
    {
        folder_mode read_only(folder, 0555);
        run_result run =
            run_tonvert({folder.file("in.mym"), folder.file("out.psg")}, unprivileged());
        EXPECT_EQ(run.exit_status, 0) << run.output;
        // A new file cannot be made there at all.
        run = run_tonvert({folder.file("in.mym"), folder.file("new.psg")}, unprivileged());
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.output, "Cannot open destination file.\n");
    }
    EXPECT_EQ(read_file(folder.file("out.psg")), output);
    EXPECT_EQ(status_of(folder.file("out.psg")).st_ino, old_inode);
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"in.mym", "out.psg"}));
}

TEST(destination, in_a_sticky_folder_a_file_of_another_owner_is_written_in_place) {
    // In a folder like /tmp, a file may be written by those it lets, but replaced only by its owner
    // or the folder's: for anyone else it is written in place, as a plain open would.
    if (!runs_unprivileged()) GTEST_SKIP() << "user 65534 may not run the program where it is";
    const std::vector<std::uint8_t> output = example_output();
    scratch_folder folder;
    write_file(folder.file("in.mym"), read_file(example));
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        const std::string destination = folder.file("out.psg");
        write_file(destination, old_bytes);
        ASSERT_EQ(chmod(destination.c_str(), 0666), 0);
        if (own) {
            ASSERT_EQ(chown(destination.c_str(), unprivileged_id, unprivileged_id), 0);
        }
        ino_t old_inode = status_of(destination).st_ino;
        {
            folder_mode sticky(folder, 01777);
            run_result run = run_tonvert({folder.file("in.mym"), destination}, unprivileged());
            EXPECT_EQ(run.exit_status, 0) << run.output;
        }
        EXPECT_EQ(read_file(destination), output);
        EXPECT_EQ(status_of(destination).st_ino != old_inode, own);  // replaced only by its owner
        EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"in.mym", "out.psg"}));
        std::filesystem::remove(destination);
    }
}

TEST(destination, an_interrupt_while_writing_removes_the_temporary_file) {
    // A child writes part of a destination, makes sure its temporary file is there, and is then
    // sent the signal: it must end as the signal ends a program, leaving only the old destination.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        scratch_folder folder;
        const std::string destination = folder.file("out.psg");
        write_file(destination, old_bytes);
        pid_t child = fork();
        if (child == 0) {
            static destination_file file;
            if (!open_destination(destination.c_str(), file)) _exit(2);
            const std::vector<std::uint8_t> bytes(3 * file_buffer_size, 0x5A);
            byte_sink sink = write_to(file);
            if (!sink.write(sink.context, bytes.data(), bytes.size())) _exit(3);
            if (folder_entries(folder).size() != 2) _exit(4);
            (void)raise(signal_number);
            // cppcheck takes raise for a function that never returns; this one must, if it does.
            // cppcheck-suppress unreachableCode
            _exit(5);
        }
        int wait_status = 0;
        ASSERT_EQ(waitpid(child, &wait_status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit status " << WEXITSTATUS(wait_status);
        EXPECT_EQ(WTERMSIG(wait_status), signal_number);
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.psg"});
        EXPECT_EQ(read_file(destination), old_bytes);
    }
}

}  // namespace
}  // namespace tonvert
