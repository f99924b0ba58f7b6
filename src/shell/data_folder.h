#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pos::shell {

// Where the web view keeps the pages' browsing data: the user's data folder joined with the
// application identifier, and the cache beside it in the user's cache folder. A part that cannot be
// resolved is absent, and the web engine uses its own default for it.
struct WebviewDataFolders {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> cache;
};

// What the folders are resolved from: the XDG variables and the home folder, each absent when unset.
struct UserFolderSources {
    std::optional<std::string> xdg_data_home{};
    std::optional<std::string> xdg_cache_home{};
    std::optional<std::string> home{};
};

// $XDG_DATA_HOME (else ~/.local/share) and $XDG_CACHE_HOME (else ~/.cache), each joined with the
// identifier. As the XDG rules say, a variable that is empty or holds a relative path is ignored;
// so is a home folder that is not absolute.
WebviewDataFolders resolve_webview_data_folder(std::string_view identifier, const UserFolderSources& sources);

// The cookie store inside the data folder (an SQLite database).
std::filesystem::path cookie_store_path(const std::filesystem::path& data_folder);

}  // namespace pos::shell
