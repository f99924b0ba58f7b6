#pragma once

#include <string>
#include <vector>

namespace pos::sandbox {

// The null-terminated array of C strings that exec and posix_spawn take, pointing into `texts`,
// which must outlive it unchanged. The pointers are not const only because those calls were
// declared before const was; they never write through them.
std::vector<char*> exec_pointers(const std::vector<std::string>& texts);

}  // namespace pos::sandbox
