// The shell's own use of a URL pattern: the store's origin, compiled once from the text
// "https://<store host>/*" and matched against the address of every calling page.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/url.h"
#include "support/url_pattern.h"

namespace pos::support {
namespace {

constexpr std::string_view store_pattern = "https://pos.example.com/*";

// The access tables' compile step: the constructor string's components, with an absent or empty
// search and hash, and an absent, empty or "/" pathname, widened to "*".
std::optional<UrlPattern> compile_store_origin(std::string_view text) {
    auto init = UrlPattern::parse_constructor_string(text);
    if (!init) return std::nullopt;
    if (!init->search || init->search->empty()) init->search = "*";
    if (!init->hash || init->hash->empty()) init->hash = "*";
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
    return UrlPattern::create(*init);
}

struct SplitCase {
    std::string text;
    UrlPatternInit expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.text; }

class ConstructorStringSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(ConstructorStringSplit, NamesOnlyTheComponentsTheTextHolds) {
    const auto init = UrlPattern::parse_constructor_string(GetParam().text);
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(*init, GetParam().expected);
}

using Text = std::optional<std::string>;
constexpr std::nullopt_t absent = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConstructorStringSplit,
    testing::Values(
        // A host without a port means the default port: the port is present and empty.
        SplitCase{"https://pos.example.com/*",
                  {"https", absent, absent, "pos.example.com", "", "/*", absent, absent, absent}},
        SplitCase{"https://pos.example.com",
                  {"https", absent, absent, "pos.example.com", "", absent, absent, absent, absent}},
        SplitCase{"https://pos.example.com/",
                  {"https", absent, absent, "pos.example.com", "", "/", absent, absent, absent}},
        SplitCase{"https://pos.example.com:8443/*",
                  {"https", absent, absent, "pos.example.com", "8443", "/*", absent, absent, absent}},
        SplitCase{"https://pos.example.com:*/*",
                  {"https", absent, absent, "pos.example.com", "*", "/*", absent, absent, absent}},
        // Jumping to a search or hash fills the skipped pathname ("/" for a special scheme) and search.
        SplitCase{"https://pos.example.com?q=1#top",
                  {"https", absent, absent, "pos.example.com", "", "/", "q=1", "top", absent}},
        SplitCase{"https://pos.example.com#top",
                  {"https", absent, absent, "pos.example.com", "", "/", "", "top", absent}},
        SplitCase{"https://clerk\\:secret@pos.example.com/",
                  {"https", "clerk", "secret", "pos.example.com", "", "/", absent, absent, absent}},
        // Unescaped, ":secret" is a named group and stays in the user name.
        SplitCase{"https://clerk:secret@pos.example.com/",
                  {"https", "clerk:secret", absent, "pos.example.com", "", "/", absent, absent, absent}},
        SplitCase{"/store/*", {absent, absent, absent, absent, absent, "/store/*", absent, absent, absent}}));

TEST(StoreOriginPattern, CompilesToTheExpectedComponents) {
    for (const auto& pattern : {compile_store_origin(store_pattern), UrlPattern::create(store_pattern)}) {
        ASSERT_TRUE(pattern.has_value());
        EXPECT_EQ(pattern->protocol(), "https");
        EXPECT_EQ(pattern->username(), "*");
        EXPECT_EQ(pattern->password(), "*");
        EXPECT_EQ(pattern->hostname(), "pos.example.com");
        EXPECT_EQ(pattern->port(), "");
        EXPECT_EQ(pattern->pathname(), "/*");
        EXPECT_EQ(pattern->search(), "*");
        EXPECT_EQ(pattern->hash(), "*");
        EXPECT_FALSE(pattern->has_regexp_groups());
    }
}

struct WidenCase {
    std::string text;
    std::string pathname;
    std::string port;
};

void PrintTo(const WidenCase& c, std::ostream* out) { *out << c.text; }

class StoreOriginWidening : public testing::TestWithParam<WidenCase> {};

TEST_P(StoreOriginWidening, WidensAnEmptyPathAndDropsTheDefaultPort) {
    const auto pattern = compile_store_origin(GetParam().text);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->pathname(), GetParam().pathname);
    EXPECT_EQ(pattern->port(), GetParam().port);
    EXPECT_EQ(pattern->search(), "*");
    EXPECT_EQ(pattern->hash(), "*");
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreOriginWidening,
                         testing::Values(WidenCase{"https://pos.example.com", "*", ""},
                                         WidenCase{"https://pos.example.com/", "*", ""},
                                         WidenCase{"https://pos.example.com/store/*", "/store/*", ""},
                                         WidenCase{"https://pos.example.com:443/*", "/*", ""},
                                         WidenCase{"https://pos.example.com:8443/*", "/*", "8443"},
                                         WidenCase{"https://pos.example.com/?#", "*", ""}));

struct AddressCase {
    std::string address;
    bool admitted;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.address << "\" " << (c.admitted ? "admitted" : "refused");
}

class StoreOriginMatch : public testing::TestWithParam<AddressCase> {};

