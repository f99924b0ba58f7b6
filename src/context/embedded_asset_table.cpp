#include "context/embedded_asset_table.h"

#include "context/embedded_data.h"

namespace pos::context {

EmbeddedAssetTable built_in_asset_table() {
    // No Content-Security-Policy is configured, so no page carries hash sources.
    return EmbeddedAssetTable{
        .asset_map = generated::built_in_asset_entries(), .global_hashes = {}, .page_hashes = {}};
}

}  // namespace pos::context
