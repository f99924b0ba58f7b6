#include <pthread.h>

#include <algorithm>
#include <climits>
#include <exception>

#include "platform/threads.h"

namespace pos::platform {
namespace {

// The kernel keeps 16 bytes of a thread's name, the terminating NUL among them.
constexpr std::size_t kSystemNameBytes = 15;

// The longest start of `name` that fits the system's name and ends at a character boundary.
std::string system_name_of(std::string_view name) {
    std::size_t size = std::min(name.size(), kSystemNameBytes);
    while (size > 0 && size < name.size() && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return std::string(name.substr(0, size));
}

struct StartData {
    ThreadSettings settings;
    std::move_only_function<void()> body;
};

void* thread_main(void* raw) noexcept {
    std::unique_ptr<StartData> start(static_cast<StartData*>(raw));
    // Named from inside, so the name is in place before the body does anything a debugger might see.
    ::pthread_setname_np(::pthread_self(), system_name_of(start->settings.system_name).c_str());
    {
        ThreadIdentity identity(std::move(start->settings.name));
        // noexcept: an exception that escapes the body ends the process here.
        start->body();
    }
    return nullptr;
}

// pthread attributes, destroyed on every path.
class Attributes {
public:
    Attributes() : result_(::pthread_attr_init(&attributes_)) {}
    ~Attributes() {
        if (result_ == 0) ::pthread_attr_destroy(&attributes_);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    int result() const { return result_; }
    pthread_attr_t* get() { return &attributes_; }

private:
    pthread_attr_t attributes_;
    int result_;
};

}  // namespace

struct Thread::State {
    pthread_t handle;
};

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (state_) ::pthread_join(state_->handle, nullptr);
        state_ = std::move(other.state_);
    }
    return *this;
}

Thread::~Thread() {
    if (state_) ::pthread_join(state_->handle, nullptr);
}

std::expected<Thread, std::int32_t> Thread::start(ThreadSettings settings,
                                                  std::move_only_function<void()> body) {
    Attributes attributes;
    if (attributes.result() != 0) return std::unexpected(attributes.result());
    // A size of our own means no environment setting or process limit picks the stack size. glibc
    // maps the stack without committing it: only the pages the thread touches take memory.
    if (settings.stack_size != 0) {
        const std::size_t size = std::max<std::size_t>(settings.stack_size, PTHREAD_STACK_MIN);
        if (const int set = ::pthread_attr_setstacksize(attributes.get(), size); set != 0)
            return std::unexpected(set);
    }
    auto start = std::make_unique<StartData>(StartData{std::move(settings), std::move(body)});
    auto state = std::make_unique<State>();
    if (const int created = ::pthread_create(&state->handle, attributes.get(), thread_main, start.get());
        created != 0) {
        return std::unexpected(created);
    }
    static_cast<void>(start.release());  // the thread owns it now
    return Thread(std::move(state));
}

std::expected<void, std::int32_t> Thread::join() && {
    const std::unique_ptr<State> spent = std::move(state_);
    if (const int joined = ::pthread_join(spent->handle, nullptr); joined != 0)
        return std::unexpected(joined);
    return {};
}

}  // namespace pos::platform
