#include "support/url_pattern.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "support/url_pattern_canonicalize.h"
#include "support/url_pattern_component.h"

namespace pos::support {
namespace {

struct ErrorCase {
    std::string pattern;
    std::optional<std::string> base_url;
    std::string reason;  // a word of the message
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.pattern; }

class CompileError : public testing::TestWithParam<ErrorCase> {};

TEST_P(CompileError, SaysWhyThePatternDoesNotCompile) {
    const auto& [pattern, base_url, reason] = GetParam();
    const auto compiled = UrlPattern::compile(pattern, base_url);
    ASSERT_FALSE(compiled.has_value());
    EXPECT_NE(compiled.error().message.find(reason), std::string::npos) << compiled.error().message;
    EXPECT_FALSE(UrlPattern::create(pattern, base_url).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileError,
    testing::Values(ErrorCase{"/store/*", std::nullopt, "no base URL"},
                    ErrorCase{"/store/*", "not a URL", "invalid base URL"},
                    ErrorCase{"https://pos.example.com/:id/:id", std::nullopt, "used twice"},
                    ErrorCase{"https://pos.example.com/(\\d+", std::nullopt, "pathname"},
                    ErrorCase{"https://pos.example.com/{a", std::nullopt, "not closed"},
                    ErrorCase{"https://pos.example.com/(a(?<id>\\d+))", std::nullopt, "named group"},
                    ErrorCase{"https://pos.example.com/([^/]+)", std::nullopt, "must be escaped"},
                    ErrorCase{"https://pos.example.com/((?<=a)b)", std::nullopt, "look-behind"},
                    ErrorCase{"https://pos.example.com/(\\m)", std::nullopt, "not a known escape"},
                    ErrorCase{"https://pos example.com/", std::nullopt, "hostname"},
                    ErrorCase{"https://pos.example.com:99999/", std::nullopt, "port"},
                    ErrorCase{"ht tp://pos.example.com/", std::nullopt, "protocol"},
                    ErrorCase{"https://pos.example.c{om/ti}ll", std::nullopt, "group"},
                    ErrorCase{"https://{pos.}?example{.com#}x", std::nullopt, "group"},
                    ErrorCase{"https://pos.example.com:8{0/}", std::nullopt, "group"}));

struct GroupCase {
    UrlPatternInit pattern;
    UrlPatternOptions options;
    std::string pathname;
    std::optional<std::map<std::string, std::optional<std::string>>> groups;  // nothing: no match
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.pattern.pathname.value_or("*") << (c.options.ignore_case ? " (ignore case)" : "") << " on "
         << c.pathname;
}

UrlPatternInit path(std::string text) {
    UrlPatternInit init;
    init.pathname = std::move(text);
    return init;
}

class CustomGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(CustomGroups, CaptureAsTheStandardsRegularExpressionWould) {
    const auto& c = GetParam();
    const auto pattern = UrlPattern::compile(c.pattern, c.options);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    const auto result = pattern->exec(path(c.pathname));
    ASSERT_EQ(result.has_value(), c.groups.has_value());
    if (result) {
        EXPECT_EQ(result->pathname.groups, *c.groups);
    }
}
using Groups = std::map<std::string, std::optional<std::string>>;

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomGroups,
    testing::Values(
        GroupCase{path("/orders/:id(\\d+)"), {}, "/orders/42", Groups{{"id", "42"}}},
        GroupCase{path("/orders/:id(\\d+)"), {}, "/orders/4x", std::nullopt},
        GroupCase{path("/:kind(receipt|label)/*"), {}, "/label/7", Groups{{"kind", "label"}, {"0", "7"}}},
        GroupCase{path("/:kind(receipt|label)/*"), {}, "/invoice/7", std::nullopt},
        GroupCase{path("/((?!admin)[a-z]+)"), {}, "/store", Groups{{"0", "store"}}},
        GroupCase{path("/((?!admin)[a-z]+)"), {}, "/admin", std::nullopt},
        GroupCase{path("/(\\d{2,3})"), {}, "/1234", std::nullopt},
        GroupCase{path("/([^\\/]+)/:rest*"), {}, "/a/b/c", Groups{{"0", "a"}, {"rest", "b/c"}}},
        // Case is ignored in the path only when asked.
        GroupCase{path("/Store/:page([a-z]+)"), {}, "/store/LOGIN", std::nullopt},
        GroupCase{
            path("/Store/:page([a-z]+)"), {.ignore_case = true}, "/store/LOGIN", Groups{{"page", "LOGIN"}}},
        // An optional group that can match nothing did not take part when it did.
        GroupCase{path("*(.*)?"), {}, "/x", Groups{{"0", "/x"}, {"1", std::nullopt}}},
        GroupCase{path("/:a?/:b?"), {}, "/x", Groups{{"a", "x"}, {"b", std::nullopt}}}));

struct HostnameCase {
    std::string hostname;
    std::optional<std::string> pattern;  // nullopt: the pattern does not compile
};

void PrintTo(const HostnameCase& c, std::ostream* out) { *out << c.hostname; }

class HostnamePattern : public testing::TestWithParam<HostnameCase> {};

// Errors follow a host without a scheme; a host that is also a valid domain takes its web form.
TEST_P(HostnamePattern, CompilesToTheCanonicalHost) {
    const auto& [hostname, expected] = GetParam();
    UrlPatternInit init;
    init.hostname = hostname;
    const auto compiled = UrlPattern::compile(init);
    if (!expected) {
        EXPECT_FALSE(compiled.has_value()) << compiled->hostname();
        return;
    }
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    EXPECT_EQ(compiled->hostname(), *expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostnamePattern,
                         testing::Values(HostnameCase{"POS.Example.COM", "pos.example.com"},
                                         HostnameCase{"caf\xC3\xA9.com", "xn--caf-dma.com"},
                                         HostnameCase{"0x7f.1", "127.0.0.1"},
                                         HostnameCase{"a%b.com", "a%b.com"},
                                         HostnameCase{"a%2fb.com", "a%2fb.com"},
                                         HostnameCase{"pos.example.com/till", "pos.example.com"},
                                         HostnameCase{"pos.example.com#x", "pos.example.com"},
                                         HostnameCase{"pos\\\\example.com", std::nullopt},
                                         HostnameCase{"pos example.com", std::nullopt},
                                         HostnameCase{"pos|example.com", std::nullopt},
                                         HostnameCase{"pos^example.com", std::nullopt}));

struct PortCase {
    std::optional<std::string> protocol;
    std::string port;
    std::string pattern;
};

void PrintTo(const PortCase& c, std::ostream* out) { *out << c.protocol.value_or("(none)") << " " << c.port; }

class PortPattern : public testing::TestWithParam<PortCase> {};

// A port that canonicalises to the protocol's default port is written as no port, as a URL writes it.
TEST_P(PortPattern, DropsOnlyAWholeDefaultPort) {
    const auto& [protocol, port, expected] = GetParam();
    UrlPatternInit init;
    init.protocol = protocol;
    init.port = port;
    const auto compiled = UrlPattern::compile(init);
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    EXPECT_EQ(compiled->port(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortPattern,
                         testing::Values(PortCase{"http", "80 ", ""}, PortCase{"https", "443", ""},
                                         PortCase{"http", "080", ""}, PortCase{"ftp", "21", ""},
                                         PortCase{"https", "8443", "8443"}, PortCase{"http", "443", "443"},
                                         PortCase{"http", "80{20}?", "80{20}?"},
                                         PortCase{"https", "(443)", "(443)"},
                                         PortCase{std::nullopt, "80 ", "80"},
                                         PortCase{"http{s}?", "80", "80"}, PortCase{"foo", "80", "80"}));

// Ill-formed UTF-8 is read as U+FFFD, as a browser's USVString conversion would, then encoded.
TEST(UrlPatternText, IllFormedUtf8BecomesTheReplacementCharacter) {
    const auto pattern = UrlPattern::compile("https://pos.example.com/caf\xC3/*");
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->pathname(), "/caf%EF%BF%BD/*");
}

// Every input the URL parser gives is ASCII; anything else cannot be a canonical component and
// is refused rather than matched byte by byte.
TEST(UrlPatternComponent, RefusesInputBeyondAscii) {
    const auto any = urlpattern::Component::compile("*", urlpattern::canonicalize_search, {});
    ASSERT_TRUE(any.has_value());
    EXPECT_TRUE(any->match("caf%C3%A9").has_value());
    EXPECT_FALSE(any->match("caf\xC3\xA9").has_value());
}

}  // namespace
}  // namespace pos::support
