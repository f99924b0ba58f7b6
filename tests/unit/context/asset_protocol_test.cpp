/*
 * Exercises the custom asset scheme. serve_asset_request turns a request on ASSET_ORIGIN into a
 * response, resolve_asset maps a request path to a stored key and content type, make_asset_key
 * normalises names into keys, and detect_content_type picks a MIME type from bytes and name. Asset
 * sets come from make_embedded_assets, fed either the built-in table or an AssetTableBuilder
 * table. The built-in table answers every request with the fallback page. A table without a
 * decodable root page turns every request into a 500 naming the missing asset.
 */
#include "context/asset_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "context/build_settings.h"
#include "context/content_type.h"
#include "fixtures/asset_tables.h"
#include "fixtures/fallback_page.h"

namespace pos::context {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AssetTableBuilder;

// The origin the window is assumed to run on; responses echo it in Access-Control-Allow-Origin.
const std::string WINDOW_ORIGIN = "https://" + std::string(STORE_HOST);

// ASSET_ORIGIN is prefixed as is, so path should start with "/" or be empty.
std::string asset_address(std::string_view path) { return std::string(ASSET_ORIGIN) + std::string(path); }
// Views a body as a std::string so it compares with the fallback page text and prints readably on
// failure.
std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A request's method and address, with the Content-Type the response must carry.
struct RequestCase {
    std::string name;
    std::string method;
    std::string address;
    std::string content_type;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.method << " " << c.address; }

class BuiltInOriginRequest : public ::testing::TestWithParam<RequestCase> {};

// Whatever is asked of the asset origin, the one page comes back.
TEST_P(BuiltInOriginRequest, IsAnsweredWithTheFallbackPage) {
    // A fresh asset set per case; make_embedded_assets returns a handle that is dereferenced for
    // each call.
    const auto assets = make_embedded_assets(built_in_asset_table());
    const AssetResponse response = serve_asset_request(*assets, WINDOW_ORIGIN,
                                                       AssetRequest{.method = GetParam().method,
                                                                    .address = GetParam().address,
                                                                    .headers = {{"Accept", "*/*"}},
                                                                    .body = {}});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    // HttpHeaders compares in order: on success the origin header comes before Content-Type.
    EXPECT_EQ(response.headers, (HttpHeaders{{"Access-Control-Allow-Origin", WINDOW_ORIGIN},
                                             {"Content-Type", GetParam().content_type}}));
    EXPECT_EQ(text(response.body), testing::fallback_page());
}

// Method, letter case, percent-encoding, query and fragment never change the body; only a path
// ending in .svg changes the type, so /a#b?c.svg stays text/html because the .svg sits inside the
// fragment; BREW on logo.svg still gets the SVG type.
INSTANTIATE_TEST_SUITE_P(
    Requests, BuiltInOriginRequest,
    ::testing::Values(
        RequestCase{"Root", "GET", asset_address("/"), "text/html"},
        RequestCase{"EmptyPath", "GET", asset_address(""), "text/html"},
        RequestCase{"Page", "GET", asset_address("/index.html"), "text/html"},
        RequestCase{"PageWithoutExtension", "GET", asset_address("/index"), "text/html"},
        RequestCase{"TrailingSlash", "GET", asset_address("/index.html/"), "text/html"},
        RequestCase{"PercentEncodedLetter", "GET", asset_address("/ind%65x.html"), "text/html"},
        RequestCase{"LowerCasePercentEncoding", "GET", asset_address("/%69ndex.html"), "text/html"},
        RequestCase{"Capitals", "GET", asset_address("/INDEX.HTML"), "text/html"},
        RequestCase{"QueryAndFragment", "GET", asset_address("/orders/42?sort=desc&x=%zz#total"),
                    "text/html"},
        RequestCase{"FragmentBeforeQuery", "GET", asset_address("/a#b?c.svg"), "text/html"},
        RequestCase{"BackslashBetweenSegments", "GET", asset_address("/store\\index.html"), "text/html"},
        RequestCase{"BrokenPercentEncoding", "GET", asset_address("/%zz%4"), "text/html"},
        RequestCase{"InvalidUtf8", "GET", asset_address("/%ff%fe"), "text/html"},
        RequestCase{"SvgName", "GET", asset_address("/logo.svg"), "image/svg+xml"},
        RequestCase{"SvgNameWithQuery", "GET", asset_address("/img/logo.svg?v=2"), "image/svg+xml"},
        // The path of another host is not looked at: it is served as the root.
        RequestCase{"AnotherHostOfTheScheme", "GET", std::string(ASSET_SCHEME) + "://elsewhere/logo.svg",
                    "text/html"},
        RequestCase{"AnotherScheme", "GET", "https://" + std::string(STORE_HOST) + "/logo.svg", "text/html"},
        RequestCase{"Post", "POST", asset_address("/index.html"), "text/html"},
        RequestCase{"Put", "PUT", asset_address("/index.html"), "text/html"},
        RequestCase{"Delete", "DELETE", asset_address("/index.html"), "text/html"},
        RequestCase{"Options", "OPTIONS", asset_address("/index.html"), "text/html"},
        RequestCase{"UnknownMethod", "BREW", asset_address("/logo.svg"), "image/svg+xml"}),
    [](const auto& info) { return info.param.name; });

// The window origin is a parameter and is echoed verbatim, port included, with no comparison
// against STORE_HOST.
TEST(ServeAssetRequestTest, AllowsTheWindowOriginItIsGiven) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    const AssetResponse response = serve_asset_request(
        *assets, "https://other.test:8443",
        AssetRequest{.method = "GET", .address = asset_address("/"), .headers = {}, .body = {}});
    // front() relies on the success response putting the origin header first.
    EXPECT_EQ(response.headers.front(), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin",
                                                                             "https://other.test:8443"}));
}

