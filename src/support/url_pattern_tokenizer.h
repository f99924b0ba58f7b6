#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url_pattern.h"

// The pieces of the WHATWG URL Pattern Standard behind UrlPattern. Texts are UTF-8 and every
// position is a byte offset into the text it came from.
namespace pos::support::urlpattern {

enum class TokenType {
    open,               // "{"
    close,              // "}"
    regexp,             // "(...)": the value is the text between the parentheses
    name,               // ":name": the value is the name
    character,          // any other code point
    escaped_character,  // "\x": the value is the escaped code point
    other_modifier,     // "?" or "+"
    asterisk,           // "*"
    end,
    invalid_character,  // only under the lenient policy
};

struct Token {
    TokenType type = TokenType::invalid_character;
    std::size_t index = 0;  // where the token starts in the input
    std::string value;
};

// Strict tokenizing reports a malformed pattern; lenient tokenizing turns the offending text into
// invalid-character tokens, which the constructor-string parser tolerates.
enum class TokenizePolicy { strict, lenient };

// The standard's "tokenize". The input must be well-formed UTF-8.
std::expected<std::vector<Token>, UrlPatternError> tokenize(std::string_view input, TokenizePolicy policy);

// The standard's "is a valid name code point": ECMAScript's IdentifierStart (first) or
// IdentifierPart.
bool is_valid_name_code_point(char32_t code_point, bool first);

// The first code point of a UTF-8 text (U+FFFD for a malformed start), or nothing when it is empty.
std::optional<char32_t> first_code_point(std::string_view text);

}  // namespace pos::support::urlpattern
