#include "commands/command_responder.h"

namespace pos::commands {

void send_reply(CommandResponder responder, CommandReply reply) {
    // A moved-from responder has no sink; its call was answered through the responder it moved to.
    if (!responder.sink_) return;
    auto sink = std::move(responder.sink_);
    sink(responder.address_, std::move(reply));
}

}  // namespace pos::commands
