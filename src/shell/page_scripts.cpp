/*
 * Renders the embedded page scripts for one web view by replacing each __RENDER_…__ name with a
 * literal: strings as JSON string text, numbers as plain digits. The call script and the relay get
 * the bridge's scheme names, event names and size limits, and the labels script gets the two
 * labels. The three plug-in bodies are each wrapped in a function scope. The call key goes into
 * the relay only, and the page-world list keeps the order that PageScripts documents.
 */
#include "shell/page_scripts.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "context/build_settings.h"
#include "context/plugin_command.h"
#include "shell/bridge/call_limits.h"
#include "shell/scripts/page_script_sources.h"
#include "support/json_writer.h"

namespace pos::shell {
namespace {

// The events by which the call script and the relay find each other and pass texts; only the two
// scripts of one document take part, so the names need only differ from the page's own events.
constexpr std::string_view HELLO_EVENT = "quorel-bridge-hello";
constexpr std::string_view MESSAGE_EVENT = "quorel-bridge-message";
constexpr std::string_view ANSWER_EVENT = "quorel-bridge-answer";

struct Fill {
    std::string_view name;
    // Inserted verbatim, so it must already be valid script text: quoted by json_string for
    // strings, bare digits for numbers.
    std::string literal;  // a script string literal
};

Fill fill(std::string_view name, std::string_view value) { return {name, support::json_string(value)}; }
Fill fill_number(std::string_view name, std::size_t value) { return {name, std::to_string(value)}; }

// Puts each value in place of its __RENDER_…__ name. A name left over is a fault of the scripts
// themselves, never of the values, so it is not something a caller could handle.
std::string render(std::string_view source, std::initializer_list<Fill> fills) {
    std::string text(source);
    for (const Fill& item : fills) {
        const std::string placeholder = "__RENDER_" + std::string(item.name) + "__";
        // The search resumes after the inserted literal, so a value that itself contains the
        // placeholder is never replaced again and cannot loop. For example, a match at 10 with a
        // 6-character literal resumes at 16.
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + item.literal.size())) {
            text.replace(at, placeholder.size(), item.literal);
        }
    }
    // Checked only after every fill, so any name missing from the fill list throws, even in
    // scripts rendered with {}. The message shows up to 40 characters from the leftover name.
    if (const auto left = text.find("__RENDER_"); left != std::string::npos) {
        throw std::logic_error("a page script names a value that is never filled in: " +
                               text.substr(left, 40));
    }
    return text;
}

// The leading 'use strict' makes the whole body strict, and the immediately called function keeps
// the body's declarations out of the page's global scope.
std::string in_function_scope(std::string_view body) {
    std::string text = "(function () {\n'use strict';\n";
    text += body;
    text += "\n})();\n";
    return text;
}

}  // namespace

PageScripts render_page_scripts(std::string_view call_key, std::string_view window_label,
                                std::string_view webview_label) {
    std::string call =
        render(scripts::call_js(), {
                                       fill("CHANNEL_FETCH_COMMAND", context::CHANNEL_FETCH_COMMAND),
                                       fill("BRIDGE_SCHEME", context::BRIDGE_SCHEME),
                                       fill("ASSET_SCHEME", context::ASSET_SCHEME),
                                       fill("HELLO_EVENT", HELLO_EVENT),
                                       fill("MESSAGE_EVENT", MESSAGE_EVENT),
                                       fill("ANSWER_EVENT", ANSWER_EVENT),
                                   });
    std::string relay =
        render(scripts::relay_js(), {
                                        fill("CALL_KEY", call_key),
                                        fill("MESSAGE_HANDLER", BRIDGE_MESSAGE_HANDLER),
                                        fill("BRIDGE_SCHEME", context::BRIDGE_SCHEME),
                                        fill_number("MAX_CALL_BYTES", bridge::MAX_CALL_BYTES),
                                        fill("BODY_TOO_LARGE", bridge::body_too_large_text()),
                                        fill("MESSAGE_TOO_LARGE", bridge::message_too_large_text()),
                                        fill("HELLO_EVENT", HELLO_EVENT),
                                        fill("MESSAGE_EVENT", MESSAGE_EVENT),
                                        fill("ANSWER_EVENT", ANSWER_EVENT),
                                    });
    std::vector<std::string> page_world;
    // Seven entries: the flag, call, labels and main scripts, then the three plug-in scripts.
    page_world.reserve(7);
    // Rendered with no fills so that a stray placeholder in it still throws.
    page_world.push_back(render(scripts::flag_js(), {}));
    page_world.push_back(std::move(call));
    page_world.push_back(render(scripts::labels_js(), {
                                                          fill("WINDOW_LABEL", window_label),
                                                          fill("WEBVIEW_LABEL", webview_label),
                                                      }));
    page_world.push_back(render(scripts::main_js(), {}));
    page_world.push_back(in_function_scope(render(scripts::path_plugin_js(), {})));
    page_world.push_back(in_function_scope(render(scripts::event_plugin_js(), {})));
    page_world.push_back(in_function_scope(render(scripts::window_plugin_js(), {})));
    return PageScripts{std::move(page_world), std::move(relay)};
}

}  // namespace pos::shell
