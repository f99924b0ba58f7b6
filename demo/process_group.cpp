#include "process_group.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace pos::demo {
namespace {

// Field 5 of /proc/PID/stat, counted after the command name, which is in parentheses and may hold
// spaces and parentheses itself.
std::optional<pid_t> group_of(const std::filesystem::path& stat_file) {
    std::ifstream in(stat_file);
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    pid_t group = 0;
    if (!(fields >> state >> parent >> group)) return std::nullopt;
    return group;
}

}  // namespace

std::vector<pid_t> processes_in_group(pid_t group) {
    std::vector<pid_t> members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (parsed != std::errc() || end != name.data() + name.size()) continue;
        if (group_of(entry.path() / "stat") == group) members.push_back(pid);
    }
    return members;
}

namespace {

// The members of the group that are still there, after reaping those that ended and were handed to
// us (the demo is the subreaper of what it starts).
std::vector<pid_t> live_members(pid_t group) {
    for (const pid_t pid : processes_in_group(group)) ::waitpid(pid, nullptr, WNOHANG);
    return processes_in_group(group);
}

}  // namespace

void end_process_group(pid_t group, std::chrono::milliseconds grace) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!live_members(group).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    for (const pid_t pid : live_members(group)) ::kill(pid, SIGKILL);
    const auto killed_by = std::chrono::steady_clock::now() + 5s;
    while (!live_members(group).empty() && std::chrono::steady_clock::now() < killed_by) {
        std::this_thread::sleep_for(20ms);
    }
}

void become_subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

}  // namespace pos::demo
