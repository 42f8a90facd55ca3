// The failures of a program beside tonvert as a user meets them: one line on standard error, exit
// status 1, nothing on standard output, and the destination as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_tonvert.h"

namespace tonvert {

// A command line that must fail, run in a scratch folder that holds the file "in" with `source`.
// '@' in the arguments and in the message stands for the folder.
struct program_failure {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::uint8_t> source;
    std::string message;  // all of standard error
};

// Runs `command` on each case twice, without and then with the file `destination` in the folder,
// and expects the failure: exit status 1, nothing on standard output, the case's message on
// standard error, and the folder as it was.
inline void expect_failures(const std::vector<std::string>& command,
                            const std::vector<program_failure>& cases,
                            const std::string& destination) {
    for (bool destination_exists : {false, true}) {
        for (const program_failure& c : cases) {
            SCOPED_TRACE(c.what);
            scratch_folder folder;
            auto in_folder = [&](std::string text) {
                for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
                    text.replace(at, 1, folder.path.string());
                }
                return text;
            };
            write_file(folder.file("in"), c.source);
            const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};
            if (destination_exists) write_file(folder.file(destination), old_bytes);
            std::vector<std::string> arguments;
            for (const std::string& argument : c.arguments) {
                arguments.push_back(in_folder(argument));
            }
            run_result run = run_program(command, arguments);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(run.errors, as_lines(in_folder(c.message)));
            std::vector<std::string> expected = {"in"};
            if (destination_exists) {
                expected.push_back(destination);
                EXPECT_EQ(read_file(folder.file(destination)), old_bytes);
            }
            EXPECT_EQ(folder_entries(folder), expected);
        }
    }
}

}  // namespace tonvert
