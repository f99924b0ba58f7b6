/*
 * Builds lowercase copies and case-blind comparisons on ascii_lower, so only A-Z fold and every
 * other byte must match exactly.
 */
#include "support/ascii_case.h"

#include <algorithm>

namespace pos::support {

std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Different lengths never compare equal.
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace pos::support
