/*
 * Serves the embedded table through the Assets interface. Lookups scan the table for an exact
 * path, get_asset decodes the stored Brotli stream on every call, and hash sources are the globals
 * followed by the page's own. The object holds only a copy of the table's spans and never changes
 * them.
 */
#include <algorithm>

#include "context/assets.h"
#include "context/brotli_stream.h"

namespace pos::context {
namespace {

// An exact, case-sensitive match on the path; the table is tiny, so a scan is all it takes.
template <typename Entry, typename Key>
const Entry* find_exact(std::span<const Entry> entries, Key key, std::string_view needle) {
    const auto found = std::ranges::find(entries, needle, key);
    // Points into the constant table; with duplicate keys the first entry wins.
    return found == entries.end() ? nullptr : &*found;
}

class EmbeddedAssets final : public Assets {
public:
    explicit EmbeddedAssets(EmbeddedAssetTable table) : table_(table) {}

    // The embedded content needs no set-up.
    void prepare_assets(shell::AppHandle&) const override {}

    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override {
        const AssetEntry* entry = find_exact(table_.asset_map, &AssetEntry::path, key);
        if (entry == nullptr) return std::nullopt;
        return decode_brotli_stream(entry->stored_bytes);
    }

    std::span<const AssetEntry> list_assets() const override { return table_.asset_map; }

    std::vector<HashSourceEntry> page_hash_sources(std::string_view page_key) const override {
        std::vector<HashSourceEntry> sources(table_.global_hashes.begin(), table_.global_hashes.end());
        // An unknown page gets only the global sources.
        if (const PageHashSources* page = find_exact(table_.page_hashes, &PageHashSources::page, page_key)) {
            sources.insert(sources.end(), page->sources.begin(), page->sources.end());
        }
        return sources;
    }

private:
    EmbeddedAssetTable table_;
};

}  // namespace

std::unique_ptr<const Assets> make_embedded_assets(EmbeddedAssetTable table) {
    // The pointer converts to the base type, and Assets' virtual destructor makes deletion through
    // it run the derived destructor.
    return std::make_unique<const EmbeddedAssets>(table);
}

}  // namespace pos::context
