// Writes the fuzz seed corpus of each target into a folder of its own, emptied first:
// make_fuzz_seeds FOLDER, which gets a folder a target: FOLDER/decode_write and so on. The
// seeds are tunes made by the test-side encoder, some cut short or corrupt, each followed by a plan
// that asks for one fault, one way of reading or one kind of clocks, so that fuzzing starts from
// inputs that reach every path and every outcome.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "example_tune.h"
#include "fuzz_plans.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// A plan without faults or clocks.
conversion_plan plain_plan() {
    conversion_plan plan{};
    plan[frame_count_cut] = 1;
    plan[failing_allocation] = conversion_maxima[failing_allocation];
    plan[read_fails] = 1;
    plan[write_fails] = 1;
    plan[ratio_nudge] = 32768;
    plan[clock_scale] = 32;
    return plan;
}

template <std::size_t item_count>
fuzz_plan<item_count> with(fuzz_plan<item_count> plan, unsigned item, std::uint64_t value) {
    plan[item] = value;
    return plan;
}

// Appends the plan to the seed and writes it, having checked that the plan reads back.
template <std::size_t item_count>
void put_seed(const std::filesystem::path& path, std::vector<std::uint8_t> data,
              const fuzz_plan<item_count>& plan,
              const std::array<std::uint64_t, item_count>& maxima) {
    put_plan(data, plan, maxima);
    fuzz_input check{data.data(), data.size()};
    if (take_plan(check, maxima) != plan) {
        std::puts("make_fuzz_seeds: a plan does not read back as it was put");
        std::exit(1);
    }
    write_file(path.string(), data);
}

void write_conversion_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& file,
                   const conversion_plan& plan) {
        put_seed(folder / name, file, plan, conversion_maxima);
    };
    const conversion_plan plain = plain_plan();
    // From a ZX Spectrum's clock, 1773400 Hz, to an Atari ST's, 2 MHz: near 36956 / 32768.
    const conversion_plan spectrum_to_st =
        with(with(with(plain, writer_path, 1), ratio_kind, 7), ratio_choice, 36956);
    std::vector<std::uint8_t> example = encode_mym(example_tune());
    put("example", example, plain);
    put("example-rescaled", example, spectrum_to_st);
    put("example-rescaled-frame-by-frame", example, with(spectrum_to_st, writer_path, 2));
    for (unsigned frame_count : {1u, 2u, 127u, 128u, 129u, 200u, 256u, 300u}) {
        std::vector<std::uint8_t> file = random_file(frame_count, frame_count);
        std::string name = "random-" + std::to_string(frame_count);
        put(name, file, plain);
        put(name + "-rescaled", file, spectrum_to_st);
        put(name + "-cut-short",
            {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)}, plain);
    }
    // Long enough for the writer to hand over several full pieces; the only uncut seed.
    put("random-5000", random_file(5000, 5000), with(spectrum_to_st, frame_count_cut, 0));

    // Each kind of clocks, and each fault, on one tune.
    std::vector<std::uint8_t> file = random_file(300, 300);
    for (std::uint64_t kind = 0; kind <= conversion_maxima[ratio_kind]; ++kind) {
        put("clocks-" + std::to_string(kind), file,
            with(with(spectrum_to_st, ratio_kind, kind), ratio_choice, 0x20000 + 77));
    }
    put("short-reads", file, with(plain, read_length, 3));
    put("read-error", file, with(with(plain, read_fails, 0), failing_read_at, file.size() / 2));
    put("out-of-memory", file, with(plain, failing_allocation, 0));
    put("write-error", file, with(with(plain, write_fails, 0), failing_write_at, 4000));

    put("corrupt", copy_before_frame_0(), plain);
    put("no-frames", {0, 0}, plain);
    put("half-a-header", {1}, plain);
    put("header-only", {0x2C, 0x01}, plain);
}

