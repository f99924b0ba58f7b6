#pragma once

#include <string>

namespace pos::shell::gtk {

// The interface language of this process's user as a language tag ("de-DE"), from the locale
// variables of its environment as GLib reads them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, in the C
// library's order), whether or not the locale they name is generated on this machine.
std::string desktop_interface_language();

}  // namespace pos::shell::gtk
