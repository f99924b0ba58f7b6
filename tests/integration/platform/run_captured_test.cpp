#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/stand_in_program.h"
#include "platform/linux/child_process.h"
#include "platform/linux/pipe_drain.h"
#include "platform/process.h"
#include "sandbox/temp_dir.h"

namespace pos::platform {
namespace {

using pos::sandbox::TempDir;
using pos::testing::no_child_left;
using pos::testing::write_stand_in;

// Runs the stand-in "prog" written into a fresh folder with `body`; only that folder is searched.
class RunCaptured : public ::testing::Test {
protected:
    std::expected<CapturedOutput, OsError> run(std::string_view body,
                                               std::vector<std::string> arguments = {}) {
        write_stand_in(folder_, "prog", body);
        return run_captured("prog", arguments, ProgramSearch{folder_.path(), std::nullopt});
    }

    TempDir folder_{"run-captured"};
};

// Names every descriptor among 0 to 9 and `extra` that the script's shell holds (the shell keeps
// its own at 10 and above).
std::string body_listing_descriptors(int extra) {
    return fmt::format("for fd in 0 1 2 3 4 5 6 7 8 9 {}; do\n"
                       "  [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd\n"
                       "done\n"
                       "exit 0\n",
                       extra);
}

TEST_F(RunCaptured, ReadsManyMegabytesOnBothPipesWithoutStalling) {
    // 16 MiB on each pipe, switching between them every MiB: a reader that drains one pipe before
    // the other leaves the child blocked on a full pipe. The time-out turns such a stall into a
    // failure (exit code 137) instead of a hung test.
    const auto result = run(R"(exec timeout -s KILL 60 sh -c '
i=0
while [ $i -lt 16 ]; do
  head -c 1048576 /dev/zero | tr "\0" o
  head -c 1048576 /dev/zero | tr "\0" e >&2
  i=$((i + 1))
done')");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0u);
    constexpr std::size_t kSixteenMiB = 16u << 20;
    ASSERT_EQ(result->standard_output.size(), kSixteenMiB);
    ASSERT_EQ(result->standard_error.size(), kSixteenMiB);
    EXPECT_EQ(std::ranges::count(result->standard_output, 'o'), static_cast<std::ptrdiff_t>(kSixteenMiB));
    EXPECT_EQ(std::ranges::count(result->standard_error, 'e'), static_cast<std::ptrdiff_t>(kSixteenMiB));
    EXPECT_TRUE(no_child_left());
}

TEST_F(RunCaptured, KeepsTheBytesExactlyAsWritten) {
    const auto result = run(R"(printf 'a\000b\377\r\n' ; printf '\376err\000' >&2)");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standard_output, std::string("a\0b\xFF\r\n", 6));
    EXPECT_EQ(result->standard_error, std::string("\xFE" "err\0", 5));
}

TEST_F(RunCaptured, PassesEachArgumentUnchanged) {
    const auto result = run(R"(for a in "$@"; do printf '[%s]' "$a"; done)",
                            {"-e", "", "two words", "\"quoted\"", "back\\slash", "$HOME", "*"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standard_output, "[-e][][two words][\"quoted\"][back\\slash][$HOME][*]");
}

TEST_F(RunCaptured, InheritsEnvironmentAndCurrentFolder) {
    TempDir here("run-captured-cwd");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    ::setenv("POS_TEST_INHERITED", "from parent", 1);
    const auto result = run(R"sh(printf '%s|%s' "$POS_TEST_INHERITED" "$(pwd -P)")sh");
    ::unsetenv("POS_TEST_INHERITED");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standard_output, "from parent|" + std::filesystem::canonical(here.path()).string());
}

TEST_F(RunCaptured, ChildGetsOnlyItsThreeStandardDescriptors) {
    // A descriptor that some library opened without close-on-exec must not reach the child.
    const int leaked = ::fcntl(STDERR_FILENO, F_DUPFD, 100);
    ASSERT_GE(leaked, 100);
    const auto result = run(body_listing_descriptors(leaked));
    ::close(leaked);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standard_error, "");
    EXPECT_EQ(result->standard_output, "0 1 2 ");
}

struct ExitCase {
    std::string name;
    std::string body;
    std::uint32_t exit_code;

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
};

class RunCapturedExit : public RunCaptured, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RunCapturedExit, ReportsTheExitCodeAndLeavesNoChild) {
    // Programs that write to sockets commonly ignore SIGPIPE; the child must not inherit that.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    const auto result = run(GetParam().body);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, GetParam().exit_code);
    EXPECT_EQ(result->standard_output, "before\n");
    EXPECT_TRUE(no_child_left());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCapturedExit,
    ::testing::Values(ExitCase{"Success", "echo before; exit 0", 0},
                      ExitCase{"Failure", "echo before; exit 1", 1},
                      ExitCase{"HighestStatus", "echo before; exit 255", 255},
                      // A signal's end is never a success: 128 plus the signal number.
                      ExitCase{"KilledBySigkill", "echo before; kill -KILL $$", 128 + 9},
                      ExitCase{"KilledBySigterm", "echo before; kill -TERM $$", 128 + 15},
                      ExitCase{"KilledBySigpipe", "echo before; kill -PIPE $$", 128 + 13}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST(ChildProcess, IsWaitedForWhenDroppedWithoutAWait) {
    std::vector<std::string> arguments{"true"};
    pid_t pid;
    {
        auto child =
            ChildProcess::spawn("/bin/true", arguments, {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO});
        ASSERT_TRUE(child.has_value());
        pid = child->pid();
    }
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(DrainPipes, AReadErrorStillDrainsTheOtherPipeToItsEnd) {
    // A directory polls as readable and fails every read with EISDIR: a real read error.
    TempDir folder("drain");
    UniqueFd broken(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(broken);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);

    // Far more than a pipe holds. Once the reader gives up, its end is closed and the writer
    // stops with EPIPE (ignored here, not fatal), so a reader that stopped early shows as a
    // short count rather than a hang.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    constexpr std::size_t kTotal = 4u << 20;
    std::size_t written = 0;
    std::thread writer([fd = std::move(write_end), &written] {
        const std::string chunk(64 * 1024, 'x');
        while (written < kTotal) {
            const auto sent = ::write(fd.get(), chunk.data(), chunk.size());
            if (sent <= 0) return;
            written += static_cast<std::size_t>(sent);
        }
    });
    const auto drained = drain_pipes(std::move(broken), std::move(read_end));
    writer.join();
    ::sigaction(SIGPIPE, &previous, nullptr);

    ASSERT_FALSE(drained.has_value());
    EXPECT_EQ(drained.error(), EISDIR);
    EXPECT_EQ(written, kTotal);
}

}  // namespace
}  // namespace pos::platform
