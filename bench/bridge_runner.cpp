// Measures the script bridge in the real web view: the shell's test build against the store
// stand-in, in the end-to-end tests' sandbox and under Xvfb, printing to a private CUPS server whose
// raw queue sends its jobs to a loopback listener.
//
// The stand-in page (bridge_page.h) times 1,000 `invoke` round trips of a call that is rejected
// before any printer is looked at against 1,000 fetches of the asset origin's page and reports the
// medians; the goal is invoke <= 1.5 x fetch. Then the runner clicks the page, which prints 4 MiB
// with print_raw, and prints the time from the call to the last byte at the listener, with the
// peak summed resident size of the shell and its WebKit processes meanwhile.
// Run through bench/bridge, which builds what this needs.

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bridge_page.h"
#include "e2e/support/sandbox.h"
#include "e2e/support/shell_run.h"
#include "e2e/support/store_stand_in.h"
#include "e2e/support/x_session.h"
#include "e2e/support/xvfb_server.h"
#include "fixtures/cups_server.h"
#include "fixtures/loopback_listener.h"
#include "resident_peak.h"

namespace {

using namespace std::chrono_literals;
using namespace pos::e2e;
using pos::bench::LARGE_PRINT_BYTES;

constexpr std::string_view PRINTER = "BenchPrinter";
constexpr std::string_view START_PATH = "/store/login";
constexpr auto WAIT_LIMIT = 60s;
constexpr auto ROUND_TRIPS_LIMIT = 600s;
constexpr double ROUND_TRIP_GOAL = 1.5;
constexpr std::string_view EXPECTED_REJECTION =
    "invalid args `printerName` for command `print_raw`: command print_raw missing required key printerName";

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double number(const PageReport& report, std::string_view member) {
    const auto text = report.json(member);
    return text ? std::stod(*text) : 0.0;
}

// A report member that is itself an object, as a report of its own so that its members can be read.
PageReport member_object(const PageReport& report, std::string_view member) {
    return PageReport{report.at, report.host, report.json(member).value_or("{}")};
}

// The page's wall-clock time (milliseconds since the epoch) on this process's steady clock.
std::chrono::steady_clock::time_point steady_from_page_time(double epoch_ms) {
    const auto system_now = std::chrono::system_clock::now();
    const auto steady_now = std::chrono::steady_clock::now();
    const auto page_time = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::milli>(epoch_ms)));
    return steady_now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(system_now - page_time);
}

double ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int fail(const std::string& what, const ShellRun& run) {
    std::fprintf(stderr, "cannot measure: %s\n--- shell's standard error ---\n%s", what.c_str(),
                 run.standard_error().c_str());
    return 1;
}

// The round trips; false when the page's calls or fetches did not give what they should.
bool print_round_trips(const PageReport& trips) {
    if (const auto failure = trips.text("failure")) {
        std::fprintf(stderr, "the page's round trips failed: %s\n", failure->c_str());
        return false;
    }
    const auto first_call = member_object(trips, "firstCall");
    const auto first_fetch = member_object(trips, "firstFetch");
    if (first_call.text("rejected") != EXPECTED_REJECTION) {
        std::fprintf(stderr, "the first call did not get the argument rejection: %s\n", first_call.body.c_str());
        return false;
    }
    if (first_fetch.json("status") != "200") {
        std::fprintf(stderr, "the first fetch of the asset page failed: %s\n", first_fetch.body.c_str());
        return false;
    }
    if (trips.json("isolated") != "true") {
        std::fprintf(stderr, "the page is not cross-origin isolated: its clock is too coarse for one round trip\n");
        return false;
    }
    const auto invoke = member_object(trips, "invoke");
    const auto fetch = member_object(trips, "fetch");
    const auto line = [](std::string_view name, const PageReport& times) {
        fmt::print("  {:<42} median {:7.3f} ms   p10 {:7.3f}   p90 {:7.3f}   mean {:7.3f}\n", name,
                   number(times, "median"), number(times, "p10"), number(times, "p90"), number(times, "mean"));
    };
    fmt::print("{} round trips of each kind, taking turns, after {} warm-up ones (page clock step {:.3f} ms):\n",
               pos::bench::ROUND_TRIPS, pos::bench::WARM_UP_TRIPS, number(trips, "clockStep"));
    line("invoke print_raw, rejected for its arguments", invoke);
    line("fetch of the asset origin's page", fetch);
    const double ratio = number(invoke, "median") / number(fetch, "median");
    fmt::print("invoke / fetch medians = {:.3f} (goal <= {:.2f}): {}\n", ratio, ROUND_TRIP_GOAL,
               ratio <= ROUND_TRIP_GOAL ? "met" : "MISSED");
    return true;
}

