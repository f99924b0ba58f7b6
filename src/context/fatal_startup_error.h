#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pos::context {

// A start-up failure that ends the process: a built-in value that does not parse. It unwinds the
// context thread, so nothing half-built survives; the start-up code turns it into the fatal exit.
class FatalStartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The runtime's fixed text for a result that was required to be a value but held an error.
inline constexpr std::string_view UNEXPECTED_ERROR_RESULT = "unexpected error result: ";

// The error for a built-in value whose parser reported `parser_error`.
inline FatalStartupError unexpected_error_result(std::string_view parser_error) {
    return FatalStartupError(std::string(UNEXPECTED_ERROR_RESULT) + std::string(parser_error));
}

}  // namespace pos::context
