#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "context/command_grant.h"
#include "context/permission_manifest.h"

namespace pos::context {

// Grants by exact command name.
using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// The scope values that a permission brings: what it allows and what it denies.
struct ScopeEntry {
    std::vector<JsonText> allow{};
    std::vector<JsonText> deny{};

    bool operator==(const ScopeEntry&) const = default;
};

// The grants as resolved when the program is built.
struct ResolvedPermissions {
    GrantMap allowed_commands{};
    GrantMap denied_commands{};
    std::map<std::uint64_t, ScopeEntry> command_scopes{};
    std::map<std::string, ScopeEntry, std::less<>> global_scopes{};  // by manifest key
    bool has_own_manifest = false;
};

}  // namespace pos::context
