/*
 * Builds the null-terminated pointer array over the strings' own buffers, reserving one extra slot
 * for the terminator.
 */
#include "sandbox/exec_pointers.h"

namespace pos::sandbox {

std::vector<char*> exec_pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (const auto& text : texts) result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

}  // namespace pos::sandbox
