#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace pos::platform {

// A failed socket, resolver or process operation as the layers report it: a system error code,
// a name-resolution code (which has its own numbering on POSIX), or one of the fixed texts that
// carry no code at all.
struct OsError {
    struct Code {
        std::int32_t value;
        bool operator==(const Code&) const = default;
    };
    struct ResolverCode {
        std::int32_t value;
        bool operator==(const ResolverCode&) const = default;
    };
    struct Fixed {
        std::string text;
        bool operator==(const Fixed&) const = default;
    };

    std::variant<Code, ResolverCode, Fixed> value;

    static OsError from_code(std::int32_t code) { return {Code{code}}; }
    static OsError from_resolver(std::int32_t code) { return {ResolverCode{code}}; }
    static OsError fixed(std::string_view text) { return {Fixed{std::string(text)}}; }

    bool operator==(const OsError&) const = default;
};

// The fixed texts, worded as the store's pages know them.
inline constexpr std::string_view kConnectionTimedOut = "connection timed out";
inline constexpr std::string_view kFailedToWriteWholeBuffer = "failed to write whole buffer";
inline constexpr std::string_view kUnexpectedNulByte = "file name contained an unexpected NUL byte";
inline constexpr std::string_view kProgramNotFound = "program not found";

}  // namespace pos::platform
