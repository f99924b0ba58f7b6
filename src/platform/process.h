#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.h"

namespace pos::platform {

// Where the program search looks, in this order: the folder of the running program, then each
// folder of the search-path variable. Either may be absent and is then passed over. The current
// folder is never searched.
struct ProgramSearch {
    std::optional<std::filesystem::path> program_folder;
    std::optional<std::string> search_path;  // the PATH value, as the environment holds it

    // The folder of this process's own executable and this process's PATH.
    static ProgramSearch of_this_process();
};

// The folders of a search-path value, in order, as the program search reads them. Entries that
// would be looked up relative to the current folder are not among them.
std::vector<std::filesystem::path> search_path_folders(std::string_view search_path);

// The file to start for a program name: a name that holds a path separator is taken as it stands;
// otherwise the first folder of the search that holds an entry of that name (a folder of that
// name counts too, and then fails to start). Fails with `kProgramNotFound`.
std::expected<std::filesystem::path, OsError> find_program(std::string_view name,
                                                           const ProgramSearch& search);

// What a finished program left: its exit code (0 is success) and the raw bytes it wrote.
struct CapturedOutput {
    std::uint32_t exit_code = 0;
    std::string standard_output;
    std::string standard_error;
};

// Finds `program`, starts it with the arguments (each one argument, passed unchanged), this
// process's environment and current folder, standard input from the null device and no window;
// reads both outputs to their end and waits for it. Fails with the error of the search, of the
// start or of the wait, or of a read that broke off; the program has been waited for on every path.
std::expected<CapturedOutput, OsError> run_captured(std::string_view program,
                                                    std::span<const std::string> arguments,
                                                    const ProgramSearch& search);

}  // namespace pos::platform
