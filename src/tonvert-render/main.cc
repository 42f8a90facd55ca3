// tonvert-render: plays a MYM or PSG tune through the emulated sound chip into a WAV file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/tonvert.h"
#include "platform/file_io.h"
#include "tonvert-render/render_settings.h"

namespace {

using tonvert::path_char;

constexpr char program_name[] = "tonvert-render";

constexpr char help_text[] =
    "Usage: tonvert-render source destination.wav [options]\n"
    "Plays a MYM or PSG tune through an emulated AY-3-8910 or YM2149 sound chip and writes\n"
    "what it sounds like as a WAV file: 16-bit stereo PCM.\n"
    "\n"
    "  --chip ay|ym           the chip: AY-3-8910/8912 or YM2149 (default ay)\n"
    "  --clock HZ             the chip's clock, 100000 to 8000000 (default 1773400)\n"
    "  --rate HZ              samples a second, 8000 to 192000 (default 44100)\n"
    "  --stereo abc|acb|mono  where channels A, B and C are heard (default abc)\n"
    "  --frame-rate HZ        frames a second, 1 to 1000 (default 50)\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n";

// A line of standard error, put together in full before it is written in one piece. A path's
// bytes go as they are on POSIX systems, and as UTF-8 on Windows.
struct message_line {
    char text[4 * tonvert::max_path_length + 256];
    std::size_t length = 0;
};

void add(message_line& line, const char* text) {
    for (; *text != '\0' && line.length + 2 < sizeof line.text; ++text) {
        line.text[line.length++] = *text;
    }
}

void add_path(message_line& line, const path_char* path) {
#if defined(_WIN32)
    for (const wchar_t* at = path; *at != 0 && line.length + 6 < sizeof line.text; ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(*at);
        bool pair = code >= 0xD800 && code < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000;
        if (pair) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(*++at) - 0xDC00);
        }
        int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        static constexpr unsigned leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int k = length - 1; k > 0; --k) {
            line.text[line.length + static_cast<std::size_t>(k)] =
                static_cast<char>(0x80 | (code & 0x3F));
            code >>= 6;
        }
        line.text[line.length] = static_cast<char>(length == 1 ? code : leads[length] | code);
        line.length += static_cast<std::size_t>(length);
    }
#else
    add(line, path);
#endif
}

// Ends the line and writes it to standard error; returns the exit status of a failure, 1.
int put_failure(message_line& line) {
    line.text[line.length++] = '\n';
    line.text[line.length] = '\0';
    (void)std::fputs(line.text, stderr);
    return 1;
}

message_line& start_line() {
    static message_line line;
    line.length = 0;
    add(line, program_name);
    add(line, ": ");
    return line;
}

// A failure about a file: "tonvert-render: FILE: MESSAGE".
int file_failure(const path_char* file, const char* message) {
    message_line& line = start_line();
    add_path(line, file);
    add(line, ": ");
    add(line, message);
    return put_failure(line);
}

// The program's line for a failure of the library, as tonvert says it. Only the statuses that are
// no failures have none, and they never come here.
const char* status_line(tonvert_status status) {
    const char* line = tonvert_status_message(status);
    return line != nullptr ? line : "Unknown error.";
}

// A command line that asks for nothing the program can do: one line naming what is wrong.
int usage_failure(const tonvert::parsed_command_line& parsed) {
    message_line& line = start_line();
    switch (parsed.request) {
    case tonvert::render_request::unknown_option:
        add(line, "unrecognized option '");
        add_path(line, parsed.argument);
        add(line, "'");
        break;
    case tonvert::render_request::unwanted_value:
        add(line, "option '");
        add_path(line, parsed.argument);
        add(line, "' takes no value");
        break;
    case tonvert::render_request::missing_value:
        add(line, "option '");
        add(line, parsed.option);
        add(line, "' needs a value");
        break;
    case tonvert::render_request::bad_value:
        add(line, "invalid value '");
        add_path(line, parsed.value);
        add(line, "' for ");
        add(line, parsed.option);
        break;
    default: add(line, "a source and a destination are needed"); break;
    }
    add(line, "; try '");
    add(line, program_name);
    add(line, " --help'");
    return put_failure(line);
}

// The whole source file, read into memory.
struct source_bytes {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ~source_bytes() { std::free(data); }
};

// Reads the whole of the source into `bytes`; the status of what fails, TONVERT_OK otherwise,
// with `opened` false when the file cannot be opened at all.
tonvert_status read_source(const path_char* path, source_bytes& bytes, bool& opened) {
    tonvert::source_file file;
    opened = tonvert::open_source(path, file);
    if (!opened) {
        return TONVERT_READ_FAILED;
    }
    tonvert::byte_source source = tonvert::read_from(file);
    std::size_t capacity = 0;
    tonvert_status result = TONVERT_OK;
    for (;;) {
        if (bytes.size == capacity) {
            capacity = capacity == 0 ? tonvert::file_buffer_size : 2 * capacity;
            void* larger = std::realloc(bytes.data, capacity);
            if (larger == nullptr) {
                result = TONVERT_OUT_OF_MEMORY;
                break;
            }
            bytes.data = static_cast<std::uint8_t*>(larger);
        }
        std::ptrdiff_t got =
            source.read(source.context, bytes.data + bytes.size, capacity - bytes.size);
        if (got <= 0) {
            result = got == 0 ? TONVERT_OK : TONVERT_READ_FAILED;
            break;
        }
        bytes.size += static_cast<std::size_t>(got);
    }
    tonvert::close_source(file);
    return result;
}

