#pragma once

namespace pos::platform {

// The size in pixels at which the system wants a window's large icon, or a value below 1 when it
// does not say. Safe to ask from any thread, with or without a display.
int system_icon_metric();

}  // namespace pos::platform
