// The programs' messages and whole sources read as tunes, over the file layer of each system.
#include "platform/program_support.h"

#include <cstdlib>
#include <cstring>

#include "interface/tonvert.hpp"
#include "platform/file_io.h"

namespace tonvert {

// Stops while two bytes are still free, which put_line needs for the line feed and the closing 0.
// Every add_ function keeps that room, so put_line can write without checking.
void add_text(message_line& line, const char* text) {
    for (; *text != '\0' && line.length + 2 < sizeof line.text; ++text) {
        line.text[line.length++] = *text;
    }
}

void add_path(message_line& line, const path_char* path) {
#if defined(_WIN32)
    // Six bytes must be free: four for the longest UTF-8 sequence and the two that put_line needs.
    // A character is thus written whole or not at all.
    for (const wchar_t* at = path; *at != 0 && line.length + 6 < sizeof line.text; ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(*at);
        // Looking at at[1] is safe even at the last character, since the closing 0 is outside the
        // low surrogate range.
        bool pair = code >= 0xD800 && code < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000;
        if (pair) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0
            // 9F 98 80. The increment steps over the second half of the pair.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(*++at) - 0xDC00);
        }
        int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        static constexpr unsigned leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
        // Fills the sequence from its last byte back, six bits at a time, so that what is left in
        // `code` belongs in the lead byte.
        for (int k = length - 1; k > 0; --k) {
            line.text[line.length + static_cast<std::size_t>(k)] =
                static_cast<char>(0x80 | (code & 0x3F));
            code >>= 6;
        }
        line.text[line.length] = static_cast<char>(length == 1 ? code : leads[length] | code);
        line.length += static_cast<std::size_t>(length);
    }
#else
    add_text(line, path);
#endif
}

void add_number(message_line& line, std::size_t number) {
    char digits[24];
    std::size_t count = 0;
    // Digits come out lowest first and are copied back in reverse; testing after the first digit
    // makes 0 print as "0".
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0 && line.length + 2 < sizeof line.text) {
        line.text[line.length++] = digits[--count];
    }
}

bool put_line(message_line& line, std::FILE* stream) {
    line.text[line.length++] = '\n';
    line.text[line.length] = '\0';
    // Flushing makes a write error show here rather than after the result was returned.
    return std::fputs(line.text, stream) >= 0 && std::fflush(stream) == 0;
}

message_line& start_failure(const char* program) {
    static message_line line;
    line.length = 0;
    add_text(line, program);
    add_text(line, ": ");
    return line;
}

int put_failure(message_line& line) {
    (void)put_line(line, stderr);
    return 1;
}

int file_failure(const char* program, const path_char* file, const char* message) {
    message_line& line = start_failure(program);
    add_path(line, file);
    add_text(line, ": ");
    add_text(line, message);
    return put_failure(line);
}

int status_failure(const char* program, const path_char* file, tonvert_status status) {
    const char* message = tonvert_status_message(status);
    // A status without a message of its own still gets a complete line.
    return file_failure(program, file, message != nullptr ? message : "Unknown error.");
}

int put_version(const char* program) {
    return std::printf("%s (tonvert) %s\n", program, tonvert_version_string()) < 0 ? 1 : 0;
}

whole_file::~whole_file() {
    std::free(data);
}

namespace {

// Reads the whole of `path` into `file`. Returns false, with `file` empty, when it cannot be
// opened; otherwise true, with `read` status::ok, status::source_read_failed or
// status::out_of_memory.
bool read_whole_file(const path_char* path, whole_file& file, status& read) {
    // `file` must come in empty: `capacity` starts at 0 and has to match file.size for the first
    // allocation to happen.
    source_file source_file;
    if (!open_source(path, source_file)) {
        return false;
    }
    byte_source source = read_from(source_file);
    std::size_t capacity = 0;
    read = status::ok;
    for (;;) {
        // Growing whenever the buffer is full keeps the requested length above 0, so a read of 0
        // bytes can only mean the end. The capacity doubles from file_buffer_size, which keeps the
        // copying in proportion to the file's size.
        if (file.size == capacity) {
            capacity = capacity == 0 ? file_buffer_size : 2 * capacity;
            // The result goes to a separate pointer because a failed realloc leaves the old block
            // allocated; file.data still holds it for the destructor to free.
            void* larger = std::realloc(file.data, capacity);
            if (larger == nullptr) {
                read = status::out_of_memory;
                // Leaves the loop instead of returning, so that the source is closed on this path
                // too.
                break;
            }
            file.data = static_cast<std::uint8_t*>(larger);
        }
        std::ptrdiff_t got =
            source.read(source.context, file.data + file.size, capacity - file.size);
        if (got <= 0) {
            if (got < 0) read = status::source_read_failed;
            break;
        }
        file.size += static_cast<std::size_t>(got);
    }
    close_source(source_file);
    return true;
}

tonvert_status open_tune(source_tune& tune, std::size_t limit) {
    const whole_file& bytes = tune.bytes;
    tune.psg = bytes.size >= 4 && std::memcmp(bytes.data, "PSG\x1A", 4) == 0;
    if (!tune.psg) {
        tonvert_status opened = tonvert_mym_open_memory(&tune.decoder, bytes.data, bytes.size);
        tune.frame_count = tonvert_mym_frame_count(&tune.decoder);
        return opened;
    }
    std::uint8_t registers[TONVERT_REGISTER_COUNT];
    tonvert_status read = tonvert_psg_open_memory(&tune.reader, bytes.data, bytes.size);
    tune.frame_count = 0;
    // The limit is tested before the call, so no frame past it is read, and a fault further on in
    // the file goes unnoticed here. With a limit of 0 nothing is read and the count stays 0.
    while (read == TONVERT_OK && tune.frame_count < limit &&
           (read = tonvert_psg_next_frame(&tune.reader, registers)) == TONVERT_OK) {
        ++tune.frame_count;
    }
    // TONVERT_OK here means that the limit stopped the count, TONVERT_END that the tune ran out;
    // both are successes.
    if (read != TONVERT_OK && read != TONVERT_END) {
        return read;
    }
    // Counting moved the reader on, so it is opened again to stand at the first frame.
    return tonvert_psg_open_memory(&tune.reader, bytes.data, bytes.size);
}

}  // namespace

bool open_source_tune(const char* program, const path_char* path, source_tune& tune,
                      std::size_t limit) {
    status read = status::ok;
    if (!read_whole_file(path, tune.bytes, read)) {
        file_failure(program, path, "File open error.");
        return false;
    }
    // The bytes are parsed only after a complete read; a partly read file reports its read status
    // instead.
    tonvert_status opened = read != status::ok ? c_status_of(read) : open_tune(tune, limit);
    if (opened != TONVERT_OK) {
        status_failure(program, path, opened);
        return false;
    }
    return true;
}

tonvert_status next_tune_frame(void* context, std::uint8_t registers[TONVERT_REGISTER_COUNT]) {
    auto& tune = *static_cast<source_tune*>(context);
    return tune.psg ? tonvert_psg_next_frame(&tune.reader, registers)
                    : tonvert_mym_next_frame(&tune.decoder, registers);
}

}  // namespace tonvert
