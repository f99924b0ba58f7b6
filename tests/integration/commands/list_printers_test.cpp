#include "commands/list_printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/stand_in_program.h"
#include "platform/process.h"
#include "sandbox/temp_dir.h"
#include "support/text.h"

namespace pos::commands {
namespace {

namespace fs = std::filesystem;
using platform::ProgramSearch;
using pos::sandbox::TempDir;
using pos::testing::no_child_left;
using pos::testing::write_stand_in;

using Listing = CommandResult<std::vector<std::string>>;

// Build the expected results: a name list, or an error with exactly this message.
Listing names(std::vector<std::string> list) { return list; }
Listing failure(std::string message) { return std::unexpected(CommandError{std::move(message)}); }

// Only the given folder is searched, as the program's own folder; PATH plays no part.
ProgramSearch only(const TempDir& folder) { return ProgramSearch{folder.path(), std::nullopt}; }

struct ListingCase {
    std::string name;
    std::string stand_in;  // the body of the stand-in lpstat
    Listing expected;

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }
};

class ListPrinters : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListPrinters, AnswersWithTheListOrTheMessage) {
    TempDir folder("list-printers");
    write_stand_in(folder, "lpstat", GetParam().stand_in);
    EXPECT_EQ(list_printers_found_by(only(folder)), GetParam().expected);
    // The lister's child must have been reaped by the time the call returns, whatever the case.
    EXPECT_TRUE(no_child_left());
}

// Lines are trimmed of blanks and CR, and empty lines are dropped, while inner blanks stay: "  Bar
// \r" gives "Bar". On a non-zero exit or a kill, standard output is discarded and the message is
// "Get-Printer failed: " plus standard error, trimmed. The last case fails unless lpstat gets
// exactly the one argument -e and reads /dev/null at its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPrinters,
    ::testing::Values(
        ListingCase{"NamesOneALine", R"(printf 'Front Desk\r\nKitchen\r\n\r\n  Bar  \r\n')",
                    names({"Front Desk", "Kitchen", "Bar"})},
        ListingCase{"LastNameWithoutLineFeed", R"(printf 'Kitchen\nBar')", names({"Kitchen", "Bar"})},
        ListingCase{"DuplicatesInOutputOrder", R"(printf 'Kitchen\nBar\nKitchen\n')",
                    names({"Kitchen", "Bar", "Kitchen"})},
        ListingCase{"IllFormedByteReplaced", R"(printf 'Kit\377chen\n')", names({"Kit\uFFFD" "chen"})},
        ListingCase{"NoPrinters", "exit 0", names({})},
        ListingCase{"OnlyBlankLines", R"(printf '  \r\n\n\t\n')", names({})},
        ListingCase{"StandardErrorIgnoredOnSuccess",
                    R"(echo 'lpstat: some warning' >&2; echo Kitchen)", names({"Kitchen"})},
        ListingCase{"FailureTextWithoutSurroundingLineEnds",
                    R"(echo Kitchen; printf '\r\nlpstat: No destinations added.\r\n\n' >&2; exit 1)",
                    failure("Get-Printer failed: lpstat: No destinations added.")},
        ListingCase{"FailureWithEmptyStandardError", "echo Kitchen; exit 1", failure("Get-Printer failed: ")},
        ListingCase{"FailureWithBlankStandardError", R"(printf ' \r\n' >&2; exit 1)",
                    failure("Get-Printer failed: ")},
        ListingCase{"FailureTextDecodedLossily", R"(printf 'bad \377 byte\n' >&2; exit 2)",
                    failure("Get-Printer failed: bad \uFFFD byte")},
        ListingCase{"KilledBySignal", "echo Kitchen; echo stopping >&2; kill -KILL $$",
                    failure("Get-Printer failed: stopping")},
        // The listing is asked for names alone, and it must find nothing to read.
        ListingCase{"ArgumentAndInput", R"sh(
if [ "$#" -ne 1 ] || [ "$1" != "-e" ]; then echo "arguments: $#: $*" >&2; exit 1; fi
if [ "$(readlink /proc/$$/fd/0)" != /dev/null ]; then echo "input: $(readlink /proc/$$/fd/0)" >&2; exit 1; fi
if [ "$(head -c 1 | wc -c)" -ne 0 ]; then echo "input not at its end" >&2; exit 1; fi
echo Checked)sh",
                    names({"Checked"})}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// One case of a search that finds an lpstat entry which cannot be started.
