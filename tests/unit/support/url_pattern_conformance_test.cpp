// Runs every entry of the web-platform-tests URL Pattern data (urlpatterntestdata.json) against
// UrlPattern, the way the suite's own harness (urlpatterntests.js) runs it against a browser.
//
// How the harness's JavaScript calls map onto this API:
// - "pattern" holds the constructor's arguments: a constructor string or a URLPatternInit, then a
//   base URL string and/or an options object. An empty list is new URLPattern(), an empty init.
// - "inputs" holds exec()'s arguments: a URL string (with an optional base URL string) or a
//   URLPatternInit. An empty list is exec(), an empty init.
// - A call JavaScript rejects with a TypeError before the standard runs (an init with a base URL
//   string, options in the base URL's place) cannot be written against this API at all; the
//   static_asserts below keep it so, and such an entry passes when it expects that error.
// - An entry without "inputs" checks the constructor only: the harness cannot call exec() for it,
//   and its "expected_match" names, per component, the text the pattern compiles to. Its
//   "exactly_empty_components" describes exec() results, of which it has none, and is not applied
//   to the compiled pattern (an init naming only a hostname leaves the port a wildcard).
// - exec()'s "inputs" echo is not compared: this API does not hand the caller's arguments back.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/url.h"
#include "support/url_pattern.h"

