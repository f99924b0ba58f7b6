// A CUPS backend for the tests' own print server: sends a job's bytes unchanged over one TCP
// connection to a printer stand-in listening on the loopback address, as the socket backend of a
// full CUPS installation does for a network printer. The device address has the form
// socket://127.0.0.1:PORT or socket://[::1]:PORT; no other host is ever contacted.
//
// Called as a backend: argv = job-id user title copies options [file], DEVICE_URI in the
// environment; without a file the job's bytes come on standard input.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The backend exit codes that the scheduler understands.
constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;

struct Device {
    sockaddr_storage address{};
    socklen_t length = 0;
};

std::optional<Device> parse_device(std::string_view uri) {
    constexpr std::string_view kScheme = "socket://";
    if (!uri.starts_with(kScheme)) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    if (const auto end = uri.find_first_of("/?"); end != std::string_view::npos) uri = uri.substr(0, end);
    const auto colon = uri.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, colon);
    const std::string_view port_text = uri.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port == 0 || port > 65535) {
        return std::nullopt;
    }

    Device device;
    if (host == "127.0.0.1") {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&device.address);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        device.length = sizeof(sockaddr_in);
    } else if (host == "[::1]") {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&device.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        device.length = sizeof(sockaddr_in6);
    } else {
        return std::nullopt;  // only the loopback printer stand-ins
    }
    return device;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

int fail(const char* what) {
    std::fprintf(stderr, "ERROR: %s: %s\n", what, std::strerror(errno));
    return kBackendFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 1) return kBackendOk;  // asked for devices to discover: there are none
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return kBackendFailed;
    }
    const char* uri = std::getenv("DEVICE_URI");
    const auto device = parse_device(uri ? uri : "");
    if (!device) {
        std::fprintf(stderr, "ERROR: not a loopback socket device: %s\n", uri ? uri : "(none)");
        return kBackendFailed;
    }

    int input = 0;
    if (argc == 7 && (input = ::open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) return fail("open job file");

    const int connection = ::socket(device->address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return fail("socket");
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&device->address), device->length) != 0) {
        return fail("connect");
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail("read job");
        }
        if (!write_all(connection, buffer, static_cast<std::size_t>(got))) return fail("send");
    }
    if (::close(connection) != 0) return fail("close");
    return kBackendOk;
}