// Streaming decoder seeds: tunes read each way, frame by frame and by blocks, with short reads, a
// read error and a corrupt copy.
void write_stream_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& file,
                   const stream_plan& plan) { put_seed(folder / name, file, plan, stream_maxima); };
    const stream_plan plain = {1, 0, 1, 0, 0, 0, 0};
    for (unsigned frame_count : {1u, 128u, 129u, 300u}) {
        std::vector<std::uint8_t> file = random_file(frame_count, frame_count);
        for (std::uint64_t reading = 0; reading <= stream_maxima[stream_reading]; ++reading) {
            for (std::uint64_t by_blocks = 0; by_blocks <= 1; ++by_blocks) {
                put("random-" + std::to_string(frame_count) + "-read-" + std::to_string(reading) +
                        (by_blocks != 0 ? "-by-blocks" : ""),
                    file, with(with(plain, stream_reading, reading), stream_by_blocks, by_blocks));
            }
        }
    }
    std::vector<std::uint8_t> file = random_file(300, 300);
    put("short-reads", file, with(plain, stream_read_length, 5));
    put("read-error", file,
        with(with(plain, stream_read_fails, 0), stream_failing_read_at, file.size() / 2));
    put("corrupt", copy_before_frame_0(), plain);
    put("half-a-header", {1}, plain);
}

// C interface seeds: scripts that make every call, on the source and in memory, with NULLs and
// past the end; conversions at each kind of ratio, with a refused write and a read error; the rest
// of a tune in bulk, a frame, a block and more at a time.
void write_c_interface_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& file,
                   const c_interface_plan& plan) {
        put_seed(folder / name, file, plan, c_interface_maxima);
    };
    // Calls, three bits each from the lowest: take, count, NULL registers, open with NULLs, NULL
    // decoder, take, open in memory, take, count, reopen on the source, take.
    const std::uint64_t every_call = 02040312076543;
    const c_interface_plan plain = {1, 0, 1, 0, every_call, 1, 1, 0, 0, 32768, 0};
    for (unsigned frame_count : {1u, 129u, 300u}) {
        std::vector<std::uint8_t> file = random_file(frame_count, frame_count);
        for (std::uint64_t kind = 0; kind <= c_interface_maxima[c_ratio_kind]; ++kind) {
            put("random-" + std::to_string(frame_count) + "-ratio-" + std::to_string(kind), file,
                with(plain, c_ratio_kind, kind));
        }
    }
    std::vector<std::uint8_t> file = random_file(300, 300);
    put("short-reads", file, with(plain, c_read_length, 3));
    put("read-error", file,
        with(with(plain, c_read_fails, 0), c_failing_read_at, file.size() * 3 / 4));
    put("write-error", file, with(with(plain, c_write_fails, 0), c_failing_write_at, 3000));
    for (std::uint64_t capacity : {1u, 128u, 300u}) {
        const std::string bulk = "bulk-" + std::to_string(capacity);
        put(bulk, file, with(plain, c_bulk_capacity, capacity));
        put(bulk + "-read-error", file,
            with(with(with(plain, c_bulk_capacity, capacity), c_read_fails, 0), c_failing_read_at,
                 file.size() * 3 / 4));
    }
    put("corrupt", copy_before_frame_0(), plain);
    put("corrupt-in-bulk", copy_before_frame_0(200), with(plain, c_bulk_capacity, 128));
    put("half-a-header", {1}, plain);
    put("nothing", {}, plain);
}

// Front end seeds: the arguments, each ended by a 0 byte, then a MYM file, then the argument
// count, whether the frame count is cut and which paths the files get.
void write_front_end_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> tune = random_file(129, 129);
    auto put = [&](const std::string& name, const std::vector<std::string>& arguments,
                   std::uint64_t paths) {
        std::vector<std::uint8_t> input;
        for (const std::string& argument : arguments) {
            input.insert(input.end(), argument.begin(), argument.end());
            input.push_back(0);
        }
        input.insert(input.end(), tune.begin(), tune.end());
        put_seed(folder / name, input, front_end_plan{arguments.size(), 1, paths},
                 front_end_maxima);
    };
    put("two-paths", {"a.mym", "b.psg"}, 2);
    put("clocks", {"a.mym", "b.psg", "1773400", "2000000"}, 2);
    put("clocks-as-atof-reads-them", {"a.mym", "b.psg", " 1.75MHz", "+0x1p21"}, 2);
    put("clock-0", {"a.mym", "b.psg", "0", "2e6"}, 2);
    put("clocks-not-numbers", {"a.mym", "b.psg", "nan", "-inf"}, 2);
    put("missing-source", {"a.mym", "b.psg"}, 0);
    put("folder-as-destination", {"a.mym", "b.psg"}, 1);
    for (std::size_t count : {0u, 1u, 3u, 5u, 6u}) {
        put("arguments-" + std::to_string(count), std::vector<std::string>(count, std::string("1")),
            2);
    }
}