namespace pos::support {
namespace {

// Compilable holds when UrlPattern::compile accepts the given argument types. The static_asserts
// below use it to show that call shapes JavaScript rejects with a TypeError cannot be written
// here.
template <class... Args>
concept Compilable = requires(Args... args) {
    UrlPattern::compile(args...);
};
// The same check for exec() on a const pattern.
template <class... Args>
concept Executable = requires(const UrlPattern& pattern, Args... args) {
    pattern.exec(args...);
};

static_assert(!Compilable<UrlPatternInit, std::string_view>, "an init with a base URL string is a TypeError");
static_assert(!Compilable<std::string_view, UrlPatternOptions, std::string_view>,
              "options before the base URL are a TypeError");
static_assert(!Executable<UrlPatternInit, std::string_view>,
              "exec() of an init with a base URL is a TypeError");

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Entries this implementation does not pass, keyed by their pattern and inputs as the harness
// names them. Each needs regular-expression features std::regex lacks.
struct Exclusion {
    // key must equal a WptCase::key exactly. A separate test checks that each key still names an
    // entry of the data.
    std::string_view key;
    std::string_view reason;
};

constexpr std::string_view set_notation =
    "needs the \"v\" flag's class set notation (nested classes with \"--\" or \"&&\"), which std::regex "
    "lacks";

// An excluded entry that starts passing fails the test, which forces this list to shrink.
const std::array exclusions{
    Exclusion{R"key(Pattern: [{"pathname":"/([[a-z]--a])"}] Inputs: [{"pathname":"/a"}])key", set_notation},
    Exclusion{R"key(Pattern: [{"pathname":"/([[a-z]--a])"}] Inputs: [{"pathname":"/z"}])key", set_notation},
    Exclusion{R"key(Pattern: [{"pathname":"/([\\d&&[0-1]])"}] Inputs: [{"pathname":"/0"}])key", set_notation},
    Exclusion{R"key(Pattern: [{"pathname":"/([\\d&&[0-1]])"}] Inputs: [{"pathname":"/3"}])key", set_notation},
};

// A linear scan over the few exclusions; returns nullptr for a key that is not excluded.
const Exclusion* exclusion_for(std::string_view key) {
    for (const Exclusion& exclusion : exclusions) {
        if (exclusion.key == key) return &exclusion;
    }
    return nullptr;
}

// One data entry, kept as text so each test can parse it with a parser of its own.
struct WptCase {
    std::size_t index = 0;
    std::string json;  // the whole entry, minified
    std::string key;   // "Pattern: ... Inputs: ...", as the harness names its tests
};

void PrintTo(const WptCase& c, std::ostream* out) { *out << c.key; }

// WPT_DATA_DIR is used as a C string here, so it must expand to a string literal.
std::string data_path() { return std::string(WPT_DATA_DIR) + "/urlpatterntestdata.json"; }

// Every array element becomes a case that holds its minified JSON. The test parses that text again
// because simdjson elements point into the parser's buffer, and this parser is gone once the
// function returns.
std::vector<WptCase> load_cases() {
    std::vector<WptCase> cases;
    simdjson::dom::parser parser;
    element document;
    if (parser.load(data_path()).get(document) != simdjson::SUCCESS || !document.is_array()) {
        // One case that fails and says why, rather than a suite that silently runs nothing.
        cases.push_back(WptCase{0, "", "unreadable test data"});
        return cases;
    }
    std::size_t index = 0;
    for (element entry : document.get_array()) {
        // index is the element's position in the array and keeps case names unique.
        WptCase c{index++, simdjson::minify(entry), ""};
        element pattern;
        element inputs;
        const bool has_pattern = entry["pattern"].get(pattern) == simdjson::SUCCESS;
        const bool has_inputs = entry["inputs"].get(inputs) == simdjson::SUCCESS;
        // A missing member is written as "undefined". Keys built this way must match the exclusion
        // strings character for character.
        c.key = "Pattern: " + (has_pattern ? simdjson::minify(pattern) : "undefined") +
                " Inputs: " + (has_inputs ? simdjson::minify(inputs) : "undefined");
        cases.push_back(std::move(c));
    }
    return cases;
}

// The eight components, in the order the checks walk through them.
constexpr std::array<std::string_view, 8> component_names{"protocol", "username", "password", "hostname",
                                                          "port",     "pathname", "search",   "hash"};

// Any name not matched above falls through to hash, so callers pass only names from
// component_names.
std::string component_of(const UrlPattern& pattern, std::string_view name) {
    if (name == "protocol") return pattern.protocol();
    if (name == "username") return pattern.username();
    if (name == "password") return pattern.password();
    if (name == "hostname") return pattern.hostname();
    if (name == "port") return pattern.port();
    if (name == "pathname") return pattern.pathname();
    if (name == "search") return pattern.search();
    return pattern.hash();
}

// The same lookup for exec() results, with the same fall-through to hash.
const UrlPatternComponentResult& component_of(const UrlPatternResult& result, std::string_view name) {
    if (name == "protocol") return result.protocol;
    if (name == "username") return result.username;
    if (name == "password") return result.password;
    if (name == "hostname") return result.hostname;
    if (name == "port") return result.port;
    if (name == "pathname") return result.pathname;
    if (name == "search") return result.search;
    return result.hash;
}

// Returns nullopt when value is not an object, when the key is absent, or when its value is not a
// string such as null. All three cases leave the init member unset.
std::optional<std::string> string_member(element value, std::string_view key) {
    std::string_view text;
    if (value[key].get(text) != simdjson::SUCCESS) return std::nullopt;
    return std::string(text);
}

// The is_object check keeps lookups off arrays and strings.
bool has_member(element value, std::string_view key) {
    element ignored;
    return value.is_object() && value[key].get(ignored) == simdjson::SUCCESS;
}

// The argument order must follow UrlPatternInit's member order, with baseURL last.
UrlPatternInit init_of(element value) {
    return UrlPatternInit{
        string_member(value, "protocol"), string_member(value, "username"), string_member(value, "password"),
        string_member(value, "hostname"), string_member(value, "port"),     string_member(value, "pathname"),
        string_member(value, "search"),   string_member(value, "hash"),     string_member(value, "baseURL")};
}

// A missing or non-bool ignoreCase leaves the default false.
UrlPatternOptions options_of(element value) {
    bool ignore_case = false;
    if (value["ignoreCase"].get(ignore_case) != simdjson::SUCCESS) ignore_case = false;
    return UrlPatternOptions{ignore_case};
}

// A non-string value gives an empty string, so a malformed argument compiles or runs as "".
std::string text_of(element value) {
    std::string_view text;
    return value.get(text) == simdjson::SUCCESS ? std::string(text) : std::string();
}

// Failure messages print a group value quoted, or as undefined for a group that did not
// participate.
std::string describe(const std::optional<std::string>& value) {
    return value ? '"' + *value + '"' : "undefined";
}

// std::map iterates in name order, so actual and expected groups print in the same order.
std::string describe(const std::map<std::string, std::optional<std::string>>& groups) {
    std::string text = "{";
    for (const auto& [name, value] : groups) {
        if (text.size() > 1) text += ", ";
        text += name + ": " + describe(value);
    }
    return text + "}";
}

// A call this API cannot express: the standard's TypeError, raised by the type system instead.
struct Inexpressible {};

// Checks one data entry. It builds the constructor call, compares each compiled component with the
// expected text, then runs exec() and compares each component's input and groups. Failures are
// collected as messages rather than stopping the check, so one entry reports every mismatch. run()
// must be called once. It fills pattern_args_ and exactly_empty_, and check_components sets
// constructor_only_ before default_expected_component reads it.
class EntryCheck {
public:
    // entry must point into a parser that outlives this object, since every stored element refers
    // to it.
    explicit EntryCheck(element entry) : entry_(entry) {}

