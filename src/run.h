#pragma once

namespace pos {

// Assembles the application and starts it: it does not come back while the application runs.
void run();

}  // namespace pos
