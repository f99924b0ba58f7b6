#pragma once

#include <simdjson.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "commands/command_call.h"
#include "commands/payload.h"

namespace pos::commands {

// The argument body of one call, ready to be read by key. A JSON body is never indexed whole:
// each argument's member is found by the text's punctuation, and only the values read are handed
// to the body's reader, one at a time, so a long `data` array costs no index at all. It refers to
// the request, which must outlive it.
class CallArguments {
public:
    explicit CallArguments(const CommandRequest& request);

    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

private:
    friend struct ArgumentLookup;

    bool raw_body_ = false;
    const JsonBody* body_ = nullptr;
    JsonReader reader_;
};

// A missing or malformed argument: the complete text the call is rejected with.
struct ArgumentError {
    std::string message;
    bool operator==(const ArgumentError&) const = default;
};

template <class T>
using ArgumentResult = std::expected<T, ArgumentError>;

// The kinds of argument the commands take: a string, a port (unsigned 16-bit) and a byte string.
template <class T>
concept ArgumentKind =
    std::same_as<T, std::string> || std::same_as<T, std::uint16_t> || std::same_as<T, Payload>;

// Reads the argument `key` of `command` from the call's body, or says why it cannot. The grants
// that admitted the call come along with every argument; no kind of this program's needs them.
template <ArgumentKind T>
ArgumentResult<T> read_argument(std::string_view command, std::string_view key, CallArguments& arguments,
                                const MatchedGrants& matched_grants);

// A byte string's buffer is reserved ahead for at most this many bytes and grows beyond that as
// the elements arrive, so a short body cannot make the reader claim a large buffer.
inline constexpr std::size_t kPayloadReserveLimit = 1'048'576;

}  // namespace pos::commands
