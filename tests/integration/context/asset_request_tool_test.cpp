/*
 * Runs the asset-request tool with a method and an address and checks the one JSON line it prints.
 * That line must give status 200, exactly two headers in a set order, and a base64 body that
 * decodes to the fallback page. A wrong argument count must instead end with status 2 and a usage
 * line.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "context/build_settings.h"
#include "fixtures/fallback_page.h"
#include "sandbox/run_tool.h"

namespace pos::context {
namespace {

sandbox::ToolRun run_asset_request(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TOOLS_DIR "/asset-request");
    return sandbox::run_tool(arguments, {});
}

// g_base64_decode allocates its result, freed here through g_free; the copy into std::string
// supplies the NUL terminator that a string_view does not promise.
std::string base64_decode(std::string_view text) {
    gsize size = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(std::string(text).c_str(), &size),
                                                           &g_free);
    return {reinterpret_cast<const char*>(bytes.get()), size};
}

struct ToolCase {
    std::string name;
    std::string method;
    std::string address;
    std::string content_type;
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.method << " " << c.address; }

class AssetRequestTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(AssetRequestTool, PrintsTheAnswerAsOneJsonLine) {
    const sandbox::ToolRun run = run_asset_request({GetParam().method, GetParam().address});
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.output.ends_with("\n"));
    // The first newline being the last character means the answer holds no other line break.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line";

    simdjson::dom::parser parser;
    const simdjson::dom::element answer = parser.parse(run.output);
    EXPECT_EQ(int64_t(answer["status"]), 200);
    std::vector<std::pair<std::string, std::string>> headers;
    // Each header is a two-element array, name then value.
    for (const simdjson::dom::element header : simdjson::dom::array(answer["headers"])) {
        headers.emplace_back(std::string_view(header.at(0)), std::string_view(header.at(1)));
    }
    // The headers are compared as an ordered list, so a different order or any extra header fails.
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{
                           {"Access-Control-Allow-Origin", "https://" + std::string(STORE_HOST)},
                           {"Content-Type", GetParam().content_type}}));
    EXPECT_EQ(base64_decode(std::string_view(answer["body_base64"])), testing::fallback_page());
}

// The second case checks that POST is answered like GET, and that a query and fragment do not stop
// the .svg path from choosing its Content-Type.
INSTANTIATE_TEST_SUITE_P(
    Requests, AssetRequestTool,
    ::testing::Values(ToolCase{"Root", "GET", std::string(ASSET_ORIGIN) + "/", "text/html"},
                      ToolCase{"SvgByPost", "POST", std::string(ASSET_ORIGIN) + "/a/logo.svg?x#y",
                               "image/svg+xml"}),
    [](const auto& info) { return info.param.name; });

TEST(AssetRequestToolTest, RefusesAWrongNumberOfArguments) {
    const sandbox::ToolRun run = run_asset_request({"GET"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "usage: asset-request METHOD ADDRESS\n");
}

}  // namespace
}  // namespace pos::context