// Requests are answered on several worker threads at once; each decodes on its own.
TEST(ServeAssetRequestTest, AnswersConcurrentRequestsAlike) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    // Each thread writes only its own element of responses, while all eight share one asset set.
    std::vector<AssetResponse> responses(8);
    std::vector<std::thread> workers;
    for (AssetResponse& response : responses) {
        workers.emplace_back([&assets, &response] {
            // Fifty rounds a thread raise the chance that decodes overlap.
            for (int i = 0; i < 50; ++i) {
                response = serve_asset_request(
                    *assets, WINDOW_ORIGIN,
                    AssetRequest{.method = "GET", .address = asset_address("/"), .headers = {}, .body = {}});
                // Stops at the first failure so that failing response is the one the checks below
                // see.
                if (response.status != 200) return;
            }
        });
    }
    // All threads are joined before any response is read.
    for (std::thread& worker : workers) worker.join();
    for (const AssetResponse& response : responses) {
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(text(response.body), testing::fallback_page());
    }
}

// A request address and the exact error body it must produce.
struct MissingCase {
    std::string name;
    std::string address;
    std::string body;
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.address; }

class MissingPageRequest : public ::testing::TestWithParam<MissingCase> {};

// Without a decodable "/index.html" nothing is left to fall back on.
TEST_P(MissingPageRequest, IsAnsweredWithAServerError) {
    // Runs twice, once with an empty table and once with the page stored but undecodable; both
    // must give the same error.
    for (const bool page_cut_short : {false, true}) {
        AssetTableBuilder builder;
        if (page_cut_short) {
            Bytes stream = testing::brotli_compress(testing::fallback_page());
            // Dropping the final byte leaves the Brotli stream unfinished, so decoding the page
            // fails.
            stream.resize(stream.size() - 1);
            builder.add_stored("/index.html", std::move(stream));
        }
        const auto assets = make_embedded_assets(builder.table());
        const AssetResponse response = serve_asset_request(
            *assets, WINDOW_ORIGIN,
            AssetRequest{.method = "GET", .address = GetParam().address, .headers = {}, .body = {}});
        EXPECT_EQ(response.status, 500);
        // On error Content-Type comes first, the reverse of the success order checked above.
        EXPECT_EQ(response.headers, (HttpHeaders{{"Content-Type", "text/plain"},
                                                 {"Access-Control-Allow-Origin", WINDOW_ORIGIN}}));
        EXPECT_EQ(text(response.body), GetParam().body)
            << (page_cut_short ? "page cut short" : "page missing");
    }
}

