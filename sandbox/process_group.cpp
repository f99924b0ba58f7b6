#include "sandbox/process_group.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace pos::sandbox {
namespace {

using namespace std::chrono_literals;

constexpr auto KILLED_LIMIT = 5s;
constexpr auto POLL_STEP = 20ms;

// Reaps the members of the group that ended as children of this process.
void reap_ended(pid_t group) {
    while (::waitpid(-group, nullptr, WNOHANG) > 0) {
    }
}

bool wait_until_gone(pid_t group, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        reap_ended(group);
        if (!process_group_alive(group)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_STEP);
    }
}

}  // namespace

// Without it the orphans go to init, which reaps them too: end_process_group still works, only
// later, so a refusal is not an error.
void become_subreaper() { (void)::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// The kernel keeps a group's id from being reused while any member, zombies included, is left, so
// an empty group cannot be mistaken for a new one of the same number.
bool process_group_alive(pid_t group) { return !(::kill(-group, 0) != 0 && errno == ESRCH); }

bool end_process_group(pid_t group, std::chrono::milliseconds grace) {
    if (group <= 1) return true;
    if (wait_until_gone(group, std::chrono::steady_clock::now() + grace)) return true;
    ::kill(-group, SIGKILL);
    return wait_until_gone(group, std::chrono::steady_clock::now() + KILLED_LIMIT);
}

}  // namespace pos::sandbox
