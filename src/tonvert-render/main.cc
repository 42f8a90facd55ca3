// tonvert-render: plays a MYM or PSG tune through the emulated sound chip into a WAV file.
#include <cstdint>
#include <cstdio>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "platform/file_io.h"
#include "platform/program_entry.h"
#include "platform/program_support.h"
#include "tonvert-render/render_settings.h"

namespace {

using tonvert::message_line;
using tonvert::path_char;

// Turns the parsed command line into a rendered WAV file, a help or version text, or a one-line
// usage error. run lets parse_render_settings fill the settings and branches on the request it
// returns; only a render request reaches render. There the tune is opened and its WAV size checked
// before the destination is opened, and tonvert_render_wav then pulls frames from the tune and
// pushes bytes to the destination through callbacks. The tune, the chip and the destination are
// function-local statics, so render is meant for one call per process.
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

// A command line that asks for nothing the program can do: one line naming what is wrong.
int usage_failure(const tonvert::parsed_command_line& parsed) {
    // Each request fills only some members of `parsed`, so a case may read only its own:
    // `argument` for unknown_option and unwanted_value, `option` for missing_value and bad_value,
    // `value` for bad_value alone. For `--rate 12x` the text is "invalid value '12x' for --rate;
    // try 'tonvert-render --help'".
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
    // Reached for operand_count, with too few operands as well as too many.
    default: add_text(line, "a source and a destination are needed"); break;
    }
    add_text(line, "; try '");
    add_text(line, program_name);
    add_text(line, " --help'");
    return put_failure(line);
}

// Translates the program's own enums into the C interface's constants. The numbers are copied
// unchecked, since parse_render_settings has already held them to their ranges or left the
// defaults. A new stereo value needs a case here, or chip.stereo keeps its zero from the
// initializer.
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
    static tonvert::source_tune tune;
    // SIZE_MAX sets no practical limit on the frames; the length is judged by the WAV size below
    // instead.
    if (!tonvert::open_source_tune(program_name, settings.source_path, tune, SIZE_MAX)) {
        return 1;
    }
    // A size of 0 means that the file would not fit. Testing it before the destination is opened
    // leaves an existing file alone. At the defaults a frame is 44100 / 50 = 882 samples of 4
    // bytes, 3,528 bytes, so the limit lies near 1.2 million frames.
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
        tonvert_render_wav(&chip, &chip_chosen, settings.frame_rate, tune.frame_count,
                           tonvert::next_tune_frame, &tune, sink.write, sink.context);
    // Closed whatever the rendering returned, and told whether the output is complete. This must
    // come before the checks below, which need its result.
    bool closed = tonvert::close_destination(destination, rendered == TONVERT_OK);
    // A failed close counts as a write failure only when the rendering succeeded; otherwise the
    // rendering's own status is the one reported, against the source.
    if (rendered == TONVERT_WRITE_FAILED || (rendered == TONVERT_OK && !closed)) {
        return tonvert::file_failure(program_name, settings.destination_path,
                                     "Cannot write destination file.");
    }
    if (rendered != TONVERT_OK) {
        return tonvert::status_failure(program_name, settings.source_path, rendered);
    }
    return 0;
}

// `settings` may be partly filled when parsing fails, and is used only for a render request. The
// pointers in `parsed` lead into argv or to constant option names, so they stay valid for
// usage_failure.
int run(int argc, const path_char* const* argv) {
    tonvert::render_settings settings;
    tonvert::parsed_command_line parsed =
        tonvert::parse_render_settings(argc - 1, argv + 1, settings);
    switch (parsed.request) {
    case tonvert::render_request::render: return render(settings);
    case tonvert::render_request::help: return std::fputs(help_text, stdout) < 0 ? 1 : 0;
    case tonvert::render_request::version: return tonvert::put_version(program_name);
    default: return usage_failure(parsed);
    }
}

}  // namespace

TONVERT_PROGRAM_ENTRY(run)
