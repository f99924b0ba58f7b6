#include "support/glob.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace pos::support {
namespace {

// A byte outside well-formed UTF-8 becomes a value above the Unicode range, so that it matches
// only the same byte and can never pass for a real character.
constexpr char32_t STRAY_BYTE_BASE = 0x110000;

// Reads the code point at text[pos] and advances pos past it.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    bool well_formed = length != 0 && pos + length <= text.size();
    for (std::size_t i = 1; well_formed && i < length; ++i) {
        const std::uint8_t continuation = byte(pos + i);
        well_formed = (continuation & 0xC0) == 0x80;
        value = (value << 6) | (continuation & 0x3F);
    }
    well_formed = well_formed && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    if (!well_formed) {
        ++pos;
        return STRAY_BYTE_BASE + lead;
    }
    pos += length;
    return value;
}

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        result.push_back(next_code_point(text, pos));
    }
    return result;
}

using Token = GlobPattern::Token;

// Parses the set that starts after the "[" at chars[pos]; on success pos is past its "]".
std::optional<Token> parse_set(const std::vector<char32_t>& chars, std::size_t& pos) {
    Token token{.kind = Token::Kind::set};
    if (pos < chars.size() && chars[pos] == U'!') {
        token.negated = true;
        ++pos;
    }
    const std::size_t members_start = pos;
    while (pos < chars.size()) {
        const char32_t first = chars[pos];
        if (first == U']' && pos != members_start) {
            ++pos;
            return token;
        }
        // "a-z" is a range; a "-" first or last in the set is itself a member.
        if (pos + 2 < chars.size() && chars[pos + 1] == U'-' && chars[pos + 2] != U']') {
            const char32_t last = chars[pos + 2];
            if (last < first) {
                return std::nullopt;
            }
            token.ranges.push_back({first, last});
            pos += 3;
        } else {
            token.ranges.push_back({first, first});
            ++pos;
        }
    }
    return std::nullopt;
}

bool token_matches(const Token& token, char32_t c) {
    switch (token.kind) {
        case Token::Kind::literal:
            return token.literal == c;
        case Token::Kind::any_one:
            return true;
        case Token::Kind::set: {
            bool member = false;
            for (const auto& range : token.ranges) {
                member = member || (c >= range.first && c <= range.last);
            }
            return member != token.negated;
        }
        case Token::Kind::any_run:
            break;
    }
    return false;
}

}  // namespace

std::optional<GlobPattern> GlobPattern::compile(std::string_view pattern) {
    const std::vector<char32_t> chars = code_points(pattern);
    std::vector<Token> tokens;
    for (std::size_t pos = 0; pos < chars.size();) {
        const char32_t c = chars[pos++];
        if (c == U'*') {
            if (tokens.empty() || tokens.back().kind != Token::Kind::any_run) {
                tokens.push_back(Token{.kind = Token::Kind::any_run});
            }
        } else if (c == U'?') {
            tokens.push_back(Token{.kind = Token::Kind::any_one});
        } else if (c == U'[') {
            auto set = parse_set(chars, pos);
            if (!set) {
                return std::nullopt;
            }
            tokens.push_back(std::move(*set));
        } else {
            tokens.push_back(Token{.kind = Token::Kind::literal, .literal = c});
        }
    }
    return GlobPattern(std::string(pattern), std::move(tokens));
}

// The usual two-pointer walk: on a mismatch, go back to the latest "*" and let it take one more
// character. Each "*" only ever moves forward, so the walk is O(pattern × text) at worst.
bool GlobPattern::matches(std::string_view text) const {
    const std::vector<char32_t> chars = code_points(text);
    std::size_t t = 0;
    std::size_t c = 0;
    std::optional<std::size_t> star_token;
    std::size_t star_char = 0;
    while (c < chars.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) {
            star_token = t++;
            star_char = c;
        } else if (t < tokens_.size() && token_matches(tokens_[t], chars[c])) {
            ++t;
            ++c;
        } else if (star_token) {
            t = *star_token + 1;
            c = ++star_char;
        } else {
            return false;
        }
    }
    while (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) {
        ++t;
    }
    return t == tokens_.size();
}

}  // namespace pos::support
