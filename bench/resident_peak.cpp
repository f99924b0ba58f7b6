#include "resident_peak.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/process_memory.h"

namespace pos::bench {
namespace {

std::string proc_file(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The second field of /proc/PID/statm: resident pages. Cheaper to read than status or smaps.
std::optional<std::uint64_t> resident_set_size(pid_t pid) {
    std::ifstream statm(proc_file(pid, "statm"));
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(statm >> size >> resident)) return std::nullopt;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Name, VmRSS and VmHWM from /proc/PID/status; nothing when the process is gone or has no memory
// of its own.
std::optional<ProcessResidence> residence(pid_t pid) {
    std::ifstream status(proc_file(pid, "status"));
    ProcessResidence process{.pid = pid, .name = {}};
    bool resident = false;
    bool peak = false;
    const auto kib_after = [](const std::string& line, std::size_t at) {
        std::istringstream fields(line.substr(at));
        std::uint64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    };
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Name:")) {
            std::istringstream fields(line.substr(5));
            fields >> process.name;
        } else if (line.starts_with("VmRSS:")) {
            process.resident = kib_after(line, 6);
            resident = true;
        } else if (line.starts_with("VmHWM:")) {
            process.peak = kib_after(line, 6);
            peak = true;
        }
    }
    if (!resident || !peak) return std::nullopt;
    return process;
}

std::uint64_t sum_resident(const std::vector<pid_t>& tree) {
    std::uint64_t total = 0;
    for (const auto pid : tree) total += resident_set_size(pid).value_or(0);
    return total;
}

}  // namespace

std::uint64_t tree_resident_set_size(pid_t root) { return sum_resident(sandbox::process_tree(root)); }

void reset_tree_peak_resident_size(pid_t root) {
    for (const auto pid : sandbox::process_tree(root)) {
        std::ofstream clear(proc_file(pid, "clear_refs"));
        clear << "5";  // 5: reset the peak resident size to the current one
    }
}

std::vector<ProcessResidence> tree_residence(pid_t root) {
    std::vector<ProcessResidence> tree;
    for (const auto pid : sandbox::process_tree(root)) {
        if (auto process = residence(pid)) tree.push_back(std::move(*process));
    }
    return tree;
}

ResidentPeakSampler::ResidentPeakSampler(pid_t root, std::chrono::microseconds interval)
    : thread_([this, root, interval] { run(root, interval); }) {}

ResidentPeakSampler::~ResidentPeakSampler() { stop(); }

std::uint64_t ResidentPeakSampler::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
}

void ResidentPeakSampler::run(pid_t root, std::chrono::microseconds interval) {
    // Walking /proc for the tree costs more than reading it, so the tree is looked up again only
    // now and then: WebKit starts no process in the middle of a call.
    constexpr int TREE_REFRESH = 50;
    std::vector<pid_t> tree;
    for (int round = 0; !stopping_; ++round) {
        if (round % TREE_REFRESH == 0) tree = sandbox::process_tree(root);
        peak_ = std::max<std::uint64_t>(peak_, sum_resident(tree));
        ++samples_;
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace pos::bench
