#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/linux/thread_record.h"
#include "platform/threads.h"

namespace pos::platform {
namespace detail {

ThreadRecord& this_thread_record() noexcept {
    // constinit and trivially destructible: no guard variable, so a signal handler may touch it.
    thread_local constinit ThreadRecord record{};
    return record;
}

}  // namespace detail

namespace {

// Far more than the report needs; the system's own minimum for signal stacks may be larger.
constexpr std::size_t kAlternateStackSize = 64 * 1024;

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

struct StackBounds {
    std::uintptr_t low = 0;
    std::size_t guard_size = 0;
};

StackBounds calling_thread_stack() {
    StackBounds bounds;
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return bounds;
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0)
        bounds.low = reinterpret_cast<std::uintptr_t>(low);
    ::pthread_attr_getguardsize(&attributes, &bounds.guard_size);
    ::pthread_attr_destroy(&attributes);
    return bounds;
}

// An alternate signal stack for the calling thread, with an inaccessible page below it so that a
// handler that ran out of it faults instead of writing over other memory.
class AlternateStack {
public:
    AlternateStack() {
        const std::size_t page = page_size();
        const std::size_t wanted =
            std::max(kAlternateStackSize, static_cast<std::size_t>(::sysconf(_SC_SIGSTKSZ)));
        usable_ = (wanted + page - 1) / page * page;
        mapped_size_ = usable_ + page;
        void* mapped = ::mmap(nullptr, mapped_size_, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapped == MAP_FAILED) return;
        mapped_ = static_cast<char*>(mapped);
        ::mprotect(mapped_, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = mapped_ + page;
        stack.ss_size = usable_;
        if (::sigaltstack(&stack, &previous_) != 0) {
            ::munmap(mapped_, mapped_size_);
            mapped_ = nullptr;
        }
    }

    ~AlternateStack() {
        if (mapped_ == nullptr) return;
        // The stack is handed back before it is unmapped, so no signal can land on freed memory.
        if (previous_.ss_flags & SS_DISABLE) {
            stack_t disabled{};
            disabled.ss_flags = SS_DISABLE;
            ::sigaltstack(&disabled, nullptr);
        } else {
            ::sigaltstack(&previous_, nullptr);
        }
        ::munmap(mapped_, mapped_size_);
    }

    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    char* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
    std::size_t usable_ = 0;
    stack_t previous_{};
};

}  // namespace

struct ThreadIdentity::State {
    std::string name;
    detail::ThreadRecord previous_record;
    AlternateStack alternate_stack;
};

ThreadIdentity::ThreadIdentity(std::string name) : state_(std::make_unique<State>()) {
    state_->name = std::move(name);
    detail::ThreadRecord& record = detail::this_thread_record();
    state_->previous_record = record;
    const StackBounds bounds = calling_thread_stack();
    record.stack_low = bounds.low;
    record.guard_size = bounds.guard_size;
    record.name_size = state_->name.size();
    record.name = state_->name.c_str();
    // The handler runs on this thread; it must not see the record half written.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

ThreadIdentity::~ThreadIdentity() {
    detail::this_thread_record() = state_->previous_record;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

std::string_view current_thread_name() {
    const detail::ThreadRecord& record = detail::this_thread_record();
    if (record.name == nullptr) return {};
    return {record.name, record.name_size};
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::gettid()); }

}  // namespace pos::platform
