#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "context/embedded_asset_table.h"

namespace pos::shell {
class AppHandle;
}

namespace pos::context {

// The application's own web content as the shell reaches it: these four operations and nothing
// else. Implementations are immutable and may be read from several threads at once.
class Assets {
public:
    virtual ~Assets() = default;

    // Called once when the event loop is ready, after the windows exist.
    virtual void prepare_assets(shell::AppHandle& app) const = 0;

    // The decoded file stored under exactly this key ("/index.html"), decoded anew on each call;
    // nothing when the key is unknown or its stored stream does not decode.
    virtual std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const = 0;

    // Every entry in table order, with its bytes as stored (still compressed); the span knows its
    // exact size before the first entry is read.
    virtual std::span<const AssetEntry> list_assets() const = 0;

    // The table's global hash sources, then those of the page with exactly this key.
    virtual std::vector<HashSourceEntry> page_hash_sources(std::string_view page_key) const = 0;
};

// The table behind the four operations, in a heap block of its own.
std::unique_ptr<const Assets> make_embedded_assets(EmbeddedAssetTable table);

}  // namespace pos::context
