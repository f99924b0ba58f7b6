#pragma once

#include <exception>
#include <string>
#include <utility>

namespace pos::context {

// A built-in value that must be valid was not, so the program cannot start. Thrown while the
// context is built; the start-up guard turns it into the fatal exit.
struct FatalStartupError : std::exception {
    explicit FatalStartupError(std::string text) : message(std::move(text)) {}

    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

}  // namespace pos::context
