// The program's front end: the arguments as they come on a command line, then the conversion of a
// MYM file between two real files. The input's end says how many arguments there are, how the MYM
// file's frame count is cut, and whether the source is missing or the destination a folder; its
// front holds the arguments, each ended by a 0 byte, and what follows them is the MYM file.
//
// Only two or four arguments are accepted; the paths are taken as they are and the clocks as
// strtod reads them. The conversion must end as the rules read code by code end, leave exactly the
// PSG file of the decoded values, each period moved by the model of the rescaling rule, and on any
// failure leave the destination as it was; nothing else may be left beside the two files.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert_files.h"
#include "core/register_streams.h"
#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "run_settings.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

bool same_number(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The arguments, each at most 40 bytes long and ended by a 0 byte or the end of the input.
std::vector<std::string> take_arguments(fuzz_input& input, std::size_t count) {
    std::vector<std::string> arguments;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t length = 0;
        while (length < input.size && length < 40 && input.data[length] != 0) ++length;
        arguments.emplace_back(reinterpret_cast<const char*>(input.data), length);
        std::size_t taken = length < input.size ? length + 1 : length;
        input.data += taken;
        input.size -= taken;
    }
    return arguments;
}

void check_parsed(const std::vector<std::string>& texts, const char* const* arguments,
                  run_failure parsed, const run_settings& settings) {
    std::size_t count = texts.size();
    require((parsed == run_failure::none) == (count == 2 || count == 4),
            "not exactly two or four arguments are accepted");
    if (parsed != run_failure::none) {
        require(parsed == run_failure::usage, "a wrong argument count is not a usage error");
        return;
    }
    require(settings.source_path == arguments[0] && settings.destination_path == arguments[1],
            "the paths are not the first two arguments");
    require(settings.rescaling == (count == 4), "rescaling does not go with four arguments");
    double from = count == 4 ? std::strtod(arguments[2], nullptr) : 0;
    double to = count == 4 ? std::strtod(arguments[3], nullptr) : 0;
    require(same_number(settings.freq_from, from) && same_number(settings.freq_to, to),
            "a clock is not the number its text starts with");
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    fuzz_input input{data, size};
    const front_end_plan plan = take_plan(input, front_end_maxima);
    std::size_t count = plan[argument_count];
    std::uint64_t paths = plan[front_end_paths];
    const std::vector<std::string> texts = take_arguments(input, count);
    std::vector<const char*> arguments;
    arguments.reserve(texts.size());
    for (const std::string& text : texts) arguments.push_back(text.c_str());

    run_settings settings;
    run_failure parsed = parse_run_settings(static_cast<int>(count), arguments.data(), settings);
    check_parsed(texts, arguments.data(), parsed, settings);
    require((outcome_message({parsed}) == nullptr) == (parsed == run_failure::none),
            "a failure has no message, or success has one");
    if (parsed != run_failure::none) {
        return 0;
    }

    // The rest of the input is the source, its frame count cut as for the conversion target.
    const planned_file planned =
        plan_file(input, plan[front_end_frame_count_cut] != 0, 0, false, 0);
    std::vector<std::uint8_t> file(planned.size);
    copy_planned_file(planned, file.data());
    static const scratch_folder scratch;  // the runs' files, removed when the fuzzer exits
    const std::filesystem::path& folder = scratch.path;
    const std::string source = (folder / "in.mym").string();
    const std::string destination = (folder / (paths == 1 ? "folder" : "out.psg")).string();
    const std::vector<std::uint8_t> before = {'o', 'l', 'd'};
    std::filesystem::remove_all(folder / "folder");
    if (paths == 1) std::filesystem::create_directory(destination);
    write_file((folder / "out.psg").string(), before);
    if (paths == 0) {
        std::filesystem::remove(source);
    } else {
        write_file(source, file);
    }
    settings.source_path = source.c_str();
    settings.destination_path = destination.c_str();
    run_outcome converted = convert_files(settings);
    require((outcome_message(converted) == nullptr) == succeeded(converted),
            "a failure has no message, or success has one");

    static std::vector<std::uint8_t> values;
    run_outcome expected = paths == 0
                               ? run_outcome{run_failure::source_open_failed}
                               : run_outcome{run_failure::none, reference_outcome(planned, values)};
    if (paths == 1 && succeeded(expected)) expected = {run_failure::destination_open_failed};
    require(converted == expected, "the conversion ended otherwise than the rules say");
    std::vector<std::string> files = folder_entries(folder);
    std::erase(files, "folder");
    require(files.size() == (paths == 0 ? 1u : 2u),
            "a file is left beside the source and destination");
    std::vector<std::uint8_t> written = read_file((folder / "out.psg").string());
    if (!succeeded(converted)) {
        require(written == before, "a failed conversion changed the destination");
        return 0;
    }
    static std::vector<std::uint8_t> psg;
    double rescale_ratio = settings.freq_to / settings.freq_from;
    model_psg(values.data(), planned.frame_count + block_length, planned.frame_count,
              settings.rescaling ? &rescale_ratio : nullptr, psg);
    require(written == psg, "the destination is not the PSG file of the tune");
    return 0;
}
