#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

namespace pos::demo {

// Where the sandbox was entered through a user namespace (the demo was not started as root), the
// demo is root there, and the print server's helper that starts each backend then tries to change
// to the print server's user and group, which an unprivileged user namespace cannot map: the job
// fails. So, once the sandbox is set up, the demo becomes its own user again, in a user namespace
// nested in the sandbox's (the user's own ids, mapped to the sandbox's root), and the print server
// runs as a plain user and starts its backends as such. Ports below 1024 are opened to plain users
// in the private network first, so that the stand-in still listens on 443. Needs a single thread.
std::expected<void, std::string> become_plain_user(uid_t uid, gid_t gid);

}  // namespace pos::demo
