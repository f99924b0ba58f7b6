// Every way start-up ends, through the program's own start routine and start-up in a child process
// (the start-up probe): the exit code, and what standard error gets, in order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "context/build_settings.h"
#include "integration/shell/start_up_child.h"
#include "shell/fatal_error.h"
#include "shell/start_up.h"

namespace pos::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::vector<std::string> probe_command(const std::string& mode, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{start_up_probe(), mode};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

std::vector<std::string> environment_with(const std::string& shim) {
    std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
    if (!shim.empty()) environment.push_back("LD_PRELOAD=" + thread_shim(shim));
    return environment;
}

// One fatal report: the thread's name and system id, the source location, the message.
struct Report {
    std::string thread;
    long id;
    std::string message;
};

std::vector<Report> fatal_reports(const std::string& error) {
    static const std::regex report(
        R"(fatal error in thread '([^']*)' \(id (\d+)\) at [^\n:]+\.cpp:\d+:\d+:\n([^\n]*)\n)");
    std::vector<Report> reports;
    for (std::sregex_iterator it(error.begin(), error.end(), report), end; it != end; ++it) {
        reports.push_back({(*it)[1], std::stol((*it)[2]), (*it)[3]});
    }
    return reports;
}

struct FatalPath {
    std::string name;
    std::string mode;
    std::string shim;           // the system service refused, if any
    std::string thread;         // the thread whose report comes first
    std::string message_start;  // the start of its message
    bool context_line = false;  // the context's fixed line follows the report
};

void PrintTo(const FatalPath& path, std::ostream* out) { *out << path.name; }

const std::vector<FatalPath> kFatalPaths{
    {"thread_not_created", "starts", "creation", "main",
     "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)"},
    {"thread_not_joined", "starts", "join", "main",
     "failed to join on thread: Resource deadlock avoided (os error 35)"},
    {"context_fails", "context-fails", "", std::string(shell::CONTEXT_THREAD_NAME),
     "unexpected error result: invalid URL", true},
    {"application_not_built", "build-fails", "", "main",
     "an error occurred while running the application: BuildError { reason: \"no display to open\" }"},
    {"fatal_error_escapes_main", "fatal-in-main", "", "main", "probe: a fatal error escapes main"},
    {"exception_escapes_main", "exception-in-main", "", "main", "probe: an exception escapes main"},
};

class StartUpFatalPath : public ::testing::TestWithParam<FatalPath> {};

TEST_P(StartUpFatalPath, EndsWithTheFatalExitCodeAfterOneReportOfTheFailingThread) {
    const FatalPath& path = GetParam();
    const StartUpRun run = run_start_up_child(probe_command(path.mode), environment_with(path.shim));

    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, shell::FATAL_EXIT_CODE) << run.error;
    // No application was ever reached.
    EXPECT_THAT(run.output, IsEmpty());

    const std::vector<Report> reports = fatal_reports(run.error);
    ASSERT_EQ(reports.size(), 1u) << run.error;
    EXPECT_EQ(reports[0].thread, path.thread);
    EXPECT_THAT(reports[0].message, ::testing::StartsWith(path.message_start));
    // The main thread's system id is the process id; any other thread has one of its own.
    if (path.thread == "main") {
        EXPECT_EQ(reports[0].id, run.pid);
    } else {
        EXPECT_GT(reports[0].id, 0);
        EXPECT_NE(reports[0].id, run.pid);
    }

    const std::string line(shell::CONTEXT_CREATION_FAILED_LINE);
    if (path.context_line) {
        // The context thread's report first, then the main thread's one line, last and once.
        EXPECT_THAT(run.error, EndsWith("\n" + line)) << run.error;
        EXPECT_EQ(run.error.find(line), run.error.size() - line.size());
    } else {
        EXPECT_THAT(run.error, Not(HasSubstr(line)));
    }
}

// Started from the desktop the program has no standard error at all, or one whose reader is gone:
// nothing it writes there may change how it ends (nor may it die of a broken pipe).
TEST_P(StartUpFatalPath, EndsTheSameWithoutAStandardErrorToWriteTo) {
    const FatalPath& path = GetParam();
    for (ErrorStream stream : {ErrorStream::closed, ErrorStream::broken_pipe}) {
        const StartUpRun run =
            run_start_up_child(probe_command(path.mode), environment_with(path.shim), stream);
        EXPECT_EQ(run.signal, 0) << (stream == ErrorStream::closed ? "closed" : "broken pipe");
        EXPECT_EQ(run.exit_code, shell::FATAL_EXIT_CODE)
            << (stream == ErrorStream::closed ? "closed" : "broken pipe");
        EXPECT_THAT(run.output, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpFatalPath, ::testing::ValuesIn(kFatalPaths),
                         [](const auto& info) { return info.param.name; });

TEST(StartUp, HandsTheBuiltContextToTheApplicationWhichEndsTheProcess) {
    const StartUpRun run = run_start_up_child(probe_command("starts"), environment_with(""));
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.output, "application running: " + std::string(context::APP_IDENTIFIER) + "\n");
    EXPECT_THAT(run.error, IsEmpty());
}

TEST(StartUp, MainThatReturnsEndsTheProcessWithZero) {
    const StartUpRun run = run_start_up_child(probe_command("returns"), environment_with(""));
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_THAT(run.error, IsEmpty());
}

// Each thread keeps the system's own name apart from the name its reports show: the main thread
// keeps the program's name in the system, the context thread gets a short form that fits.
TEST(StartUp, ThreadsCarryTheirReportNamesAndASystemName) {
    const StartUpRun run = run_start_up_child(probe_command("names"), environment_with(""));
    ASSERT_EQ(run.exit_code, 0) << run.error;
    EXPECT_THAT(run.output, HasSubstr("main thread: start-up-probe|main\n"));
    EXPECT_THAT(run.output,
                HasSubstr(std::string("context thread: ") + std::string(shell::CONTEXT_THREAD_SYSTEM_NAME) +
                          "|" + std::string(shell::CONTEXT_THREAD_NAME) + "\n"));
    EXPECT_LE(shell::CONTEXT_THREAD_SYSTEM_NAME.size(), 15u);
}

// Nothing of start-up reads the command line: options that GTK or a shell would take mean nothing.
TEST(StartUp, ArgumentsChangeNothing) {
    const std::vector<std::string> arguments{"--help", "--display=:99", "-v", "--", "store", ""};
    for (const std::string mode : {"starts", "build-fails", "context-fails"}) {
        const StartUpRun plain = run_start_up_child(probe_command(mode), environment_with(""));
        const StartUpRun with_arguments =
            run_start_up_child(probe_command(mode, arguments), environment_with(""));
        EXPECT_EQ(with_arguments.exit_code, plain.exit_code) << mode;
        EXPECT_EQ(with_arguments.output, plain.output) << mode;
        // The same text, but for the thread ids.
        const std::regex id(R"(\(id \d+\))");
        EXPECT_EQ(std::regex_replace(with_arguments.error, id, "(id)"),
                  std::regex_replace(plain.error, id, "(id)"))
            << mode;
    }
}

}  // namespace
}  // namespace pos::testing
