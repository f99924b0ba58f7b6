/*
 * Tests the access tables that build_access_authority makes from the remote-origin pattern. One
 * authority is built on first use and shared by every test. The tests check the manifest keys, the
 * allow and deny pair for each command in the app's own manifest and in each plugin manifest, the
 * core manifest's list of default sets, and the total number of permissions. Only the three
 * printer commands may be granted, each to window "main" for local and for remote pages. The tests
 * also check how the remote pattern compiles and that an unusable pattern throws FatalStartupError
 * naming it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context/access_authority.h"
#include "context/build_settings.h"
#include "context/fatal_startup_error.h"

namespace pos::context {
namespace {

// The function-local static is built on the first call and reused, so the tables are not rebuilt
// for each test.
const AccessAuthority& authority() {
    static const AccessAuthority built = build_access_authority(REMOTE_ORIGIN_PATTERN);
    return built;
}

// Converts a command name to the form used in permission identifiers, e.g. "print_raw" becomes
// "print-raw".
std::string hyphenated(std::string name) {
    std::ranges::replace(name, '_', '-');
    return name;
}

TEST(AccessTables, HoldElevenManifestsWithTheOwnOneFirst) {
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : authority().manifests()) {
        keys.push_back(key);
    }
    // The expected order is byte order: '_' (95) sorts before 'c' (99), and "core" comes before
    // each "core:"-prefixed key.
    EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event", "core:image",
                                              "core:menu", "core:path", "core:resources", "core:tray",
                                              "core:webview", "core:window"}));
}

TEST(AccessTables, OwnManifestHasAnAllowAndADenyPermissionPerPrinterCommand) {
    const AccessManifest& own = authority().manifests().at("__app-acl__");
    // With no default set, the own manifest grants nothing unless a permission is named
    // explicitly.
    EXPECT_FALSE(own.default_set.has_value());
    // Designated initialisers leave every other PermissionEntry field at its default, so the map
    // comparison also checks that those fields are empty.
    const std::map<std::string, PermissionEntry, std::less<>> expected = {
        {"allow-list-printers", {.identifier = "allow-list-printers", .commands_allowed = {"list_printers"}}},
        {"allow-print-raw", {.identifier = "allow-print-raw", .commands_allowed = {"print_raw"}}},
        {"allow-print-tcp-raw", {.identifier = "allow-print-tcp-raw", .commands_allowed = {"print_tcp_raw"}}},
        {"deny-list-printers", {.identifier = "deny-list-printers", .commands_denied = {"list_printers"}}},
        {"deny-print-raw", {.identifier = "deny-print-raw", .commands_denied = {"print_raw"}}},
        {"deny-print-tcp-raw", {.identifier = "deny-print-tcp-raw", .commands_denied = {"print_tcp_raw"}}},
    };
    EXPECT_EQ(own.permissions, expected);
}

TEST(AccessTables, CoreManifestOnlyNamesTheDefaultSetsOfTheNineOthers) {
    const AccessManifest& core = authority().manifests().at("core");
    EXPECT_TRUE(core.permissions.empty());
    ASSERT_TRUE(core.default_set.has_value());
    // The nine identifiers are in the listed order, not sorted, so a change of order fails the
    // comparison.
    EXPECT_EQ(*core.default_set,
              (DefaultPermissionSet{
                  .identifier = "default",
                  .description = "",
                  .permissions = {"core:path:default", "core:event:default", "core:window:default",
                                  "core:webview:default", "core:app:default", "core:image:default",
                                  "core:resources:default", "core:menu:default", "core:tray:default"},
              }));
}

// commands counts distinct commands in the manifest; defaults is the size of its default set.
struct PluginManifestCase {
    std::string key;
    std::size_t commands;
    std::size_t defaults;
};

void PrintTo(const PluginManifestCase& c, std::ostream* os) { *os << c.key; }

class PluginManifest : public testing::TestWithParam<PluginManifestCase> {};

TEST_P(PluginManifest, DescribesEachCommandOnceAllowedAndOnceDenied) {
    const auto& [key, commands, defaults] = GetParam();
    const AccessManifest& manifest = authority().manifests().at(key);
    // Each command contributes one allow entry and one deny entry, hence twice the command count.
    ASSERT_EQ(manifest.permissions.size(), 2 * commands);

    std::vector<std::string> allowed;
    std::vector<std::string> denied;
    for (const auto& [identifier, entry] : manifest.permissions) {
        EXPECT_EQ(entry.identifier, identifier);
        // Every entry names exactly one command, either allowed or denied, never both and never
        // none.
        EXPECT_EQ(entry.commands_allowed.size() + entry.commands_denied.size(), 1u) << identifier;
        if (!entry.commands_allowed.empty()) {
            EXPECT_EQ(identifier, "allow-" + hyphenated(entry.commands_allowed.front()));
            allowed.push_back(entry.commands_allowed.front());
        } else if (!entry.commands_denied.empty()) {
            EXPECT_EQ(identifier, "deny-" + hyphenated(entry.commands_denied.front()));
            denied.push_back(entry.commands_denied.front());
        }
        EXPECT_FALSE(entry.version || entry.description || entry.scope_allowed || entry.scope_denied ||
                     entry.platforms)
            << identifier;
    }
    std::ranges::sort(allowed);
    std::ranges::sort(denied);
    // Both lists are sorted before comparison, so the check ignores map order: every allowed
    // command must also appear as denied.
    EXPECT_EQ(allowed, denied);
    // After sorting, adjacent_find finds a repeated command as two equal neighbours.
    EXPECT_EQ(std::ranges::adjacent_find(allowed), allowed.end()) << "a command is described twice";
    EXPECT_EQ(allowed.size(), commands);

    ASSERT_TRUE(manifest.default_set.has_value());
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->permissions.size(), defaults);
    for (const auto& identifier : manifest.default_set->permissions) {
        // The default set may only name allow entries that exist in the same manifest.
        EXPECT_TRUE(identifier.starts_with("allow-") && manifest.permissions.contains(identifier))
            << identifier;
    }
    EXPECT_TRUE(manifest.permission_sets.empty());
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
}

// core:window has 79 commands, so it holds 158 permission entries, and 28 of its allow entries are
// on by default.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, PluginManifest,
    testing::Values(PluginManifestCase{"core:app", 16, 8}, PluginManifestCase{"core:event", 4, 4},
                    PluginManifestCase{"core:image", 5, 5}, PluginManifestCase{"core:menu", 22, 22},
                    PluginManifestCase{"core:path", 8, 8}, PluginManifestCase{"core:resources", 1, 1},
                    PluginManifestCase{"core:tray", 12, 12}, PluginManifestCase{"core:webview", 18, 4},
                    PluginManifestCase{"core:window", 79, 28}));

TEST(AccessTables, Hold336PermissionsInAll) {
    std::size_t total = 0;
    for (const auto& [key, manifest] : authority().manifests()) {
        total += manifest.permissions.size();
    }
    // 6 own entries plus 2 × (16+4+5+22+8+1+12+18+79) = 2 × 165 = 330 plugin entries gives 336;
    // core adds none.
    EXPECT_EQ(total, 336u);
}

TEST(AccessTables, GrantOnlyThePrinterCommandsAndDenyNothing) {
    std::vector<std::string> granted;
    for (const auto& [command, grants] : authority().allowed_commands()) {
        granted.push_back(command);
    }
    EXPECT_EQ(granted, (std::vector<std::string>{"list_printers", "print_raw", "print_tcp_raw"}));
    EXPECT_TRUE(authority().denied_commands().empty());
    EXPECT_TRUE(authority().command_scopes().empty());
    EXPECT_TRUE(authority().global_scopes().empty());
    EXPECT_TRUE(authority().has_own_manifest());
    // Lookup must be exact: a change of case, a hyphen, trailing whitespace, a missing underscore
    // or an empty name all miss.
    for (const std::string_view near_miss :
         {"Print_raw", "print-raw", "print_raw ", "printraw", "print_raw\n", ""}) {
        EXPECT_FALSE(authority().allowed_commands().contains(near_miss)) << near_miss;
    }
}

// The first grant is for local pages and the second for remote pages; both are limited to window
// "main" by exact match, so "main2" does not match.
TEST(AccessTables, GrantEachCommandToMainForLocalThenRemotePages) {
    for (const auto& [command, grants] : authority().allowed_commands()) {
        ASSERT_EQ(grants.size(), 2u) << command;
        EXPECT_TRUE(grants[0].origin.is_local()) << command;
        ASSERT_FALSE(grants[1].origin.is_local()) << command;
        EXPECT_EQ(std::get<CallerOrigin::Remote>(grants[1].origin.value).source, REMOTE_ORIGIN_PATTERN);
        for (const auto& grant : grants) {
            ASSERT_EQ(grant.windows.size(), 1u) << command;
            EXPECT_EQ(grant.windows.front().source(), "main");
            EXPECT_TRUE(grant.windows.front().matches("main"));
            EXPECT_FALSE(grant.windows.front().matches("main2"));
            EXPECT_TRUE(grant.webviews.empty()) << command;
            EXPECT_FALSE(grant.scope_id.has_value()) << command;
        }
    }
}

TEST(AccessTables, CompileTheRemoteOriginToTheStoreHostOverHttpsOnItsDefaultPort) {
    // Index 1 is the remote grant, following the local-then-remote order checked above.
    const auto& grant = authority().allowed_commands().at("print_raw").at(1);
    const support::UrlPattern& pattern = std::get<CallerOrigin::Remote>(grant.origin.value).pattern;
    EXPECT_EQ(pattern.protocol(), "https");
    EXPECT_EQ(pattern.username(), "*");
    EXPECT_EQ(pattern.password(), "*");
    EXPECT_EQ(pattern.hostname(), STORE_HOST);
    // An empty port stands for the scheme's default port; every component left open in the pattern
    // is "*".
    EXPECT_EQ(pattern.port(), "");
    EXPECT_EQ(pattern.pathname(), "/*");
    EXPECT_EQ(pattern.search(), "*");
    EXPECT_EQ(pattern.hash(), "*");
}

class InvalidRemoteOrigin : public testing::TestWithParam<std::string> {};

// Building without an exception fails the test, and the error text must contain the rejected
// pattern.
TEST_P(InvalidRemoteOrigin, IsAFatalStartUpError) {
    try {
        build_access_authority(GetParam());
        ADD_FAILURE() << "the tables were built";
    } catch (const FatalStartupError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam()), std::string::npos) << error.what();
    }
}

// Covers an unclosed group, a space in the host, a port above 65535 and an unclosed group with an
// alternation.
INSTANTIATE_TEST_SUITE_P(Patterns, InvalidRemoteOrigin,
                         testing::Values("https://pos.example.com/(", "https://pos example.com/*",
                                         "https://pos.example.com:99999/*", "https://pos.example.com/(a|/*"));

}  // namespace
}  // namespace pos::context
