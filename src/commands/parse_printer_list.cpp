#include "commands/parse_printer_list.h"

#include "support/text.h"

namespace pos::commands {

std::vector<std::string> parse_printer_list(std::string_view standard_output) {
    const std::string text = support::decode_utf8_lossy(standard_output);
    std::vector<std::string> names;
    // A shop rarely has more printers than this; the list grows past it as needed.
    names.reserve(4);

    std::string_view rest = text;
    while (!rest.empty()) {
        const auto line_feed = rest.find('\n');
        std::string_view line = rest.substr(0, line_feed);
        rest.remove_prefix(line_feed == std::string_view::npos ? rest.size() : line_feed + 1);
        if (line_feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const auto name = support::trim_white_space(line);
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

}  // namespace pos::commands
