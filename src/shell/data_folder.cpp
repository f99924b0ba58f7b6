/*
 * Resolves the web view's data and cache folders from the XDG variables, falling back to the home
 * folder, and places the cookie store in the data folder.
 */
#include "shell/data_folder.h"

namespace pos::shell {
namespace {

std::optional<std::filesystem::path> absolute_path(const std::optional<std::string>& text) {
    // An unset, empty or relative value counts as absent, so a relative path is never resolved
    // against the working directory.
    if (!text || text->empty()) return std::nullopt;
    std::filesystem::path path(*text);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> user_folder(const std::optional<std::string>& variable,
                                                 const std::optional<std::string>& home,
                                                 std::string_view under_home) {
    if (auto folder = absolute_path(variable)) return folder;
    // Example: with XDG_DATA_HOME unset and home "/home/u", this gives "/home/u/.local/share", and
    // the caller then joins the identifier to it.
    if (auto home_folder = absolute_path(home)) return *home_folder / under_home;
    return std::nullopt;
}

}  // namespace

WebviewDataFolders resolve_webview_data_folder(std::string_view identifier,
                                               const UserFolderSources& sources) {
    WebviewDataFolders folders;
    if (auto base = user_folder(sources.xdg_data_home, sources.home, ".local/share"))
        folders.data = *base / identifier;
    if (auto base = user_folder(sources.xdg_cache_home, sources.home, ".cache"))
        folders.cache = *base / identifier;
    return folders;
}

std::filesystem::path cookie_store_path(const std::filesystem::path& data_folder) {
    return data_folder / "cookies.sqlite";
}

}  // namespace pos::shell
