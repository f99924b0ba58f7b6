/*
 * Table-driven checks of resolve_webview_data_folder, which picks the web view's data and cache
 * folders from the XDG variables and the home folder, and of where the cookie store sits. Each
 * FolderCase pairs its sources with the expected data and cache paths, std::nullopt meaning no
 * folder could be found. PrintTo and the name lambda label each row by its name.
 */
#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pos::shell {
namespace {

using Path = std::filesystem::path;
using OptPath = std::optional<Path>;

constexpr std::string_view ID = "com.example.pos";

// One row: the folder sources fed in and the two folders expected, where an empty optional expects
// that no folder resolves.
struct FolderCase {
    std::string name;
    UserFolderSources sources;
    OptPath data;
    OptPath cache;
};

// Lets failure messages show a row by its name rather than its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class DataFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolder, FollowsTheXdgRules) {
    const auto& c = GetParam();
    const auto folders = resolve_webview_data_folder(ID, c.sources);
    EXPECT_EQ(folders.data, c.data);
    EXPECT_EQ(folders.cache, c.cache);
}

// Per the rows, an XDG variable is used only when it is set and absolute; otherwise the home
// folder plus .local/share or .cache stands in, and a missing or relative home gives nothing for
// that folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolder,
    ::testing::Values(FolderCase{"home_defaults",
                                 {.home = "/home/till"},
                                 Path("/home/till/.local/share/com.example.pos"),
                                 Path("/home/till/.cache/com.example.pos")},
                      FolderCase{"xdg_variables_win",
                                 {"/data", "/cache", "/home/till"},
                                 Path("/data/com.example.pos"),
                                 Path("/cache/com.example.pos")},
                      FolderCase{"empty_variables_are_unset",
                                 {"", "", "/home/till"},
                                 Path("/home/till/.local/share/com.example.pos"),
                                 Path("/home/till/.cache/com.example.pos")},
                      FolderCase{"relative_variables_are_ignored",
                                 {"data", "./cache", "/home/till"},
                                 Path("/home/till/.local/share/com.example.pos"),
                                 Path("/home/till/.cache/com.example.pos")},
                      FolderCase{"only_data_variable_without_home",
                                 {.xdg_data_home = "/data"},
                                 Path("/data/com.example.pos"),
                                 std::nullopt},
                      FolderCase{"nothing_resolves", {}, std::nullopt, std::nullopt},
                      FolderCase{
                          "relative_home_resolves_nothing", {.home = "till"}, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(CookieStore, LiesInTheDataFolder) {
    EXPECT_EQ(cookie_store_path("/home/till/.local/share/com.example.pos"),
              Path("/home/till/.local/share/com.example.pos/cookies.sqlite"));
}

}  // namespace
}  // namespace pos::shell
