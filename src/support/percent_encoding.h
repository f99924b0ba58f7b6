#pragma once

#include <string>
#include <string_view>

namespace pos::support {

// The percent-encode sets of the WHATWG URL Standard. Every set holds the C0 controls and all code
// points above U+007E; they differ in the printable ASCII they add.
enum class PercentEncodeSet {
    c0_control,     // nothing more
    fragment,       // space " < > `
    query,          // space " # < >
    special_query,  // the query set and '
    path,           // the query set and ? ` { }
    userinfo,       // the path set and / : ; = @ [ \ ] ^ |
    component,      // the userinfo set and $ % & + ,
};

// Whether a byte of UTF-8 text is encoded under `set`: an ASCII byte by the set's own list, any byte
// of a non-ASCII code point always (so encoding byte by byte equals encoding code point by code point).
bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);

// The standard's "UTF-8 percent-encode" of UTF-8 text, appended to `output`.
void append_percent_encoded(std::string& output, std::string_view input, PercentEncodeSet set);
std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set);

// The standard's "percent-decode": each "%" followed by two ASCII hex digits becomes that byte; any
// other "%" stays. The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace pos::support
