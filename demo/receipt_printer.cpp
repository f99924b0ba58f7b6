// A virtual receipt printer for the demo: listens on a loopback address and port, takes one job per
// connection (everything the peer sends until it closes) and shows it on standard output as bytes
// and as the text a receipt printer would print.
//
//   receipt-printer [ADDRESS [PORT]]     (default 127.0.0.1 9100)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "receipt_text.h"

namespace {

using pos::platform::UniqueFd;

UniqueFd listen_on(const std::string& address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Only loopback: the demo's printer must never be reachable from the network.
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 || (ntohl(where.sin_addr.s_addr) >> 24) != 127) {
        fmt::print(stderr, "receipt-printer: {} is not a loopback IPv4 address\n", address);
        std::exit(2);
    }
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd.get(), 8) != 0) {
        fmt::print(stderr, "receipt-printer: cannot listen on {}:{}: {}\n", address, port, std::strerror(errno));
        std::exit(1);
    }
    return fd;
}

std::vector<std::uint8_t> read_job(const UniqueFd& connection) {
    std::vector<std::uint8_t> job;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (got > 0) {
            job.insert(job.end(), buffer, buffer + got);
        } else if (got == 0 || errno != EINTR) {
            return job;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string address = argc > 1 ? argv[1] : "127.0.0.1";
    const auto port = static_cast<std::uint16_t>(argc > 2 ? std::atoi(argv[2]) : 9100);
    const UniqueFd listener = listen_on(address, port);
    fmt::print("Virtual receipt printer ready on {}:{}\n", address, port);
    std::fflush(stdout);

    for (int number = 1;; ++number) {
        UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            fmt::print(stderr, "receipt-printer: accept failed: {}\n", std::strerror(errno));
            return 1;
        }
        const auto job = read_job(connection);
        fmt::print("\n==== job {}: {} bytes ====\n{}---- as printed ----\n{}\n==== end of job {} ====\n", number,
                   job.size(), pos::demo::hex_dump(job), pos::demo::render_receipt_text(job), number);
        std::fflush(stdout);
    }
}
