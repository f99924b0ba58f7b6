#pragma once

#include <string_view>

#include "sandbox/cups_server.h"
#include "sandbox/shell_run.h"
#include "sandbox/store_stand_in.h"
#include "sandbox/x_session.h"

namespace pos::bench {

// Starts the shell again with the till page (till_page.h) as the store's page at `start_path`,
// printing to a queue of its own on `cups`, and prints the memory of each of its processes before
// the first job and 20 s after each batch of prints has settled, with the web process's growth
// against its goal. False, after saying why on standard error, when the shell or its page did not
// do its part, or a job did not reach the queue's listener whole.
bool measure_memory_after_batches(sandbox::StoreStandIn& store, std::string_view start_path,
                                  const sandbox::XSession& session, const sandbox::ShellOptions& options,
                                  const sandbox::CupsServer& cups);

}  // namespace pos::bench
