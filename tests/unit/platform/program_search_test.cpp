/*
 * Tests the two halves of program lookup. search_path_folders splits a PATH-like string on ':' and
 * keeps only absolute entries, in order and with duplicates. find_program takes the first entry of
 * the name in the program's own folder and then in each of those folders. It never looks in the
 * current folder, and it fails with kProgramNotFound. Each FindProgram case builds four folders
 * under a fresh temporary root and puts "lister" into some of them. It then searches from inside
 * "cwd", so any lookup in the current folder would show. Separate tests cover names with a slash,
 * the empty name and ProgramSearch::of_this_process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "sandbox/temp_dir.h"

namespace pos::platform {
namespace {

namespace fs = std::filesystem;

// One split case: the PATH text and the folders expected from it.
struct SplitCase {
    std::string name;
    std::string search_path;
    std::vector<fs::path> expected;

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

// Parameterised over SplitCase rows.
class SearchPathFolders : public ::testing::TestWithParam<SplitCase> {};

// The comparison is on whole vectors, so the order, duplicates and exact spelling of each entry
// all count.
TEST_P(SearchPathFolders, KeepsAbsoluteEntriesInOrder) {
    EXPECT_EQ(search_path_folders(GetParam().search_path), GetParam().expected);
}

// The separators and relative entries drop out: ":/a::/b:" gives {/a, /b}, and
// ".:/a:bin:./b:../c:/d" gives {/a, /d}. An entry is kept exactly as written, blanks and trailing
// slash included.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPathFolders,
    ::testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"One", "/usr/bin", {"/usr/bin"}},
                    SplitCase{"InOrder", "/usr/local/bin:/usr/bin:/bin",
                              {"/usr/local/bin", "/usr/bin", "/bin"}},
                    SplitCase{"EmptyEntriesSkipped", ":/a::/b:", {"/a", "/b"}},
                    SplitCase{"OnlySeparators", ":::", {}},
                    SplitCase{"RelativeEntriesSkipped", ".:/a:bin:./b:../c:/d", {"/a", "/d"}},
                    SplitCase{"BlanksAndTrailingSlashKept", "/my tools/:/b", {"/my tools/", "/b"}},
                    SplitCase{"DuplicatesKept", "/a:/a", {"/a", "/a"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Folders below one temporary root: "own" plays the program's folder, "p1" and "p2" PATH
// entries, "cwd" the current folder. Each case puts an entry named "lister" into some of them.
struct SearchCase {
    // The gtest test name, so it must be unique and use only letters, digits and underscores.
    std::string name;
    // Any kind other than "folder" or "file" makes a file that only its owner can read.
    std::map<std::string, std::string> entries;  // folder -> "file", "folder" or "no-exec"
    // When false, the search is given no program folder, so only the search path can find the
    // name.
    bool with_program_folder;
    // None leaves the search path unset, as when PATH is missing.
    std::optional<std::string> search_path;  // "{root}" stands for the temporary root
    // The folder under the root where "lister" must be found.
    std::optional<std::string> expected_folder;  // nothing: not found

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

// Parameterised over SearchCase rows.
class FindProgram : public ::testing::TestWithParam<SearchCase> {};

// Runs the search from inside "cwd", so that a search of the current folder would show.
class InFolder {
public:
    // Saves the current folder before leaving it. std::filesystem throws if either call fails.
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    // Restores the folder even when an ASSERT returns from the test early.
    ~InFolder() { fs::current_path(previous_); }
    // A copy would restore the saved folder a second time.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

// Replaces every "{root}" (six characters), searching again from the start after each replacement.
// With root /tmp/r, "{root}/p1:{root}/p2" becomes "/tmp/r/p1:/tmp/r/p2".
std::string expand_root(std::string text, const fs::path& root) {
    for (auto at = text.find("{root}"); at != std::string::npos; at = text.find("{root}")) {
        text.replace(at, 6, root.string());
    }
    return text;
}

TEST_P(FindProgram, TakesTheFirstFolderHoldingTheName) {
    const auto& param = GetParam();
    // A fresh root for each case, so entries from one case never reach another.
    sandbox::TempDir root("program-search");
    // All four folders exist in every case, so cases differ only in where "lister" is.
    for (const char* folder : {"own", "p1", "p2", "cwd"}) fs::create_directory(root.path() / folder);
    for (const auto& [folder, kind] : param.entries) {
        // A folder named "lister" checks that find_program takes any entry of that name, not only
        // files.
        if (kind == "folder") {
            fs::create_directory(root.path() / folder / "lister");
        } else {
            // "file" gets owner read, write and execute. Other kinds get owner read only, which
            // checks that missing execute permission does not make the search pass the entry over.
            root.write_file(fs::path(folder) / "lister", "#!/bin/sh\n",
                            kind == "file" ? fs::perms::owner_all : fs::perms::owner_read);
        }
    }
    ProgramSearch search;
    if (param.with_program_folder) search.program_folder = root.path() / "own";
    // Left unset when the case has no search path, so an empty string and a missing PATH stay
    // different cases.
    if (param.search_path) search.search_path = expand_root(*param.search_path, root.path());

    // Entered after the folders are made and left when the test ends.
    InFolder in_cwd(root.path() / "cwd");
    const auto found = find_program("lister", search);
    if (param.expected_folder) {
        // gtest evaluates the message only when the assertion fails, so std::get is reached only
        // when there is an error to show.
        ASSERT_TRUE(found.has_value()) << std::get<OsError::Fixed>(found.error().value).text;
        EXPECT_EQ(*found, root.path() / *param.expected_folder / "lister");
    } else {
        // As above, *found is evaluated only when a path came back after all.
        ASSERT_FALSE(found.has_value()) << *found;
        EXPECT_EQ(found.error(), OsError::fixed(kProgramNotFound));
    }
}

// Among the cases, "::{root}/p2:" finds p2, showing that empty entries are skipped. Finding the
// name in both "own" and "p1" gives "own", since the program folder comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindProgram,
    ::testing::Values(
        SearchCase{"ProgramFolderWinsOverPath",
                   {{"own", "file"}, {"p1", "file"}},
                   true, "{root}/p1", "own"},
        SearchCase{"PathInOrder", {{"p1", "file"}, {"p2", "file"}}, true, "{root}/p1:{root}/p2", "p1"},
        SearchCase{"LaterPathEntry", {{"p2", "file"}}, true, "{root}/p1:{root}/p2", "p2"},
        SearchCase{"EmptyEntriesSkipped", {{"p2", "file"}}, true, "::{root}/p2:", "p2"},
        SearchCase{"NoPathOnlyProgramFolder", {{"own", "file"}}, true, std::nullopt, "own"},
        SearchCase{"NoPathNothingInProgramFolder", {{"cwd", "file"}}, true, std::nullopt, std::nullopt},
        SearchCase{"NoProgramFolderPathOnly", {{"own", "file"}, {"p1", "file"}}, false, "{root}/p1", "p1"},
        // A folder of that name is taken, not passed over; starting it fails later.
        SearchCase{"FolderOfThatNameTaken", {{"own", "folder"}, {"p1", "file"}}, true, "{root}/p1", "own"},
        SearchCase{"NonExecutableFileTaken", {{"own", "no-exec"}, {"p1", "file"}}, true, "{root}/p1", "own"},
        // The current folder is reached neither directly nor through an empty or relative entry.
        SearchCase{"CurrentFolderNeverSearched", {{"cwd", "file"}}, true, "{root}/p1", std::nullopt},
        SearchCase{"EmptyEntryIsNotTheCurrentFolder", {{"cwd", "file"}}, true, ":{root}/p1:", std::nullopt},
        SearchCase{"DotEntryIsNotTheCurrentFolder", {{"cwd", "file"}}, true, ".:./:{root}/p1", std::nullopt},
        SearchCase{"RelativeEntrySkipped", {{"cwd", "file"}}, true, "../cwd:../p1", std::nullopt},
        SearchCase{"FoundNowhere", {}, true, "{root}/p1:{root}/p2", std::nullopt}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// The root holds "lister", yet names with a slash come back unchanged without being looked up or
// checked for existence: "/nowhere/lister" does not exist.
TEST(FindProgramByName, ANameWithASlashIsNotSearched) {
    sandbox::TempDir root("program-search");
    root.write_file("lister", "#!/bin/sh\n", fs::perms::owner_all);
    // Both the program folder and the search path are the root, so a search would have found the
    // root's "lister".
    const ProgramSearch search{root.path(), root.path().string()};
    EXPECT_EQ(find_program("/nowhere/lister", search), fs::path("/nowhere/lister"));
    EXPECT_EQ(find_program("sub/lister", search), fs::path("sub/lister"));
}

// The empty name fails even with both folders set.
TEST(FindProgramByName, AnEmptyNameIsNotFound) {
    sandbox::TempDir root("program-search");
    const ProgramSearch search{root.path(), root.path().string()};
    EXPECT_EQ(find_program("", search), std::unexpected(OsError::fixed(kProgramNotFound)));
}

// The program folder is the canonical parent of /proc/self/exe, so links are resolved. The search
// path mirrors PATH, and is none when PATH is unset.
TEST(ProgramSearchOfThisProcess, IsTheExecutablesFolderAndPath) {
    const auto search = ProgramSearch::of_this_process();
    ASSERT_TRUE(search.program_folder.has_value());
    EXPECT_EQ(*search.program_folder, fs::canonical("/proc/self/exe").parent_path());
    const char* path = std::getenv("PATH");
    EXPECT_EQ(search.search_path, path ? std::optional<std::string>(path) : std::nullopt);
}

}  // namespace
}  // namespace pos::platform
