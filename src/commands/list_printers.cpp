#include "commands/list_printers.h"

#include <fmt/format.h>

#include <array>

#include "commands/parse_printer_list.h"
#include "commands/system_error_text.h"
#include "support/text.h"

namespace pos::commands {
namespace {

// CUPS's lister, asked for the destination names alone, one a line. The page's messages keep
// the name of the listing it knows.
constexpr std::string_view kListingProgram = "lpstat";

}  // namespace

CommandResult<std::vector<std::string>> list_printers_found_by(const platform::ProgramSearch& search) {
    const std::array<std::string, 1> arguments{"-e"};
    const auto run = platform::run_captured(kListingProgram, arguments, search);
    if (!run) {
        return std::unexpected(
            CommandError{fmt::format("Failed to run Get-Printer: {}", os_error_text(run.error()))});
    }
    // A failed listing's output is no list, whatever it holds, and a good one's standard error is
    // only noise.
    if (run->exit_code != 0) {
        const std::string text = support::decode_utf8_lossy(run->standard_error);
        return std::unexpected(
            CommandError{fmt::format("Get-Printer failed: {}", support::trim_white_space(text))});
    }
    return parse_printer_list(run->standard_output);
}

CommandResult<std::vector<std::string>> list_printers() {
    return list_printers_found_by(platform::ProgramSearch::of_this_process());
}

}  // namespace pos::commands