// The body names the decoded path without its leading slash: the query and trailing slash drop out
// (orders/42), %20 and %2F become a space and a slash, %ff becomes the UTF-8 replacement
// character, and the root or another host names index.html.
INSTANTIATE_TEST_SUITE_P(
    Requests, MissingPageRequest,
    ::testing::Values(MissingCase{"Root", asset_address("/"), "asset not found: index.html"},
                      MissingCase{"EmptyPath", asset_address(""), "asset not found: index.html"},
                      MissingCase{"Page", asset_address("/index.html"), "asset not found: index.html"},
                      MissingCase{"OtherPath", asset_address("/orders/42/?x=1"),
                                  "asset not found: orders/42"},
                      MissingCase{"DecodedName", asset_address("/a%20b%2Fc"), "asset not found: a b/c"},
                      MissingCase{"InvalidUtf8Name", asset_address("/%ff"), "asset not found: \xEF\xBF\xBD"},
                      MissingCase{"AnotherHost", std::string(ASSET_SCHEME) + "://elsewhere/x",
                                  "asset not found: index.html"}),
    [](const auto& info) { return info.param.name; });

// A request path, the key it must resolve to, and that key's content type.
struct ResolveCase {
    std::string request_path;
    std::string key;
    std::string content_type;
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.request_path); }

class ResolveAsset : public ::testing::TestWithParam<ResolveCase> {};

// The name as given, then with ".html", then as a folder's index, then the root page.
TEST_P(ResolveAsset, TriesTheFourKeysInOrder) {
    AssetTableBuilder builder;
    // Several candidate keys exist for some names, so the order of tries decides which one wins.
    builder.add("/index.html", "<p>root</p>")
        .add("/about.html", "<p>about</p>")
        .add("/about", "plain about")
        .add("/docs/index.html", "<p>docs</p>")
        .add("/docs.html", "<p>docs page</p>")
        .add("/a/b.css", "body { color: red }")
        .add("/a/../b.css", "dot-dot stays a segment")
        .add("/raw", "\x89PNG\r\n\x1a\n....");
    const auto assets = make_embedded_assets(builder.table());
    const auto resolved = resolve_asset(*assets, GetParam().request_path);
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_EQ(resolved->key, GetParam().key);
    EXPECT_EQ(resolved->content_type, GetParam().content_type);
    // The served bytes must be exactly the bytes stored under the chosen key.
    EXPECT_EQ(resolved->bytes, assets->get_asset(GetParam().key));
}

// Traces: /docs is not stored, so /docs.html is tried and found before /docs/index.html;
// /docs/index gains .html; /./a//b.css and /a%2Fb.css normalise to /a/b.css; .. stays a segment;
// /raw.txt/.. matches none of the four tries and falls back to the root page; /raw is typed by its
// bytes; /missing.css takes the root page's type.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveAsset,
    ::testing::Values(
        ResolveCase{"/about", "/about", "text/html"},  // found as named; no extension, unknown type
        ResolveCase{"/about.html", "/about.html", "text/html"},
        ResolveCase{"/docs", "/docs.html", "text/html"}, ResolveCase{"/docs/", "/docs.html", "text/html"},
        ResolveCase{"/docs/index", "/docs/index.html", "text/html"},
        ResolveCase{"/a/b.css", "/a/b.css", "text/css"}, ResolveCase{"/./a//b.css", "/a/b.css", "text/css"},
        ResolveCase{"/a%2Fb.css", "/a/b.css", "text/css"}, ResolveCase{"/a\\b.css", "/a/b.css", "text/css"},
        ResolveCase{"/a/../b.css", "/a/../b.css", "text/css"},
        ResolveCase{"/raw.txt/..", "/index.html", "text/html"}, ResolveCase{"/raw", "/raw", "image/png"},
        ResolveCase{"/missing", "/index.html", "text/html"},
        ResolveCase{"/missing.css", "/index.html", "text/html"}, ResolveCase{"", "/index.html", "text/html"},
        ResolveCase{"//", "/index.html", "text/html"}));

// A page is served as UTF-8 text; other files go out byte for byte.
TEST(ResolveAssetTest, RepairsInvalidUtf8OnlyInPages) {
    AssetTableBuilder builder;
    // The same invalid byte stored under an .html name and a .bin name.
    builder.add("/page.html", "<p>\xff</p>").add("/data.bin", "<p>\xff</p>");
    const auto assets = make_embedded_assets(builder.table());
    const auto page = resolve_asset(*assets, "/page.html");
    ASSERT_TRUE(page.has_value());
    // The 0xff byte becomes the three-byte replacement character EF BF BD.
    EXPECT_EQ(text(page->bytes), "<p>\xEF\xBF\xBD</p>");
    const auto data = resolve_asset(*assets, "/data.bin");
    ASSERT_TRUE(data.has_value());
    // Non-page bytes pass through unchanged.
    EXPECT_EQ(text(data->bytes), "<p>\xff</p>");
}

