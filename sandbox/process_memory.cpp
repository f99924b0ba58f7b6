/*
 * Measures how much memory a process and its descendants use, through /proc. process_tree lists
 * every numeric /proc entry, asks parent_of for its parent, builds a map from parent to children
 * and walks it from the root; tree_proportional_set_size then adds up each member's Pss from
 * smaps_rollup. A process that ends between the listing and a read is skipped by parent_of or
 * counted as zero by proportional_set_size.
 */
#include "sandbox/process_memory.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pos::sandbox {

std::optional<pid_t> parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The command name may hold spaces and parentheses: the fields go on after the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // After the last ')' come the state letter and then the parent id: for "12 (a b) S 7 ..." this
    // reads "S" and then 7.
    if (!(fields >> state >> parent)) return std::nullopt;
    return parent;
}

std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
        if (const auto parent = parent_of(pid)) children.emplace(*parent, pid);
    }
    std::vector<pid_t> tree{root};
    // The vector grows while it is walked: index i reaches the children appended behind it, so
    // each generation is added after the one above it, and the loop ends when no new child is
    // added.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

std::optional<std::uint64_t> proportional_set_size(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) {
            std::istringstream fields(line.substr(4));
            std::uint64_t kib = 0;
            // smaps_rollup gives Pss in kB, so "Pss: 1200 kB" returns 1200 * 1024 = 1228800 bytes.
            if (fields >> kib) return kib * 1024;
        }
    }
    return std::nullopt;
}

std::uint64_t tree_proportional_set_size(pid_t root) {
    std::uint64_t total = 0;
    for (const auto pid : process_tree(root)) total += proportional_set_size(pid).value_or(0);
    return total;
}

}  // namespace pos::sandbox
