/*
 * Tests admit_call, which decides whether an invoked command may run given its name, the calling
 * window and web-view labels, and the calling page's address. The program's own authority is built
 * once from REMOTE_ORIGIN_PATTERN. Against it, each case expects a local grant for the asset
 * scheme on localhost or a remote grant for the store host over https on its default port, in
 * either case exactly one. The other outcomes are no grant at all for the channel fetch command,
 * or a refusal with a fixed ACL message. The AdmissionRules fixture builds small hand-made tables
 * to cover grant order, glob matching, denials, the no-manifest mode and shared compiled patterns.
 */
#include "context/call_admission.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "context/build_settings.h"
#include "context/origin_pattern.h"
#include "context/plugin_command.h"

namespace pos::context {
namespace {

// What a call must come to: admitted carrying the local grant only, the remote grant only, or no
// grant at all (the bridge's own channel fetch); or refused.
enum class Outcome { local_grant, remote_grant, no_grant, refused };

// A command, the calling window and web view, the calling address, and the outcome expected.
struct CallCase {
    std::string command;
    std::string window;
    std::string webview;
    std::string address;
    Outcome outcome;
};

void PrintTo(const CallCase& c, std::ostream* os) {
    *os << '"' << c.command << "\" from " << c.address << " in " << c.window << '/' << c.webview;
}

// ASCII upper-casing byte by byte; the cast to unsigned char keeps toupper's argument in range for
// bytes above 127.
std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// The store host with its first dot turned into a hyphen: pos.example.com -> pos-example.com.
std::string look_alike_host() {
    std::string host(STORE_HOST);
    // A host with no dot comes back unchanged.
    if (const auto dot = host.find('.'); dot != std::string::npos) {
        host[dot] = '-';
    }
    return host;
}

// The store host without its first label: pos.example.com -> example.com.
std::string parent_host() {
    const std::string_view host = STORE_HOST;
    // With no dot, find returns npos and npos + 1 wraps to 0, so the whole host comes back.
    return std::string(host.substr(host.find('.') + 1));
}

// {0} the store host, {1} the asset scheme, {2} the asset host, {3} a look-alike of the store
// host, {4} its parent domain, {5} the store host in capitals.
std::string address(std::string_view form) {
    // fmt::runtime is needed because the form is chosen at run time; every placeholder value is
    // computed on each call whether the form uses it or not.
    return fmt::format(fmt::runtime(form), STORE_HOST, ASSET_SCHEME, ASSET_HOST, look_alike_host(),
                       parent_host(), upper(STORE_HOST));
}

// Window and web view default to main, the label the built-in grants name.
CallCase call(std::string command, std::string_view address_form, Outcome outcome,
              std::string window = "main", std::string webview = "main") {
    return {std::move(command), std::move(window), std::move(webview), address(address_form), outcome};
}

const AccessAuthority& authority() {
    // A function-local static, built on first use and shared by every case.
    static const AccessAuthority built = build_access_authority(REMOTE_ORIGIN_PATTERN);
    return built;
}

class AdmitCall : public testing::TestWithParam<CallCase> {};

TEST_P(AdmitCall, DecidesByNameWindowAndOrigin) {
    const CallCase& c = GetParam();
    // Parsing must succeed, so a refusal below comes from admission and not from a bad address.
    const auto calling_address = support::Url::parse(c.address);
    ASSERT_TRUE(calling_address.has_value()) << c.address;

    const AdmissionDecision decision =
        admit_call(authority(), ASSET_SCHEME, c.command, c.window, c.webview, *calling_address);

    if (c.outcome == Outcome::refused) {
        ASSERT_FALSE(decision.has_value());
        // Every refusal carries the same message naming the command, whatever the reason.
        EXPECT_EQ(decision.error().message, "Command " + c.command + " not allowed by ACL");
        return;
    }
    ASSERT_TRUE(decision.has_value()) << decision.error().message;
    const MatchedGrants& grants = *decision;
    // no_grant means the call is admitted with an empty MatchedGrants optional, unlike a refusal.
    if (c.outcome == Outcome::no_grant) {
        EXPECT_FALSE(grants.has_value());
        return;
    }
    ASSERT_TRUE(grants.has_value());
    // In the built-in tables an admitted call matches exactly one grant.
    ASSERT_EQ(grants->size(), 1u);
    const CommandGrant& grant = grants->front();
    EXPECT_EQ(grant.origin.is_local(), c.outcome == Outcome::local_grant);
    if (!grant.origin.is_local()) {
        EXPECT_EQ(std::get<CallerOrigin::Remote>(grant.origin.value).source, REMOTE_ORIGIN_PATTERN);
    }
    // The matched grant's first window pattern is the literal main.
    EXPECT_EQ(grant.windows.front().source(), "main");
}

using enum Outcome;

// Request route: the calling address is the page's origin.
INSTANTIATE_TEST_SUITE_P(
    StoreOrigin, AdmitCall,
    testing::Values(
        call("print_raw", "https://{0}", remote_grant), call("print_raw", "https://{0}:443", remote_grant),
        call("list_printers", "https://{0}", remote_grant),
        call("print_tcp_raw", "https://{0}", remote_grant), call("print_raw", "https://{5}", remote_grant),
        call("print_raw", "http://{0}", refused), call("print_raw", "https://{0}:8443", refused),
        call("print_raw", "http://{0}:443", refused), call("print_raw", "wss://{0}", refused),
        call("print_raw", "https://shop.{0}", refused), call("print_raw", "https://{4}", refused),
        call("print_raw", "https://{0}.evil.test", refused), call("print_raw", "https://{3}", refused),
        call("print_raw", "https://{0}.", refused), call("print_raw", "https://evil.test", refused)));

// Message route: the calling address is the whole address of the document.
INSTANTIATE_TEST_SUITE_P(
    StorePage, AdmitCall,
    testing::Values(call("print_raw", "https://{0}/store/login", remote_grant),
                    call("print_raw", "https://{0}:443/store/login?next=%2F#top", remote_grant),
                    call("print_raw", "https://{0}/", remote_grant),
                    call("print_raw", "https://{5}/Store/Login", remote_grant),
                    call("print_raw", "https://staff:secret@{0}/store/login", remote_grant),
                    call("print_raw", "https://{0}@evil.test/store/login", refused),
                    call("print_raw", "https://{0}:x@evil.test/", refused),
                    call("print_raw", "http://{0}/store/login", refused),
                    call("print_raw", "https://{0}:8443/store/login", refused),
                    call("print_raw", "https://shop.{0}/store/login", refused),
                    call("print_raw", "https://{3}/store/login", refused),
                    call("print_raw", "https://{0}.evil.test/store/login", refused),
                    // A frame of another site inside the store page reports its own address.
                    call("print_raw", "https://ads.evil.test/frame.html", refused),
                    // Documents without a host.
                    call("print_raw", "about:blank", refused), call("print_raw", "data:text/html,x", refused),
                    call("print_raw", "file:///home/staff/receipt.html", refused)));

// On the asset scheme's localhost any port, path, query or fragment counts as local; the asset
// host over http or https, or another host on the asset scheme, is refused.
INSTANTIATE_TEST_SUITE_P(
    AssetOrigin, AdmitCall,
    testing::Values(call("list_printers", "{1}://localhost", local_grant),
                    call("list_printers", "{1}://localhost/index.html", local_grant),
                    call("print_raw", "{1}://localhost:8080/index.html?x#y", local_grant),
                    call("print_tcp_raw", "{1}://localhost/", local_grant),
                    // The web view does not serve the asset host itself; such a page came from elsewhere.
                    call("list_printers", "http://{2}", refused),
                    call("list_printers", "https://{2}/", refused),
                    call("list_printers", "http://{2}:8080/index.html", refused),
                    call("list_printers", "{1}://other/", refused)));

// Window labels must match exactly, so case, suffixes and a trailing space all refuse, and the
// asset page in a settings window is refused too; the last two cases show only the window label is
// checked.
INSTANTIATE_TEST_SUITE_P(
    Windows, AdmitCall,
    testing::Values(call("print_raw", "https://{0}", refused, "Main"),
                    call("print_raw", "https://{0}", refused, "main2"),
                    call("print_raw", "https://{0}", refused, ""),
                    call("print_raw", "https://{0}", refused, "main "),
                    call("print_raw", "{1}://localhost/", refused, "settings"),
                    // The grants name windows only, so the web view's label plays no part.
                    call("print_raw", "https://{0}", remote_grant, "main", "side-panel"),
                    call("print_raw", "https://{0}", refused, "side-panel", "main")));

// Command names are exact and case-sensitive: near spellings, padding, a trailing NUL kept by the
// explicit length 10, and the empty name all refuse from either origin.
INSTANTIATE_TEST_SUITE_P(
    Names, AdmitCall,
    testing::Values(call("Print_raw", "https://{0}", refused), call("print-raw", "https://{0}", refused),
                    call("print_raw ", "https://{0}", refused), call(" print_raw", "https://{0}", refused),
                    call("PRINT_RAW", "{1}://localhost/", refused),
                    call("print_raw_", "{1}://localhost/", refused),
                    call("list_printer", "{1}://localhost/", refused),
                    call("open_drawer", "https://{0}", refused),
                    call(std::string("print_raw\0", 10), "https://{0}", refused),
                    call("", "https://{0}", refused), call("", "{1}://localhost/", refused)));

// The built-in tables grant no plugin command, including a bare plugin: prefix and names that
// reuse an app command.
INSTANTIATE_TEST_SUITE_P(
    PluginCommands, AdmitCall,
    testing::Values(call("plugin:window|close_window", "https://{0}", refused),
                    call("plugin:window|close_window", "{1}://localhost/", refused),
                    call("plugin:app|exit_app", "{1}://localhost/", refused),
                    call("plugin:webview|open_webview_window", "https://{0}/store/login", refused),
                    call("plugin:", "https://{0}", refused), call("plugin:", "{1}://localhost/", refused),
                    call("plugin:|print_raw", "https://{0}", refused),
                    call("plugin:__app-acl__|print_raw", "{1}://localhost/", refused)));

// The channel fetch needs no grant, from any page and any window; a near miss is an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    ChannelFetch, AdmitCall,
    testing::Values(call(std::string(CHANNEL_FETCH_COMMAND), "https://{0}", no_grant),
                    call(std::string(CHANNEL_FETCH_COMMAND), "{1}://localhost/", no_grant),
                    call(std::string(CHANNEL_FETCH_COMMAND), "https://evil.test/", no_grant),
                    call(std::string(CHANNEL_FETCH_COMMAND), "about:blank", no_grant, "other", "other"),
                    call(upper(CHANNEL_FETCH_COMMAND), "https://{0}", refused),
                    call(std::string(CHANNEL_FETCH_COMMAND) + "s", "https://{0}", refused),
                    call(std::string(CHANNEL_FETCH_COMMAND.substr(0, CHANNEL_FETCH_COMMAND.size() - 1)),
                         "https://{0}", refused),
                    call(std::string(CHANNEL_FETCH_COMMAND) + " ", "https://{0}", refused)));

// Tables made for the rules that this program's own tables never reach.
class AdmissionRules : public testing::Test {
protected:
    // Compiles each glob and dereferences the result, so every pattern passed must be valid.
    static std::vector<support::GlobPattern> globs(std::initializer_list<std::string_view> patterns) {
        std::vector<support::GlobPattern> result;
        for (const auto pattern : patterns) {
            result.push_back(*support::GlobPattern::compile(pattern));
        }
        return result;
    }
    // A grant for local pages, limited by window globs and optionally by web-view globs.
    static CommandGrant local(std::vector<support::GlobPattern> windows,
                              std::vector<support::GlobPattern> webviews = {}) {
        return {.origin = {CallerOrigin::Local{}},
                .windows = std::move(windows),
                .webviews = std::move(webviews),
                .scope_id = {}};
    }
    static CommandGrant remote(std::vector<support::GlobPattern> windows,
                               std::vector<support::GlobPattern> webviews = {}) {
        return {.origin = {*compile_origin_pattern("https://a.test/*")},
                .windows = std::move(windows),
                .webviews = std::move(webviews),
                .scope_id = {}};
    }

