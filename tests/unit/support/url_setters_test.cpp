// The API setters and the parser's state overrides, where the standard's semantics are easy to get
// wrong: what a setter refuses, what it keeps, and what it changes beyond its own component.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/url.h"

namespace pos::support {
namespace {

using Setter = void (Url::*)(std::string_view);

struct SetterCase {
    std::string name;
    std::string href;
    Setter setter;
    std::string value;
    std::string expected_href;
};

void PrintTo(const SetterCase& c, std::ostream* out) {
    *out << c.name << ": " << c.href << " with " << testing::PrintToString(c.value);
}

class UrlSetter : public testing::TestWithParam<SetterCase> {};

TEST_P(UrlSetter, ChangesTheUrlAsTheStandardSays) {
    const SetterCase& c = GetParam();
    std::optional<Url> url = Url::parse(c.href);
    ASSERT_TRUE(url.has_value());
    ((*url).*(c.setter))(c.value);
    EXPECT_EQ(url->href(), c.expected_href);
    // Whatever a setter did, the result must survive a serialise-and-parse round trip.
    const std::optional<Url> reparsed = Url::parse(url->href());
    ASSERT_TRUE(reparsed.has_value());
    EXPECT_EQ(reparsed->href(), url->href());
}

std::string case_name(const testing::TestParamInfo<SetterCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Protocol, UrlSetter,
    testing::Values(
        SetterCase{"special_to_special", "https://example.com/", &Url::set_protocol, "http", "http://example.com/"},
        SetterCase{"lowercased", "https://example.com:8080/", &Url::set_protocol, "HTTP", "http://example.com:8080/"},
        SetterCase{"new_default_port_dropped", "http://example.com:443/", &Url::set_protocol, "https",
                   "https://example.com/"},
        SetterCase{"text_after_colon_ignored", "https://example.com/", &Url::set_protocol, "wss:junk",
                   "wss://example.com/"},
        SetterCase{"special_to_other_refused", "https://example.com/", &Url::set_protocol, "foo",
                   "https://example.com/"},
        SetterCase{"other_to_special_refused", "foo://example.com/", &Url::set_protocol, "https",
                   "foo://example.com/"},
        SetterCase{"other_to_other", "foo://example.com/", &Url::set_protocol, "bar", "bar://example.com/"},
        SetterCase{"file_with_credentials_refused", "https://user@example.com/", &Url::set_protocol, "file",
                   "https://user@example.com/"},
        SetterCase{"file_with_port_refused", "https://example.com:8080/", &Url::set_protocol, "file",
                   "https://example.com:8080/"},
        SetterCase{"from_file_with_empty_host_refused", "file:///tmp/x", &Url::set_protocol, "https",
                   "file:///tmp/x"},
        SetterCase{"invalid_scheme_refused", "https://example.com/", &Url::set_protocol, "ht tp",
                   "https://example.com/"},
        SetterCase{"empty_refused", "https://example.com/", &Url::set_protocol, "", "https://example.com/"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Hostname, UrlSetter,
    testing::Values(
        SetterCase{"domain_lowercased", "https://example.com/path", &Url::set_hostname, "EXAMPLE.org",
                   "https://example.org/path"},
        SetterCase{"opaque_host_keeps_case", "foo://example.com/", &Url::set_hostname, "EXAMPLE.org",
                   "foo://EXAMPLE.org/"},
        SetterCase{"idna", "https://example.com/", &Url::set_hostname, "fa\u00DF.example",
                   "https://xn--fa-hia.example/"},
        SetterCase{"ipv4_number_forms", "https://example.com/", &Url::set_hostname, "0x7f.1", "https://127.0.0.1/"},
        SetterCase{"ipv6", "https://example.com/", &Url::set_hostname, "[0::1]", "https://[::1]/"},
        SetterCase{"with_port_refused", "https://example.com:8080/", &Url::set_hostname, "example.org:81",
                   "https://example.com:8080/"},
        SetterCase{"stops_at_slash", "https://example.com/p", &Url::set_hostname, "a/b", "https://a/p"},
        SetterCase{"empty_refused_for_special", "https://example.com/", &Url::set_hostname, "",
                   "https://example.com/"},
        SetterCase{"empty_allowed_for_other", "foo://example.com/path", &Url::set_hostname, "", "foo:///path"},
        SetterCase{"empty_refused_with_credentials", "foo://user@example.com/", &Url::set_hostname, "",
                   "foo://user@example.com/"},
        SetterCase{"forbidden_code_point_refused", "https://example.com/", &Url::set_hostname, "ex ample",
                   "https://example.com/"},
        SetterCase{"opaque_path_untouched", "sc:opaque", &Url::set_hostname, "x", "sc:opaque"},
        SetterCase{"file_localhost_is_empty", "file://server/tmp", &Url::set_hostname, "localhost", "file:///tmp"},
        SetterCase{"file_host", "file:///tmp", &Url::set_hostname, "server", "file://server/tmp"}),
    case_name);

// The host setter: the port changes only when the value names one, and a bad port still leaves the
// new host in place, as the parser had already stored it.
INSTANTIATE_TEST_SUITE_P(
    Host, UrlSetter,
    testing::Values(
        SetterCase{"port_kept", "https://example.com:8080/", &Url::set_host, "example.org",
                   "https://example.org:8080/"},
        SetterCase{"port_set", "https://example.com/", &Url::set_host, "example.org:81", "https://example.org:81/"},
        SetterCase{"bad_port_keeps_new_host", "https://example.com/", &Url::set_host, "example.org:99999",
                   "https://example.org/"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Port, UrlSetter,
    testing::Values(
        SetterCase{"set", "https://example.com/", &Url::set_port, "8080", "https://example.com:8080/"},
        SetterCase{"leading_zeros", "https://example.com/", &Url::set_port, "08080", "https://example.com:8080/"},
        SetterCase{"default_becomes_none", "https://example.com:8080/", &Url::set_port, "443",
                   "https://example.com/"},
        SetterCase{"empty_removes", "https://example.com:8080/", &Url::set_port, "", "https://example.com/"},
        SetterCase{"trailing_text_ignored", "https://example.com/", &Url::set_port, "8080abc",
                   "https://example.com:8080/"},
        SetterCase{"non_digit_refused", "https://example.com:8080/", &Url::set_port, "abc",
                   "https://example.com:8080/"},
        SetterCase{"out_of_range_refused", "https://example.com:8080/", &Url::set_port, "65536",
                   "https://example.com:8080/"},
        SetterCase{"no_default_for_other_schemes", "foo://host/", &Url::set_port, "21", "foo://host:21/"},
        SetterCase{"file_refused", "file:///tmp", &Url::set_port, "8080", "file:///tmp"},
        SetterCase{"no_host_refused", "foo:/path", &Url::set_port, "8080", "foo:/path"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Pathname, UrlSetter,
    testing::Values(
        SetterCase{"dot_segments", "https://example.com/a/b", &Url::set_pathname, "/c/./../d",
                   "https://example.com/d"},
        SetterCase{"encoded_dot_segments", "https://example.com/a", &Url::set_pathname, "%2e%2E/x",
                   "https://example.com/x"},
        SetterCase{"query_and_fragment_characters_encoded", "https://example.com/", &Url::set_pathname, "x y?z#w",
                   "https://example.com/x%20y%3Fz%23w"},
        SetterCase{"backslash_is_slash_when_special", "https://example.com/", &Url::set_pathname, "\\a\\b",
                   "https://example.com/a/b"},
        SetterCase{"backslash_kept_otherwise", "foo://host/a", &Url::set_pathname, "\\a", "foo://host/\\a"},
        SetterCase{"relative_value", "foo://host/a", &Url::set_pathname, "b", "foo://host/b"},
        SetterCase{"empty_with_host", "foo://host/a", &Url::set_pathname, "", "foo://host"},
        SetterCase{"empty_without_host", "foo:/a", &Url::set_pathname, "", "foo:/"},
        SetterCase{"leading_empty_segment_without_host", "foo:/x", &Url::set_pathname, "//a", "foo:/.//a"},
        SetterCase{"drive_letter_survives_dot_dot", "file:///C:/a/b", &Url::set_pathname, "C|/../x",
                   "file:///C:/x"},
        SetterCase{"opaque_path_untouched", "sc:opaque", &Url::set_pathname, "x", "sc:opaque"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Search, UrlSetter,
    testing::Values(
        SetterCase{"encoded", "https://example.com/?a", &Url::set_search, "b c", "https://example.com/?b%20c"},
        SetterCase{"one_question_mark_dropped", "https://example.com/", &Url::set_search, "??x",
                   "https://example.com/??x"},
        SetterCase{"hash_is_encoded", "https://example.com/", &Url::set_search, "a#b", "https://example.com/?a%23b"},
        SetterCase{"apostrophe_when_special", "https://example.com/", &Url::set_search, "'",
                   "https://example.com/?%27"},
        SetterCase{"apostrophe_otherwise", "foo://h/", &Url::set_search, "'", "foo://h/?'"},
        SetterCase{"empty_removes_keeping_fragment", "https://example.com/?a#f", &Url::set_search, "",
                   "https://example.com/#f"},
        SetterCase{"question_mark_alone_leaves_empty_query", "https://example.com/?a", &Url::set_search, "?",
                   "https://example.com/?"},
        SetterCase{"opaque_path", "sc:opaque", &Url::set_search, "x", "sc:opaque?x"},
        // Once nothing follows an opaque path, its trailing spaces go, or a reparse would drop them.
        SetterCase{"opaque_path_trailing_spaces_stripped", "sc:a  ?q", &Url::set_search, "", "sc:a"},
        SetterCase{"opaque_path_spaces_kept_before_fragment", "sc:a ?q#f", &Url::set_search, "", "sc:a #f"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Hash, UrlSetter,
    testing::Values(
        SetterCase{"encoded", "https://example.com/", &Url::set_hash, "x y`", "https://example.com/#x%20y%60"},
        SetterCase{"one_hash_dropped", "https://example.com/", &Url::set_hash, "#a#b", "https://example.com/#a#b"},
        SetterCase{"empty_removes", "https://example.com/?q#x", &Url::set_hash, "", "https://example.com/?q"},
        SetterCase{"opaque_path", "sc:opaque", &Url::set_hash, "x", "sc:opaque#x"},
        SetterCase{"opaque_path_trailing_spaces_stripped", "sc:a #f", &Url::set_hash, "", "sc:a"},
        SetterCase{"opaque_path_spaces_kept_before_query", "sc:a ?q#f", &Url::set_hash, "", "sc:a ?q"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Credentials, UrlSetter,
    testing::Values(
        SetterCase{"username_encoded", "https://example.com/", &Url::set_username, "a b@:",
                   "https://a%20b%40%3A@example.com/"},
        SetterCase{"password_encoded", "https://u@example.com/", &Url::set_password, "p/w",
                   "https://u:p%2Fw@example.com/"},
        SetterCase{"username_refused_for_file", "file:///tmp", &Url::set_username, "u", "file:///tmp"}),
    case_name);

// The parser run with a state override on a record built by hand, the way the URL Pattern
// Standard canonicalises each component against a blank URL.
struct OverrideCase {
    std::string name;
    std::string scheme;  // given to the blank record first
    Url::State state;
    std::string input;
    bool succeeds;
    std::string (Url::*component)() const;
    std::string expected;
};

void PrintTo(const OverrideCase& c, std::ostream* out) {
    *out << c.name << ": " << testing::PrintToString(c.input);
}

class StateOverrideOnBlankRecord : public testing::TestWithParam<OverrideCase> {};

TEST_P(StateOverrideOnBlankRecord, ParsesTheComponentAlone) {
    const OverrideCase& c = GetParam();
    Url url;
    url.assign_scheme(c.scheme);
    // The canonicalisers give the component an empty value first where the state appends to one.
    if (c.state == Url::State::opaque_path) url.assign_opaque_path("");
    if (c.state == Url::State::query) url.assign_query("");
    if (c.state == Url::State::fragment) url.assign_fragment("");
    EXPECT_EQ(url.parse_with_state_override(c.input, c.state), c.succeeds);
    EXPECT_EQ((url.*(c.component))(), c.expected);
}

using State = Url::State;

INSTANTIATE_TEST_SUITE_P(
    Components, StateOverrideOnBlankRecord,
    testing::Values(
        OverrideCase{"hostname_opaque", "", State::hostname, "EXAMPLE.com", true, &Url::hostname, "EXAMPLE.com"},
        OverrideCase{"hostname_special", "https", State::hostname, "EXAMPLE.com", true, &Url::hostname,
                     "example.com"},
        OverrideCase{"hostname_with_port_fails", "https", State::hostname, "example.com:80", false, &Url::hostname,
                     ""},
        OverrideCase{"hostname_forbidden_fails", "", State::hostname, "a^b", false, &Url::hostname, ""},
        OverrideCase{"port", "", State::port, "8080", true, &Url::port, "8080"},
        OverrideCase{"port_default_for_scheme", "https", State::port, "443", true, &Url::port, ""},
        OverrideCase{"port_not_a_number_fails", "", State::port, "x1", false, &Url::port, ""},
        OverrideCase{"pathname_opaque_scheme", "", State::path_start, "a/../b c", true, &Url::pathname, "/b%20c"},
        OverrideCase{"pathname_special", "https", State::path_start, "a\\b", true, &Url::pathname, "/a/b"},
        OverrideCase{"opaque_pathname", "", State::opaque_path, "a b\x01", true, &Url::pathname, "a b%01"},
        OverrideCase{"search", "", State::query, "a b#c'", true, &Url::search, "?a%20b%23c'"},
        OverrideCase{"search_special", "https", State::query, "'", true, &Url::search, "?%27"},
        OverrideCase{"hash", "", State::fragment, "a b#c", true, &Url::hash, "#a%20b#c"},
        OverrideCase{"protocol", "", State::scheme_start, "WEB+demo:", true, &Url::protocol, "web+demo:"},
        OverrideCase{"protocol_invalid_fails", "", State::scheme_start, "1x:", false, &Url::protocol, ":"},
        // The relative states need a base, which a state override never has.
        OverrideCase{"relative_without_base_fails", "", State::relative, "x", false, &Url::href, ":"},
        OverrideCase{"relative_slash_without_base_fails", "", State::relative_slash, "x", false, &Url::href, ":"}),
    [](const testing::TestParamInfo<OverrideCase>& info) { return info.param.name; });

TEST(UrlAssign, UsernameAndPasswordAreEncodedWhateverTheHost) {
    Url url;
    url.assign_username("a b@");
    url.assign_password("p:w");
    EXPECT_EQ(url.username(), "a%20b%40");
    EXPECT_EQ(url.password(), "p%3Aw");
}

}  // namespace
}  // namespace pos::support
