#include "support/domain_to_ascii.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "support/ascii_case.h"

namespace pos::support {
namespace {

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPointer = std::unique_ptr<UIDNA, UidnaCloser>;

// ICU documents a UTS #46 instance as immutable and safe to use from several threads at once, so
// one is opened on first use and shared rather than opened for every host.
const UIDNA* uts46() {
    static const UidnaPointer instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UidnaPointer idna(uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status));
        return U_SUCCESS(status) ? std::move(idna) : UidnaPointer{};
    }();
    return instance.get();
}

// ICU always reports these, but they come from the checks the URL Standard turns off: CheckHyphens
// (hyphen placement) and VerifyDnsLength (empty labels and label or name length). The empty result
// that VerifyDnsLength would have caught is refused separately below.
constexpr std::uint32_t errors_the_standard_ignores =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// For an ASCII domain with no "xn--" label, ToASCII with these options only lowercases (the
// standard notes as much), so ICU is not needed.
bool needs_only_lowercasing(std::string_view domain) {
    if (std::any_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = domain.find('.', start);
        if (starts_with_ace_prefix(domain.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    const UIDNA* idna = uts46();
    if (idna == nullptr || domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    const auto length = static_cast<std::int32_t>(domain.size());
    std::string output;
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto convert = [&](std::size_t capacity) {
        output.assign(capacity, '\0');
        status = U_ZERO_ERROR;
        info = UIDNAInfo UIDNA_INFO_INITIALIZER;
        return uidna_nameToASCII_UTF8(idna, domain.data(), length, output.data(), static_cast<std::int32_t>(capacity),
                                      &info, &status);
    };
    std::int32_t written = convert(domain.size() + 16);
    // A first call too small measures the result; the second one has room for it.
    if (status == U_BUFFER_OVERFLOW_ERROR) written = convert(static_cast<std::size_t>(written));
    if (U_FAILURE(status) || (info.errors & ~errors_the_standard_ignores) != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(written));
    return output;
}

}  // namespace

bool is_forbidden_host_code_point(char c) {
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

bool is_forbidden_domain_code_point(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    std::optional<std::string> result;
    if (needs_only_lowercasing(domain)) {
        result.emplace(domain);
        std::transform(result->begin(), result->end(), result->begin(), ascii_lower);
    } else {
        result = uts46_to_ascii(domain);
    }
    if (!result || result->empty()) return std::nullopt;
    if (std::any_of(result->begin(), result->end(), is_forbidden_domain_code_point)) return std::nullopt;
    return result;
}

}  // namespace pos::support