bool expected_bytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != LARGE_PRINT_BYTES) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != pos::bench::large_print_byte(i)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& sandbox = test_sandbox();  // before any thread starts
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    if (!sandbox) {
        std::fprintf(stderr, "cannot measure: %s\n", sandbox.error().c_str());
        return 1;
    }

    pos::testing::LoopbackListener printer;
    pos::testing::CupsServer cups;
    cups.add_raw_queue(PRINTER, printer);
    StoreStandIn store(*sandbox);
    // Cross-origin isolated, so that performance.now() is fine enough to time one round trip.
    Response page;
    page.body = pos::bench::bridge_page(PRINTER);
    page.headers = CROSS_ORIGIN_ISOLATED;
    store.serve(StoreStandIn::STORE_HOST, START_PATH, std::move(page));
    XvfbServer x;
    XSession session(x.display());

    UserFolders user;
    ShellOptions options;
    options.program = SHELL_PROGRAM;
    options.display = x.display();
    options.extra_environment = {"CUPS_SERVER=" + cups.address()};
    ShellRun run(options, user);

    if (!store.wait_for_report("load", WAIT_LIMIT)) return fail("the page did not load", run);
    const auto window = session.wait_for_window(run.pid(), "", WAIT_LIMIT);
    if (!window) return fail("the shell's window did not come up", run);
    const auto trips = store.wait_for_report("round-trips", ROUND_TRIPS_LIMIT);
    if (!trips) return fail("the page did not finish its round trips", run);
    if (!print_round_trips(*trips)) return fail("the round trips went wrong", run);
    if (!store.wait_for_report("armed", WAIT_LIMIT)) return fail("the page did not get ready to print", run);

    // The large print: from the call to the last byte at the printer, with the memory meanwhile.
    const auto before = pos::bench::tree_residence(run.pid());
    const std::uint64_t resident_before = pos::bench::tree_resident_set_size(run.pid());
    pos::bench::reset_tree_peak_resident_size(run.pid());
    pos::bench::ResidentPeakSampler sampler(run.pid());
    const auto clicked_at = std::chrono::steady_clock::now();
    session.click(*window, 40, 40);
    const auto printed = store.wait_for_report("printed", WAIT_LIMIT);
    const auto received = printer.wait_for_connections(1, WAIT_LIMIT);
    const std::uint64_t sampled_peak = sampler.stop();
    const auto during = pos::bench::tree_residence(run.pid());
    if (!printed) return fail("the page's print call did not settle", run);
    if (const auto outcome = member_object(*printed, "outcome"); outcome.json("resolved") != "null") {
        return fail("the print call failed: " + outcome.body + "\n" + cups.log(), run);
    }
    if (received.size() != 1 || !expected_bytes(received[0].bytes)) {
        return fail(fmt::format("the listener got {} connections, the first not the {} bytes sent",
                                received.size(), LARGE_PRINT_BYTES),
                    run);
    }
    const auto called_at = steady_from_page_time(number(*printed, "start"));
    const auto settled_at = steady_from_page_time(number(*printed, "settled"));
    const auto last_byte_at = received[0].last_byte_at;
    fmt::print("print_raw of {} bytes (a Uint8Array in the argument object) to a CUPS raw queue:\n",
               LARGE_PRINT_BYTES);
    fmt::print("  invoke to last byte at the listener {:8.1f} ms   (invoke to promise settled {:.1f} ms;"
               " click to last byte {:.1f} ms)\n",
               ms_between(called_at, last_byte_at), ms_between(called_at, settled_at),
               ms_between(clicked_at, last_byte_at));
    fmt::print("  resident size of the shell's processes: {:.1f} MiB before, peak {:.1f} MiB during it"
               " (summed every 2 ms, {} samples)\n",
               mib(resident_before), mib(sampled_peak), sampler.samples());
    std::uint64_t peaks = 0;
    for (const auto& process : during) {
        peaks += process.peak;
        const auto was = std::ranges::find(before, process.pid, &pos::bench::ProcessResidence::pid);
        fmt::print("    {:<18} {:7.1f} MiB before, own peak {:7.1f} MiB\n", process.name,
                   mib(was != before.end() ? was->resident : 0), mib(process.peak));
    }
    fmt::print("    sum of the processes' own peaks {:.1f} MiB\n", mib(peaks));

    session.close_as_user(*window);
    if (!run.wait_for_exit(WAIT_LIMIT)) run.kill_and_wait();
    return 0;
}