    // open has a local grant for main-* windows, a remote grant for pane-? web views and a local
    // grant with no patterns; shut is allowed everywhere but denied to the remote origin by a
    // pattern-free grant; plugin:x|y is listed for any window; has_own_manifest switches how
    // unlisted commands are treated.
    static AccessAuthority make(bool has_own_manifest) {
        ResolvedPermissions resolved{.has_own_manifest = has_own_manifest};
        resolved.allowed_commands["open"] = {local(globs({"main-*"})), remote({}, globs({"pane-?"})),
                                             local({})};
        resolved.allowed_commands["shut"] = {local(globs({"*"})), remote(globs({"*"}))};
        resolved.denied_commands["shut"] = {remote({})};
        resolved.allowed_commands["plugin:x|y"] = {local(globs({"*"}))};
        return AccessAuthority({}, std::move(resolved));
    }

    static AdmissionDecision admit(const AccessAuthority& tables, std::string_view command,
                                   std::string_view window, std::string_view webview,
                                   std::string_view address) {
        return admit_call(tables, "app", command, window, webview, *support::Url::parse(address));
    }
};

TEST_F(AdmissionRules, KeepEveryMatchingGrantInTableOrder) {
    const AccessAuthority tables = make(true);
    // Window pattern of the first grant; the third grant has no pattern and matches nothing.
    const auto local_call = admit(tables, "open", "main-2", "pane-1", "app://localhost/");
    ASSERT_TRUE(local_call && local_call->has_value());
    // Only the first grant matches: the second is remote, and the third names no window or web
    // view.
    ASSERT_EQ((*local_call)->size(), 1u);
    EXPECT_EQ((*local_call)->front().windows.front().source(), "main-*");
    // Web-view pattern of the remote grant.
    const auto remote_call = admit(tables, "open", "other", "pane-1", "https://a.test/x");
    ASSERT_TRUE(remote_call && remote_call->has_value());
    EXPECT_FALSE((*remote_call)->front().origin.is_local());
    // ? matches one character, so pane-12 misses pane-?.
    EXPECT_FALSE(admit(tables, "open", "other", "pane-12", "https://a.test/x").has_value());
    EXPECT_FALSE(admit(tables, "open", "main-2", "other", "https://b.test/").has_value());
}

TEST_F(AdmissionRules, DenialForTheCallersOriginWins) {
    const AccessAuthority tables = make(true);
    // The denial names no window, yet it still refuses the remote call that the allowed grant for
    // * would admit.
    EXPECT_FALSE(admit(tables, "shut", "main", "main", "https://a.test/").has_value());
    // A denial bound to the remote origin leaves local calls alone.
    const auto local_call = admit(tables, "shut", "main", "main", "app://localhost/");
    ASSERT_TRUE(local_call && local_call->has_value());
    EXPECT_TRUE((*local_call)->front().origin.is_local());
}

TEST_F(AdmissionRules, WithoutAnOwnManifestLocalPagesReachProgramCommandsOnly) {
    const AccessAuthority open_tables = make(false);
    const auto unlisted = admit(open_tables, "anything", "any", "any", "app://localhost/");
    ASSERT_TRUE(unlisted.has_value());
    // Without an own manifest, an unlisted command from a local page is admitted with no grants.
    EXPECT_FALSE(unlisted->has_value());
    // Remote pages get no such allowance.
    EXPECT_FALSE(admit(open_tables, "anything", "any", "any", "https://a.test/").has_value());
    // Plugin commands fall outside that allowance: plugin:x|z must be listed to run, and
    // plugin:x|y is.
    EXPECT_FALSE(admit(open_tables, "plugin:x|z", "main", "main", "app://localhost/").has_value());
    EXPECT_TRUE(admit(open_tables, "plugin:x|y", "main", "main", "app://localhost/").has_value());

    const AccessAuthority own_tables = make(true);
    // With an own manifest the same unlisted local call is refused.
    const auto refused = admit(own_tables, "anything", "any", "any", "app://localhost/");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Command anything not allowed by ACL");
}

TEST_F(AdmissionRules, CopiedRemoteGrantsShareTheCompiledPattern) {
    const AccessAuthority tables = make(true);
    const auto remote_call = admit(tables, "open", "other", "pane-1", "https://a.test/x");
    ASSERT_TRUE(remote_call && remote_call->has_value());
    const auto& copy = std::get<CallerOrigin::Remote>((*remote_call)->front().origin.value);
    const auto& table =
        std::get<CallerOrigin::Remote>(tables.allowed_commands().at("open").at(1).origin.value);
    EXPECT_EQ(copy.source, table.source);
    // Equal addresses show the returned grant shares the table's compiled pattern instead of
    // holding a recompiled one.
    EXPECT_EQ(&copy.pattern.protocol(), &table.pattern.protocol());
}

}  // namespace
}  // namespace pos::context
