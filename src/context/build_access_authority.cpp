/*
 * Builds the access authority from two halves. The manifests only describe permissions: allow and
 * deny entries for the program's own commands, the umbrella "core" default set, and one manifest
 * per built-in plug-in. The resolved grants are what admission checks. Window and remote-origin
 * patterns are compiled while the grants are built, and a pattern that fails to compile throws, so
 * no authority is returned. Each call builds everything anew.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "context/access_authority.h"
#include "context/builtin_plugin_commands.h"
#include "context/fatal_startup_error.h"
#include "context/origin_pattern.h"
#include "context/window_settings.h"

namespace pos::context {
namespace {

// The program's own commands: the only ones any page is granted.
constexpr std::array<std::string_view, 3> OWN_COMMANDS = {"list_printers", "print_raw", "print_tcp_raw"};

constexpr std::string_view DEFAULT_SET_IDENTIFIER = "default";

// "allow-" or "deny-" followed by the command's name with "-" for "_".
std::string permission_identifier(std::string_view prefix, std::string_view command) {
    // Example: ("allow-", "print_raw") gives "allow-print-raw"; the prefix is copied first and the
    // name is appended with each '_' replaced.
    std::string identifier(prefix);
    std::ranges::replace_copy(command, std::back_inserter(identifier), '_', '-');
    return identifier;
}

std::string allow_identifier(std::string_view command) { return permission_identifier("allow-", command); }

DefaultPermissionSet default_set(std::vector<std::string> permissions) {
    return {.identifier = std::string(DEFAULT_SET_IDENTIFIER),
            .description = "",
            .permissions = std::move(permissions)};
}

// One "allow-" and one "deny-" permission for each command, stored under their identifiers.
void add_command_permissions(AccessManifest& manifest, std::span<const std::string_view> commands) {
    std::vector<std::string_view> sorted(commands.begin(), commands.end());
    // Entries are inserted in this order: every allow entry, then every deny entry, each group
    // sorted by the hyphenated name.
    std::ranges::sort(sorted, {}, allow_identifier);
    for (const bool allow : {true, false}) {
        for (const auto command : sorted) {
            PermissionEntry entry{.identifier = permission_identifier(allow ? "allow-" : "deny-", command)};
            (allow ? entry.commands_allowed : entry.commands_denied).emplace_back(command);
            // insert_or_assign keeps one entry per identifier, so a command listed twice leaves a
            // single pair.
            manifest.permissions.insert_or_assign(entry.identifier, std::move(entry));
        }
    }
}

ManifestMap build_manifests() {
    ManifestMap manifests;

    AccessManifest own;
    add_command_permissions(own, OWN_COMMANDS);
    manifests.insert_or_assign(std::string(OWN_MANIFEST_KEY), std::move(own));

    std::vector<std::string> core_defaults;
    for (const auto key : core_default_set_order()) {
        // Each key names that plug-in's default set, so "core:path" becomes "core:path:default".
        core_defaults.push_back(fmt::format("{}:{}", key, DEFAULT_SET_IDENTIFIER));
    }
    manifests.insert_or_assign("core", AccessManifest{.default_set = default_set(std::move(core_defaults))});

    for (const auto& plugin : builtin_plugin_commands()) {
        std::vector<std::string> defaults;
        // Defaults are stored as allow identifiers, such as "allow-query-app-version" for the
        // first app query.
        std::ranges::transform(plugin.defaults, std::back_inserter(defaults), allow_identifier);
        AccessManifest manifest{.default_set = default_set(std::move(defaults))};
        add_command_permissions(manifest, plugin.commands);
        manifests.insert_or_assign(std::string(plugin.manifest_key), std::move(manifest));
    }
    return manifests;
}

std::vector<support::GlobPattern> granted_windows() {
    // Compiled anew on each call, so every grant holds its own window pattern.
    auto pattern = support::GlobPattern::compile(MAIN_WINDOW_LABEL);
    if (!pattern) {
        throw unexpected_error_result(
            fmt::format("the window pattern \"{}\" is not a valid glob pattern", MAIN_WINDOW_LABEL));
    }
    return {std::move(*pattern)};
}

CallerOrigin remote_origin(std::string_view remote_origin_pattern) {
    auto origin = compile_origin_pattern(remote_origin_pattern);
    if (!origin) {
        throw unexpected_error_result(fmt::format("the remote origin pattern \"{}\" does not compile: {}",
                                                  remote_origin_pattern, origin.error()));
    }
    return {std::move(*origin)};
}

// Each own command is granted to the window "main", first for the local pages, then for the
// remote origin's pages.
ResolvedPermissions resolve_grants(std::string_view remote_origin_pattern) {
    // has_own_manifest makes admit_call require a grant even when a local page calls these
    // commands.
    ResolvedPermissions resolved{.has_own_manifest = true};
    for (const auto command : OWN_COMMANDS) {
        std::vector<CommandGrant> grants;
        // No web-view patterns are given, so only the window patterns can match a call's labels.
        grants.push_back({.origin = {CallerOrigin::Local{}},
                          .windows = granted_windows(),
                          .webviews = {},
                          .scope_id = {}});
        grants.push_back({.origin = remote_origin(remote_origin_pattern),
                          .windows = granted_windows(),
                          .webviews = {},
                          .scope_id = {}});
        // Each own command ends with two grants, the local one first; the three commands give six
        // grants in all.
        resolved.allowed_commands.insert_or_assign(std::string(command), std::move(grants));
    }
    return resolved;
}

}  // namespace

AccessAuthority build_access_authority(std::string_view remote_origin_pattern) {
    ManifestMap manifests = build_manifests();
    ResolvedPermissions resolved = resolve_grants(remote_origin_pattern);
    return AccessAuthority(std::move(manifests), std::move(resolved));
}

}  // namespace pos::context
