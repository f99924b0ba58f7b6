/*
 * Builds a rejection reply whose value is the message as JSON string text.
 */
#include "commands/command_reply.h"

#include "support/json_writer.h"

namespace pos::commands {

CommandReply CommandReply::rejection(std::string_view message) {
    return {Rejection{Json{support::json_string(message)}}};
}

}  // namespace pos::commands
