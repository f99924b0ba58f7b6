#include "commands/print_tcp_raw.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <thread>

#include "commands/printer_address.h"
#include "commands/tcp_print_messages.h"
#include "support/text.h"

namespace pos::commands {
namespace {

using platform::OsError;

// The most one send call takes: the largest count the Windows socket layer accepts in one call.
constexpr std::size_t MAX_SEND_CHUNK = 2'147'483'647;

std::optional<CommandError> check_arguments(std::string_view trimmed_host, std::uint16_t port,
                                            const Payload& payload) {
    if (trimmed_host.empty()) return CommandError{"No printer host/IP was given."};
    if (trimmed_host.size() > MAX_HOST_LEN) return CommandError{"Printer host is too long."};
    if (port == 0) return CommandError{"Invalid printer port (must be 1-65535)."};
    return check_payload(payload);
}

// Any failure ends the write: a send that was interrupted is not tried again, as bytes may already
// have gone out of it.
std::expected<void, OsError> send_all(platform::StreamSocket& socket, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto sent = socket.send(bytes.first(std::min(bytes.size(), MAX_SEND_CHUNK)));
        if (!sent) return std::unexpected(sent.error());
        if (*sent == 0) return std::unexpected(OsError::fixed(platform::kFailedToWriteWholeBuffer));
        bytes = bytes.subspan(std::min(*sent, bytes.size()));
    }
    return {};
}

}  // namespace

CommandResult<void> print_tcp_raw(std::string host, std::uint16_t port, Payload payload) {
    return print_tcp_raw(
        platform::system_net(), [](std::chrono::nanoseconds time) { std::this_thread::sleep_for(time); },
        std::move(host), port, std::move(payload));
}

CommandResult<void> print_tcp_raw(platform::Net& net, const PauseThread& pause, std::string host,
                                  std::uint16_t port, Payload payload) {
    const std::string_view trimmed_host = support::trim_white_space(host);
    if (auto refused = check_arguments(trimmed_host, port, payload)) {
        return std::unexpected(std::move(*refused));
    }

    const std::string address_text = printer_address_text(trimmed_host, port);
    auto addresses = resolve_printer_address(net, address_text, port);
    if (!addresses) return std::unexpected(format_resolve_error(address_text, std::move(addresses.error())));
    if (addresses->empty()) return std::unexpected(format_no_address_error(address_text));

    // Only the first address is tried: a printer that refuses there is reported, not searched for.
    auto socket = net.connect(addresses->front(), PRINTER_IO_TIMEOUT);
    if (!socket) return std::unexpected(format_connect_error(address_text, std::move(socket.error())));

    const auto send_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(PRINTER_IO_TIMEOUT);
    if (auto set = (*socket)->set_send_timeout(send_timeout); !set) {
        return std::unexpected(format_socket_setup_error(std::move(set.error())));
    }
    if (auto written = send_all(**socket, payload.bytes()); !written) {
        return std::unexpected(format_send_error(address_text, std::move(written.error())));
    }
    pause(POST_SEND_PAUSE);
    socket->reset();
    return {};
}

}  // namespace pos::commands
