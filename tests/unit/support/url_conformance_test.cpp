// Every entry of the web-platform-tests URL parsing data (urltestdata.json).

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/url.h"

namespace pos::support {
namespace {

// Expected attribute values for one entry, as the data lists them. origin is optional because it
// is stored only when the entry gives it.
struct Expected {
    std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
    std::optional<std::string> origin;
};

struct ConformanceCase {
    std::size_t index = 0;  // position in the file, comments included
    std::string input;
    std::optional<std::string> base;
    std::optional<Expected> expected;  // nothing: the entry must fail to parse
};

// Reads a required string member. A missing or non-string member throws, so a malformed data file
// stops loading instead of yielding a partial table.
std::string string_member(simdjson::dom::object entry, std::string_view key) {
    std::string_view value;
    if (entry[key].get_string().get(value) != simdjson::SUCCESS) {
        throw std::runtime_error("urltestdata.json: entry lacks the text member " + std::string(key));
    }
    return std::string(value);
}

// The data holds JavaScript strings, some with lone surrogates (written as \uD800 escapes). The URL
// constructor receives such a string converted to a scalar value string, each lone surrogate
// replaced by U+FFFD; simdjson refuses them, so the escapes are replaced here first, to the same
// effect.
std::string with_lone_surrogates_replaced(std::string_view json) {
    const auto surrogate_at = [&json](std::size_t i) -> int {  // 1 high, 2 low, 0 neither
        if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return 0;
        unsigned value = 0;
        if (std::sscanf(std::string(json.substr(i + 2, 4)).c_str(), "%4x", &value) != 1) return 0;
        if (value >= 0xD800 && value <= 0xDBFF) return 1;
        if (value >= 0xDC00 && value <= 0xDFFF) return 2;
        return 0;
    };
    std::string out;
    out.reserve(json.size());
    // Only bytes outside escapes are copied one at a time. The loop always steps over a whole
    // escape, so each backslash it examines starts one.
    for (std::size_t i = 0; i < json.size();) {
        if (json[i] != '\\') {
            out.push_back(json[i++]);
            continue;
        }
        const int kind = surrogate_at(i);
        if (kind == 1 && surrogate_at(i + 6) == 2) {
            out.append(json.substr(i, 12));
            i += 12;
        } else if (kind != 0) {
            out.append("\\uFFFD");
            i += 6;
        } else {
            out.append(json.substr(i, 2));  // any other escape, kept whole so "\\\\" is not misread
            i += 2;
        }
    }
    return out;
}

std::vector<ConformanceCase> load_cases() {
    simdjson::padded_string raw;
    // WPT_DATA_DIR must expand to a string literal, since it is joined to the file name at compile
    // time.
    if (const auto error = simdjson::padded_string::load(WPT_DATA_DIR "/urltestdata.json").get(raw); error) {
        throw std::runtime_error(std::string("cannot read " WPT_DATA_DIR "/urltestdata.json: ") +
                                 simdjson::error_message(error));
    }
    // The rewrite works on the raw text before parsing. Its result goes into a new padded_string
    // because simdjson requires padding past the end.
    const simdjson::padded_string json(with_lone_surrogates_replaced(std::string_view(raw)));
    simdjson::dom::parser parser;
    simdjson::dom::array entries;
    if (const auto error = parser.parse(json).get_array().get(entries); error) {
        throw std::runtime_error(std::string("cannot read " WPT_DATA_DIR "/urltestdata.json: ") +
                                 simdjson::error_message(error));
    }
    std::vector<ConformanceCase> cases;
    std::size_t index = 0;
    // index counts every element, comments included, so a case's number is its position in the
    // file.
    for (const simdjson::dom::element element : entries) {
        const std::size_t position = index++;
        simdjson::dom::object entry;
        if (element.get_object().get(entry) != simdjson::SUCCESS) continue;  // a comment

        ConformanceCase c;
        c.index = position;
        c.input = string_member(entry, "input");
        simdjson::dom::element base;
        // base must be present. null means no base URL, and only a string value is stored in
        // c.base.
        if (entry["base"].get(base) != simdjson::SUCCESS) throw std::runtime_error("urltestdata.json: entry lacks base");
        if (!base.is_null()) c.base = string_member(entry, "base");
        bool failure = false;
        // An entry with failure true keeps expected empty, which the test reads as "must not
        // parse"; its other members are not read.
        if (entry["failure"].get_bool().get(failure) == simdjson::SUCCESS && failure) {
            cases.push_back(std::move(c));
            continue;
        }
        Expected e{string_member(entry, "href"),     string_member(entry, "protocol"), string_member(entry, "username"),
                   string_member(entry, "password"), string_member(entry, "host"),     string_member(entry, "hostname"),
                   string_member(entry, "port"),     string_member(entry, "pathname"), string_member(entry, "search"),
                   string_member(entry, "hash"),     std::nullopt};
        std::string_view origin;
        // origin is taken only when present as a string; otherwise the test skips the origin
        // check.
        if (entry["origin"].get_string().get(origin) == simdjson::SUCCESS) e.origin = std::string(origin);
        c.expected = std::move(e);
        cases.push_back(std::move(c));
    }
    return cases;
}

void PrintTo(const ConformanceCase& c, std::ostream* out) {
    *out << "entry " << c.index << ": " << testing::PrintToString(c.input);
    if (c.base) *out << " against " << testing::PrintToString(*c.base);
}

// The API URL parser, as the URL constructor runs it.
std::optional<Url> parse_case(const ConformanceCase& c) {
    // With a base the input is resolved against it; without one it must parse as an absolute URL.
    return c.base ? Url::parse(c.input, std::string_view(*c.base)) : Url::parse(c.input);
}

class UrlConformance : public testing::TestWithParam<ConformanceCase> {};

TEST_P(UrlConformance, ParsesAsTheDataExpects) {
    const ConformanceCase& c = GetParam();
    const std::optional<Url> url = parse_case(c);
    // An entry that should fail passes only if parsing fails. If parsing succeeds, href shows the
    // result.
    if (!c.expected) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
        return;
    }
    ASSERT_TRUE(url.has_value());
    const Expected& e = *c.expected;
    EXPECT_EQ(url->href(), e.href);
    EXPECT_EQ(url->protocol(), e.protocol);
    EXPECT_EQ(url->username(), e.username);
    EXPECT_EQ(url->password(), e.password);
    EXPECT_EQ(url->host(), e.host);
    EXPECT_EQ(url->hostname(), e.hostname);
    EXPECT_EQ(url->port(), e.port);
    EXPECT_EQ(url->pathname(), e.pathname);
    EXPECT_EQ(url->search(), e.search);
    EXPECT_EQ(url->hash(), e.hash);
    if (e.origin) {
        EXPECT_EQ(url->origin(), *e.origin);
    }
    // The standard promises that parsing a serialisation gives it back unchanged.
    const std::optional<Url> reparsed = Url::parse(url->href());
    ASSERT_TRUE(reparsed.has_value()) << "the serialisation does not parse: " << url->href();
    EXPECT_EQ(reparsed->href(), url->href());
}

std::string case_name(const testing::TestParamInfo<ConformanceCase>& info) {
    // The data index makes each name unique and ties it to the entry's position in the file.
    return "entry_" + std::to_string(info.param.index);
}

// load_cases runs when gtest registers the suite, so a read error throws there instead of failing
// one test.
INSTANTIATE_TEST_SUITE_P(Wpt, UrlConformance, testing::ValuesIn(load_cases()), case_name);

}  // namespace
}  // namespace pos::support
