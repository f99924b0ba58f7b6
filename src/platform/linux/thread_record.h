#pragma once

#include <cstddef>
#include <cstdint>

namespace pos::platform::detail {

// What the fault handler needs to know of the thread it runs on. It is read inside a signal handler,
// so it is plain data in the thread's static storage: no allocation, no lazy initialisation.
struct ThreadRecord {
    const char* name = nullptr;  // the identity's name; null for a thread without one
    std::size_t name_size = 0;
    std::uintptr_t stack_low = 0;  // lowest usable address of the stack; 0 when unknown
    std::size_t guard_size = 0;    // size of the inaccessible area the system keeps below it
};

// The calling thread's record.
ThreadRecord& this_thread_record() noexcept;

}  // namespace pos::platform::detail
