#include "shell/call_key.h"

#include <array>
#include <cstdint>

#include "commands/system_error_text.h"
#include "platform/random.h"
#include "shell/fatal_error.h"
#include "support/z85.h"

namespace pos::shell {
namespace {

// 128 bits: a page cannot guess the key of the run it is shown in.
constexpr std::size_t kCallKeyBytes = 16;

}  // namespace

std::string make_call_key() {
    std::array<std::uint8_t, kCallKeyBytes> bytes{};
    if (const auto filled = platform::fill_random(bytes); !filled) {
        raise_fatal("failed to generate random bytes: " +
                    commands::os_error_text(platform::OsError::from_code(filled.error())));
    }
    // 16 is a multiple of 4, so the encoding always has a value: 20 characters.
    return *support::z85_encode(bytes);
}

}  // namespace pos::shell
