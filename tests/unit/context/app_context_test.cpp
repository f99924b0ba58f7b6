/*
 * Tests the application context that is built from the built-in asset table and built-in values.
 * The tests cover the configuration texts, identifier, frontend directory and bundle icons. Only
 * one window, "main", is configured, and it differs from an unconfigured window in exactly the
 * fields it sets. Further tests cover the product info, the default icon and the assets. A context
 * is also built on another thread and built without an icon. A start address or version that does
 * not parse ends the build with FatalStartupError carrying the parser's message.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <variant>

#include "context/build_settings.h"
#include "context/context_builder.h"
#include "context/fatal_startup_error.h"
#include "fixtures/fallback_page.h"

namespace pos::context {
namespace {

// Built on the first call and reused by every test that reads the standard context.
const AppContext& built_in_context() {
    static const AppContext context = build_generated_context(built_in_asset_table());
    return context;
}

// The start page derives from STORE_HOST, so the expectations follow the build setting.
std::string start_page() { return "https://" + std::string(STORE_HOST) + "/store/login"; }

TEST(AppConfigTest, HoldsTheProductTextsIdentifierFrontendAndBundleIcons) {
    const AppConfig& config = built_in_context().config;
    EXPECT_EQ(config.product_name, "Quorel POS Zozir");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.identifier, APP_IDENTIFIER);
    EXPECT_EQ(config.frontend_dir, "../dist");
    EXPECT_EQ(config.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_TRUE(config.plugin_settings.empty());
}

TEST(AppConfigTest, HasOnlyTheWindowMainWithItsEightValuesAndDefaultsElsewhere) {
    const AppConfig& config = built_in_context().config;
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowSettings& main = config.windows.front();

    // Every key not named here must keep the default a window gets without configuration.
    WindowSettings expected;
    expected.label = "main";
    // The parse result is dereferenced unchecked; start_page() must always form an absolute URL.
    expected.url = WebviewUrl{WebviewUrl::External{Address{*support::Url::parse(start_page())}}};
    expected.title = "Quorel POS Zozir";
    expected.center = true;
    expected.width = 1366;
    expected.height = 900;
    expected.min_width = 1024;
    expected.min_height = 700;
    EXPECT_TRUE(main == expected);

    const auto* external = std::get_if<WebviewUrl::External>(&main.url.value);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->address.url.href(), start_page());
    // The window origin is the scheme and host only; the "/store/login" path is dropped.
    EXPECT_EQ(window_origin(main.url), "https://" + std::string(STORE_HOST));
}

TEST(AppConfigTest, WindowDefaultsAreTheUnconfiguredWindow) {
    const WindowSettings defaults;
    EXPECT_EQ(defaults.label, "main");
    EXPECT_TRUE(defaults.url == WebviewUrl{WebviewUrl::App{"index.html"}});
    // A window loading an app page gets ASSET_ORIGIN as its origin instead of a web host.
    EXPECT_EQ(window_origin(defaults.url), ASSET_ORIGIN);
    EXPECT_FALSE(defaults.center);
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.height, 600);
    EXPECT_FALSE(defaults.min_width.has_value());
    EXPECT_TRUE(defaults.create && defaults.drag_drop_enabled && defaults.resizable && defaults.closable &&
                defaults.visible && defaults.decorations && defaults.shadow && defaults.focusable &&
                defaults.allow_link_preview && defaults.general_autofill_enabled);
    EXPECT_FALSE(defaults.fullscreen || defaults.use_https_scheme || defaults.incognito ||
                 defaults.javascript_disabled || defaults.always_on_top);
    EXPECT_EQ(defaults.scroll_bar_style, ScrollBarStyle::standard);
    EXPECT_EQ(defaults.title_bar_style, TitleBarStyle::visible);
}

TEST(ProductInfoTest, NamesTheProductWithVersion010) {
    const ProductInfo& info = built_in_context().product_info;
    EXPECT_EQ(info.name, "Quorel POS Zozir");
    // Pre-release and build parts are empty, as the next two checks confirm separately.
    EXPECT_EQ(info.version, (support::SemanticVersion{0, 1, 0, {}, {}}));
    EXPECT_TRUE(info.version.pre_release.empty());
    EXPECT_TRUE(info.version.build.empty());
    EXPECT_EQ(info.authors, "Quorel");
    EXPECT_EQ(info.description, "Quorel POS Zozir \xE2\x80\x94 desktop shell for silent direct printing");
    // The size counts bytes, so the three-byte UTF-8 sequence adds three, giving 61.
    EXPECT_EQ(info.description.size(), 61u);
    EXPECT_EQ(info.package_name, "quorel-pos-cloud");
}

TEST(AppContextTest, CarriesTheIconTheAssetsAndNothingElse) {
    const AppContext& context = built_in_context();
    ASSERT_TRUE(context.default_window_icon.has_value());
    EXPECT_EQ(context.default_window_icon->width, 32u);
    EXPECT_EQ(context.default_window_icon->height, 32u);
    ASSERT_NE(context.assets, nullptr);
    const auto page = context.assets->get_asset("/index.html");
    ASSERT_TRUE(page.has_value());
    // The asset served at "/index.html" is the fallback page fixture, byte for byte.
    EXPECT_EQ(std::string(page->begin(), page->end()), testing::fallback_page());
    EXPECT_FALSE(context.platform_icon.has_value());
    EXPECT_FALSE(context.plugin_page_scripts.has_value());
}

// Start-up builds the context on a thread of its own, never the GUI thread, and without a display.
TEST(AppContextTest, IsBuiltOnAThreadOfItsOwn) {
    std::optional<AppContext> built;
    // join() returns only after the thread ends, so built is fully set before it is read here.
    std::thread([&built] { built.emplace(build_generated_context(built_in_asset_table())); }).join();
    ASSERT_TRUE(built.has_value());
    EXPECT_TRUE(built->default_window_icon.has_value());
    EXPECT_TRUE(built->assets->get_asset("/index.html").has_value());
}

TEST(AppContextTest, IsBuiltWithoutADefaultIconWhenTheProgramHasNone) {
    BuiltInValues values;
    // An icon source with an empty group yields no default icon, but the rest of the context is
    // still built.
    values.icon = IconSource{.icon_group = {}, .metric = 32};
    const AppContext context = build_context(built_in_asset_table(), values);
    EXPECT_FALSE(context.default_window_icon.has_value());
    EXPECT_EQ(context.config.windows.size(), 1u);
}

// name labels the case, the two literals replace the built-in values, and message is the exact
// expected error text.
struct InvalidLiteral {
    std::string name;
    std::string start_page_url;
    std::string product_version;
    std::string message;
};

void PrintTo(const InvalidLiteral& c, std::ostream* out) { *out << c.name; }

class InvalidBuiltInValue : public ::testing::TestWithParam<InvalidLiteral> {};

// A value that does not parse ends the build with the fatal error; no context comes out of it.
TEST_P(InvalidBuiltInValue, IsFatal) {
    BuiltInValues values;
    values.start_page_url = GetParam().start_page_url;
    values.product_version = GetParam().product_version;
    try {
        const AppContext context = build_context(built_in_asset_table(), values);
        // FAIL() ends the test if no exception was thrown; otherwise the catch compares the whole
        // message.
        FAIL() << "a context was built";
    } catch (const FatalStartupError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Each message is "unexpected error result: " followed by the URL or version parser's own text,
// e.g. the position of the stray 'v'.
INSTANTIATE_TEST_SUITE_P(
    Literals, InvalidBuiltInValue,
    ::testing::Values(
        InvalidLiteral{"RelativeStartAddress", "/store/login", "0.1.0",
                       "unexpected error result: invalid URL: \"/store/login\" is not a valid absolute URL"},
        InvalidLiteral{
            "StartAddressWithBadHost", "https://shop example/store/login", "0.1.0",
            "unexpected error result: invalid URL: \"https://shop example/store/login\" is not a valid "
            "absolute URL"},
        InvalidLiteral{
            "ShortVersion", start_page(), "0.1",
            "unexpected error result: unexpected end of input after minor version number, expected '.'"},
        InvalidLiteral{
            "VersionWithPrefix", start_page(), "v0.1.0",
            "unexpected error result: unexpected character 'v' while parsing major version number at "
            "position 0"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::context
