// Windows file calls: reads, writes, Ctrl-C, and the temporary file that replaces a destination.
#define _CRT_RAND_S  // for rand_s, the C runtime's unpredictable numbers
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/file_io.h"
#include "platform/file_io_system.h"

namespace tonvert {

namespace {

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

std::intptr_t stored(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// The temporary file that Ctrl-C or Ctrl-Break must remove, or nullptr. The console calls its
// handler on a thread of its own, so the handler and the main thread take turns through `turns`;
// once interrupted, the main thread no longer puts the file in place.
CRITICAL_SECTION turns;
const wchar_t* pending_temporary = nullptr;
bool interrupted = false;

void catch_interrupts() {
    static bool caught = false;
    if (!caught) {
        InitializeCriticalSection(&turns);
        (void)SetConsoleCtrlHandler(remove_pending_temporary, TRUE);
        caught = true;
    }
}

std::size_t folder_length(const wchar_t* path) {
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != L'\0'; ++i) {
        if (path[i] == L'\\' || path[i] == L'/' || (i == 1 && path[i] == L':')) length = i + 1;
    }
    return length;
}

// The file that `path` ends at, through any symbolic links, as a full path into file.target (the
// replacing calls take no other). An existing link's final path is asked of the system.
bool resolve_links(const wchar_t* path, destination_file& file, DWORD attributes) {
    DWORD length = 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        HANDLE found = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (found == INVALID_HANDLE_VALUE) return false;
        length = GetFinalPathNameByHandleW(found, file.target, max_path_length, 0);
        (void)CloseHandle(found);
    } else {
        length = GetFullPathNameW(path, max_path_length, file.target, nullptr);
    }
    return length > 0 && length < max_path_length;
}

// Makes the temporary file beside file.target under a name no other file has. Returns its handle
// and sets file.replacing, or returns INVALID_HANDLE_VALUE.
HANDLE make_temporary(destination_file& file) {
    std::size_t folder = folder_length(file.target);
    std::wmemcpy(file.temporary, file.target, folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned random[2] = {};
        if (rand_s(&random[0]) != 0 || rand_s(&random[1]) != 0) return INVALID_HANDLE_VALUE;
        wchar_t name[32];
        int length = std::swprintf(name, 32, L".tonvert-%08x%08x", random[0], random[1]);
        if (!put_in_path(file.temporary, folder, name, static_cast<std::size_t>(length))) {
            return INVALID_HANDLE_VALUE;
        }
        EnterCriticalSection(&turns);
        HANDLE made = CreateFileW(file.temporary, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE) pending_temporary = file.temporary;
        LeaveCriticalSection(&turns);
        if (made != INVALID_HANDLE_VALUE) {
            file.replacing = true;
            return made;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

HANDLE open_in_place(const wchar_t* path) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE open_writable(const wchar_t* path, destination_file& file) {
    DWORD attributes = GetFileAttributesW(path);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return open_in_place(path);
    if (!resolve_links(path, file, exists ? attributes : 0)) return open_in_place(path);
    if (exists) {
        // Only a disk file of one name is replaced, and only one that may be written.
        HANDLE probe = CreateFileW(file.target, GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return probe;
        BY_HANDLE_FILE_INFORMATION information = {};
        bool disk_file = GetFileType(probe) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(probe, &information) != 0;
        (void)CloseHandle(probe);
        // The read-only attribute refuses writing to everyone, though the file may have opened
        // for writing all the same: under Wine run as root, for one.
        if (disk_file && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return INVALID_HANDLE_VALUE;
        }
        if (!disk_file || information.nNumberOfLinks > 1) return open_in_place(path);
    }
    HANDLE made = make_temporary(file);
    return made != INVALID_HANDLE_VALUE ? made : open_in_place(path);
}

}  // namespace

BOOL WINAPI remove_pending_temporary(DWORD event) {
    EnterCriticalSection(&turns);
    interrupted = true;
    // The file was opened to allow this: it goes once the process ends and closes it.
    if (pending_temporary != nullptr) (void)DeleteFileW(pending_temporary);
    LeaveCriticalSection(&turns);
    (void)event;
    return FALSE;  // on to the default handler, which ends the process
}

std::ptrdiff_t read_some(std::intptr_t handle, std::uint8_t* buffer, std::size_t capacity) {
    DWORD piece = capacity < (DWORD{1} << 30) ? static_cast<DWORD>(capacity) : DWORD{1} << 30;
    DWORD got = 0;
    if (ReadFile(handle_of(handle), buffer, piece, &got, nullptr) == 0) {
        // The writer of a pipe closing its end is the pipe's end, not an error.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool write_all(std::intptr_t handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        DWORD piece = count < (DWORD{1} << 30) ? static_cast<DWORD>(count) : DWORD{1} << 30;
        DWORD written = 0;
        if (WriteFile(handle_of(handle), bytes, piece, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool open_source(const wchar_t* path, source_file& file) {
    // Opened as a folder too, so that reading a folder fails as it does elsewhere.
    HANDLE opened =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    file.handle = stored(opened);
    return opened != INVALID_HANDLE_VALUE;
}

bool close_handle(std::intptr_t handle) {
    return CloseHandle(handle_of(handle)) != 0;
}

std::intptr_t open_for_writing(const wchar_t* path, destination_file& file) {
    catch_interrupts();
    return stored(open_writable(path, file));
}

void use_binary_standard_output() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
}

bool put_in_place(destination_file& file, bool written) {
    EnterCriticalSection(&turns);
    written = written && !interrupted;
    // ReplaceFileW keeps the replaced file's attributes and security; a new file is moved.
    if (written && GetFileAttributesW(file.target) != INVALID_FILE_ATTRIBUTES) {
        written = ReplaceFileW(file.target, file.temporary, nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    } else if (written) {
        written = MoveFileExW(file.temporary, file.target, MOVEFILE_REPLACE_EXISTING) != 0;
    }
    if (!written) (void)DeleteFileW(file.temporary);
    pending_temporary = nullptr;
    LeaveCriticalSection(&turns);
    return written;
}

}  // namespace tonvert
