#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/glob.h"
#include "support/url_pattern.h"

namespace pos::context {

// Where a calling page must come from for a grant to apply.
struct CallerOrigin {
    // The application's own local pages.
    struct Local {};
    // Remote pages whose address matches the pattern. Copies share the compiled pattern.
    struct Remote {
        std::string source;
        support::UrlPattern pattern;
    };

    std::variant<Local, Remote> value;

    bool is_local() const { return std::holds_alternative<Local>(value); }
};

// One grant of one command: in which origin context, for which windows and web views.
struct CommandGrant {
    CallerOrigin origin;
    std::vector<support::GlobPattern> windows;
    std::vector<support::GlobPattern> webviews;
    std::optional<std::uint64_t> scope_id;
};

// The grants that admitted a call, in table order; nothing when none matched. A remote grant
// shares its compiled pattern with the table.
using MatchedGrants = std::optional<std::vector<CommandGrant>>;

}  // namespace pos::context
