#pragma once

#include <csignal>
#include <optional>

#include "platform/linux/unique_fd.h"

namespace pos::demo {

// Turns Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) into a readable descriptor, so that
// the demo stops what it started in order and removes its temporary files instead of dying on the
// spot. Handlers, unlike a blocked signal mask, do not pass on to the programs the demo starts.
// One at a time: the handler can reach nothing but a single descriptor.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop signal has arrived.
    int descriptor() const { return read_end_.get(); }
    // The first stop signal that arrived, if any.
    std::optional<int> received();

private:
    platform::UniqueFd read_end_;
    platform::UniqueFd write_end_;
    std::optional<int> received_;
    struct sigaction previous_[3]{};
};

}  // namespace pos::demo
