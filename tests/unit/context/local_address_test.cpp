#include "context/local_address.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "context/build_settings.h"

namespace pos::context {
namespace {

struct LocalCase {
    std::string address;
    bool local;
};

void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.address; }

class LocalAddress : public testing::TestWithParam<LocalCase> {};

TEST_P(LocalAddress, IsOnlyTheAssetSchemeOnLocalhost) {
    const auto address = support::Url::parse(GetParam().address);
    ASSERT_TRUE(address.has_value()) << GetParam().address;
    EXPECT_EQ(is_local_address(*address, ASSET_SCHEME), GetParam().local);
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// {0} is the asset scheme, {1} the asset host, {2} the bridge scheme.
std::string address(std::string_view form) {
    return fmt::format(fmt::runtime(form), ASSET_SCHEME, ASSET_HOST, BRIDGE_SCHEME);
}
LocalCase local(std::string_view form) { return {address(form), true}; }
LocalCase remote(std::string_view form) { return {address(form), false}; }

INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalAddress,
    testing::Values(local("{0}://localhost"), local("{0}://localhost/"),
                    local("{0}://localhost/index.html?x=1#top"), local("{0}://localhost:1430/anything"),
                    local("{0}://staff@localhost/"),
                    // The parser writes the scheme in lower case.
                    LocalCase{upper(ASSET_SCHEME) + "://localhost/", true},
                    // The asset host over the network schemes is not served by the web view.
                    remote("http://{1}"), remote("https://{1}/"), remote("http://{1}:8080/index.html"),
                    remote("https://{1}:443/"), LocalCase{"https://" + upper(ASSET_HOST) + "/", false},
                    // Another host, or no host, under the asset scheme; other schemes on localhost.
                    remote("{0}://other/"), remote("{0}://localhost.evil.test/"), remote("{0}://127.0.0.1/"),
                    remote("{0}://[::1]/"), remote("{0}:localhost"), remote("{0}:///index.html"),
                    remote("{2}://localhost/"), remote("http://localhost/"), remote("https://127.0.0.1/"),
                    remote("about:blank"), remote("https://pos.example.com/")));

}  // namespace
}  // namespace pos::context
