// The demo: the shell built for a local stand-in of the store, on the user's display, with a till
// page, a private print server and a virtual receipt printer, all inside a sandbox that leaves the
// machine as it was.
//
//   pos-demo
//
// It enters a private mount and network namespace in which the system's CA bundle also trusts a
// throwaway CA (the end-to-end tests' sandbox), and starts there:
//   - the store stand-in: https://store.localhost/store/login serves the till page;
//   - a private CUPS server with one raw queue, Receipt-Printer, whose device is
//     socket://127.0.0.1:9100;
//   - the virtual receipt printer on 127.0.0.1:9100, which shows each job on this terminal;
//   - the shell (the build for store.localhost), with temporary user folders, on the user's display
//     (see display_access.h; a display over TCP is relayed, see x_display_relay.h).
// Closing the shell's window, Ctrl+C, SIGTERM or a closed terminal stop all of it; every temporary
// file goes with it, and the namespaces end with the process.

#include <fmt/core.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "display_access.h"
#include "plain_user.h"
#include "sandbox/cups_server.h"
#include "sandbox/private_namespaces.h"
#include "sandbox/shell_run.h"
#include "sandbox/store_stand_in.h"
#include "stop_signals.h"
#include "terminal_child.h"
#include "x_display_relay.h"

namespace {

using namespace std::chrono_literals;
namespace sandbox = pos::sandbox;

constexpr std::string_view QUEUE_NAME = "Receipt-Printer";
constexpr std::string_view PRINTER_ADDRESS = "127.0.0.1";
constexpr int PRINTER_PORT = 9100;
constexpr std::string_view START_PATH = "/store/login";

// Settings of the user's session that the shell should keep: language and scale.
constexpr const char* PASSED_ON[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "GDK_SCALE", "GDK_DPI_SCALE"};

std::string read_page(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot read the till page {}", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string describe_display(const pos::demo::DisplayAccess& display) {
    std::string text;
    for (const auto& entry : display.environment) {
        if (entry.starts_with("XAUTHORITY=")) continue;
        text += (text.empty() ? "" : ", ") + entry;
    }
    if (display.relayed) {
        text += fmt::format(" (relayed to {} port {})", display.relayed->host, display.relayed->port());
    }
    return text;
}

// How a run of the demo ended.
enum class Ending { WindowClosed, ShellFailed, PrinterEnded, StopSignal };

struct Outcome {
    Ending ending;
    std::optional<sandbox::ExitStatus> shell_status;
    int signal_number = 0;
};

Outcome watch(sandbox::ShellRun& shell, pos::demo::TerminalChild& printer, pos::demo::StopSignals& stop) {
    for (;;) {
        pollfd wake{stop.descriptor(), POLLIN, 0};
        ::poll(&wake, 1, 200);
        if (const auto signal_number = stop.received()) return {Ending::StopSignal, std::nullopt, *signal_number};
        if (!shell.running()) {
            const auto status = shell.wait_for_exit(0ms);
            const bool clean = status && status->code == 0;
            return {clean ? Ending::WindowClosed : Ending::ShellFailed, status, 0};
        }
        if (!printer.running()) return {Ending::PrinterEnded, std::nullopt, 0};
    }
}

int run_demo(const pos::demo::DisplayAccess& display, const sandbox::Sandbox& sandbox) {
    pos::demo::StopSignals stop;

    // The print server first: it points this process's environment (CUPS_SERVER) at itself before
    // any other thread runs.
    pos::sandbox::CupsServer print_server;

    // The jobs are what the demo is for: straight onto this terminal.
    pos::demo::TerminalChild printer({RECEIPT_PRINTER_PROGRAM, std::string(PRINTER_ADDRESS), std::to_string(PRINTER_PORT)});

    print_server.add_raw_queue(QUEUE_NAME, fmt::format("socket://{}:{}", PRINTER_ADDRESS, PRINTER_PORT));

    sandbox::StoreStandIn store(sandbox, {std::string(sandbox::StoreStandIn::STORE_HOST)});
    store.serve_store_page(START_PATH, read_page(TILL_PAGE));

    sandbox::UserFolders user;
    sandbox::ShellOptions options;
    options.program = STAND_IN_SHELL_PROGRAM;
    options.display = display.x_display;
    options.extra_environment = display.environment;
    options.extra_environment.push_back("CUPS_SERVER=" + print_server.address());
    for (const char* name : PASSED_ON) {
        if (const char* value = std::getenv(name)) options.extra_environment.push_back(fmt::format("{}={}", name, value));
    }
    sandbox::ShellRun shell(options, user);

    fmt::print(
        "\nQuorel POS demo\n"
        "  store stand-in          https://{}{} (the till page)\n"
        "  print server            a private CUPS server with one raw queue, {} -> socket://{}:{}\n"
        "  virtual receipt printer {}:{}; every job it receives is shown below\n"
        "  shell                   {}\n"
        "  display                 {}\n"
        "In the window, \"Print test receipt\" sends a receipt through the print server, and the network\n"
        "printer form sends one straight over TCP; both arrive at the virtual receipt printer.\n"
        "Close the shell's window, or press Ctrl+C here, to stop the demo.\n\n",
        sandbox::StoreStandIn::STORE_HOST, START_PATH, QUEUE_NAME, PRINTER_ADDRESS, PRINTER_PORT,
        PRINTER_ADDRESS, PRINTER_PORT, STAND_IN_SHELL_PROGRAM, describe_display(display));
    std::fflush(stdout);

    const auto outcome = watch(shell, printer, stop);
    int exit_code = 0;
    switch (outcome.ending) {
        case Ending::WindowClosed:
            fmt::print("\nThe shell's window was closed: stopping the demo.\n");
            break;
        case Ending::ShellFailed:
            fmt::print(stderr, "\nThe shell ended with {}. What it wrote:\n{}\n",
                       outcome.shell_status ? sandbox::describe(*outcome.shell_status) : "no status",
                       shell.standard_error());
            exit_code = 1;
            break;
        case Ending::PrinterEnded:
            fmt::print(stderr, "\nThe virtual receipt printer ended unexpectedly: stopping the demo.\n");
            exit_code = 1;
            break;
        case Ending::StopSignal:
            fmt::print("\n{}: stopping the demo.\n", strsignal(outcome.signal_number));
            exit_code = 128 + outcome.signal_number;
            break;
    }
    std::fflush(stdout);
    // On the way out the shell goes (killed if it still runs) with its web engine's processes, which
    // may outlive it briefly (see ShellRun), then the shell's folders, the stand-in, the printer and
    // the print server, in that order; the sandbox's CA folder goes when the process exits.
    return exit_code;
}

}  // namespace