    std::vector<std::string> run() {
        // A missing or non-array pattern is an entry error and is reported as the only failure.
        if (entry_["pattern"].get(pattern_) != simdjson::SUCCESS || !pattern_.is_array()) {
            return {"the entry has no pattern list"};
        }
        for (element argument : pattern_.get_array()) pattern_args_.push_back(argument);
        exactly_empty_ = exactly_empty_components();
        const auto constructed = construct();
        const bool expects_error = expected_obj_is("error");
        // An inexpressible call corresponds to JavaScript's TypeError, so it passes only when
        // expected_obj is "error".
        if (std::holds_alternative<Inexpressible>(constructed)) {
            if (!expects_error) fail("the constructor call cannot be written against this API");
            return failures_;
        }
        const auto& compiled = std::get<std::expected<UrlPattern, UrlPatternError>>(constructed);
        // When an error is expected, compilation must fail, and neither the components nor exec()
        // are checked.
        if (expects_error) {
            if (compiled) fail("the pattern compiled, but the entry expects a TypeError");
            return failures_;
        }
        if (!compiled) {
            fail("the pattern does not compile: " + compiled.error().message);
            return failures_;
        }
        // Both checks always run and add to failures_; neither stops the other.
        check_components(*compiled);
        check_match(*compiled);
        return failures_;
    }

private:
    void fail(std::string message) { failures_.push_back(std::move(message)); }

    // True only when expected_obj is the string text; an object or a missing member gives false.
    bool expected_obj_is(std::string_view text) const {
        std::string_view value;
        return entry_["expected_obj"].get(value) == simdjson::SUCCESS && value == text;
    }

    // Names from the entry's exactly_empty_components list, or none when the entry has no list.
    std::vector<std::string> exactly_empty_components() const {
        std::vector<std::string> names;
        simdjson::dom::array list;
        if (entry_["exactly_empty_components"].get(list) == simdjson::SUCCESS) {
            for (element name : list) names.push_back(text_of(name));
        }
        return names;
    }
    bool exactly_empty(std::string_view component) const {
        return std::find(exactly_empty_.begin(), exactly_empty_.end(), component) != exactly_empty_.end();
    }

