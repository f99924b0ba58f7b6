#include <cstdlib>
#include <system_error>

#include "platform/process.h"

namespace pos::platform {

ProgramSearch ProgramSearch::of_this_process() {
    ProgramSearch search;
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && executable.is_absolute()) search.program_folder = executable.parent_path();
    if (const char* path = std::getenv("PATH")) search.search_path = path;
    return search;
}

std::vector<std::filesystem::path> search_path_folders(std::string_view search_path) {
    std::vector<std::filesystem::path> folders;
    while (true) {
        const auto colon = search_path.find(':');
        const auto entry = search_path.substr(0, colon);
        // An empty entry means the current folder to a POSIX shell, and so does any relative one
        // ("." or "bin"): whoever controls the current folder would choose the program. Only
        // absolute folders are searched.
        if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
        if (colon == std::string_view::npos) break;
        search_path.remove_prefix(colon + 1);
    }
    return folders;
}

namespace {

// Anything of that name is taken, a folder as well: the start then reports why it cannot run it,
// which tells more than "not found".
bool is_taken(const std::filesystem::path& candidate) {
    std::error_code error;
    return std::filesystem::exists(candidate, error);
}

}  // namespace

std::expected<std::filesystem::path, OsError> find_program(std::string_view name,
                                                           const ProgramSearch& search) {
    if (name.empty()) return std::unexpected(OsError::fixed(kProgramNotFound));
    if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);

    if (search.program_folder && search.program_folder->is_absolute()) {
        auto candidate = *search.program_folder / name;
        if (is_taken(candidate)) return candidate;
    }
    if (search.search_path) {
        for (const auto& folder : search_path_folders(*search.search_path)) {
            auto candidate = folder / name;
            if (is_taken(candidate)) return candidate;
        }
    }
    return std::unexpected(OsError::fixed(kProgramNotFound));
}

}  // namespace pos::platform
