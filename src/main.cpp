// The process entry and the program's `main`.

#include "run.h"
#include "shell/start_routine.h"

namespace pos {

// Only `run`. It comes back only if `run` does, which a running application never does: the process
// ends inside the event loop.
void main() { run(); }

// Called by the C start-up after its own initialisation. The arguments go to the start routine as
// the C start-up split them; nothing of the program reads them.
int program_entry(int argc, char** argv) { return shell::start_routine(&main, argc, argv); }

}  // namespace pos

int main(int argc, char** argv) { return pos::program_entry(argc, argv); }