// Both ways a caller can hand over an address: a parsed URL record and the text itself.
TEST_P(StoreOriginMatch, DecidesByScheme_HostAndPortAlone) {
    const auto pattern = compile_store_origin(store_pattern);
    ASSERT_TRUE(pattern.has_value());
    const auto& [address, admitted] = GetParam();
    const auto url = Url::parse(address);
    EXPECT_EQ(url.has_value() && pattern->test(*url), admitted) << "as a URL record";
    EXPECT_EQ(pattern->exec(address).has_value(), admitted) << "as text";
}

INSTANTIATE_TEST_SUITE_P(
    Admitted, StoreOriginMatch,
    testing::Values(AddressCase{"https://pos.example.com/", true},
                    AddressCase{"https://pos.example.com", true},
                    AddressCase{"https://pos.example.com/store/login", true},
                    // The parser drops the default port, however it is written.
                    AddressCase{"https://pos.example.com:443/store/login", true},
                    AddressCase{"https://pos.example.com:0443/", true},
                    // Hosts are lower-cased and paths normalised before matching.
                    AddressCase{"HTTPS://POS.Example.COM/Store/Login", true},
                    AddressCase{"https://pos.example.com/a/../store/./login", true},
                    AddressCase{"https://pos.example.com/store/login?next=%2F&lang=fr#receipt", true},
                    AddressCase{"https://pos.example.com/caf\xC3\xA9?q=\xC3\xA9#\xC3\xA9", true},
                    AddressCase{"https://clerk:secret@pos.example.com/", true},
                    AddressCase{"  https://pos.example.com/\t", true}));

INSTANTIATE_TEST_SUITE_P(
    Refused, StoreOriginMatch,
    testing::Values(
        AddressCase{"http://pos.example.com/", false}, AddressCase{"https://pos.example.com:8443/", false},
        AddressCase{"https://pos.example.com:80/", false}, AddressCase{"wss://pos.example.com/", false},
        AddressCase{"https://shop.pos.example.com/", false}, AddressCase{"https://example.com/", false},
        AddressCase{"https://pos.example.com.evil.test/", false},
        AddressCase{"https://evilpos.example.com/", false}, AddressCase{"https://pos-example.com/", false},
        AddressCase{"https://pos.example.com./", false},
        AddressCase{"https://pos.example.com@evil.test/", false},
        AddressCase{"https://evil.test/pos.example.com", false},
        AddressCase{"https://evil.test/?https://pos.example.com/", false},
        // Greek omicron in place of "o": a different (punycode) host.
        AddressCase{"https://p\xCE\xBFs.example.com/", false},
        AddressCase{"blob:https://pos.example.com/0b7c", false}, AddressCase{"about:blank", false},
        AddressCase{"https://[::1]/", false}, AddressCase{"not an address", false}, AddressCase{"", false}));

TEST(StoreOriginPattern, CapturesThePathAfterTheSlash) {
    const auto pattern = compile_store_origin(store_pattern);
    ASSERT_TRUE(pattern.has_value());
    const auto result = pattern->exec("https://pos.example.com/store/login?next=1");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->pathname.input, "/store/login");
    EXPECT_EQ(result->pathname.groups.at("0"), "store/login");
    EXPECT_EQ(result->search.groups.at("0"), "next=1");
    EXPECT_EQ(result->port.input, "");
    EXPECT_TRUE(result->port.groups.empty());
}

// A page controls its own address; a very long one must neither crash nor hang the matcher
// (std::regex's default executor recurses once per character and overflowed the stack on a
// 100,000-character path).
TEST(StoreOriginPattern, MatchesAVeryLongAddress) {
    const auto pattern = compile_store_origin(store_pattern);
    ASSERT_TRUE(pattern.has_value());
    const std::string path(1 << 18, 'a');
    EXPECT_TRUE(pattern->exec("https://pos.example.com/" + path + "?" + path + "#" + path).has_value());
    EXPECT_FALSE(pattern->exec("https://pos.example.com.evil.test/" + path).has_value());
}

TEST(StoreOriginPattern, CopiesMatchAlike) {
    const auto pattern = compile_store_origin(store_pattern);
    ASSERT_TRUE(pattern.has_value());
    const UrlPattern copy = *pattern;
    EXPECT_TRUE(copy.exec("https://pos.example.com/x").has_value());
    EXPECT_FALSE(copy.exec("http://pos.example.com/x").has_value());
    EXPECT_EQ(copy.hostname(), pattern->hostname());
}

// The compiled pattern is shared by every grant that copies it; matching must not write to it.
TEST(StoreOriginPattern, MatchesFromSeveralThreadsAtOnce) {
    const auto pattern = compile_store_origin(store_pattern);
    ASSERT_TRUE(pattern.has_value());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pattern, &wrong, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string page = "/store/" + std::to_string(t) + "/" + std::to_string(i);
                const auto result = pattern->exec("https://pos.example.com" + page);
                if (!result || result->pathname.input != page) ++wrong;
                if (pattern->exec("http://pos.example.com" + page)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace pos::support
