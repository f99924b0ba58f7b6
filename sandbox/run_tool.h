#pragma once

#include <string>
#include <vector>

namespace pos::sandbox {

struct ToolRun {
    int exit_code = -1;  // -1: ended by a signal
    std::string output;  // standard output and standard error, interleaved
};

// Runs a program (looked up on PATH when the name holds no '/') with the given environment
// ("NAME=value" entries), standard input from the null device, and waits for it.
ToolRun run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

}  // namespace pos::sandbox