// A name and the key make_asset_key must produce.
struct KeyCase {
    std::string name;
    std::string key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.name); }

class AssetKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AssetKey, IsTheSlashJoinedSegments) { EXPECT_EQ(make_asset_key(GetParam().name), GetParam().key); }

// Backslashes count as separators, empty and "." segments drop out, while ".." and percent signs
// stay literal; an empty name, "/" and "." all give "/".
INSTANTIATE_TEST_SUITE_P(Names, AssetKey,
                         ::testing::Values(KeyCase{"index.html", "/index.html"}, KeyCase{"", "/"},
                                           KeyCase{"/", "/"}, KeyCase{".", "/"}, KeyCase{"a/b", "/a/b"},
                                           KeyCase{"a\\b", "/a/b"}, KeyCase{"./a/./b/", "/a/b"},
                                           KeyCase{"a//b\\\\c", "/a/b/c"}, KeyCase{"..", "/.."},
                                           KeyCase{"../a", "/../a"}, KeyCase{"a/../b", "/a/../b"},
                                           KeyCase{".hidden", "/.hidden"}, KeyCase{"a b/%41", "/a b/%41"}));

// Bytes, an asset name, and the type that detection must report.
struct TypeCase {
    std::string name;
    std::string bytes;
    std::string asset_name;
    std::string type;
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, IsDetected) {
    const std::string& bytes = GetParam().bytes;
    // Bytes are built from a std::string so a case can hold NUL bytes; the WebP case passes an
    // explicit length of 16 to keep them.
    EXPECT_EQ(detect_content_type(Bytes(bytes.begin(), bytes.end()), GetParam().asset_name), GetParam().type);
}

// Precedence shown by the cases: an .svg name beats any bytes; recognised leading bytes (HTML
// after space, tab, CR, LF or form feed, or an image or PDF signature) beat the extension; then
// the last extension counts, case-insensitively, with a dotless name as its own extension; an
// unknown extension gives text/html; <pre> and an unterminated <p are not taken as HTML.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ContentType,
    ::testing::Values(TypeCase{"FallbackPage", testing::fallback_page(), "index.html", "text/html"},
                      TypeCase{"SvgNameWinsOverHtml", testing::fallback_page(), "logo.svg", "image/svg+xml"},
                      TypeCase{"HtmlBytesWinOverCss", "<html>", "site.css", "text/html"},
                      TypeCase{"LeadingWhiteSpace", " \t\r\n\f<P>hi", "a.txt", "text/html"},
                      TypeCase{"LowerCaseDoctype", "<!doctype html>", "a.txt", "text/html"},
                      TypeCase{"TagFollowedBySpace", "<div class=x>", "a.txt", "text/html"},
                      TypeCase{"Comment", "<!-- note -->", "a.txt", "text/html"},
                      TypeCase{"BoldTag", "<b>", "a.txt", "text/html"},
                      TypeCase{"BodyTag", "<BODY>", "a.txt", "text/html"},
                      TypeCase{"TagNotEnded", "<p", "a.txt", "text/plain"},
                      TypeCase{"TagOfAnotherName", "<pre>", "a.txt", "text/plain"},
                      TypeCase{"VerticalTabIsNotWhiteSpace", "\v<p>", "a.txt", "text/plain"},
                      TypeCase{"Png", "\x89PNG\r\n\x1a\n", "a.txt", "image/png"},
                      TypeCase{"Gif", "GIF89a....", "a.css", "image/gif"},
                      TypeCase{"Webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a.css", "image/webp"},
                      TypeCase{"Pdf", "%PDF-1.7", "a", "application/pdf"},
                      TypeCase{"CssByExtension", "body {}", "style.css", "text/css"},
                      TypeCase{"ExtensionIgnoresCase", "x", "APP.JS", "text/javascript"},
                      TypeCase{"LastExtensionCounts", "x", "data.css.json", "application/json"},
                      TypeCase{"UnknownExtension", "x", "file.unknown", "text/html"},
                      TypeCase{"NameWithoutDotIsItsOwnExtension", "x", "css", "text/css"},
                      TypeCase{"NameWithoutDotAndType", "x", "README", "text/html"},
                      TypeCase{"EmptyBytes", "", "a.json", "application/json"},
                      TypeCase{"PlainText", "hello", "notes.txt", "text/plain"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::context
