/*
 * Forks and execs a program that keeps the demo's standard output and error, reads standard input
 * from /dev/null and inherits no other descriptors, in a process group of its own. The child
 * checks getppid after setting its parent-death signal, so a parent that died before prctl is not
 * missed. Both sides call setpgid, so the group exists whichever side runs first.
 */
#include "terminal_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pos::demo {

TerminalChild::TerminalChild(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        setpgid(0, 0);
        const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null_fd >= 0) dup2(null_fd, 0);
        close_range(3, ~0U, 0);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

TerminalChild::~TerminalChild() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    // Waits again only when interrupted, so the destructor returns once the killed child is
    // reaped.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool TerminalChild::running() {
    if (reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

}  // namespace pos::demo
