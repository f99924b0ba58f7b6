#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/linux/thread_record.h"
#include "platform/threads.h"

namespace pos::platform {
namespace {

// How far below the lowest usable stack address a fault still counts as the stack's: the system's
// guard area, or, where it reports none (the main thread, whose stack the kernel grows on demand),
// the gap the kernel keeps below a growing stack. A frame larger than a page can land anywhere in it.
constexpr std::size_t kGuardReach = 1024 * 1024;

// What the handler reads: the actions in place before ours, so that a fault that is not a stack
// overflow reaches them as if ours were not there, and the page size (sysconf is not safe to call in
// a handler). Written once, when the handler is installed.
struct HandlerState {
    struct sigaction segmentation {};
    struct sigaction bus {};
    std::uintptr_t page_size = 0;
};

HandlerState& handler_state() {
    static constinit HandlerState state{};
    return state;
}

bool in_guard_area(std::uintptr_t address, const detail::ThreadRecord& record) {
    if (record.stack_low == 0 || address == 0) return false;
    const std::uintptr_t page = handler_state().page_size;
    const std::uintptr_t reach = record.guard_size > kGuardReach ? record.guard_size : kGuardReach;
    const std::uintptr_t floor = record.stack_low > reach ? record.stack_low - reach : 0;
    return address >= floor && address < record.stack_low + page;
}

// Everything below runs inside the signal handler: only async-signal-safe calls, no allocation.

void append(char*& out, const char* end, std::string_view text) {
    for (char c : text) {
        if (out == end) return;
        *out++ = c;
    }
}

void append_number(char*& out, const char* end, std::uint64_t value) {
    std::array<char, 20> digits;
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0 && out != end) *out++ = digits[--count];
}

void write_report(const detail::ThreadRecord& record) {
    // The process is about to die of the fault anyway; a reader that has gone must not make it die
    // of a broken pipe instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    std::array<char, 512> buffer;
    char* out = buffer.data();
    const char* end = buffer.data() + buffer.size();
    append(out, end, "\nstack overflow in thread '");
    append(out, end,
           record.name != nullptr ? std::string_view(record.name, record.name_size) : UNNAMED_THREAD);
    append(out, end, "' (id ");
    append_number(out, end, static_cast<std::uint64_t>(::gettid()));
    append(out, end, ")\n");

    const char* next = buffer.data();
    while (next < out) {
        const ssize_t written = ::write(STDERR_FILENO, next, static_cast<std::size_t>(out - next));
        if (written > 0) {
            next += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // closed or broken: the report is dropped, the outcome stays the same
        }
    }
}

void restore_default(int signal) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(signal, &default_action, nullptr);
}

void pass_on(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = signal == SIGBUS ? handler_state().bus : handler_state().segmentation;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    restore_default(signal);
    // A fault of the processor comes back when the faulting instruction runs again; a signal that
    // was sent has to be sent again. It stays pending until this handler returns.
    if (info->si_code <= 0) ::raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const detail::ThreadRecord& record = detail::this_thread_record();
    const bool from_the_processor = info->si_code > 0;
    if (from_the_processor && in_guard_area(reinterpret_cast<std::uintptr_t>(info->si_addr), record)) {
        write_report(record);
        // On return the faulting instruction runs again and the default action ends the process,
        // so it dies of the fault, with the status a stack overflow gives.
        restore_default(signal);
    } else {
        pass_on(signal, info, context);
    }
    errno = saved_errno;
}

}  // namespace

void install_stack_overflow_report() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        // SA_ONSTACK: an overflowed stack has no room left for the handler itself.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        HandlerState& state = handler_state();
        state.page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        ::sigaction(SIGSEGV, &action, &state.segmentation);
        ::sigaction(SIGBUS, &action, &state.bus);
    });
}

}  // namespace pos::platform
