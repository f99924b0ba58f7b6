#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pos::support {

// A version in the Semantic Versioning 2.0.0 form: MAJOR.MINOR.PATCH, then optional dot-separated
// pre-release identifiers after "-" and build-metadata identifiers after "+".
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    bool operator==(const SemanticVersion&) const = default;

    // The canonical text; parsing it gives this version back.
    std::string to_string() const;
};

// Parses the whole text by the grammar of Semantic Versioning 2.0.0 (no surrounding white space,
// no "v" prefix, numeric identifiers without leading zeros, each number within 64 bits). On
// failure the error says what was wrong and where.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace pos::support
