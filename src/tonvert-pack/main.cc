// tonvert-pack: packs a PSG or MYM tune into the smallest portable MYM file the packer finds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "pack/pack_mym.h"
#include "platform/file_io.h"
#include "platform/program_entry.h"
#include "platform/program_support.h"

namespace {

using tonvert::message_line;
using tonvert::path_char;

// Packs the source tune completely in memory, then writes whichever result is to be kept: the
// packed bytes or the source's own. Control goes from run, which settles options and usage errors,
// to pack, which opens the tune, has pack_tune feed it frame by frame to the packer, and gathers
// the output through gather. The destination is opened only once packing has succeeded, so a bad
// tune or a lack of memory leaves an existing file there untouched. The tune, the packer and the
// destination are function-local statics, so pack is written to run once per process.
constexpr char program_name[] = "tonvert-pack";

constexpr char help_text[] =
    "Usage: tonvert-pack source destination.mym [options]\n"
    "Packs a tune, a PSG file or a MYM file, into a MYM file as small as the packer finds:\n"
    "every block of 128 frames searched for its fewest bits. The file decodes to the same\n"
    "frames under every MYM player. A MYM source is never made larger: where the packer does\n"
    "not beat a source that every player reads alike, the source's own bytes are written.\n"
    "\n"
    "  --quiet    print nothing on success (else one line: frames, bytes in, bytes out)\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// What the command line asks for.
struct pack_settings {
    bool help = false;
    bool version = false;
    bool quiet = false;
    // The first unrecognized option in the order given; later ones are dropped. It points into the
    // caller's arguments.
    const path_char* unknown_option = nullptr;
    // Only the first two paths are kept, while path_count goes on counting, so three paths give a
    // count of 3 and are refused in run.
    const path_char* paths[2] = {};
    int path_count = 0;
};

// Compares the whole argument with an ASCII option name, character by character. An argument that
// is too short stops the loop at its own terminator, which differs from the option's next
// character: "--he" against "--help" fails at 'l', and nothing past the end is read.
bool same(const path_char* argument, const char* option) {
    for (; *option != '\0'; ++argument, ++option) {
        if (*argument != static_cast<path_char>(*option)) return false;
    }
    return *argument == 0;
}

// Options may come anywhere; "--" ends them, and "-" alone is a file name.
pack_settings parse_command_line(int count, const path_char* const* arguments) {
    pack_settings settings;
    bool options = true;
    for (int k = 0; k < count; ++k) {
        const path_char* argument = arguments[k];
        // An empty argument fails the first test and counts as a path. Once "--" has cleared
        // `options`, even "--quiet" is a path.
        if (options && argument[0] == '-' && argument[1] != 0) {
            if (same(argument, "--")) {
                options = false;
            } else if (same(argument, "--help")) {
                settings.help = true;
            } else if (same(argument, "--version")) {
                settings.version = true;
            } else if (same(argument, "--quiet")) {
                settings.quiet = true;
            } else if (settings.unknown_option == nullptr) {
                settings.unknown_option = argument;
            }
            continue;
        }
        if (settings.path_count < 2) settings.paths[settings.path_count] = argument;
        ++settings.path_count;
    }
    return settings;
}

// The packed file, gathered in memory so that it can be weighed against the source.
struct packed_bytes {
    // Owned by this object, grown with realloc in gather and freed by the destructor. It is null
    // while capacity is 0, and size never exceeds capacity.
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    packed_bytes() = default;
    // Not copyable, since two objects holding the same pointer would both free it.
    packed_bytes(const packed_bytes&) = delete;
    packed_bytes& operator=(const packed_bytes&) = delete;
    ~packed_bytes() { std::free(data); }
};

// The packer's write function; refuses bytes, as a full disk would, when memory runs out.
bool gather(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& packed = *static_cast<packed_bytes*>(context);
    // Written as a subtraction, which cannot wrap because size is at most capacity; size + count
    // could.
    if (packed.capacity - packed.size < count) {
        // Starts at 64 KiB and doubles until the bytes fit. With 60,000 bytes held in 65,536,
        // another 10,000 do not fit in the 5,536 left, so the capacity becomes 131,072.
        std::size_t capacity = packed.capacity == 0 ? std::size_t{1} << 16 : 2 * packed.capacity;
        while (capacity - packed.size < count) capacity *= 2;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated; packed.data must still point to it so that the destructor frees it.
        void* larger = std::realloc(packed.data, capacity);
        if (larger == nullptr) return false;
        packed.data = static_cast<std::uint8_t*>(larger);
        packed.capacity = capacity;
    }
    std::memcpy(packed.data + packed.size, bytes, count);
    packed.size += count;
    return true;
}

// Announces the frame count to the packer, then hands over exactly that many frames. The first
// status other than TONVERT_OK, from the reader or the packer, ends the loop and is returned
// without finishing the file, so `packed` is usable only after TONVERT_OK.
tonvert_status pack_tune(tonvert::source_tune& tune, packed_bytes& packed) {
    static tonvert_mym_packer packer;
    tonvert_status result = tonvert_mym_pack_open(&packer, tune.frame_count, gather, &packed);
    std::uint8_t registers[TONVERT_REGISTER_COUNT];
    for (std::size_t f = 0; f < tune.frame_count && result == TONVERT_OK; ++f) {
        result = tonvert::next_tune_frame(&tune, registers);
        if (result == TONVERT_OK) result = tonvert_mym_pack_frame(&packer, registers);
    }
    return result == TONVERT_OK ? tonvert_mym_pack_finish(&packer) : result;
}

int pack(const pack_settings& settings) {
    const path_char* source_path = settings.paths[0];
    const path_char* destination_path = settings.paths[1];
    static tonvert::source_tune tune;
    // The limit is one more than a MYM file holds, so that a tune that is too long can still show
    // a count above the maximum in the next check.
    if (!tonvert::open_source_tune(program_name, source_path, tune, tonvert::max_mym_frames + 1)) {
        return 1;
    }
    if (tune.frame_count > tonvert::max_mym_frames) {
        return tonvert::file_failure(
            program_name, source_path,
            "More than 65535 frames, which is more than a MYM file can hold.");
    }
    packed_bytes packed;
    tonvert_status result = pack_tune(tune, packed);
    // The write function here is gather, which refuses bytes only when memory runs out, so a
    // failed write is reported as that. No destination file is involved yet.
    if (result == TONVERT_WRITE_FAILED) {
        return tonvert::status_failure(program_name, source_path, TONVERT_OUT_OF_MEMORY);
    }
    if (result != TONVERT_OK) {
        return tonvert::status_failure(program_name, source_path, result);
    }
    // A source that every decoder reads alike, and that the packer does not beat, stays as it is.
    const std::uint8_t* out = packed.data;
    std::size_t out_size = packed.size;
    const tonvert::whole_file& source = tune.bytes;
    // The PSG test comes first, so the decoder is consulted only for a MYM source. A tie keeps the
    // source: at 4,000 bytes each the source is written, at 3,999 packed bytes the packed file is.
    // A truncated or non-portable source is replaced even when the packed file is larger.
    if (!tune.psg && source.size <= packed.size && !tonvert_mym_truncated(&tune.decoder) &&
        tonvert::is_portable_mym(source.data, source.size)) {
        out = source.data;
        out_size = source.size;
    }

    static tonvert::destination_file destination;
    if (!tonvert::open_destination(destination_path, destination)) {
        return tonvert::file_failure(program_name, destination_path,
                                     "Cannot open destination file.");
    }
    tonvert::byte_sink sink = tonvert::write_to(destination);
    bool written = sink.write(sink.context, out, out_size);
    // close_destination stands on the left of || so that it runs even after a failed write, and it
    // is told whether the write succeeded. Swapping the operands would leave the file unclosed in
    // that case.
    if (!tonvert::close_destination(destination, written) || !written) {
        return tonvert::file_failure(program_name, destination_path,
                                     "Cannot write destination file.");
    }
    if (!settings.quiet) {
        message_line line;
        add_path(line, destination_path);
        add_text(line, ": ");
        add_number(line, tune.frame_count);
        add_text(line, " frames, ");
        add_number(line, source.size);
        add_text(line, " bytes in, ");
        add_number(line, out_size);
        add_text(line, " bytes out");
        // The destination is already complete here, but a report that cannot be printed still
        // makes the program exit with 1.
        if (!put_line(line, stdout)) return 1;
    }
    return 0;
}

// The order of the checks sets the precedence: an unrecognized option beats --help, --help beats
// --version, and both beat a wrong number of paths. So `--help --bogus` is an error, while
// `--help` with no paths prints the help.
int run(int argc, const path_char* const* argv) {
    pack_settings settings = parse_command_line(argc - 1, argv + 1);
    if (settings.unknown_option != nullptr) {
        message_line& line = tonvert::start_failure(program_name);
        add_text(line, "unrecognized option '");
        tonvert::add_path(line, settings.unknown_option);
        add_text(line, "'; try 'tonvert-pack --help'");
        return put_failure(line);
    }
    if (settings.help) return std::fputs(help_text, stdout) < 0 ? 1 : 0;
    if (settings.version) return tonvert::put_version(program_name);
    if (settings.path_count != 2) {
        message_line& line = tonvert::start_failure(program_name);
        add_text(line, "a source and a destination are needed; try 'tonvert-pack --help'");
        return put_failure(line);
    }
    return pack(settings);
}

}  // namespace

TONVERT_PROGRAM_ENTRY(run)
