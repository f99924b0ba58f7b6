// What a run of the shell leaves behind once its object is gone: no process of its group, whether
// the program's descendants end by themselves a moment after it, would never end, or the program
// itself still runs; orphans come back to the test process in the meantime, and the test's other
// children are left to whoever waits for them. /bin/sh stands in for the shell, with a background
// job in the part of WebKit's processes.

#include "sandbox/shell_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sandbox/child_process.h"
#include "sandbox/process_group.h"
#include "sandbox/process_memory.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using namespace std::chrono_literals;

struct EndingCase {
    const char* name;
    // Prints the background job's process id; the job finishes by making $HOME/done once
    // $HOME/go exists, unless it is a plain sleep.
    const char* script;
    bool program_ends;
    std::chrono::milliseconds grace;
    bool job_finishes;
};

constexpr const char* WAITING_JOB =
    "(while [ ! -e \"$HOME/go\" ]; do sleep 0.05; done; mkdir \"$HOME/done\") & echo $!";

class ShellRunEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ShellRunEnding, LeavesNoProcessOfItsGroupAndOtherChildrenAlone) {
    const auto& param = GetParam();
    ChildOptions sleeper;
    sleeper.argv = {"sleep", "1000"};
    sleeper.environment = environment_with({});
    ChildProcess other(sleeper);
    UserFolders user;
    ShellOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", param.script};
    options.descendants_grace = param.grace;
    pid_t group = 0;
    {
        ShellRun run(options, user);
        group = run.pid();
        if (param.program_ends) {
            const auto status = run.wait_for_exit();
            ASSERT_TRUE(status) << run.standard_error();
            EXPECT_EQ(status->code, 0) << describe(*status);
            const pid_t job = std::stoi(run.standard_output());
            EXPECT_EQ(parent_of(job), getpid()) << "the orphaned job was not handed to the test process";
            EXPECT_TRUE(process_group_alive(group));
        }
        std::ofstream(user.home() / "go").close();
    }
    EXPECT_FALSE(process_group_alive(group));
    EXPECT_EQ(std::filesystem::exists(user.home() / "done"), param.job_finishes);
    EXPECT_TRUE(other.running());
    EXPECT_EQ(other.kill_and_wait().signal, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Descendants, ShellRunEnding,
    ::testing::Values(EndingCase{"EndingByThemselvesAreWaitedFor", WAITING_JOB, true, 60s, true},
                      EndingCase{"NeverEndingAreKilledAfterTheGrace", "sleep 1000 & echo $!", true, 200ms, false},
                      EndingCase{"AreKilledWithAProgramStillRunning",
                                 "sleep 1000 & echo $!; exec sleep 1000", false, 60s, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pos::e2e
