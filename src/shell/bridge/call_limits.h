#pragma once

#include <cstddef>
#include <string>

namespace pos::shell::bridge {

// The largest request body or message text that the bridge reads. The largest call that the
// commands take is a `print_raw` of a 4 MiB `data`, about 15 MB of JSON ("255," for each byte);
// twice that leaves room for any legitimate call, while a page that sends more is refused before
// the shell holds or parses it. The page scripts refuse the same sizes before anything leaves the
// page.
inline constexpr std::size_t MAX_CALL_BYTES = 32 * 1024 * 1024;

// What a call whose request body is over the limit is answered with.
std::string body_too_large_text();
// What the console gets for a message text over the limit.
std::string message_too_large_text();

}  // namespace pos::shell::bridge
