#pragma once

#include <string_view>

namespace pos::shell::gtk {

// Shows the modal "Error" dialog with the error icon, the text (in the dialog's markup, with a
// link) and one OK button; returns once the user has dismissed it by OK, Escape or the close box.
// A click on the link opens it in the user's browser and leaves the dialog open.
void show_missing_runtime_dialog(std::string_view markup);

}  // namespace pos::shell::gtk
