/*
 * Builds the program's context from compiled-in constants and the built-in values. The start page
 * and the version are parsed strictly, so a bad value stops start-up, while an icon that fails to
 * load only leaves the window icon absent.
 */
#include <fmt/format.h>

#include "context/context_builder.h"
#include "context/fatal_startup_error.h"
#include "support/semver.h"
#include "support/url.h"

namespace pos::context {
namespace {

support::Url parse_start_page(std::string_view text) {
    auto url = support::Url::parse(text);
    // The start page must parse as an absolute URL; the message quotes the text as it was given.
    if (!url)
        throw unexpected_error_result(fmt::format("invalid URL: \"{}\" is not a valid absolute URL", text));
    return std::move(*url);
}

support::SemanticVersion parse_version(std::string_view text) {
    auto version = support::parse_semantic_version(text);
    // The version parser's own error text becomes the start-up error.
    if (!version) throw unexpected_error_result(version.error());
    return std::move(*version);
}

}  // namespace

AppContext build_context(EmbeddedAssetTable table, const BuiltInValues& values) {
    AppConfig config{
        .product_name = std::string(PRODUCT_NAME),
        .version = std::string(PRODUCT_VERSION),
        .identifier = std::string(APP_IDENTIFIER),
        .windows = {main_window_settings(parse_start_page(values.start_page_url))},
        .frontend_dir = "../dist",
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"},
        .plugin_settings = {},
    };
    auto assets = make_embedded_assets(table);
    // Yields no icon, and no error, when decoding fails.
    auto icon = load_app_icon(values.icon);
    ProductInfo product_info{
        .name = std::string(PRODUCT_NAME),
        .version = parse_version(values.product_version),
        .authors = PRODUCT_AUTHORS,
        .description = PRODUCT_DESCRIPTION,
        .package_name = PACKAGE_NAME,
    };
    // Built last, so a throw from the pattern compile discards the config, assets and icon already
    // built.
    auto authority = build_access_authority(values.remote_origin_pattern);
    return AppContext{
        .config = std::move(config),
        .product_info = std::move(product_info),
        .default_window_icon = std::move(icon),
        .assets = std::move(assets),
        .authority = std::move(authority),
        .platform_icon = std::nullopt,
        .plugin_page_scripts = std::nullopt,
    };
}

// Default-constructed values supply every built-in text.
AppContext build_generated_context(EmbeddedAssetTable table) { return build_context(table, BuiltInValues{}); }

}  // namespace pos::context
