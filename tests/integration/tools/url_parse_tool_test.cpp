// The url-parse tool run as a real child process: one JSON line with the URL API's getters.

#include <gtest/gtest.h>
#include <simdjson.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/url.h"

// Passed to the spawned tool, so it inherits the test process's environment.
extern char** environ;

namespace pos::support {
namespace {

// `exit_code` stays -1 unless the tool was spawned and exited normally.
struct ToolRun {
    int exit_code = -1;
    std::string out;
};

// Runs the tool with the given arguments and collects its standard output.
ToolRun run_url_parse(const std::vector<std::string>& arguments) {
    // `TOOLS_DIR` is joined by literal concatenation, so it must expand to a string literal.
    const std::string program = TOOLS_DIR "/url-parse";
    // `posix_spawn` takes `char* const[]` but does not write the strings; the vector ends with the
    // null entry it requires.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::array<int, 2> pipe_ends{};
    // A failed pipe gives the default run: exit code -1 and no output.
    if (pipe(pipe_ends.data()) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout gets its copy first; then both originals are closed in the child, so the tool holds
    // only descriptor 1 as a writer.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    // Standard error goes to the null device, so the tool's messages stay out of `out`.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets the read loop reach end of file once the tool closes its
    // own.
    close(pipe_ends[1]);

    ToolRun run;
    std::array<char, 4096> chunk{};
    for (ssize_t n; (n = read(pipe_ends[0], chunk.data(), chunk.size())) > 0;) run.out.append(chunk.data(), n);
    close(pipe_ends[0]);
    // A failed spawn leaves no child to reap, so the exit code stays -1.
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
}

struct ToolCase {
    std::string input;
    // Absent means the tool gets one argument; present, the base is its second.
    std::optional<std::string> base;
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.input);
    if (c.base) *out << " against " << testing::PrintToString(*c.base);
}

class UrlParseTool : public testing::TestWithParam<ToolCase> {};

TEST_P(UrlParseTool, PrintsTheGettersAsOneJsonLine) {
    const ToolCase& c = GetParam();
    std::vector<std::string> arguments{c.input};
    if (c.base) arguments.push_back(*c.base);
    const ToolRun run = run_url_parse(arguments);
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.out.ends_with('\n'));
    // The first newline being the last character means exactly one line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "more than one line";

    simdjson::dom::parser parser;
    simdjson::dom::object json;
    ASSERT_EQ(parser.parse(run.out).get_object().get(json), simdjson::SUCCESS) << run.out;

    // Expected values come from the same URL API in this process, so the tool is checked against
    // the library rather than fixed strings.
    const auto url = c.base ? Url::parse(c.input, std::string_view(*c.base)) : Url::parse(c.input);
    // A failed parse must print an object with the single key `failure` set to true.
    if (!url) {
        bool failure = false;
        EXPECT_EQ(json["failure"].get_bool().get(failure), simdjson::SUCCESS);
        EXPECT_TRUE(failure);
        EXPECT_EQ(json.size(), 1U);
        return;
    }
    const std::pair<const char*, std::string> expected[] = {
        {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
        {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
        {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
        {"hash", url->hash()},         {"origin", url->origin()},
    };
    // Exactly the eleven getter keys, nothing more.
    EXPECT_EQ(json.size(), std::size(expected));
    for (const auto& [key, value] : expected) {
        std::string_view actual;
        ASSERT_EQ(json[key].get_string().get(actual), simdjson::SUCCESS) << key;
        EXPECT_EQ(actual, value) << key;
    }
}

// The quote and backslash cases exercise JSON escaping of every field.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseTool,
    testing::Values(ToolCase{"https://us:pw@EXAMPLE.com:8080/a/../b?c d#e", std::nullopt},
                    ToolCase{"../x?y", "http://h/a/b/c"}, ToolCase{"sc:a\"b\\c", std::nullopt},
                    ToolCase{"http://h/\"\\/?\"\\#\"\\", std::nullopt},
                    ToolCase{"blob:https://example.com/uuid", std::nullopt},
                    // Failure: no scheme and no base, a bad host, and a base that does not parse.
                    ToolCase{"no scheme", std::nullopt}, ToolCase{"http://a b/", std::nullopt},
                    ToolCase{"https://example.com/", "not a base"}));

// Byte-for-byte, so key order and the trailing newline are both fixed.
TEST(UrlParseToolOutput, FieldsComeInTheAgreedOrder) {
    const ToolRun run = run_url_parse({"http://h:1/p?q#f"});
    EXPECT_EQ(run.out,
              R"({"href":"http://h:1/p?q#f","protocol":"http:","username":"","password":"","host":"h:1",)"
              R"("hostname":"h","port":"1","pathname":"/p","search":"?q","hash":"#f","origin":"http://h:1"})"
              "\n");
}

// Zero or three arguments give exit code 2 and nothing on standard output.
TEST(UrlParseToolOutput, WrongArgumentCountIsAUsageError) {
    const ToolRun none = run_url_parse({});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_TRUE(none.out.empty());
    const ToolRun three = run_url_parse({"a", "b", "c"});
    EXPECT_EQ(three.exit_code, 2);
    EXPECT_TRUE(three.out.empty());
}

}  // namespace
}  // namespace pos::support
