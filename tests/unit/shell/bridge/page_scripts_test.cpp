/*
 * Checks the text that render_page_scripts produces for the page world and for the relay. It
 * covers the seven page-world scripts in their fixed order, the constants each one carries, and
 * that the call key appears only in the relay. It also checks that no placeholder is left unfilled
 * and that odd values come out as escaped string literals. The last test writes every script to a
 * temporary directory and has node check its syntax; the others only search the rendered text.
 */
#include "shell/page_scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/build_settings.h"
#include "context/plugin_command.h"
#include "node_runner.h"
#include "sandbox/run_tool.h"
#include "sandbox/temp_dir.h"
#include "support/json_writer.h"

namespace pos::shell {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A key with no quote or backslash in it, so the tests can look for it verbatim between plain
// double quotes.
constexpr std::string_view KEY = "rL0Y20zC+Fzt72VPzMSk";

TEST(PageScripts, OrderAndWhatEachCarries) {
    const PageScripts scripts = render_page_scripts(KEY, "main", "main");
    // The named references below index into this vector, so the count is asserted first. A script
    // added or removed would shift every name after it.
    ASSERT_EQ(scripts.page_world.size(), 7u);
    const auto& flag = scripts.page_world[0];
    const auto& call = scripts.page_world[1];
    const auto& labels = scripts.page_world[2];
    const auto& main = scripts.page_world[3];
    const auto& path = scripts.page_world[4];
    const auto& event = scripts.page_world[5];
    const auto& window = scripts.page_world[6];

    EXPECT_THAT(flag, HasSubstr("'isDesktopShell'"));
    EXPECT_THAT(call, HasSubstr("const OS_NAME = \"linux\";"));
    EXPECT_THAT(call, HasSubstr("const CHANNEL_FETCH_COMMAND = " +
                                support::json_string(context::CHANNEL_FETCH_COMMAND)));
    EXPECT_THAT(call, HasSubstr("const BRIDGE_SCHEME = " + support::json_string(context::BRIDGE_SCHEME)));
    EXPECT_THAT(labels, HasSubstr("currentWindow: Object.freeze({ label: \"main\" })"));
    EXPECT_THAT(labels, HasSubstr("currentWebview: Object.freeze({ label: \"main\" })"));
    EXPECT_THAT(main, HasSubstr("readOnly('invoke', invoke)"));
    EXPECT_THAT(path, HasSubstr("sep: \"/\", delimiter: \":\""));
    EXPECT_THAT(event, HasSubstr("__DESKTOP_EVENTS__"));
    EXPECT_THAT(window, HasSubstr("const OS_NAME = \"linux\";"));
    // The three plugin scripts each open with a function expression rather than with top-level
    // declarations.
    for (const auto* plugin : {&path, &event, &window}) {
        EXPECT_THAT(*plugin, StartsWith("(function () {\n"));
    }
    EXPECT_THAT(scripts.relay, HasSubstr("const HANDLER = " + support::json_string(BRIDGE_MESSAGE_HANDLER)));
    EXPECT_THAT(scripts.relay,
                HasSubstr("const BRIDGE_SCHEME = " + support::json_string(context::BRIDGE_SCHEME)));
    EXPECT_THAT(scripts.relay, HasSubstr("const MAX_CALL_BYTES = 33554432;"));

    // The key is written in the relay's closure, in the shell's own script world, and in no script
    // of the page's world.
    EXPECT_THAT(scripts.relay, HasSubstr("const CALL_KEY = \"" + std::string(KEY) + "\";"));
    // The index is streamed so that a failure names which page-world script carries the key.
    for (std::size_t i = 0; i < scripts.page_world.size(); ++i) {
        EXPECT_THAT(scripts.page_world[i], Not(HasSubstr(std::string(KEY)))) << i;
    }
    // Nothing is left to fill in.
    std::vector<std::string> all = scripts.page_world;
    // The relay joins the page-world scripts for the placeholder check, since it is rendered from
    // the same kind of template.
    all.push_back(scripts.relay);
    for (const auto& script : all) {
        // Any text still carrying one of these prefixes is a placeholder that rendering did not
        // substitute.
        EXPECT_THAT(script, Not(HasSubstr("__RENDER_")));
        EXPECT_THAT(script, Not(HasSubstr("__BUILD_")));
    }
}

TEST(PageScripts, ValuesAreWrittenAsStringLiterals) {
    const PageScripts scripts = render_page_scripts("a\"b\\c\u2028", "win\"dow", "</script>");
    EXPECT_THAT(scripts.relay, HasSubstr(R"(const CALL_KEY = "a\"b\\c\u2028";)"));
    EXPECT_THAT(scripts.page_world[2], HasSubstr(R"(label: "win\"dow")"));
    EXPECT_THAT(scripts.page_world[2], HasSubstr(R"(label: "</script>")"));
}

// Each rendered script is one well-formed classic script.
TEST(PageScripts, EveryScriptParses) {
    // Fails rather than skips when node is missing, so the syntax check cannot pass by not
    // running.
    ASSERT_TRUE(node_installed()) << "node is not installed (scripts/install-deps.sh installs it)";
    const PageScripts scripts = render_page_scripts(KEY, "main", "main");
    sandbox::TempDir dir;
    std::vector<std::string> all = scripts.page_world;
    all.push_back(scripts.relay);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto file = dir.write_file("script" + std::to_string(i) + ".js", all[i]);
        // node --check parses the file without running it. A nonzero exit is a syntax error, and
        // the output and the script text are printed to locate it.
        const auto run = sandbox::run_tool({"node", "--check", file.string()}, {});
        EXPECT_EQ(run.exit_code, 0) << run.output << all[i];
    }
}

}  // namespace
}  // namespace pos::shell
