#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/unique_fd.h"
#include "platform/random.h"

namespace pos::platform {
namespace {

// Reads `bytes` whole from `read_some`, which may deliver fewer bytes than asked or be interrupted.
template <class ReadSome>
std::expected<void, std::int32_t> read_whole(std::span<std::uint8_t> bytes, ReadSome read_some) {
    while (!bytes.empty()) {
        const ssize_t got = read_some(bytes);
        if (got > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return std::unexpected(got < 0 ? errno : EIO);
        }
    }
    return {};
}

// For a kernel or sandbox without getrandom: the same generator through its device.
std::expected<void, std::int32_t> fill_from_device(std::span<std::uint8_t> bytes) {
    UniqueFd device(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!device) return std::unexpected(errno);
    return read_whole(
        bytes, [&](std::span<std::uint8_t> rest) { return ::read(device.get(), rest.data(), rest.size()); });
}

}  // namespace

std::expected<void, std::int32_t> fill_random(std::span<std::uint8_t> bytes) {
    // Without flags getrandom waits only until the generator has been seeded once after boot, and
    // then never blocks; a request of up to 256 bytes is never cut short by a signal.
    const auto filled = read_whole(
        bytes, [](std::span<std::uint8_t> rest) { return ::getrandom(rest.data(), rest.size(), 0); });
    if (!filled && (filled.error() == ENOSYS || filled.error() == EPERM)) return fill_from_device(bytes);
    return filled;
}

}  // namespace pos::platform
