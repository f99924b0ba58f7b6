/*
 * Runs the admit-call tool as a child process and checks its exit code and the one JSON line it
 * prints. run_admit_call spawns it through posix_spawn with standard output on a pipe, and reads
 * that pipe to its end before waiting for the child. Each case then compares the text exactly, so
 * key order and escaping both count.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "context/build_settings.h"
#include "context/plugin_command.h"

extern char** environ;

namespace pos::context {
namespace {

struct ToolRun {
    int exit_code = -1;
    std::string out;
};

// Runs the tool with its four arguments and collects what it prints.
ToolRun run_admit_call(std::vector<std::string> args) {
    // The tool's path becomes argv[0]; the pointers below point into this by-value copy of args,
    // which lives until the function returns.
    args.insert(args.begin(), std::string(TOOLS_DIR) + "/admit-call");
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; dup2 onto its standard output does not
    // carry the flag over.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read below would never see end of file; the
    // child's copy closes when it exits.
    close(pipe_fds[1]);

    ToolRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    // Spawn failure is checked only after reading: with no child, the write end is already closed,
    // so the loop ends at once.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct ToolCase {
    std::vector<std::string> args;
    std::string line;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << fmt::format("{}", fmt::join(c.args, " ")); }

class AdmitCallTool : public testing::TestWithParam<ToolCase> {};

TEST_P(AdmitCallTool, PrintsTheDecisionAsOneJsonLine) {
    const ToolRun run = run_admit_call(GetParam().args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, GetParam().line + "\n");
}

const std::string STORE = fmt::format("https://{}", STORE_HOST);
const std::string ASSET_PAGE = fmt::format("{}://localhost/index.html", ASSET_SCHEME);

// The first three calls are admitted, each with different grants. The last three are refused with
// the command name quoted into the message, so an empty name leaves two spaces.
INSTANTIATE_TEST_SUITE_P(
    Calls, AdmitCallTool,
    testing::Values(ToolCase{{"print_raw", "main", "main", STORE + "/store/login"},
                             R"({"admitted":true,"grants":["remote"]})"},
                    ToolCase{{"list_printers", "main", "main", ASSET_PAGE},
                             R"({"admitted":true,"grants":["local"]})"},
                    ToolCase{{std::string(CHANNEL_FETCH_COMMAND), "other", "other", "https://evil.test"},
                             R"({"admitted":true,"grants":[]})"},
                    ToolCase{{"print_raw", "settings", "main", STORE},
                             R"({"refused":"Command print_raw not allowed by ACL"})"},
                    ToolCase{{"", "main", "main", STORE}, R"({"refused":"Command  not allowed by ACL"})"},
                    // The name comes back JSON-escaped.
                    ToolCase{{"say \"hi\"\\\n\t\x01", "main", "main", STORE},
                             R"({"refused":"Command say \"hi\"\\\n\t\u0001 not allowed by ACL"})"}));

TEST(AdmitCallTool, RejectsAnAddressThatIsNotAUrl) {
    const ToolRun run = run_admit_call({"print_raw", "main", "main", "not an address"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace pos::context
