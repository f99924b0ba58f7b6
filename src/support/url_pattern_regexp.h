#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "support/url_pattern.h"

namespace pos::support::urlpattern {

// Rewrites the regular expression of a custom group ("(...)" in a pattern) from the ECMAScript
// grammar the standard compiles it with (the "v" flag) into std::regex's ECMAScript grammar.
//
// The group's text is checked against the "v" grammar first, so that a text a browser rejects
// (an unknown escape such as "\m", a lone "{", an unescaped "(" in a class) fails here too.
// What std::regex cannot express fails with a message naming it, rather than matching something
// else: set operations and nested classes, string literals in classes ("\q{}"), look-behind,
// named groups and back-references, Unicode property escapes ("\p{}"), inline modifiers, and
// literal code points beyond ASCII (std::regex here matches bytes; every URL component it sees is
// ASCII, percent-encoded by the URL parser, so such a literal could never match anyway).
// Back-references are refused also because they need libstdc++'s recursive matcher, whose stack
// use grows with the input's length.
std::expected<std::string, UrlPatternError> translate_regexp(std::string_view source);

}  // namespace pos::support::urlpattern
