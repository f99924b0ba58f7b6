// A stack overflow on any thread of ours: a report naming the thread, then death by the fault, with
// no other outcome whatever standard error is.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <regex>
#include <string>

#include "integration/shell/start_up_child.h"
#include "shell/start_up.h"

namespace pos::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kEnvironment{"PATH=/usr/bin:/bin"};

struct Overflow {
    std::string name;
    std::string mode;
    std::string thread;
};

void PrintTo(const Overflow& overflow, std::ostream* out) { *out << overflow.name; }

class StackOverflow : public ::testing::TestWithParam<Overflow> {};

TEST_P(StackOverflow, ReportsTheThreadAndDiesOfTheFault) {
    const Overflow& overflow = GetParam();
    const StartUpRun run = run_start_up_child({start_up_probe(), overflow.mode}, kEnvironment);
    EXPECT_EQ(run.signal, SIGSEGV) << run.error;

    std::smatch match;
    const std::regex report("stack overflow in thread '([^']*)' \\(id (\\d+)\\)\n");
    ASSERT_TRUE(std::regex_search(run.error, match, report)) << run.error;
    EXPECT_EQ(match[1], overflow.thread);
    const long id = std::stol(match[2]);
    if (overflow.thread == "main") {
        EXPECT_EQ(id, run.pid);
    } else {
        EXPECT_NE(id, run.pid);
    }
    // One report, and no fatal report besides it.
    EXPECT_EQ(run.error.find("stack overflow"), run.error.rfind("stack overflow"));
    EXPECT_THAT(run.error, Not(HasSubstr("fatal error")));
}

TEST_P(StackOverflow, DiesOfTheFaultWithoutAStandardErrorToWriteTo) {
    for (ErrorStream stream : {ErrorStream::closed, ErrorStream::broken_pipe}) {
        const StartUpRun run = run_start_up_child({start_up_probe(), GetParam().mode}, kEnvironment, stream);
        EXPECT_EQ(run.signal, SIGSEGV) << (stream == ErrorStream::closed ? "closed" : "broken pipe");
    }
}

INSTANTIATE_TEST_SUITE_P(StartUp, StackOverflow,
                         ::testing::Values(Overflow{"main_thread", "overflow-main", "main"},
                                           Overflow{"context_thread", "context-overflows",
                                                    std::string(shell::CONTEXT_THREAD_NAME)}),
                         [](const auto& info) { return info.param.name; });

// A fault that is no stack overflow keeps its default action and gets no report.
TEST(StackOverflow, OtherFaultsAreLeftToTheirDefaultAction) {
    const StartUpRun run = run_start_up_child({start_up_probe(), "fault"}, kEnvironment);
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_THAT(run.error, Not(HasSubstr("stack overflow")));
}

}  // namespace
}  // namespace pos::testing
