/*
 * Parses a media type such as a Content-Type value: a type and subtype made of tokens and
 * lower-cased, then parameters of the form name=value separated by semicolons. A value is either a
 * token or a quoted string, which is kept with its quotes and escapes as written. A small cursor,
 * Reader, walks the text, and any malformed piece makes the whole parse give nothing. text()
 * writes the result back out, with "; " before each parameter.
 */
#include "shell/bridge/media_type.h"

#include <string_view>

#include "support/ascii_case.h"

namespace pos::shell::bridge {
namespace {

// The token characters of HTTP.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ == text_.size(); }
    // Callers check at_end first, since this reads past the end otherwise.
    char peek() const { return text_[at_]; }
    void skip_space() {
        while (!at_end() && is_space(peek())) ++at_;
    }
    bool take(char c) {
        if (at_end() || peek() != c) return false;
        ++at_;
        return true;
    }
    std::string_view token() {
        const std::size_t start = at_;
        while (!at_end() && is_token_char(peek())) ++at_;
        return text_.substr(start, at_ - start);
    }
    // A quoted string, quotes and escapes as written; empty when it is not closed.
    std::string_view quoted() {
        const std::size_t start = at_;
        if (!take('"')) return {};
        while (!at_end()) {
            const char c = text_[at_++];
            // The returned text includes both of the enclosing quotes.
            if (c == '"') return text_.substr(start, at_ - start);
            if (c == '\\') {
                // A backslash as the last character leaves the string unclosed.
                if (at_end()) return {};
                ++at_;
            }
        }
        return {};
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string MediaType::text() const {
    std::string out = type + "/" + subtype;
    for (const auto& [name, value] : parameters) {
        out += "; ";
        out += name;
        out += "=";
        out += value;
    }
    return out;
}

std::optional<MediaType> parse_media_type(std::string_view text) {
    Reader reader(text);
    reader.skip_space();
    MediaType media;
    const std::string_view type = reader.token();
    // Both "text" and "text/" fail, and so does "text /plain", because the token stops at the
    // space.
    if (type.empty() || !reader.take('/')) return std::nullopt;
    const std::string_view subtype = reader.token();
    if (subtype.empty()) return std::nullopt;
    media.type = support::to_ascii_lower(type);
    media.subtype = support::to_ascii_lower(subtype);
    reader.skip_space();
    while (!reader.at_end()) {
        // Anything after the subtype other than a semicolon fails, as in "text/plain x".
        if (!reader.take(';')) return std::nullopt;
        reader.skip_space();
        // An empty parameter, as in "a/b;;c=d" or a trailing ";", is skipped.
        if (reader.at_end() || reader.peek() == ';') continue;
        const std::string_view name = reader.token();
        // Spaces around the equals sign are refused: "charset = utf-8" fails.
        if (name.empty() || !reader.take('=')) return std::nullopt;
        const std::string_view value =
            (!reader.at_end() && reader.peek() == '"') ? reader.quoted() : reader.token();
        // An empty token or an unclosed quote fails, while "" is accepted, because its two quotes
        // are kept.
        if (value.empty()) return std::nullopt;
        // Names are lower-cased, but values keep their case and quotes as written.
        media.parameters.emplace_back(support::to_ascii_lower(name), std::string(value));
        reader.skip_space();
    }
    return media;
}

}  // namespace pos::shell::bridge
