// Preloaded into a program under test, this stands in for a system that refuses one thread service:
// with REFUSE_THREAD_CREATION, pthread_create fails with EAGAIN (no room for the stack) for every
// thread that asks for a stack of 8 MiB or more, while smaller threads start as usual; with
// REFUSE_THREAD_JOIN, pthread_join fails with EDEADLK after the thread has really ended, so that
// nothing of the program outlives the failure.

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>

namespace {

constexpr std::size_t kRefusedStackSize = 8 * 1024 * 1024;

template <class Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

#ifdef REFUSE_THREAD_CREATION
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    std::size_t stack_size = 0;
    if (attributes != nullptr && pthread_attr_getstacksize(attributes, &stack_size) == 0 &&
        stack_size >= kRefusedStackSize) {
        return EAGAIN;
    }
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = next_definition<Create>("pthread_create");
    return next(thread, attributes, start, argument);
}
#endif

#ifdef REFUSE_THREAD_JOIN
int pthread_join(pthread_t thread, void** result) {
    using Join = int (*)(pthread_t, void**);
    static const Join next = next_definition<Join>("pthread_join");
    if (const int joined = next(thread, result); joined != 0) return joined;
    return EDEADLK;
}
#endif
}
