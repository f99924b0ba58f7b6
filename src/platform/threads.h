#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pos::platform {

// What a thread of ours is started with.
struct ThreadSettings {
    // The name that reports show, whole.
    std::string name;
    // The short form that the system's own thread list (debuggers, `ps -L`) shows. The system may
    // hold only its first bytes: it is cut at a character boundary to fit.
    std::string system_name;
    // Stack reserved for the thread: address space only, pages are committed as they are touched.
    std::size_t stack_size = 0;
};

// The calling thread's identity for reports, for as long as this object lives: the thread's name,
// its stack bounds, and an alternate signal stack on which a stack overflow can still be reported.
// The system's own name of the thread is left as it is. One per thread; not movable.
class ThreadIdentity {
public:
    explicit ThreadIdentity(std::string name);
    ~ThreadIdentity();
    ThreadIdentity(const ThreadIdentity&) = delete;
    ThreadIdentity& operator=(const ThreadIdentity&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The calling thread's name for reports; empty for a thread that has no identity of ours.
std::string_view current_thread_name();

// What reports show as the name of a thread that has no identity of ours (one the libraries started).
inline constexpr std::string_view UNNAMED_THREAD = "<unnamed>";

// The system's id of the calling thread, as debuggers and the system's thread list show it.
std::uint64_t current_thread_id();

// Installs, once for the process, the handler that recognises a stack overflow on a thread with an
// identity of ours: it writes "stack overflow in thread '<name>' (id <id>)" to standard error and
// lets the process die of the fault, as it would have without the handler. Every other fault goes
// on to the handler installed before this one, or to the default action.
void install_stack_overflow_report();

// A thread of ours: started with its settings and an identity, running `body` once. `body` must not
// let an exception escape (the process would end at once). Join it exactly once; a handle that goes
// unjoined joins the thread first.
class Thread {
public:
    // Fails with the system error code when the thread cannot be created.
    static std::expected<Thread, std::int32_t> start(ThreadSettings settings,
                                                     std::move_only_function<void()> body);

    // Waits without a time limit until the thread has ended. The handle is spent either way; fails
    // with the system error code of the wait.
    std::expected<void, std::int32_t> join() &&;

    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    ~Thread();

private:
    struct State;
    explicit Thread(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pos::platform
