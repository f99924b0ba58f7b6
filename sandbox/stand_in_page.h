#pragma once

#include <string>
#include <string_view>

namespace pos::sandbox {

// The colour that a stand-in page paints over the whole view, so that a screenshot can tell that
// the page rendered: a saturated magenta that neither GTK's theme nor WebKit draws by itself.
struct Rgb {
    unsigned char red, green, blue;
};
inline constexpr Rgb PAGE_COLOUR{255, 0, 255};

// An HTML page for the stand-in: the whole view in PAGE_COLOUR, and before `script` two helpers:
// `report(kind, values)` posts {kind, page, ...values} as JSON to /report of the page's own origin
// (`page` is a random id of this document, to tell a reload from the same page), and
// `bridgeValues()` collects what the desktop shell's start scripts are meant to define, without
// failing where they are absent.
std::string stand_in_page(std::string_view script, std::string_view body_html = "");

// A script that reports kind "load" with location.href, document.cookie and bridgeValues() when the
// window's load event has fired: the page's first load has finished.
std::string_view load_beacon_script();

}  // namespace pos::sandbox
