/*
 * Checks the embedded asset store that make_embedded_assets builds from an asset table. The
 * built-in table holds one brotli-compressed fallback page. get_asset serves it decoded,
 * list_assets gives its stored compressed bytes, and it has no hash sources. Tables made with
 * AssetTableBuilder test exact key lookup, the order of page hash sources, decoding of streams
 * larger than the decoder's buffers, and rejection of cut or foreign streams. Each test builds its
 * own store, so tests share no state.
 */
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "context/assets.h"
#include "fixtures/asset_tables.h"
#include "fixtures/fallback_page.h"

namespace pos::context {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AssetTableBuilder;

// Copies the bytes one by one into a string, so NUL and high bytes survive and the result can be
// compared with the expected page text.
std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FallbackPageTest, IsTheFiveHundredSeventyEightBytePageInTwentyThreeCrLfLines) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    const auto page = assets->get_asset("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size(), 578u);
    EXPECT_EQ(text(*page), testing::fallback_page());
    const std::string body = text(*page);
    std::size_t lines = 0;
    // Each hit restarts the search two bytes later, past the pair just found, so "\r\n\r\n" counts
    // as two lines and no pair is counted twice.
    for (std::size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 23u);
    EXPECT_TRUE(body.ends_with("</html>\r\n"));
    EXPECT_EQ(body.find('\n'), body.find("\r\n") + 1) << "no bare line feeds";
}

// Each parameter is a key that must miss in the built-in table.
class BuiltInKeyMiss : public ::testing::TestWithParam<std::string> {};

// Keys match exactly: no case folding, no added or dropped slash, no normalisation.
TEST_P(BuiltInKeyMiss, FindsNothing) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    EXPECT_FALSE(assets->get_asset(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Keys, BuiltInKeyMiss,
                         ::testing::Values("index.html", "/INDEX.HTML", "/Index.html", "", "/",
                                           "/index.html/", "/index.htm", "//index.html", "/./index.html",
                                           "\\index.html", std::string("/index.html\0", 12)));

TEST(ListAssetsTest, YieldsExactlyThePageWithItsStoredCompressedBytes) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    const auto listed = assets->list_assets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().path, "/index.html");
    const auto stored = listed.front().stored_bytes;
    // The stored form is smaller than the 578-byte page, so the listing gives the compressed bytes
    // and not the decoded page.
    EXPECT_LT(stored.size(), 578u);

    // The buffer holds exactly 578 bytes. decoded_size goes in as that capacity and comes back as
    // the count written, so a page of any other length fails either at the call or in the
    // comparison below.
    std::string decoded(578, '\0');
    std::size_t decoded_size = decoded.size();
    ASSERT_EQ(BrotliDecoderDecompress(stored.size(), stored.data(), &decoded_size,
                                      reinterpret_cast<std::uint8_t*>(decoded.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    decoded.resize(decoded_size);
    EXPECT_EQ(decoded, testing::fallback_page());
}

TEST(PageHashSourcesTest, AreEmptyForEveryPageOfTheBuiltInTable) {
    const auto assets = make_embedded_assets(built_in_asset_table());
    // The empty key, the root and an unknown page get no sources, just like the page itself.
    for (const char* page : {"/index.html", "", "/", "/other.html"}) {
        EXPECT_TRUE(assets->page_hash_sources(page).empty()) << page;
    }
}

TEST(PageHashSourcesTest, GiveTheGlobalSourcesThenThoseOfThatPageOnly) {
    using Kind = HashSourceEntry::Kind;
    AssetTableBuilder builder;
    // One global script source plus sources for two pages; each page's list keeps the order in
    // which its sources were added.
    builder.add_global_hash(Kind::script, "'sha256-global'")
        .add_page_hashes("/a.html", {{Kind::style, "'sha256-a1'"}, {Kind::script, "'sha256-a2'"}})
        .add_page_hashes("/b.html", {{Kind::script, "'sha256-b'"}});
    const auto assets = make_embedded_assets(builder.table());

    auto texts = [&](std::string_view page) {
        std::vector<std::string> out;
        for (const HashSourceEntry& source : assets->page_hash_sources(page)) out.emplace_back(source.text);
        return out;
    };
    EXPECT_EQ(texts("/a.html"), (std::vector<std::string>{"'sha256-global'", "'sha256-a1'", "'sha256-a2'"}));
    EXPECT_EQ(texts("/b.html"), (std::vector<std::string>{"'sha256-global'", "'sha256-b'"}));
    // Page keys are case sensitive: "/A.html" is not "/a.html", so only the global source remains.
    EXPECT_EQ(texts("/A.html"), (std::vector<std::string>{"'sha256-global'"}));
    // The second entry for "/a.html" is its first own source, and it keeps its style kind after
    // the global one.
    EXPECT_EQ(assets->page_hash_sources("/a.html")[1].kind, Kind::style);
}

// Content larger than the decoding buffers on both sides, input and output.
TEST(GetAssetTest, DecodesAStreamLongerThanItsBuffers) {
    std::string content;
    std::uint32_t state = 12345;
    // A linear congruential step that wraps modulo 2^32 puts its top byte into the content, giving
    // 200,000 bytes that compress poorly but repeat the same way on every run.
    while (content.size() < 200'000) {
        state = state * 1103515245 + 12345;
        content += static_cast<char>(state >> 24);
    }
    AssetTableBuilder builder;
    builder.add("/big.bin", content);
    const auto assets = make_embedded_assets(builder.table());
    // 3 * 4096 is 12,288 bytes; the stored stream must stay above that for the input to count as
    // long.
    ASSERT_GT(assets->list_assets().front().stored_bytes.size(), 3 * 4096u);
    const auto decoded = assets->get_asset("/big.bin");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(text(*decoded), content);
    // Every call decodes anew and gives the same bytes.
    EXPECT_EQ(assets->get_asset("/big.bin"), decoded);
}

struct BrokenStream {
    std::string name;
    Bytes stored;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const BrokenStream& c, std::ostream* out) { *out << c.name; }

class UndecodableAsset : public ::testing::TestWithParam<BrokenStream> {};

TEST_P(UndecodableAsset, GivesNothing) {
    AssetTableBuilder builder;
    builder.add_stored("/index.html", GetParam().stored);
    const auto assets = make_embedded_assets(builder.table());
    EXPECT_FALSE(assets->get_asset("/index.html").has_value());
}

// Keeps only the first keep bytes of a copy and leaves the source stream untouched.
Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Both streams are built once at static initialisation. The long one puts 100,000 'x' before the
// page, so a single byte is only a small prefix of it.
const Bytes PAGE_STREAM = testing::brotli_compress(testing::fallback_page());
const Bytes LONG_STREAM = testing::brotli_compress(std::string(100'000, 'x') + testing::fallback_page());

INSTANTIATE_TEST_SUITE_P(
    Streams, UndecodableAsset,
    ::testing::Values(BrokenStream{"NoBytes", {}},
                      BrokenStream{"LastByteMissing", cut(PAGE_STREAM, PAGE_STREAM.size() - 1)},
                      BrokenStream{"HalfMissing", cut(PAGE_STREAM, PAGE_STREAM.size() / 2)},
                      BrokenStream{"OneByteOfALongStream", cut(LONG_STREAM, 1)},
                      BrokenStream{"NotBrotli", Bytes{'<', 'h', 't', 'm', 'l', '>', 0xff, 0xff, 0xff, 0xff}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::context
