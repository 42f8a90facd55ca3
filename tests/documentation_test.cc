// The documentation against the code: every line the program prints, and the library's examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/tonvert.hpp"
#include "run_settings.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

std::string text_of(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// The manual page, the README and the Windows .zip's README all list every line the program can
// print, word for word.
TEST(documentation, lists_every_message) {
    const std::string documents[] = {TONVERT_MANUAL, TONVERT_README, TONVERT_WINDOWS_README};
    for (const std::string& path : documents) {
        std::string text = text_of(path);
        std::vector<run_outcome> failures = {{run_failure::usage},
                                             {run_failure::source_open_failed},
                                             {run_failure::destination_open_failed}};
        for (const status_faces& row : status_table) {
            if (row.library != status::ok) failures.push_back({run_failure::none, row.library});
        }
        for (run_outcome failure : failures) {
            const char* message = outcome_message(failure);
            EXPECT_NE(text.find(message), std::string::npos) << path << " lacks: " << message;
        }
    }
}

// The library's examples in docs/library.md are the consumer programs that the suite builds and
// runs.
TEST(documentation, shows_the_consumers_as_they_are) {
    const struct {
        const char* path;
        const char* fence;
    } consumers[] = {{TONVERT_C_CONSUMER, "```c\n"}, {TONVERT_CXX_CONSUMER, "```cpp\n"}};
    std::string document = text_of(TONVERT_LIBRARY_DOCUMENT);
    for (const auto& consumer : consumers) {
        EXPECT_NE(document.find(consumer.fence + text_of(consumer.path) + "```\n"),
                  std::string::npos)
            << "docs/library.md does not show " << consumer.path << " as it is";
    }
}

}  // namespace
}  // namespace tonvert
