#include <glib.h>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "context/build_settings.h"
#include "fixtures/fallback_page.h"

extern char** environ;

namespace pos::context {
namespace {

struct ToolRun {
    int exit_code = -1;
    std::string output;
};

// Runs the tool with these arguments (no shell in between) and collects its standard output.
ToolRun run_tool(const std::vector<std::string>& args) {
    const std::string program = std::string(TOOLS_DIR) + "/asset-request";
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::array<int, 2> pipe_ends{};
    if (pipe(pipe_ends.data()) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);

    ToolRun run;
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
        run.output.append(buffer.data(), n);
    close(pipe_ends[0]);
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string base64_decode(std::string_view text) {
    gsize size = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(std::string(text).c_str(), &size),
                                                           &g_free);
    return {reinterpret_cast<const char*>(bytes.get()), size};
}

struct ToolCase {
    std::string name;
    std::string method;
    std::string address;
    std::string content_type;
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.method << " " << c.address; }

class AssetRequestTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(AssetRequestTool, PrintsTheAnswerAsOneJsonLine) {
    const ToolRun run = run_tool({GetParam().method, GetParam().address});
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.output.ends_with("\n"));
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line";

    simdjson::dom::parser parser;
    const simdjson::dom::element answer = parser.parse(run.output);
    EXPECT_EQ(int64_t(answer["status"]), 200);
    std::vector<std::pair<std::string, std::string>> headers;
    for (const simdjson::dom::element header : simdjson::dom::array(answer["headers"])) {
        headers.emplace_back(std::string_view(header.at(0)), std::string_view(header.at(1)));
    }
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{
                           {"Access-Control-Allow-Origin", "https://" + std::string(STORE_HOST)},
                           {"Content-Type", GetParam().content_type}}));
    EXPECT_EQ(base64_decode(std::string_view(answer["body_base64"])), testing::fallback_page());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AssetRequestTool,
    ::testing::Values(ToolCase{"Root", "GET", std::string(ASSET_ORIGIN) + "/", "text/html"},
                      ToolCase{"SvgByPost", "POST", std::string(ASSET_ORIGIN) + "/a/logo.svg?x#y",
                               "image/svg+xml"}),
    [](const auto& info) { return info.param.name; });

TEST(AssetRequestToolTest, RefusesAWrongNumberOfArguments) {
    const ToolRun run = run_tool({"GET"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.output.empty());
}

}  // namespace
}  // namespace pos::context