bool is_psg(const source_bytes& bytes) {
    return bytes.size >= 4 && std::memcmp(bytes.data, "PSG\x1A", 4) == 0;
}

tonvert_status next_mym_frame(void* context, uint8_t registers[14]) {
    return tonvert_mym_next_frame(static_cast<tonvert_mym_decoder*>(context), registers);
}

tonvert_status next_psg_frame(void* context, uint8_t registers[14]) {
    return tonvert_psg_next_frame(static_cast<tonvert_psg_reader*>(context), registers);
}

// The tune's frames, opened on the source's bytes: the PSG reader's when the file opens with the
// PSG signature, the MYM decoder's otherwise.
struct tune_frames {
    tonvert_mym_decoder decoder;
    tonvert_psg_reader reader;
    tonvert_frame_function next = nullptr;
    void* context = nullptr;
    std::size_t frame_count = 0;
};

// Opens the tune and counts its frames: a MYM file says how many it has, a PSG file is read
// through once. Returns the failure of either.
tonvert_status open_tune(const source_bytes& bytes, tune_frames& tune) {
    if (!is_psg(bytes)) {
        tonvert_status opened = tonvert_mym_open_memory(&tune.decoder, bytes.data, bytes.size);
        tune.next = next_mym_frame;
        tune.context = &tune.decoder;
        tune.frame_count = tonvert_mym_frame_count(&tune.decoder);
        return opened;
    }
    uint8_t registers[14];
    tonvert_status read = tonvert_psg_open_memory(&tune.reader, bytes.data, bytes.size);
    while (read == TONVERT_OK &&
           (read = tonvert_psg_next_frame(&tune.reader, registers)) == TONVERT_OK) {
        ++tune.frame_count;
    }
    if (read != TONVERT_END) {
        return read;
    }
    tune.next = next_psg_frame;
    tune.context = &tune.reader;
    return tonvert_psg_open_memory(&tune.reader, bytes.data, bytes.size);
}

tonvert_chip_settings chip_settings(const tonvert::render_settings& settings) {
    tonvert_chip_settings chip{};
    chip.kind = settings.chip == tonvert::render_chip::ay ? TONVERT_CHIP_AY : TONVERT_CHIP_YM;
    chip.clock = settings.clock;
    chip.sample_rate = settings.sample_rate;
    switch (settings.stereo) {
    case tonvert::render_stereo::abc: chip.stereo = TONVERT_STEREO_ABC; break;
    case tonvert::render_stereo::acb: chip.stereo = TONVERT_STEREO_ACB; break;
    case tonvert::render_stereo::mono: chip.stereo = TONVERT_STEREO_MONO; break;
    }
    return chip;
}

int render(const tonvert::render_settings& settings) {
    source_bytes bytes;
    bool opened = false;
    tonvert_status read = read_source(settings.source_path, bytes, opened);
    if (!opened) {
        return file_failure(settings.source_path, "File open error.");
    }
    if (read != TONVERT_OK) {
        return file_failure(settings.source_path, status_line(read));
    }
    static tune_frames tune;
    tonvert_status tune_opened = open_tune(bytes, tune);
    if (tune_opened != TONVERT_OK) {
        return file_failure(settings.source_path, status_line(tune_opened));
    }
    if (tonvert_wav_size(settings.sample_rate, settings.frame_rate, tune.frame_count) == 0) {
        return file_failure(settings.source_path, "Too long for a WAV file, which holds 4 GiB.");
    }

    static tonvert::destination_file destination;
    if (!tonvert::open_destination(settings.destination_path, destination)) {
        return file_failure(settings.destination_path, "Cannot open destination file.");
    }
    static tonvert_chip chip;
    const tonvert_chip_settings chip_chosen = chip_settings(settings);
    tonvert::byte_sink sink = tonvert::write_to(destination);
    tonvert_status rendered =
        tonvert_render_wav(&chip, &chip_chosen, settings.frame_rate, tune.frame_count, tune.next,
                           tune.context, sink.write, sink.context);
    bool closed = tonvert::close_destination(destination, rendered == TONVERT_OK);
    if (rendered == TONVERT_WRITE_FAILED || (rendered == TONVERT_OK && !closed)) {
        return file_failure(settings.destination_path, "Cannot write destination file.");
    }
    if (rendered != TONVERT_OK) {
        return file_failure(settings.source_path, status_line(rendered));
    }
    return 0;
}

int run(int argc, const path_char* const* argv) {
    tonvert::render_settings settings;
    tonvert::parsed_command_line parsed =
        tonvert::parse_render_settings(argc - 1, argv + 1, settings);
    switch (parsed.request) {
    case tonvert::render_request::render: return render(settings);
    case tonvert::render_request::help: return std::fputs(help_text, stdout) < 0 ? 1 : 0;
    case tonvert::render_request::version:
        return std::printf("%s (tonvert) %s\n", program_name, tonvert_version_string()) < 0 ? 1 : 0;
    default: return usage_failure(parsed);
    }
}

}  // namespace

#if defined(_WIN32)
// On Windows the arguments come as UTF-16, so that any file name works.
int wmain(int argc, wchar_t** argv) {
    return run(argc, argv);
}
#else
int main(int argc, char** argv) {
    return run(argc, argv);
}
#endif