    // Maps the argument list onto compile overloads: [init], [init, options], [string], [string,
    // base], [string, base, options] and [string, options]. Any other shape, such as an init
    // followed by a base string, is Inexpressible. For example, two strings call compile(input,
    // base).
    std::variant<Inexpressible, std::expected<UrlPattern, UrlPatternError>> construct() const {
        const auto& args = pattern_args_;
        // An empty list is new URLPattern(), which compiles an empty init.
        if (args.empty()) return UrlPattern::compile(UrlPatternInit{});
        if (args[0].is_object()) {
            if (args.size() == 1) return UrlPattern::compile(init_of(args[0]));
            if (args[1].is_object() && args.size() == 2)
                return UrlPattern::compile(init_of(args[0]), options_of(args[1]));
            return Inexpressible{};
        }
        // A first argument that is neither an object nor a string reads as "" through text_of.
        const std::string input = text_of(args[0]);
        if (args.size() == 1) return UrlPattern::compile(input);
        if (args[1].is_string()) {
            const std::string base = text_of(args[1]);
            if (args.size() == 2) return UrlPattern::compile(input, base);
            if (args[2].is_object()) return UrlPattern::compile(input, base, options_of(args[2]));
            return Inexpressible{};
        }
        if (args[1].is_object() && args.size() == 2)
            return UrlPattern::compile(input, std::nullopt, options_of(args[1]));
        return Inexpressible{};
    }

