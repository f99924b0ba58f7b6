/*
 * Checks parse_plugin_command. It accepts a name only when the name starts with the exact prefix
 * "plugin:", and it splits the rest at "|" into a plug-in and a command; each case gives the
 * expected parts, or none.
 */
#include "context/plugin_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pos::context {
namespace {

struct PluginNameCase {
    std::string name;
    std::optional<std::pair<std::string, std::string>> parts;  // plug-in, command
};

// Quotes the name so the empty name and a name with a leading space can be told apart in failure
// output.
void PrintTo(const PluginNameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class PluginCommandName : public testing::TestWithParam<PluginNameCase> {};

TEST_P(PluginCommandName, SplitsPluginAndCommand) {
    const auto parsed = parse_plugin_command(GetParam().name);
    // A rejected name must have no expected parts and an accepted one must have them; only after
    // that are the parts compared.
    ASSERT_EQ(parsed.has_value(), GetParam().parts.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->plugin, GetParam().parts->first);
        EXPECT_EQ(parsed->command, GetParam().parts->second);
    }
}

using Parts = std::pair<std::string, std::string>;

// Only the first two pieces are kept, so "a|b|c" gives "a" and "b", and a name without "|" gives
// an empty command.
INSTANTIATE_TEST_SUITE_P(
    Names, PluginCommandName,
    testing::Values(PluginNameCase{"plugin:window|close_window", Parts{"window", "close_window"}},
                    PluginNameCase{"plugin:a|b|c", Parts{"a", "b"}},
                    PluginNameCase{"plugin:a|", Parts{"a", ""}}, PluginNameCase{"plugin:|b", Parts{"", "b"}},
                    PluginNameCase{"plugin:window", Parts{"window", ""}},
                    PluginNameCase{"plugin:", Parts{"", ""}},
                    PluginNameCase{std::string(CHANNEL_FETCH_COMMAND), Parts{"bridge", "fetch_channel"}},
                    // Names of the program: the prefix must stand first and exactly as written.
                    PluginNameCase{"print_raw", std::nullopt}, PluginNameCase{"", std::nullopt},
                    PluginNameCase{"Plugin:window|close_window", std::nullopt},
                    PluginNameCase{" plugin:window|close_window", std::nullopt},
                    PluginNameCase{"plugin", std::nullopt},
                    PluginNameCase{"window|close_window", std::nullopt}));

}  // namespace
}  // namespace pos::context
