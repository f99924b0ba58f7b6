#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "context/permission_manifest.h"
#include "context/resolved_permissions.h"

namespace pos::context {

// The key of the program's own manifest; it sorts before every manifest of the framework.
inline constexpr std::string_view OWN_MANIFEST_KEY = "__app-acl__";

// The access-control tables the admission checks each call against. Nothing can change them once
// built, so any number of threads may read them at once without a lock.
class AccessAuthority {
public:
    AccessAuthority(ManifestMap manifests, ResolvedPermissions resolved);

    const ManifestMap& manifests() const { return manifests_; }
    const GrantMap& allowed_commands() const { return allowed_commands_; }
    const GrantMap& denied_commands() const { return denied_commands_; }
    const std::map<std::uint64_t, ScopeEntry>& command_scopes() const { return command_scopes_; }
    const std::map<std::string, ScopeEntry, std::less<>>& global_scopes() const { return global_scopes_; }
    bool has_own_manifest() const { return has_own_manifest_; }

private:
    ManifestMap manifests_;
    GrantMap allowed_commands_;
    GrantMap denied_commands_;
    std::map<std::uint64_t, ScopeEntry> command_scopes_;
    std::map<std::string, ScopeEntry, std::less<>> global_scopes_;
    bool has_own_manifest_;
};

// Builds the program's tables: the program's own manifest and the framework's built-in ones, and
// the three printer commands granted to the window "main" for the local pages and for remote
// pages matching remote_origin_pattern (a URL pattern text such as "https://shop.example/*").
// Throws FatalStartupError when the remote pattern or the window pattern does not compile.
AccessAuthority build_access_authority(std::string_view remote_origin_pattern);

}  // namespace pos::context
