#pragma once

#include <cstdint>
#include <string>

#include "commands/command_call.h"
#include "support/url.h"

namespace pos::shell::bridge {

// One call as either route read it, before the key check and the admission; its argument body
// comes apart (see accept_call.h).
struct BridgeCall {
    std::string command;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
    // The request's Origin, or the address of the document that posted the message.
    support::Url calling_address;
    commands::CallHeaders headers;
    // The key the call carried, to be compared with the run's call key.
    std::string call_key;
    // Calls of the request route are remembered once started: the page may send one of them again
    // by the message route, as a repeat.
    bool remembered = false;
    // The page sent this call before, by a request that failed in the page.
    bool repeat = false;
};

}  // namespace pos::shell::bridge
