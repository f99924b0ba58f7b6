#include "shell/gtk/desktop_language.h"

#include <glib.h>

#include <array>
#include <string_view>
#include <vector>

#include "shell/interface_language.h"

namespace pos::shell::gtk {

std::string desktop_interface_language() {
    // Not setlocale's answer: it falls back to "C" when the named locale is not generated, and the
    // user's language would be lost with it.
    std::string_view messages_locale;
    for (const char* variable : std::array{"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = g_getenv(variable);
        if (value && *value) {
            messages_locale = value;
            break;
        }
    }
    std::vector<std::string_view> names;
    for (const gchar* const* name = g_get_language_names_with_category("LC_MESSAGES"); *name; ++name)
        names.emplace_back(*name);
    return interface_language(messages_locale, names);
}

}  // namespace pos::shell::gtk
