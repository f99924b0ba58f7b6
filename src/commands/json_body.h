#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/command_call.h"

namespace pos::commands {

// Takes `text` as a call's JSON argument body when it is one JSON text (RFC 8259), or gives the JSON
// reader's message saying why it is not. Every caller that receives a body from outside (the
// bridge's two routes, the call-command tool) checks it here, so they all accept exactly what the
// argument reader can read.
//
// Every value of the text is read as the argument reader would read it: integers beyond 64 bits
// and every number up to the range of a double are numbers. Three limits of the JSON reader stand,
// as RFC 8259 lets a reader set them, and each gives the message that the argument reader gives
// when it meets the same value: a number beyond the range of a double (1e400) has no value to read
// ("Problem while parsing a number"), a string escape of half a surrogate pair has no character,
// and arrays and objects nest at most 1024 deep.
//
// The reader, when given, checks the text (its index memory is then reused from call to call) and
// goes with the body to the argument reader.
//
// On its way it reads each array whose elements are all written plainly as bytes (the `data` of a
// print job) at the speed of a plain scan, and hands the long ones on with the body, so that the
// argument reader does not read them again.
std::expected<JsonBody, std::string> read_json_body(BodyText text, JsonReader reader = nullptr);
std::expected<JsonBody, std::string> read_json_body(std::string_view text, JsonReader reader = nullptr);

}  // namespace pos::commands
