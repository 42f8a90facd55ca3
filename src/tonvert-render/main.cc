// tonvert-render: plays a MYM or PSG tune through the emulated sound chip into a WAV file.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "platform/file_io.h"
#include "platform/program_entry.h"
#include "platform/program_support.h"
#include "tonvert-render/render_settings.h"

namespace {

using tonvert::message_line;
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

// The program's line for a failure of the library, as tonvert says it. Only the statuses that are
// no failures have none, and they never come here.
const char* status_line(tonvert_status status) {
    const char* line = tonvert_status_message(status);
    return line != nullptr ? line : "Unknown error.";
}

// A command line that asks for nothing the program can do: one line naming what is wrong.
int usage_failure(const tonvert::parsed_command_line& parsed) {
    message_line& line = tonvert::start_failure(program_name);
    switch (parsed.request) {
    case tonvert::render_request::unknown_option:
        add_text(line, "unrecognized option '");
        add_path(line, parsed.argument);
        add_text(line, "'");
        break;
    case tonvert::render_request::unwanted_value:
        add_text(line, "option '");
        add_path(line, parsed.argument);
        add_text(line, "' takes no value");
        break;
    case tonvert::render_request::missing_value:
        add_text(line, "option '");
        add_text(line, parsed.option);
        add_text(line, "' needs a value");
        break;
    case tonvert::render_request::bad_value:
        add_text(line, "invalid value '");
        add_path(line, parsed.value);
        add_text(line, "' for ");
        add_text(line, parsed.option);
        break;
    default: add_text(line, "a source and a destination are needed"); break;
    }
    add_text(line, "; try '");
    add_text(line, program_name);
    add_text(line, " --help'");
    return put_failure(line);
}

bool is_psg(const tonvert::whole_file& bytes) {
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
tonvert_status open_tune(const tonvert::whole_file& bytes, tune_frames& tune) {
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
    tonvert::whole_file bytes;
    tonvert::status read = tonvert::status::ok;
    if (!tonvert::read_whole_file(settings.source_path, bytes, read)) {
        return tonvert::file_failure(program_name, settings.source_path, "File open error.");
    }
    if (read != tonvert::status::ok) {
        return tonvert::file_failure(program_name, settings.source_path,
                                     status_line(tonvert::c_status_of(read)));
    }
    static tune_frames tune;
    tonvert_status tune_opened = open_tune(bytes, tune);
    if (tune_opened != TONVERT_OK) {
        return tonvert::file_failure(program_name, settings.source_path, status_line(tune_opened));
    }
    if (tonvert_wav_size(settings.sample_rate, settings.frame_rate, tune.frame_count) == 0) {
        return tonvert::file_failure(program_name, settings.source_path,
                                     "Too long for a WAV file, which holds 4 GiB.");
    }

    static tonvert::destination_file destination;
    if (!tonvert::open_destination(settings.destination_path, destination)) {
        return tonvert::file_failure(program_name, settings.destination_path,
                                     "Cannot open destination file.");
    }
    static tonvert_chip chip;
    const tonvert_chip_settings chip_chosen = chip_settings(settings);
    tonvert::byte_sink sink = tonvert::write_to(destination);
    tonvert_status rendered =
        tonvert_render_wav(&chip, &chip_chosen, settings.frame_rate, tune.frame_count, tune.next,
                           tune.context, sink.write, sink.context);
    bool closed = tonvert::close_destination(destination, rendered == TONVERT_OK);
    if (rendered == TONVERT_WRITE_FAILED || (rendered == TONVERT_OK && !closed)) {
        return tonvert::file_failure(program_name, settings.destination_path,
                                     "Cannot write destination file.");
    }
    if (rendered != TONVERT_OK) {
        return tonvert::file_failure(program_name, settings.source_path, status_line(rendered));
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

TONVERT_PROGRAM_ENTRY(run)
