#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pos::e2e {

// What a test can learn from a running process of its own without the process's help: the
// `length` bytes that follow each occurrence of `prefix` in the process's readable private memory
// (its heap, stacks and anonymous mappings), in the order found; duplicates stay. Reading another
// process's memory needs the same rights as tracing it: a child of the test has them.
std::vector<std::string> texts_following(pid_t pid, std::string_view prefix, std::size_t length);

}  // namespace pos::e2e
