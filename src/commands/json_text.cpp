/*
 * Finds where JSON strings, scalars and nested values end by their punctuation alone, and wraps a
 * lone token as an array element. value_end keeps a stack of expected closers and skips strings
 * whole with string_end, so brackets inside strings do not count.
 */
#include "commands/json_text.h"

#include <string>

namespace pos::commands::json_text {

std::size_t string_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '"') return npos;
    for (std::size_t i = at + 1; i < text.size();) {
        // The search jumps straight to the next quote or backslash. In "a\"b", the backslash at 2
        // sends the search to 4, past the escaped quote, and the result is 6.
        const std::size_t stop = text.find_first_of("\"\\", i);
        if (stop == npos) return npos;
        if (text[stop] == '"') return stop + 1;
        // A backslash takes the character after it along, a quote included.
        i = stop + 2;
    }
    return npos;
}

std::size_t scalar_end(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at];
        if (is_white_space(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' ||
            c == '"') {
            break;
        }
        ++at;
    }
    return at;
}

std::size_t value_end(std::string_view text, std::size_t at) {
    if (at >= text.size()) return npos;
    const char first = text[at];
    if (first == '"') return string_end(text, at);
    if (first != '[' && first != '{') {
        const std::size_t end = scalar_end(text, at);
        // An empty token, such as a comma where a value should stand, is no value.
        return end == at ? npos : end;
    }

    // The closers still expected, innermost last.
    std::string closers;
    for (std::size_t i = at; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            i = string_end(text, i);
            if (i == npos) return npos;
            continue;
        }
        if (c == '[') {
            closers.push_back(']');
        } else if (c == '{') {
            closers.push_back('}');
        } else if (c == ']' || c == '}') {
            // A closer that does not match the innermost opener, as in "[}", ends the scan as not
            // JSON.
            if (closers.empty() || closers.back() != c) return npos;
            closers.pop_back();
            if (closers.empty()) return i + 1;
        }
        ++i;
    }
    return npos;
}

std::string as_array_element(std::string_view token) {
    std::string element;
    element.reserve(token.size() + 2);
    element.append("[").append(token).append("]");
    return element;
}

}  // namespace pos::commands::json_text
