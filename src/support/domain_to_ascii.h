#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pos::support {

// The URL Standard's "domain to ASCII" with beStrict false, over UTF-8 text: UTS #46 ToASCII
// (non-transitional, CheckBidi and CheckJoiners on; CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off), then failure for an empty result or one holding a forbidden domain code
// point. Nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// A forbidden domain code point: a forbidden host code point, a C0 control, "%" or U+007F.
bool is_forbidden_domain_code_point(char c);

// A forbidden host code point: NUL, tab, LF, CR, space and # / : < > ? @ [ \ ] ^ |.
bool is_forbidden_host_code_point(char c);

}  // namespace pos::support
