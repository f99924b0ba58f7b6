/*
 * Picks a content type for serving an asset. A name ending in ".svg" wins outright. Otherwise the
 * leading bytes are compared with known signatures and HTML openings. Only when none fits is the
 * name's extension looked up, with "text/html" as the last resort.
 */
#include "context/content_type.h"

#include <algorithm>
#include <array>
#include <optional>

#include "support/ascii_case.h"

namespace pos::context {
namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    // A view over the same bytes, not a copy; it is valid only while the caller's bytes are.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An HTML document begins, after white space, with one of these tags followed by a space or ">".
bool looks_like_html(std::string_view text) {
    static constexpr std::array<std::string_view, 17> TAGS = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    // Leading white space is skipped; bytes that are all white space, or none at all, are not
    // HTML.
    const std::size_t start = text.find_first_not_of(" \t\r\n\f");
    if (start == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start);
    return std::ranges::any_of(TAGS, [rest](std::string_view tag) {
        // The tag must be followed by one more byte, a space or '>', so "<html>" matches while a
        // text of just "<HTML" does not; case is ignored.
        return support::starts_with_ignoring_ascii_case(rest, tag) && rest.size() > tag.size() &&
               (rest[tag.size()] == ' ' || rest[tag.size()] == '>');
    });
}

struct Magic {
    std::string_view prefix;
    std::string_view type;
};

// File kinds recognised by their leading bytes. None of them is plain text, so text always falls
// through to the extension.
std::optional<std::string_view> type_from_magic(std::string_view data) {
    using namespace std::string_view_literals;
    // The sv suffix keeps embedded zero bytes inside each prefix's length, where a plain literal
    // would end at the first one.
    static constexpr std::array MAGIC = {
        Magic{"\x89PNG\r\n\x1a\n"sv, "image/png"},
        Magic{"\xff\xd8\xff"sv, "image/jpeg"},
        Magic{"GIF87a"sv, "image/gif"},
        Magic{"GIF89a"sv, "image/gif"},
        Magic{"\0\0\1\0"sv, "image/x-icon"},
        Magic{"%PDF-"sv, "application/pdf"},
        Magic{"wOFF"sv, "font/woff"},
        Magic{"wOF2"sv, "font/woff2"},
        Magic{"\0asm"sv, "application/wasm"},
        Magic{"\x1f\x8b"sv, "application/gzip"},
        Magic{"PK\3\4"sv, "application/zip"},
    };
    // The first prefix that fits wins, in table order.
    for (const Magic& magic : MAGIC) {
        if (data.starts_with(magic.prefix)) return magic.type;
    }
    // WebP is checked separately because its marker sits at offset 8, after "RIFF" and a four-byte
    // size, so at least 12 bytes are needed.
    if (data.starts_with("RIFF") && data.size() >= 12 && data.substr(8, 4) == "WEBP") return "image/webp";
    if (looks_like_html(data)) return "text/html";
    return std::nullopt;
}

std::string_view type_from_extension(std::string_view name) {
    struct Extension {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array EXTENSIONS = {
        Extension{"html", "text/html"},        Extension{"htm", "text/html"},
        Extension{"css", "text/css"},          Extension{"js", "text/javascript"},
        Extension{"mjs", "text/javascript"},   Extension{"json", "application/json"},
        Extension{"svg", "image/svg+xml"},     Extension{"png", "image/png"},
        Extension{"jpg", "image/jpeg"},        Extension{"jpeg", "image/jpeg"},
        Extension{"gif", "image/gif"},         Extension{"webp", "image/webp"},
        Extension{"ico", "image/x-icon"},      Extension{"txt", "text/plain"},
        Extension{"csv", "text/csv"},          Extension{"xml", "application/xml"},
        Extension{"wasm", "application/wasm"}, Extension{"woff", "font/woff"},
        Extension{"woff2", "font/woff2"},      Extension{"ttf", "font/ttf"},
        Extension{"otf", "font/otf"},          Extension{"pdf", "application/pdf"},
    };
    const std::size_t dot = name.rfind('.');
    // A name with no dot is compared whole, so "README" is looked up as if it were an extension.
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    const auto found = std::ranges::find_if(EXTENSIONS, [extension](const Extension& known) {
        return support::equals_ignoring_ascii_case(extension, known.extension);
    });
    // Example: "/app.JS" gives "JS", which matches "js" case-insensitively, so the type is
    // text/javascript.
    return found == EXTENSIONS.end() ? "text/html" : found->type;
}

}  // namespace

std::string detect_content_type(std::span<const std::uint8_t> bytes, std::string_view name) {
    // Case-sensitive: "/logo.SVG" goes on to the signature checks and then the extension table,
    // which also gives image/svg+xml.
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (const auto type = type_from_magic(as_text(bytes))) return std::string(*type);
    return std::string(type_from_extension(name));
}

}  // namespace pos::context
