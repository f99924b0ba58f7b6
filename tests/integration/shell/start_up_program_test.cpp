// The real program's own start-up, before any window: when the context thread cannot be created or
// joined it ends with the fatal exit code and the main thread's report, whatever its standard error
// and its arguments. No display is needed: both happen before the application is built.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/shell/start_up_child.h"
#include "shell/fatal_error.h"
#include "shell/start_up.h"

namespace pos::testing {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

std::string program() { return SHELL_PROGRAM; }

struct Refusal {
    std::string service;
    std::string message;
};

TEST(StartUpProgram, EndsWithTheFatalExitCodeWhenTheContextThreadIsRefused) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const std::vector<Refusal> refusals{
        {"creation",
         std::string(shell::THREAD_CREATION_FAILED) + ": Resource temporarily unavailable (os error 11)"},
        {"join", std::string(shell::THREAD_JOIN_FAILED) + ": Resource deadlock avoided (os error 35)"},
    };
    const std::vector<std::vector<std::string>> command_lines{
        {program()},
        {program(), "--help", "--display=:99", "--version", "https://elsewhere.example/"},
    };
    for (const Refusal& refusal : refusals) {
        const std::vector<std::string> environment{"PATH=/usr/bin:/bin",
                                                   "LD_PRELOAD=" + thread_shim(refusal.service)};
        for (const auto& command_line : command_lines) {
            const StartUpRun run = run_start_up_child(command_line, environment);
            EXPECT_EQ(run.exit_code, shell::FATAL_EXIT_CODE) << refusal.service << ": " << run.error;
            // One report of the main thread, whose system id is the process id, and nothing else.
            EXPECT_THAT(run.error, StartsWith("fatal error in thread 'main' (id " + std::to_string(run.pid) +
                                              ") at src/"));
            EXPECT_THAT(run.error, EndsWith(":\n" + refusal.message + "\n")) << refusal.service;
            EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 2) << run.error;
            EXPECT_EQ(run.output, "");

            for (ErrorStream stream : {ErrorStream::closed, ErrorStream::broken_pipe}) {
                const StartUpRun quiet = run_start_up_child(command_line, environment, stream);
                EXPECT_EQ(quiet.signal, 0) << refusal.service;
                EXPECT_EQ(quiet.exit_code, shell::FATAL_EXIT_CODE) << refusal.service;
            }
        }
    }
}

}  // namespace
}  // namespace pos::testing
