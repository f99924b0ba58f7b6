#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pos::context {

// One embedded file: its path under the frontend directory ("/index.html") and the whole file as
// one Brotli stream. Both refer to constant data of the program.
struct AssetEntry {
    std::string_view path;
    std::span<const std::uint8_t> stored_bytes;
};

// One hash source of a Content-Security-Policy.
struct HashSourceEntry {
    enum class Kind { script, style };

    Kind kind;
    std::string_view text;
};

// The hash sources of one page's Content-Security-Policy.
struct PageHashSources {
    std::string_view page;
    std::span<const HashSourceEntry> sources;
};

// The program's own web content. Looked up by exact, case-sensitive path; every member refers to
// constant data, so the table owns nothing and copying it is cheap. It is never changed once made.
struct EmbeddedAssetTable {
    std::span<const AssetEntry> asset_map;
    std::span<const HashSourceEntry> global_hashes;
    std::span<const PageHashSources> page_hashes;
};

// The table of the frontend directory that the build compressed into the program.
EmbeddedAssetTable built_in_asset_table();

}  // namespace pos::context
