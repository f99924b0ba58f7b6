/*
 * Starts threads through Thread::start and reads back, from inside each thread, its report name,
 * the kernel's name from /proc/thread-self/comm, its stack size and its id. The settings are given
 * as {report name, system name, stack bytes}, with zero in the cases that leave the stack size
 * aside. The tests cover the report name being kept in full, the system name being cut, creation
 * failure, and ThreadIdentity setting the report name only for its own scope.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <string>

namespace pos::platform {
namespace {

// Reads the calling thread's name as the kernel holds it. The first line is read without its
// newline, and the result is empty if the file cannot be read.
std::string system_thread_name() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Asks the system for the calling thread's actual stack, which can be larger than the size
// requested.
std::size_t own_stack_size() {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    void* low = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// What the started thread saw of itself, zero or empty until it writes.
struct Seen {
    std::string report_name;
    std::string system_name;
    std::size_t stack_size = 0;
    std::uint64_t id = 0;
};

// The lambda writes seen by reference from the new thread. seen is read only after join returns,
// so the write comes first. If start fails, seen comes back default.
Seen run_thread(ThreadSettings settings) {
    Seen seen;
    auto thread = Thread::start(std::move(settings), [&seen] {
        seen = {std::string(current_thread_name()), system_thread_name(), own_stack_size(),
                current_thread_id()};
    });
    EXPECT_TRUE(thread.has_value());
    if (thread) {
        EXPECT_TRUE(std::move(*thread).join().has_value());
    }
    return seen;
}

TEST(Thread, RunsNamedWithItsStackReservedAndIsJoined) {
    // EXPECT_GE because the system may give more stack than the 8 MiB asked. The id must differ
    // from the test's own thread.
    const Seen seen = run_thread({"a thread with a long name of its own", "short-name", 8 * 1024 * 1024});
    EXPECT_EQ(seen.report_name, "a thread with a long name of its own");
    EXPECT_EQ(seen.system_name, "short-name");
    EXPECT_GE(seen.stack_size, 8u * 1024 * 1024);
    EXPECT_NE(seen.id, current_thread_id());
}

// Fifteen bytes pass whole, and sixteen lose the last byte. In the third case the fifteenth byte
// is the first of the last "é", so the whole character goes and fourteen bytes remain.
TEST(Thread, SystemNameIsCutToFifteenBytesAtACharacterBoundary) {
    EXPECT_EQ(run_thread({"x", "exactly-15-byte", 0}).system_name, "exactly-15-byte");
    EXPECT_EQ(run_thread({"x", "sixteen-bytes-xy", 0}).system_name, "sixteen-bytes-x");
    // "é" is two bytes: sixteen bytes in all, and the fifteenth would split the last one.
    EXPECT_EQ(run_thread({"x", "contexte-\xC3\xA9t\xC3\xA9\xC3\xA9", 0}).system_name,
              "contexte-\xC3\xA9t\xC3\xA9");
}

// A stack of 2^62 bytes cannot be reserved, so start must fail with a non-zero system error
// instead of a thread.
TEST(Thread, CreationFailureGivesTheSystemError) {
    // More address space than the machine can have.
    const auto thread = Thread::start({"x", "x", std::size_t{1} << 62}, [] {});
    ASSERT_FALSE(thread.has_value());
    EXPECT_NE(thread.error(), 0);
}

// Each ThreadIdentity sets the report name and gives back the previous one when it ends, so nested
// scopes unwind to "main" and then to the name from before. The kernel's thread name is left as it
// was throughout.
TEST(ThreadIdentity, NamesTheCallingThreadForReportsOnlyWhileItLives) {
    const std::string system_name = system_thread_name();
    const std::string outer(current_thread_name());
    {
        const ThreadIdentity identity("main");
        EXPECT_EQ(current_thread_name(), "main");
        {
            const ThreadIdentity inner("inner");
            EXPECT_EQ(current_thread_name(), "inner");
        }
        EXPECT_EQ(current_thread_name(), "main");
        // The system's name stays the program's.
        EXPECT_EQ(system_thread_name(), system_name);
    }
    EXPECT_EQ(current_thread_name(), outer);
}

}  // namespace
}  // namespace pos::platform
