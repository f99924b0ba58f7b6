#pragma once

// Runs a script in node, for the tables that try the page scripts outside a browser.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace pos::shell {

inline bool node_installed() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// What the script wrote to its standard output and error, together.
inline std::string run_node(const std::filesystem::path& script) {
    const std::string command = "node '" + script.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 4096> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    return out;
}

}  // namespace pos::shell
