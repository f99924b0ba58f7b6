/*
 * Builds the settings of the main window and derives a web view's origin from its start address.
 */
#include "context/window_settings.h"

#include "context/build_settings.h"

namespace pos::context {

WindowSettings main_window_settings(support::Url start_page) {
    WindowSettings window;
    window.label = std::string(MAIN_WINDOW_LABEL);
    // An external start makes `window_origin` return this page's origin rather than the asset
    // origin.
    window.url = WebviewUrl{WebviewUrl::External{Address{std::move(start_page)}}};
    window.title = std::string(PRODUCT_NAME);
    window.center = true;
    window.width = 1366;
    window.height = 900;
    window.min_width = 1024;
    window.min_height = 700;
    return window;
}

std::string window_origin(const WebviewUrl& start) {
    if (const auto* external = std::get_if<WebviewUrl::External>(&start.value))
        return external->address.url.origin();
    return std::string(ASSET_ORIGIN);
}

}  // namespace pos::context
