/*
 * Opens low ports to plain users in the current network namespace, then unshares into a new user
 * namespace and maps the given ids onto root of the enclosing one, stopping at the first failure.
 */
#include "plain_user.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.h"

namespace pos::demo {
namespace {

std::expected<void, std::string> write_file(const char* path, const std::string& content) {
    // A write shorter than the content counts as a failure.
    platform::UniqueFd fd(::open(path, O_WRONLY | O_CLOEXEC));
    if (!fd || ::write(fd.get(), content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    return {};
}

}  // namespace

std::expected<void, std::string> become_plain_user(uid_t uid, gid_t gid) {
    // A setting of the private network namespace only.
    if (auto opened = write_file("/proc/sys/net/ipv4/ip_unprivileged_port_start", "0"); !opened) return opened;
    // The port setting is written before unshare, while the process is still root of the sandbox's
    // namespace.
    if (::unshare(CLONE_NEWUSER) != 0)
        return std::unexpected(fmt::format("cannot make a nested user namespace: {}", std::strerror(errno)));
    // The format is inside, outside, count: uid 1000 gives '1000 0 1', one id mapped to root
    // outside.
    if (auto mapped = write_file("/proc/self/uid_map", fmt::format("{} 0 1", uid)); !mapped) return mapped;
    if (auto mapped = write_file("/proc/self/gid_map", fmt::format("{} 0 1", gid)); !mapped) return mapped;
    return {};
}

}  // namespace pos::demo
