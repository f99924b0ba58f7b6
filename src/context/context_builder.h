#pragma once

#include <string_view>

#include "context/app_context.h"
#include "context/app_icon.h"
#include "context/build_settings.h"

namespace pos::context {

// The built-in values that the build parses, so that a test can hand it others.
struct BuiltInValues {
    std::string_view start_page_url = START_PAGE_URL;
    std::string_view product_version = PRODUCT_VERSION;
    std::string_view remote_origin_pattern = REMOTE_ORIGIN_PATTERN;
    IconSource icon = built_in_icon_source();
};

// build_generated_context with these values in place of the built-in ones.
AppContext build_context(EmbeddedAssetTable table, const BuiltInValues& values);

}  // namespace pos::context
