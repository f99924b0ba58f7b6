/*
 * Fills the authority's tables once by moving in the manifests and each resolved table; only const
 * getters are declared, so nothing changes them afterwards.
 */
#include "context/access_authority.h"

#include <utility>

namespace pos::context {

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedPermissions resolved)
    : manifests_(std::move(manifests)),
      allowed_commands_(std::move(resolved.allowed_commands)),
      denied_commands_(std::move(resolved.denied_commands)),
      command_scopes_(std::move(resolved.command_scopes)),
      global_scopes_(std::move(resolved.global_scopes)),
      has_own_manifest_(resolved.has_own_manifest) {}

}  // namespace pos::context
