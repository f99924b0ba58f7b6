#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/access_authority.h"
#include "context/command_grant.h"
#include "support/glob.h"
#include "support/url.h"

namespace pos::context {

// Where a call comes from, as the grants see it: one of the application's own local pages, or a
// remote page at the calling address.
struct CallContext {
    struct Local {};
    struct Remote {
        support::Url address;
    };

    std::variant<Local, Remote> value;

    static CallContext of(const support::Url& calling_address, std::string_view asset_scheme);
    bool is_local() const { return std::holds_alternative<Local>(value); }
};

// Why a call was refused: the text the page's call is rejected with.
struct CallRefusal {
    std::string message;

    bool operator==(const CallRefusal&) const = default;
};

// Admitted with the grants that matched (which the bridge hands on with the call), or refused.
using AdmissionDecision = std::expected<MatchedGrants, CallRefusal>;

// Decides whether a call may be dispatched. The calling address is the request's Origin on the
// request route, or the address of the document that posted the message on the message route.
// The authority is immutable, so any number of threads may decide at once without a lock.
AdmissionDecision admit_call(const AccessAuthority& authority, std::string_view asset_scheme,
                             std::string_view command, std::string_view window_label,
                             std::string_view webview_label, const support::Url& calling_address);

// The grants of a command that apply to a call: none when a denial for its origin exists.
MatchedGrants match_grants(const AccessAuthority& authority, std::string_view command,
                           std::string_view window_label, std::string_view webview_label,
                           const CallContext& context);

bool label_matches(const support::GlobPattern& pattern, std::string_view label);

}  // namespace pos::context
