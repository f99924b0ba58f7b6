#include "platform/icon_metric.h"

namespace pos::platform {

// The X11 and Wayland desktops publish no large-icon size that can be read without a display
// connection on the GUI thread, and the window manager scales whatever icon a window offers. So
// the answer is fixed at 32, the large-icon size of a screen at 100 % scale.
int system_icon_metric() { return 32; }

}  // namespace pos::platform