struct StartCase {
    std::string name;
    std::string kind;  // what stands in the program's folder under the name lpstat
    std::string expected_message;

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class ListPrintersStart : public ::testing::TestWithParam<StartCase> {};

// An entry of the name is taken even when it cannot run: the one on PATH is never reached, and
// the message gives the system's reason.
TEST_P(ListPrintersStart, FailsWithTheSystemErrorText) {
    TempDir own("list-printers-own");
    TempDir on_path("list-printers-path");
    // This copy would succeed, so a failure proves that the search stopped at the own folder.
    write_stand_in(on_path, "lpstat", "echo 'From PATH'");
    const auto& kind = GetParam().kind;
    if (kind == "folder") fs::create_directory(own.path() / "lpstat");
    if (kind == "not-executable") own.write_file("lpstat", "#!/bin/sh\necho Own\n");
    if (kind == "not-a-program") {
        // The length is given explicitly, because the embedded NULs would otherwise end the
        // string. "\x7F" and "ELF" are separate literals, so E is not read as a hex digit. The
        // file is executable but not a runnable program, so starting it gives a format error and
        // not a permission error.
        own.write_file("lpstat", std::string("\x7F" "ELF\0\0\0\0garbage", 15), fs::perms::owner_all);
    }
    EXPECT_EQ(list_printers_found_by(ProgramSearch{own.path(), on_path.path().string()}),
              failure(GetParam().expected_message));
    EXPECT_TRUE(no_child_left());
}

// A folder named lpstat fails like a file without execute rights. The message carries the system's
// text and number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPrintersStart,
    ::testing::Values(
        StartCase{"FolderOfThatName", "folder",
                  "Failed to run Get-Printer: Permission denied (os error 13)"},
        StartCase{"NotExecutable", "not-executable",
                  "Failed to run Get-Printer: Permission denied (os error 13)"},
        StartCase{"NotAProgram", "not-a-program",
                  "Failed to run Get-Printer: Exec format error (os error 8)"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(ListPrintersSearch, NotFoundAnywhere) {
    TempDir own("list-printers-own");
    TempDir on_path("list-printers-path");
    // The own folder and the PATH folder are empty, and the other PATH entries yield no lpstat
    // either, so the message says the program was not found instead of giving a system error.
    EXPECT_EQ(list_printers_found_by(ProgramSearch{own.path(), ":" + on_path.path().string() + ":."}),
              failure("Failed to run Get-Printer: program not found"));
}

TEST(ListPrintersSearch, ProgramFolderWinsOverPath) {
    TempDir own("list-printers-own");
    TempDir first("list-printers-path");
    TempDir second("list-printers-path");
    write_stand_in(own, "lpstat", "echo 'Own Folder'");
    write_stand_in(first, "lpstat", "echo 'First On PATH'");
    write_stand_in(second, "lpstat", "echo 'Second On PATH'");
    const std::string path = first.path().string() + ":" + second.path().string();

    EXPECT_EQ(list_printers_found_by(ProgramSearch{own.path(), path}), names({"Own Folder"}));
    // With the own copy gone, the first PATH entry wins over the second.
    fs::remove(own.path() / "lpstat");
    EXPECT_EQ(list_printers_found_by(ProgramSearch{own.path(), path}), names({"First On PATH"}));
}

TEST(ListPrintersSearch, ChildInheritsThePrintServerSetting) {
    // The print system's own lister finds its server through the environment.
    TempDir own("list-printers-own");
    write_stand_in(own, "lpstat", R"(echo "$CUPS_SERVER")");
    const char* previous = std::getenv("CUPS_SERVER");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("CUPS_SERVER", "/tmp/private-cups.sock", 1);
    const auto listed = list_printers_found_by(only(own));
    // The variable is restored before the check, so a failing expectation cannot leave it changed
    // for later tests.
    if (saved) ::setenv("CUPS_SERVER", saved->c_str(), 1); else ::unsetenv("CUPS_SERVER");
    EXPECT_EQ(listed, names({"/tmp/private-cups.sock"}));
}

// The real program, copied beside a stand-in lister, must take that one over the one on PATH: the
// search starts from its own folder, wherever it was installed.
TEST(ListPrintersSearch, RealProgramPrefersItsOwnFolder) {
    const fs::path tool = fs::path(TOOLS_DIR) / "call-command";
    // TOOLS_DIR comes from the build. The test is skipped, not failed, when the tool is absent.
    if (!fs::exists(tool)) GTEST_SKIP() << "the command test tool " << tool << " is not built";

    TempDir installed("list-printers-installed");
    TempDir on_path("list-printers-path");
    fs::copy_file(tool, installed.path() / "call-command");
    write_stand_in(installed, "lpstat", "echo 'Beside The Program'");
    write_stand_in(on_path, "lpstat", "echo 'On PATH'");

    // In the sh -c script, $0 is the copied tool and $1 is the PATH folder. The tool reads '{}' on
    // standard input as the command's arguments, and PATH is changed only for the tool.
    const std::vector<std::string> arguments{"-c", R"sh(printf '{}' | PATH="$1" "$0" list_printers)sh",
                                             (installed.path() / "call-command").string(),
                                             on_path.path().string()};
    const auto run = platform::run_captured("/bin/sh", arguments, ProgramSearch{});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_code, 0u) << run->standard_error;
    const auto answer = std::string(support::trim_white_space(run->standard_output));
    // The answer must be a success that carries the output of the lister beside the tool and none
    // of the one on PATH.
    EXPECT_TRUE(answer.starts_with(R"({"ok":)")) << answer;
    EXPECT_NE(answer.find("Beside The Program"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("On PATH"), std::string::npos) << answer;
}

}  // namespace
}  // namespace pos::commands
