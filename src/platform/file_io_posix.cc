// POSIX file calls: reads, writes, interrupts, and the temporary file that replaces a destination.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/file_io.h"
#include "platform/file_io_system.h"

namespace tonvert {

namespace {

// The temporary file that an interrupt must remove, or nullptr. Set and cleared only while the
// interrupts are blocked, so that the handler sees it and the file system agree. A lock-free atomic
// may be read in a signal handler.
std::atomic<const char*> pending_temporary = nullptr;
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

void remove_pending_and_end(int signal_number) {
    if (const char* path = pending_temporary.load()) {
        (void)unlink(path);
    }
    // The handler was reset to the default action on entry: raised again, the signal ends the
    // program as soon as the handler returns and unblocks it.
    (void)raise(signal_number);
}

sigset_t interrupt_set() {
    sigset_t set;
    (void)sigemptyset(&set);
    for (int signal_number : interrupts) (void)sigaddset(&set, signal_number);
    return set;
}

// Catches the interrupts that are not ignored: a program started with SIGHUP ignored (nohup) must
// keep ignoring it.
void catch_interrupts() {
    struct sigaction action = {};
    action.sa_handler = remove_pending_and_end;
    action.sa_mask = interrupt_set();
    action.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant in glibc
    for (int signal_number : interrupts) {
        struct sigaction previous = {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            (void)sigaction(signal_number, &action, nullptr);
        }
    }
}

// Runs `change` with the interrupts blocked, so that the pending file and the file system agree
// whenever a handler could run.
template <typename Change>
void with_interrupts_blocked(Change change) {
    sigset_t blocked = interrupt_set();
    sigset_t previous;
    (void)sigprocmask(SIG_BLOCK, &blocked, &previous);
    change();
    (void)sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The length of the folder part of `path`, with its last slash; 0 for a name in the current folder.
std::size_t folder_length(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Whether `link` is one of the links in /proc that stand for open files: /dev/stdout leads to
// /proc/self/fd/1, which may read as the path of a regular file. The name stands for the open
// file, and writing it must reach that file, as an append to it for one, not replace it.
bool stands_for_open_file(const struct stat& link) {
    struct stat proc = {};
    return stat("/proc/self", &proc) == 0 && link.st_dev == proc.st_dev;
}

// Follows symbolic links from `path` into file.target, up to the file they end at, which need not
// exist. Fills `found` with that file's status and returns 0 if it exists, or the errno of looking
// it up (ENOENT for a file still to be made). -1 when the links cannot be followed here (a path
// too long, a loop of links, a link that stands for an open file). Each link is read into
// file.temporary, which is not in use yet.
int resolve_links(const char* path, destination_file& file, struct stat& found) {
    char* target = file.target;
    // An empty path names no file, though a temporary file could be made beside it.
    if (path[0] == '\0' || !put_in_path(target, 0, path, std::strlen(path))) return -1;
    for (int links = 0; links < 40; ++links) {  // as many as the kernel follows
        if (lstat(target, &found) != 0) return errno;
        if (!S_ISLNK(found.st_mode)) return 0;
        if (stands_for_open_file(found)) return -1;
        char* link = file.temporary;
        ssize_t length = readlink(target, link, max_path_length);
        if (length < 0 || static_cast<std::size_t>(length) >= max_path_length) return -1;
        // A relative link is relative to the folder that holds it.
        std::size_t kept = link[0] == '/' ? 0 : folder_length(target);
        if (!put_in_path(target, kept, link, static_cast<std::size_t>(length))) return -1;
    }
    return -1;
}

// Makes the temporary file beside file.target, with `mode` and, where the process may set them,
// the owner and group of the file it replaces. Returns its descriptor and sets file.replacing, or
// returns -1.
int make_temporary(destination_file& file, mode_t mode, const struct stat* replaced) {
    static constexpr char name[] = ".tonvert-XXXXXX";  // mkstemp fills in the X's
    std::size_t folder = folder_length(file.target);
    std::memcpy(file.temporary, file.target, folder);
    if (!put_in_path(file.temporary, folder, name, sizeof name - 1)) return -1;
    int descriptor = -1;
    with_interrupts_blocked([&] {
        descriptor = mkstemp(file.temporary);
        if (descriptor >= 0) pending_temporary = file.temporary;
    });
    if (descriptor < 0) return -1;
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (replaced != nullptr && fchown(descriptor, replaced->st_uid, replaced->st_gid) != 0) {
        // A process that may not give the file to that owner keeps it its own: no failure.
    }
    if (fchmod(descriptor, mode) != 0) {
        (void)close(descriptor);
        with_interrupts_blocked([&] {
            (void)unlink(file.temporary);
            pending_temporary = nullptr;
        });
        return -1;
    }
    file.replacing = true;
    return descriptor;
}

// The mode that creating a file with open(2) would give it.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    (void)umask(mask);
    return 0666 & ~mask;
}

// Whether the process may rename a file over the one found at file.target. In a folder with the
// sticky bit set, such as /tmp, only the owner of the file or of the folder (or root) may, though
// anyone may write a file there that lets them. The folder's name is put in file.temporary, which
// is not in use yet.
bool may_replace(destination_file& file, const struct stat& found) {
    std::size_t folder = folder_length(file.target);
    (void)put_in_path(file.temporary, 0, folder == 0 ? "." : file.target, folder == 0 ? 1 : folder);
    struct stat holder = {};
    if (stat(file.temporary, &holder) != 0 || (holder.st_mode & S_ISVTX) == 0) return true;
    uid_t user = geteuid();
    return user == 0 || user == found.st_uid || user == holder.st_uid;
}

int open_in_place(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Opens where the bytes go: decides between replacing the file and writing in place.
int open_writable(const char* path, destination_file& file) {
    struct stat found = {};
    int lookup = resolve_links(path, file, found);
    if (lookup == ENOENT) {
        int descriptor = make_temporary(file, new_file_mode(), nullptr);
        return descriptor >= 0 ? descriptor : open_in_place(path);
    }
    // Replacing anything but a regular file of one name would change what the name stands for:
    // a device or FIFO would become a file, and a hard link would be split from its others.
    if (lookup != 0 || !S_ISREG(found.st_mode) || found.st_nlink > 1) {
        return open_in_place(path);
    }
    // A file that may not be written is refused as it would be without the replacement, even
    // where its folder would let it be replaced. Opened without truncation, it is left unchanged.
    int probe = open(file.target, O_WRONLY | O_CLOEXEC);
    if (probe < 0) return -1;
    (void)close(probe);
    if (!may_replace(file, found)) return open_in_place(path);
    int descriptor = make_temporary(file, found.st_mode & 07777, &found);
    return descriptor >= 0 ? descriptor : open_in_place(path);
}

}  // namespace

std::ptrdiff_t read_some(std::intptr_t handle, std::uint8_t* buffer, std::size_t capacity) {
    ssize_t got = 0;
    do {
        got = read(static_cast<int>(handle), buffer, capacity);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_all(std::intptr_t handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(static_cast<int>(handle), bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool open_source(const char* path, source_file& file) {
    file.handle = open(path, O_RDONLY | O_CLOEXEC);
    return file.handle >= 0;
}

bool close_handle(std::intptr_t handle) {
    return close(static_cast<int>(handle)) == 0;
}

std::intptr_t open_for_writing(const char* path, destination_file& file) {
    // Past the file-size limit a write then fails with EFBIG, which is reported like a full disk.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    catch_interrupts();
    return open_writable(path, file);
}

void use_binary_standard_output() {}  // POSIX systems write every file as bytes

bool put_in_place(destination_file& file, bool written) {
    with_interrupts_blocked([&] {
        written = written && rename(file.temporary, file.target) == 0;
        if (!written) (void)unlink(file.temporary);
        pending_temporary = nullptr;
    });
    return written;
}

}  // namespace tonvert