int main(int, char** argv) {
    // Read before the namespaces change what can be reached.
    const auto display = pos::demo::reach_display(pos::demo::current_display_session());
    if (!display) {
        fmt::print(stderr,
                   "pos-demo: cannot show the shell's window: {}.\n"
                   "Run the demo from a desktop session on this machine, or under a virtual X server, for "
                   "example: xvfb-run -a {}\n",
                   display.error(), argv[0]);
        return 2;
    }
    // A display over TCP needs its relay's helper outside the sandbox, forked while there is a
    // single thread.
    std::optional<pos::demo::XDisplayRelay> relay;
    if (display->relayed) {
        auto started = pos::demo::XDisplayRelay::start(*display->relayed);
        if (!started) {
            fmt::print(stderr, "pos-demo: {}\n", started.error());
            return 1;
        }
        relay.emplace(std::move(*started));
    }
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const auto& sandbox = sandbox::process_sandbox();
    if (!sandbox) {
        fmt::print(stderr, "pos-demo: cannot enter the demo's sandbox: {}.\n", sandbox.error());
        return 1;
    }
    if (sandbox->user_namespace()) {
        if (auto plain = pos::demo::become_plain_user(uid, gid); !plain) {
            fmt::print(stderr, "pos-demo: {}\n", plain.error());
            return 1;
        }
    }
    if (relay) {
        if (auto listening = relay->listen_in_sandbox(); !listening) {
            fmt::print(stderr, "pos-demo: cannot relay the X display: {}\n", listening.error());
            return 1;
        }
    }
    try {
        return run_demo(*display, *sandbox);
    } catch (const std::exception& error) {
        fmt::print(stderr, "pos-demo: {}\n", error.what());
        return 1;
    }
}
