#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pos::demo {

// A program the demo runs with its own standard output and error (the terminal the demo was
// started from), in a process group of its own so that Ctrl+C reaches the demo only, and dying with
// the demo. Killed and reaped when the object goes.
class TerminalChild {
public:
    explicit TerminalChild(std::vector<std::string> argv);
    ~TerminalChild();
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    // True while the program runs (one that ended is reaped here).
    bool running();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace pos::demo
