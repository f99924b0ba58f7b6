/*
 * Creates a uniquely named folder under the system temporary folder, writes files below it, and
 * deletes the folder with all its contents when the object is destroyed. The constructor sets
 * path_, which write_file and the destructor then use.
 */
#include "sandbox/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pos::sandbox {

TempDir::TempDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp rewrites the trailing "XXXXXX" inside pattern's own buffer, so on success pattern
    // already holds the created folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor; files
    // may then stay behind.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write_file(const std::filesystem::path& relative, std::string_view content,
                                          std::filesystem::perms perms) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    {
        // The block closes the file before its permissions are set below.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    // This replaces the file's whole mode with perms, which defaults to owner read and write.
    std::filesystem::permissions(file, perms);
    return file;
}

}  // namespace pos::sandbox