// PSG reader seeds: files that tonvert writes, whole, cut short and read with faults, and data
// in the dialects of other recorders, each under a 16-byte header or the signature alone.
void write_psg_reader_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& file,
                   const psg_reader_plan& plan) {
        put_seed(folder / name, file, plan, psg_reader_maxima);
    };
    const psg_reader_plan plain = {0, 0, 1, 0};
    std::mt19937 random(25);
    for (std::size_t frame_count : {1u, 2u, 300u}) {
        tune_values tune = random_tune(frame_count, random);
        register_streams streams;
        if (allocate_register_streams(streams, frame_count, std::malloc) != status::ok) {
            std::exit(1);
        }
        for (unsigned r = 0; r < register_count; ++r) {
            std::copy(tune[r].begin(), tune[r].end(), streams.values[r]);
        }
        std::vector<std::uint8_t> file;
        if (write_psg(memory_sink(file), streams) != status::ok) std::exit(1);
        std::string name = "tonvert-" + std::to_string(frame_count);
        put(name, file, plain);
        put(name + "-cut-short",
            {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3)}, plain);
        put(name + "-short-reads", file, with(plain, psg_read_length, 3));
        put(name + "-read-error", file,
            with(with(plain, psg_read_fails, 0), psg_failing_read_at, file.size() / 2));
    }
    // Records of every kind: markers, 0xFE counts, writes to the ports and to other devices, a
    // shape written twice and as 0xFF, 0xFD and what follows it.
    const std::vector<std::uint8_t> dialect = {0x00, 0x10, 0xFF, 0x01, 0x02, 0x0D, 0x0E, 0x0D,
                                               0xFF, 0xFE, 0x02, 0x07, 0x38, 0xFE, 0x00, 0xFF,
                                               0x0E, 0x55, 0x0F, 0x66, 0x20, 0xFF, 0xFC, 0x0D,
                                               0xFF, 0xFF, 0x08, 0x1F, 0xFD, 0xFF, 0x00, 0x01};
    put("dialect-header", dialect, with(plain, psg_framing, 1));
    std::vector<std::uint8_t> marked = dialect;
    marked.insert(marked.begin(), 0xFF);
    put("dialect-signature-alone", marked, with(plain, psg_framing, 2));
    put("dialect-short-reads", dialect, with(with(plain, psg_framing, 1), psg_read_length, 1));
    put("no-signature", dialect, plain);
    put("nothing", {}, plain);
}

// Packer seeds: frames of random tunes, of silence and of bytes wider than their registers, over
// one block, a few and the longest count, and a refused write.
void write_pack_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& frames,
                   const pack_plan& plan) { put_seed(folder / name, frames, plan, pack_maxima); };
    auto frames_of = [](const tune_values& tune) {
        std::vector<std::uint8_t> frames;
        for (std::size_t f = 0; f < tune[0].size(); ++f) {
            for (unsigned r = 0; r < register_count; ++r) frames.push_back(tune[r][f]);
        }
        return frames;
    };
    std::mt19937 random(26);
    for (unsigned frame_count : {1u, 12u, 128u, 300u}) {
        put("random-" + std::to_string(frame_count), frames_of(random_tune(frame_count, random)),
            {1, frame_count, 1, 0});
    }
    std::vector<std::uint8_t> wide(std::size_t{register_count} * 200);
    for (std::uint8_t& value : wide) value = static_cast<std::uint8_t>(random());
    put("wide-values", wide, {1, 200, 1, 0});
    put("silence-longest", std::vector<std::uint8_t>(register_count), {0, 0xFFFF, 1, 0});
    put("refused-write", frames_of(random_tune(300, random)), {1, 300, 0, 100});
    put("no-frames", {}, {1, 0, 1, 0});
}

}  // namespace
}  // namespace tonvert

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_fuzz_seeds FOLDER");
        return 1;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::remove_all(folder);
    tonvert::write_conversion_seeds(folder / "decode_write");
    tonvert::write_stream_seeds(folder / "mym_stream");
    tonvert::write_c_interface_seeds(folder / "c_interface");
    tonvert::write_front_end_seeds(folder / "front_end");
    tonvert::write_psg_reader_seeds(folder / "psg_reader");
    tonvert::write_pack_seeds(folder / "pack");
    return 0;
}
