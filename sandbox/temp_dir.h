#pragma once

#include <filesystem>
#include <string_view>

namespace pos::sandbox {

// A fresh private folder under the system's temporary folder, removed with everything in it when
// the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "pos-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder (creating its parent folders) and returns its path.
    std::filesystem::path write_file(
        const std::filesystem::path& relative, std::string_view content,
        std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                       std::filesystem::perms::owner_write) const;

private:
    std::filesystem::path path_;
};

}  // namespace pos::sandbox