    // The pattern text the harness expects for a component the entry does not spell out.
    std::optional<std::string> default_expected_component(std::string_view component) {
        // For each component, the components that come before it. If the init names any of them,
        // this component defaults to "*" instead of being taken from baseURL. For example, an init
        // naming only hostname expects port, pathname, search and hash to be "*", while protocol
        // still comes from baseURL or falls back to "*".
        static const std::map<std::string_view, std::vector<std::string_view>> earlier{
            {"protocol", {}},
            {"hostname", {"protocol"}},
            {"port", {"protocol", "hostname"}},
            {"username", {}},
            {"password", {}},
            {"pathname", {"protocol", "hostname", "port"}},
            {"search", {"protocol", "hostname", "port", "pathname"}},
            {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
        };
        // The first constructor argument, if there is one.
        const std::optional<element> first =
            pattern_args_.empty() ? std::nullopt : std::optional<element>(pattern_args_[0]);
        const bool first_is_object = first && first->is_object();
        // Components listed as exactly empty expect "", except in constructor-only entries, where
        // that list describes no exec() result.
        if (exactly_empty(component) && !constructor_only_) return "";
        if (first_is_object) {
            // An init member with non-empty text is expected verbatim; an empty one falls through
            // to the rules below.
            if (auto value = string_member(*first, component); value && !value->empty()) return value;
            for (std::string_view before : earlier.at(component)) {
                if (has_member(*first, before)) return "*";
            }
        }
        // The base comes from a non-empty init baseURL, or from a string second argument after a
        // constructor string.
        std::optional<std::string> base_text;
        if (first_is_object) {
            if (auto base = string_member(*first, "baseURL"); base && !base->empty()) base_text = base;
        } else if (pattern_args_.size() > 1 && pattern_args_[1].is_string()) {
            base_text = text_of(pattern_args_[1]);
        }
        // username and password never come from the base; they fall through to "*".
        if (base_text && component != "username" && component != "password") {
            const auto base = Url::parse(*base_text);
            // If the URL parser rejects the base, that is recorded as a failure, and nullopt makes
            // the caller skip this component.
            if (!base) {
                fail("the harness cannot parse the base URL " + *base_text);
                return std::nullopt;
            }
            if (component == "protocol") return base->scheme();
            if (component == "hostname") return base->hostname();
            if (component == "port") return base->port();
            if (component == "pathname") return base->pathname();
            // A base without a query or fragment yields "".
            if (component == "search") return base->query().value_or("");
            return base->fragment().value_or("");
        }
        return "*";
    }

    // The expected text for each component is chosen in order: expected_obj's member; then, in
    // constructor-only entries, that component's input in expected_match; then
    // default_expected_component. A component is skipped when all three give nullopt.
    void check_components(const UrlPattern& pattern) {
        element expected_obj;
        const bool has_expected_obj =
            entry_["expected_obj"].get(expected_obj) == simdjson::SUCCESS && expected_obj.is_object();
        element inputs;
        const bool has_inputs = entry_["inputs"].get(inputs) == simdjson::SUCCESS;
        element expected_match;
        // An entry is constructor-only when it has no inputs but its expected_match is an object.
        // The flag is stored for default_expected_component.
        const bool constructor_only = !has_inputs &&
                                      entry_["expected_match"].get(expected_match) == simdjson::SUCCESS &&
                                      expected_match.is_object();
        constructor_only_ = constructor_only;
        for (std::string_view component : component_names) {
            std::optional<std::string> expected;
            if (has_expected_obj) expected = string_member(expected_obj, component);
            if (!expected && constructor_only && has_member(expected_match, component)) {
                // In constructor-only entries, expected_match holds per-component objects whose
                // input member is the compiled pattern text.
                expected = string_member(expected_match[component].value(), "input");
            }
            if (!expected) expected = default_expected_component(component);
            if (!expected) continue;
            const std::string actual = component_of(pattern, component);
            if (actual != *expected) {
                fail("compiled pattern property '" + std::string(component) + "' is \"" + actual +
                     "\", expected \"" + *expected + "\"");
            }
        }
    }

    // Maps the inputs onto exec() overloads: [] as an empty init, [init], [string] and [string,
    // base]. Anything else, including an init followed by a base string, is Inexpressible.
    std::variant<Inexpressible, std::optional<UrlPatternResult>> execute(
        const UrlPattern& pattern, const std::vector<element>& args) const {
        if (args.empty()) return pattern.exec(UrlPatternInit{});
        if (args[0].is_object()) {
            if (args.size() == 1) return pattern.exec(init_of(args[0]));
            return Inexpressible{};
        }
        const std::string input = text_of(args[0]);
        if (args.size() == 1) return pattern.exec(input);
        if (args.size() == 2 && args[1].is_string()) return pattern.exec(input, text_of(args[1]));
        return Inexpressible{};
    }

    void check_match(const UrlPattern& pattern) {
        element inputs;
        if (entry_["inputs"].get(inputs) != simdjson::SUCCESS) return;
        std::vector<element> args;
        for (element argument : inputs.get_array()) args.push_back(argument);
        element expected;
        // An entry with inputs must state what exec() returns.
        if (entry_["expected_match"].get(expected) != simdjson::SUCCESS) {
            fail("the entry has inputs but no expected_match");
            return;
        }
        const auto executed = execute(pattern, args);
        // expected_match is either the string "error", an object of per-component results, or some
        // other value such as null, which means no match.
        const bool expects_error = expected.is_string() && text_of(expected) == "error";
        if (std::holds_alternative<Inexpressible>(executed)) {
            if (!expects_error) fail("the exec() call cannot be written against this API");
            return;
        }
        if (expects_error) {
            fail("exec() is expected to throw a TypeError, and this call can be written");
            return;
        }
        const auto& result = std::get<std::optional<UrlPatternResult>>(executed);
        if (!expected.is_object()) {
            if (result) fail("exec() matched, but the entry expects no match");
            return;
        }
        // An object means exec() must match before the components can be compared.
        if (!result) {
            fail("exec() found no match");
            return;
        }
        for (std::string_view component : component_names) {
            check_component_result(component_of(*result, component), expected, component);
        }
    }

    // Compares one component's input and groups with expected_match. A component missing from
    // expected_match expects input "", and, unless it is listed as exactly empty, a single group
    // "0" holding "". A null group value stands for a group that did not participate.
    void check_component_result(const UrlPatternComponentResult& actual, element expected_match,
                                std::string_view component) {
        std::string expected_input;
        std::map<std::string, std::optional<std::string>> expected_groups;
        element expected;
        // Only an object counts; any other value for the component is treated like a missing one.
        if (expected_match[component].get(expected) == simdjson::SUCCESS && expected.is_object()) {
            expected_input = string_member(expected, "input").value_or("");
            object groups;
            if (expected["groups"].get(groups) == simdjson::SUCCESS) {
                for (auto [name, value] : groups) {
                    expected_groups[std::string(name)] =
                        value.is_null() ? std::nullopt : std::optional<std::string>(text_of(value));
                }
            }
        } else if (!exactly_empty(component)) {
            // A default wildcard captures the empty input; an empty pattern captures nothing.
            expected_groups["0"] = "";
        }
        if (actual.input != expected_input) {
            fail("exec() result for " + std::string(component) + ": input \"" + actual.input +
                 "\", expected \"" + expected_input + "\"");
        }
        // Whole maps are compared, so extra, missing or differing groups all fail.
        if (actual.groups != expected_groups) {
            fail("exec() result for " + std::string(component) + ": groups " + describe(actual.groups) +
                 ", expected " + describe(expected_groups));
        }
    }

    // These elements point into the parser owned by the test body.
    element entry_;
    element pattern_;
    // pattern_args_ is filled in run() and read by construct() and default_expected_component.
    std::vector<element> pattern_args_;
    std::vector<std::string> exactly_empty_;
    // constructor_only_ is false until check_components sets it, so exactly-empty rules apply
    // before then.
    bool constructor_only_ = false;
    std::vector<std::string> failures_;
};

class UrlPatternConformance : public testing::TestWithParam<WptCase> {};

TEST_P(UrlPatternConformance, MatchesTheWebPlatformTestsExpectation) {
    const WptCase& c = GetParam();
    // An empty json means load_cases could not read the file, so this one case fails and names the
    // path.
    ASSERT_FALSE(c.json.empty()) << "cannot read " << data_path();
    simdjson::dom::parser parser;
    element entry;
    // The parser must stay alive while EntryCheck uses elements taken from it.
    ASSERT_EQ(parser.parse(c.json).get(entry), simdjson::SUCCESS);
    const auto failures = EntryCheck(entry).run();
    // An excluded entry that still fails is skipped with its reason; one that passes fails, so the
    // exclusion gets dropped.
    if (const Exclusion* excluded = exclusion_for(c.key)) {
        if (failures.empty()) {
            FAIL() << c.key << "\npasses now although it is excluded (" << excluded->reason
                   << "); drop the exclusion";
        }
        GTEST_SKIP() << excluded->reason;
    }
    // Each collected message becomes its own non-fatal failure, prefixed with the key.
    for (const std::string& failure : failures) ADD_FAILURE() << c.key << "\n" << failure;
}

// Built as "entry_" plus the index plus the alphanumerics of the pattern part, capped near 60
// characters. For example, the key Pattern: [{"pathname":"/foo"}] Inputs: [] with index 0 gives
// entry_0_pathnamefoo.
std::string case_name(const testing::TestParamInfo<WptCase>& info) {
    // The index keeps names unique; a slice of the pattern makes them readable.
    std::string name = "entry_" + std::to_string(info.param.index) + "_";
    // find returns npos for a key without " Inputs:", such as the unreadable-data case, and then
    // the whole key is used.
    const auto pattern = info.param.key.substr(0, info.param.key.find(" Inputs:"));
    // Skips the nine-character "Pattern: " prefix; min keeps substr in range for keys shorter than
    // that.
    for (const char c : pattern.substr(std::min<std::size_t>(pattern.size(), 9))) {
        if (name.size() >= 60) break;
        // Only ASCII letters and digits are kept so the name stays valid for gtest. The cast keeps
        // isalnum defined for bytes above 0x7F.
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlPatternConformance, testing::ValuesIn(load_cases()), case_name);

// Loads the data again and checks that each exclusion key matches some entry, so a renamed or
// removed entry cannot leave a stale exclusion behind.
TEST(UrlPatternConformanceExclusions, EachNamesAnEntryOfTheData) {
    const auto cases = load_cases();
    for (const Exclusion& exclusion : exclusions) {
        const bool found =
            std::any_of(cases.begin(), cases.end(), [&](const WptCase& c) { return c.key == exclusion.key; });
        EXPECT_TRUE(found) << "no entry has the key " << exclusion.key;
    }
}

}  // namespace
}  // namespace pos::support
