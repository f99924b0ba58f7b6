/*
 * Decides whether a page may run a command, in three steps. The calling address is classed as
 * local or remote. match_grants then drops the command when a denial fits that origin, and
 * otherwise keeps the allowed grants whose origin fits and whose web-view or window patterns match
 * a label. admit_call turns the result into admission or a refusal, with two exceptions that admit
 * without a match.
 */
#include "context/call_admission.h"

#include <fmt/format.h>

#include <algorithm>

#include "context/local_address.h"
#include "context/origin_pattern.h"
#include "context/plugin_command.h"

namespace pos::context {
namespace {

bool origin_matches(const CallerOrigin& origin, const CallContext& context) {
    const auto* remote_call = std::get_if<CallContext::Remote>(&context.value);
    const auto* remote_origin = std::get_if<CallerOrigin::Remote>(&origin.value);
    if (remote_call == nullptr || remote_origin == nullptr) {
        // Local grants match only local calls and remote grants only remote calls; a remote grant
        // then also needs its pattern to match the calling address.
        return remote_call == nullptr && remote_origin == nullptr;
    }
    return origin_pattern_matches(*remote_origin, remote_call->address);
}

bool any_label_matches(const std::vector<support::GlobPattern>& patterns, std::string_view label) {
    // An empty pattern list matches no label.
    return std::ranges::any_of(patterns, [&](const auto& pattern) { return label_matches(pattern, label); });
}

}  // namespace

CallContext CallContext::of(const support::Url& calling_address, std::string_view asset_scheme) {
    if (is_local_address(calling_address, asset_scheme)) {
        return {Local{}};
    }
    return {Remote{calling_address}};
}

bool label_matches(const support::GlobPattern& pattern, std::string_view label) {
    return pattern.matches(label);
}

MatchedGrants match_grants(const AccessAuthority& authority, std::string_view command,
                           std::string_view window_label, std::string_view webview_label,
                           const CallContext& context) {
    // Denials are checked by origin alone; their window and web-view patterns are not consulted.
    if (const auto denied = authority.denied_commands().find(command);
        denied != authority.denied_commands().end() &&
        std::ranges::any_of(denied->second,
                            [&](const auto& grant) { return origin_matches(grant.origin, context); })) {
        return std::nullopt;
    }
    const auto allowed = authority.allowed_commands().find(command);
    if (allowed == authority.allowed_commands().end()) {
        return std::nullopt;
    }
    std::vector<CommandGrant> matched;
    for (const auto& grant : allowed->second) {
        // Example: a local call to print_raw from a window whose label the first grant's window
        // pattern matches keeps that grant, while the remote grant is dropped by its origin.
        if (origin_matches(grant.origin, context) && (any_label_matches(grant.webviews, webview_label) ||
                                                      any_label_matches(grant.windows, window_label))) {
            matched.push_back(grant);
        }
    }
    // An empty result is reported as nothing, the same as a matching denial or an unknown command.
    if (matched.empty()) {
        return std::nullopt;
    }
    return matched;
}

AdmissionDecision admit_call(const AccessAuthority& authority, std::string_view asset_scheme,
                             std::string_view command, std::string_view window_label,
                             std::string_view webview_label, const support::Url& calling_address) {
    const CallContext context = CallContext::of(calling_address, asset_scheme);
    MatchedGrants matched = match_grants(authority, command, window_label, webview_label, context);

    // Without a manifest of its own a program would leave its commands open to its local pages;
    // this program has one, so its commands need a grant from every page.
    const bool program_command = !parse_plugin_command(command).has_value();
    // Returns matched even when it is empty, admitting the call without grants.
    if (program_command && context.is_local() && !authority.has_own_manifest()) {
        return matched;
    }
    // The channel fetch runs no command of its own: it only hands the web view an answer parked
    // for a call that was admitted before.
    if (command == CHANNEL_FETCH_COMMAND) {
        return matched;
    }
    if (matched) {
        return matched;
    }
    return std::unexpected(CallRefusal{fmt::format("Command {} not allowed by ACL", command)});
}

}  // namespace pos::context
