#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace pos::bench {

// The summed resident set size of a process and all its descendants, in bytes.
std::uint64_t tree_resident_set_size(pid_t root);

// Sets the peak resident size (VmHWM) of a process and its descendants back to their resident
// size now, so that a later read tells the peak of what came between. Processes that refuse it
// keep their peak since start.
void reset_tree_peak_resident_size(pid_t root);

// One process of a tree: its name (the kernel's, which may be cut short), its resident size now and
// its peak resident size (VmHWM), in bytes.
struct ProcessResidence {
    pid_t pid = 0;
    std::string name;
    std::uint64_t resident = 0;
    std::uint64_t peak = 0;
};

// Every process of the tree that could be read. The processes need not have peaked at the same
// moment, so the sum of their peaks bounds the summed peak from above.
std::vector<ProcessResidence> tree_residence(pid_t root);

// Reads the summed resident set size of a process tree every `interval` on a thread of its own,
// from construction to stop(), and keeps the largest sum seen.
class ResidentPeakSampler {
public:
    explicit ResidentPeakSampler(pid_t root, std::chrono::microseconds interval = std::chrono::milliseconds(2));
    ~ResidentPeakSampler();
    ResidentPeakSampler(const ResidentPeakSampler&) = delete;
    ResidentPeakSampler& operator=(const ResidentPeakSampler&) = delete;

    // Stops sampling (once) and returns the largest sum seen, in bytes.
    std::uint64_t stop();
    std::uint64_t samples() const { return samples_; }

private:
    void run(pid_t root, std::chrono::microseconds interval);

    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> peak_{0};
    std::atomic<std::uint64_t> samples_{0};
    std::thread thread_;
};

}  // namespace pos::bench
