/*
 * Builds the HTTP responses of the request route. Every response passes through answer, which
 * appends the two CORS headers after the caller's own and fills in the reason phrase from the
 * status. reply_answer always answers 200 and tells success from rejection only by the
 * Bridge-Response header.
 */
#include "shell/bridge/request_answers.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pos::shell::bridge {
namespace {

// Only the three statuses used in this file have phrases; any other status gets an empty one.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 200:
            return "OK";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        default:
            return "";
    }
}

context::AssetResponse answer(std::uint16_t status, context::HttpHeaders headers,
                              std::vector<std::uint8_t> body) {
    // These two headers are appended after whatever headers the caller passed, so they always come
    // last.
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Expose-Headers", "Bridge-Response");
    return {status, std::string(reason_phrase(status)), std::move(headers), std::move(body)};
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

context::AssetResponse options_answer() { return answer(200, {{"Access-Control-Allow-Headers", "*"}}, {}); }

context::AssetResponse plain_text_answer(std::uint16_t status, std::string_view text) {
    return answer(status, {{"Content-Type", "text/plain"}}, bytes_of(text));
}

context::AssetResponse reply_answer(commands::CommandReply reply) {
    if (auto* rejection = std::get_if<commands::CommandReply::Rejection>(&reply.outcome)) {
        // A rejection's text goes out as the body, labelled as JSON, under Bridge-Response
        // "error".
        return answer(200, {{"Bridge-Response", "error"}, {"Content-Type", "application/json"}},
                      bytes_of(rejection->value.text));
    }
    auto& success = std::get<commands::CommandReply::Success>(reply.outcome);
    if (auto* json = std::get_if<commands::CommandReply::Json>(&success.value)) {
        return answer(200, {{"Bridge-Response", "ok"}, {"Content-Type", "application/json"}},
                      bytes_of(json->text));
    }
    // The byte vector is moved into the body rather than copied. reply is taken by value, so the
    // caller's reply is left untouched.
    return answer(200, {{"Bridge-Response", "ok"}, {"Content-Type", "application/octet-stream"}},
                  std::move(std::get<std::vector<std::uint8_t>>(success.value)));
}

}  // namespace pos::shell::bridge
