#include "sandbox/private_namespaces.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/unique_fd.h"

namespace pos::sandbox {
namespace {

std::string system_error_text(std::string_view what) {
    return fmt::format("{}: {}", what, std::strerror(errno));
}

bool write_proc_file(const char* path, const std::string& content) {
    platform::UniqueFd fd(::open(path, O_WRONLY | O_CLOEXEC));
    return fd && ::write(fd.get(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
}

// As root the namespaces are ours to make; otherwise a user namespace in which we are root gives
// the same, where the system allows unprivileged user namespaces.
std::expected<bool, std::string> enter_namespaces() {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS | CLONE_NEWNET) == 0) return false;
        return std::unexpected(system_error_text("cannot make private mount and network namespaces as root"));
    }
    const auto uid = geteuid();
    const auto gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return std::unexpected(system_error_text(
            "not root, and the system refuses an unprivileged user namespace with its own mount and network "
            "namespaces"));
    }
    if (!write_proc_file("/proc/self/setgroups", "deny") ||
        !write_proc_file("/proc/self/uid_map", fmt::format("0 {} 1", uid)) ||
        !write_proc_file("/proc/self/gid_map", fmt::format("0 {} 1", gid))) {
        return std::unexpected(system_error_text("cannot map our user into the new user namespace"));
    }
    return true;
}

std::expected<void, std::string> bring_loopback_up() {
    platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::unexpected(system_error_text("socket for the loopback interface"));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0)
        return std::unexpected(system_error_text("read lo flags"));
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(fd.get(), SIOCSIFFLAGS, &request) != 0)
        return std::unexpected(system_error_text("bring lo up"));
    return {};
}

// The system bundle with the throwaway CA appended, bound over the system bundle in our namespace only.
std::expected<void, std::string> trust_throwaway_ca(const TempDir& folder, const CertificateFiles& ca) {
    std::ifstream system_bundle(SYSTEM_CA_BUNDLE, std::ios::binary);
    if (!system_bundle) {
        return std::unexpected(
            fmt::format("no system CA bundle at {} (package ca-certificates)", SYSTEM_CA_BUNDLE));
    }
    std::ifstream throwaway_ca(ca.certificate, std::ios::binary);
    const auto bundle = folder.path() / "ca-certificates.crt";
    {
        std::ofstream out(bundle, std::ios::binary);
        out << system_bundle.rdbuf() << '\n' << throwaway_ca.rdbuf();
        if (!out) return std::unexpected("cannot write " + bundle.string());
    }
    std::filesystem::permissions(bundle, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    if (mount(bundle.c_str(), SYSTEM_CA_BUNDLE, nullptr, MS_BIND, nullptr) != 0) {
        return std::unexpected(system_error_text(
            fmt::format("bind-mount the bundle with the throwaway CA over {}", SYSTEM_CA_BUNDLE)));
    }
    return {};
}

// X servers in different network namespaces do not see each other's sockets, so runs side by side
// get the same display number, and each X server compiles its keymap into the same file of the
// system's keymap folder, named after that number: one server's compiler then fails on the other's
// half-written file. A folder of our own over it keeps each process's keymaps apart.
std::expected<void, std::string> private_keymap_folder(const TempDir& folder) {
    if (!std::filesystem::is_directory(X_KEYMAP_OUTPUT_FOLDER)) return {};
    const auto keymaps = folder.path() / "xkb";
    std::filesystem::create_directory(keymaps);
    if (mount(keymaps.c_str(), X_KEYMAP_OUTPUT_FOLDER, nullptr, MS_BIND, nullptr) != 0) {
        return std::unexpected(
            system_error_text(fmt::format("bind-mount a keymap folder over {}", X_KEYMAP_OUTPUT_FOLDER)));
    }
    return {};
}

std::expected<Sandbox, std::string> enter() {
    const auto user_namespace = enter_namespaces();
    if (!user_namespace) return std::unexpected(user_namespace.error());
    // Our mounts must not reach the system's namespace, whatever its propagation.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::unexpected(system_error_text("make the mount namespace private"));
    }
    if (auto up = bring_loopback_up(); !up) return std::unexpected(up.error());
    try {
        auto folder = std::make_unique<TempDir>("pos-e2e-ca");
        auto ca = make_throwaway_ca(folder->path());
        if (auto trusted = trust_throwaway_ca(*folder, ca); !trusted) return std::unexpected(trusted.error());
        if (auto keymaps = private_keymap_folder(*folder); !keymaps) return std::unexpected(keymaps.error());
        return Sandbox(*user_namespace, std::move(folder), std::move(ca));
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("cannot make the throwaway CA: {}", error.what()));
    }
}

}  // namespace

const std::expected<Sandbox, std::string>& process_sandbox() {
    static const std::expected<Sandbox, std::string> sandbox = enter();
    return sandbox;
}

}  // namespace pos::sandbox
