// Measures the script bridge in the real web view: the shell's test build against the store
// stand-in, in the end-to-end tests' sandbox and under Xvfb, printing to a private CUPS server whose
// raw queues send their jobs to loopback listeners, and to a listener of its own over TCP.
//
// The stand-in page (bridge_page.h) times 1,000 `invoke` round trips of a call that is rejected
// before any printer is looked at against 1,000 fetches of the asset origin's page and reports the
// medians; the goal is invoke <= 1.5 x fetch.
//
// Then the large calls: 4 MiB as a Uint8Array in the argument object, by print_raw to a CUPS raw
// queue and by print_tcp_raw straight to a listener, each timed from the call to the last byte at
// its listener (the median of five, the runner clicking the page once per call). Beside that
// goes the call's floor, measured in the same run: what the page needs at least to write the
// argument text, the engine to carry it to the shell (a post of the same bytes to the asset
// origin, which does not read them), the shell to read it (one plain pass turning digits into
// bytes, here), and the command itself to print the bytes (the program's command function, here,
// from the call to the last byte at the same listener), each part the median of as many runs, all
// taking turns with the calls. The goal is end to end <= 1.5 x floor. The first print_raw also
// gives the peak resident size of the shell and its WebKit processes.
//
// Last, the shell runs again on a live till page that makes three batches of twenty 4 MiB prints
// (memory_batches.h); the goal is that 20 s after each batch the web process is within 150 MB of its
// level before the first job.
// Run through bench/bridge, which builds what this needs.

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge_page.h"
#include "commands/print_raw.h"
#include "commands/print_tcp_raw.h"
#include "digit_scan.h"
#include "memory_batches.h"
#include "page_reports.h"
#include "process_times.h"
#include "resident_peak.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"
#include "sandbox/private_namespaces.h"
#include "sandbox/shell_run.h"
#include "sandbox/store_stand_in.h"
#include "sandbox/x_session.h"
#include "sandbox/xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using namespace pos::sandbox;
using namespace pos::bench;

constexpr std::string_view PRINTER = "BenchPrinter";
constexpr std::string_view START_PATH = "/store/login";
constexpr auto WAIT_LIMIT = 60s;
constexpr auto ROUND_TRIPS_LIMIT = 600s;
constexpr double ROUND_TRIP_GOAL = 1.5;
constexpr double FLOOR_GOAL = 1.5;
// The pause before each step (see SETTLE_MS).
constexpr auto SETTLE = std::chrono::milliseconds(pos::bench::SETTLE_MS);
constexpr std::string_view EXPECTED_REJECTION =
    "invalid args `printerName` for command `print_raw`: command print_raw missing required key printerName";

bool failed(const std::string& what, const ShellRun& run) {
    std::fprintf(stderr, "cannot measure: %s\n--- shell's standard error ---\n%s", what.c_str(),
                 run.standard_error().c_str());
    return false;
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
    fmt::print(
        "{} round trips of each kind, taking turns, after {} warm-up ones (page clock step {:.3f} ms):\n",
        ROUND_TRIPS, WARM_UP_TRIPS, number(trips, "clockStep"));
    line("invoke print_raw, rejected for its arguments", invoke);
    line("fetch of the asset origin's page", fetch);
    const double ratio = number(invoke, "median") / number(fetch, "median");
    fmt::print("invoke / fetch medians = {:.3f} (goal <= {:.2f}): {}\n", ratio, ROUND_TRIP_GOAL,
               ratio <= ROUND_TRIP_GOAL ? "met" : "MISSED");
    return true;
}

// One printing command's large calls and its floor, all times in milliseconds.
struct LargeCommand {
    std::string name;
    std::string target;  // where it prints, for the heading
    LoopbackListener* listener = nullptr;
    std::string text;  // the argument text of its large call
    // Each call: invoke to the last byte at the listener, and to its promise settled.
    std::vector<double> end_to_end = {};
    std::vector<double> settled = {};
    // The floor's parts, (a) to (d).
    std::vector<double> write = {};
    std::vector<double> carry = {};
    std::vector<double> scan = {};
    std::vector<double> alone = {};
    // What the shell's processes spent on each call.
    std::vector<std::vector<ProcessTimes>> processor = {};
    // The connections its listener has had so far.
    std::size_t jobs = 0;
};

// The page's parts of the floor for one command, from one of its "page-floor" reports; false when
// the page did not measure them over the runner's own text.
bool take_page_floor(const PageReport& floor, LargeCommand& command) {
    const auto parts = member_object(floor, command.name);
    if (parts.json("status") != "200") {
        std::fprintf(stderr, "%s: the page's post to the asset origin was answered %s\n",
                     command.name.c_str(), parts.json("status").value_or("with nothing").c_str());
        return false;
    }
    const auto length = static_cast<std::size_t>(number(parts, "length"));
    const auto fingerprint = static_cast<std::uint32_t>(number(parts, "fingerprint"));
    if (length != command.text.size() || fingerprint != text_fingerprint(command.text)) {
        std::fprintf(
            stderr, "%s: the page wrote %zu bytes (fingerprint %08x), the runner's text is %zu (%08x)\n",
            command.name.c_str(), length, fingerprint, command.text.size(), text_fingerprint(command.text));
        return false;
    }
    command.write.push_back(number(parts, "write"));
    command.carry.push_back(number(parts, "carry"));
    return true;
}

// The next connection of the command's listener, which must hold the large payload.
std::expected<LoopbackListener::Connection, std::string> next_job(LargeCommand& command) {
    const auto received = command.listener->wait_for_connections(command.jobs + 1, WAIT_LIMIT);
    if (received.size() != command.jobs + 1) {
        return std::unexpected(
            fmt::format("{}: the listener got no connection for job {}", command.name, command.jobs + 1));
    }
    ++command.jobs;
    if (!is_large_payload(received.back().bytes)) {
        return std::unexpected(fmt::format("{}: job {} reached the listener with {} bytes, not the {} sent",
                                           command.name, command.jobs, received.back().bytes.size(),
                                           LARGE_PRINT_BYTES));
    }
    return received.back();
}

// (d): the program's command function run here, with the payload already in hand (as the shell
// has it once the arguments are read), from the call to the last byte at the listener.
std::expected<double, std::string> time_command_alone(
    LargeCommand& command, const std::function<pos::commands::CommandResult<void>()>& call) {
    const auto called_at = std::chrono::steady_clock::now();
    if (const auto result = call(); !result) {
        return std::unexpected(
            fmt::format("{} run directly failed: {}", command.name, result.error().message));
    }
    const auto job = next_job(command);
    if (!job) return std::unexpected(job.error());
    return ms_between(called_at, job->last_byte_at);
}

// (c): one plain pass over the argument text.
void time_scan(LargeCommand& command) {
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = scan_digit_runs(command.text, LARGE_PRINT_BYTES);
    const auto end = std::chrono::steady_clock::now();
    // The payload's bytes come last, after any digits of the head; looking at them keeps the pass.
    if (bytes.size() < LARGE_PRINT_BYTES || bytes.back() != large_print_byte(LARGE_PRINT_BYTES - 1)) {
        std::fprintf(stderr, "%s: the plain pass did not find the payload\n", command.name.c_str());
    }
    command.scan.push_back(ms_between(start, end));
}

std::string listing(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) text += fmt::format("{}{:.1f}", text.empty() ? "" : ", ", value);
    return text;
}

void print_large_command(const LargeCommand& command) {
    const double end_to_end = median(command.end_to_end);
    const double parts[] = {median(command.write), median(command.carry), median(command.scan),
                            median(command.alone)};
    const double floor = parts[0] + parts[1] + parts[2] + parts[3];
    fmt::print("{} to {} (argument text {} bytes):\n", command.name, command.target, command.text.size());
    fmt::print(
        "  end to end: invoke to last byte at the listener   {:8.1f} ms   ({}; invoke to promise"
        " settled {:.1f})\n",
        end_to_end, listing(command.end_to_end), median(command.settled));
    fmt::print("  (a) page, writing the argument text               {:8.1f} ms   ({})\n", parts[0],
               listing(command.write));
    fmt::print("  (b) engine, carrying it to the asset origin       {:8.1f} ms   ({})\n", parts[1],
               listing(command.carry));
    fmt::print("  (c) shell, one plain pass over it                 {:8.1f} ms   ({})\n", parts[2],
               listing(command.scan));
    fmt::print("  (d) the command alone, call to last byte          {:8.1f} ms   ({})\n", parts[3],
               listing(command.alone));
    fmt::print("  floor = a + b + c + d                             {:8.1f} ms\n", floor);
    const double ratio = end_to_end / floor;
    fmt::print("  end to end / floor = {:.2f} (goal <= {:.2f}): {}\n", ratio, FLOOR_GOAL,
               ratio <= FLOOR_GOAL ? "met" : "MISSED");
    fmt::print("  processor time during a call (medians): {}\n", times_text(median_times(command.processor)));
}

// The round trips and the large calls against their floor, in one run of the shell on the bridge
// page; false, after saying why on standard error, when something did not do its part.
bool measure_calls(StoreStandIn& store, const XSession& session, const ShellOptions& options,
                   const pos::sandbox::CupsServer& cups) {
    LoopbackListener printer;
    LoopbackListener tcp_printer;
    cups.add_raw_queue(PRINTER, printer);
    const LargeCallTargets targets{std::string(PRINTER), tcp_printer.address(), tcp_printer.port()};
    // Cross-origin isolated, so that performance.now() is fine enough to time one round trip.
    Response page;
    page.body = bridge_page(targets);
    page.headers = CROSS_ORIGIN_ISOLATED;
    store.serve(StoreStandIn::STORE_HOST, START_PATH, std::move(page));
    store.clear_records();

    LargeCommand print_raw{.name = "print_raw",
                           .target = "a CUPS raw queue",
                           .listener = &printer,
                           .text = large_argument_text(print_raw_text_head(targets))};
    LargeCommand print_tcp_raw{.name = "print_tcp_raw",
                               .target = "a loopback listener",
                               .listener = &tcp_printer,
                               .text = large_argument_text(print_tcp_raw_text_head(targets))};
    std::vector<std::uint8_t> payload(LARGE_PRINT_BYTES);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = large_print_byte(i);

    UserFolders user;
    ShellRun run(options, user);

    if (!store.wait_for_report("load", WAIT_LIMIT)) return failed("the page did not load", run);
    const auto window = session.wait_for_window(run.pid(), "", WAIT_LIMIT);
    if (!window) return failed("the shell's window did not come up", run);
    const auto trips = store.wait_for_report("round-trips", ROUND_TRIPS_LIMIT);
    if (!trips) return failed("the page did not finish its round trips", run);
    if (!print_round_trips(*trips)) return failed("the round trips went wrong", run);
    std::fflush(stdout);
    if (!store.wait_for_report("armed", WAIT_LIMIT))
        return failed("the page did not get ready to print", run);

    // The first print_raw is watched for memory as well.
    std::vector<ProcessResidence> before;
    std::vector<ProcessResidence> during;
    std::uint64_t resident_before = 0;
    std::uint64_t sampled_peak = 0;
    std::uint64_t samples = 0;
    std::size_t page_calls = 0;
    // Taking turns spreads any drift of the machine over both commands and all the parts alike.
    for (int round = 0; round < LARGE_CALL_ROUNDS; ++round) {
        for (LargeCommand* command : {&print_raw, &print_tcp_raw}) {
            const bool watched = page_calls == 0;
            std::optional<ResidentPeakSampler> sampler;
            if (watched) {
                before = tree_residence(run.pid());
                resident_before = tree_resident_set_size(run.pid());
                reset_tree_peak_resident_size(run.pid());
                sampler.emplace(run.pid());
            }
            std::this_thread::sleep_for(SETTLE);
            const auto times_before = tree_times(run.pid());
            session.click(*window, 40, 40);
            const auto called = store.wait_for_report("large-call", WAIT_LIMIT, page_calls++);
            if (!called) return failed(command->name + ": the page's large call did not settle", run);
            if (called->text("command") != command->name) {
                return failed(command->name + ": the page made another call: " + called->body, run);
            }
            const auto outcome = member_object(*called, "outcome");
            if (outcome.json("resolved") != "null") {
                return failed(command->name + ": the large call failed: " + outcome.body + "\n" + cups.log(),
                              run);
            }
            const auto job = next_job(*command);
            command->processor.push_back(times_since(times_before, tree_times(run.pid())));
            if (sampler) {
                sampled_peak = sampler->stop();
                samples = sampler->samples();
                during = tree_residence(run.pid());
            }
            if (!job) return failed(job.error(), run);
            const auto called_at = steady_from_page_time(number(*called, "start"));
            command->end_to_end.push_back(ms_between(called_at, job->last_byte_at));
            command->settled.push_back(
                ms_between(called_at, steady_from_page_time(number(*called, "settled"))));
        }
        std::this_thread::sleep_for(SETTLE);
        session.click(*window, 40, 40);
        const auto floor = store.wait_for_report("page-floor", WAIT_LIMIT, static_cast<std::size_t>(round));
        if (!floor) return failed("the page did not time its parts of the floor", run);
        if (const auto failure = floor->text("failure")) return failed("the page's floor: " + *failure, run);
        if (!take_page_floor(*floor, print_raw) || !take_page_floor(*floor, print_tcp_raw)) {
            return failed("the page's parts of the floor went wrong", run);
        }
        const auto raw_alone = time_command_alone(print_raw, [&, bytes = payload]() mutable {
            return pos::commands::print_raw(std::string(PRINTER), std::move(bytes));
        });
        if (!raw_alone) return failed(raw_alone.error() + "\n" + cups.log(), run);
        print_raw.alone.push_back(*raw_alone);
        const auto tcp_alone = time_command_alone(print_tcp_raw, [&, bytes = payload]() mutable {
            return pos::commands::print_tcp_raw(tcp_printer.address(), tcp_printer.port(), std::move(bytes));
        });
        if (!tcp_alone) return failed(tcp_alone.error(), run);
        print_tcp_raw.alone.push_back(*tcp_alone);
        time_scan(print_raw);
        time_scan(print_tcp_raw);
    }

    fmt::print(
        "large calls of {} bytes (a Uint8Array in the argument object), medians of {} calls each,"
        " beside their floor measured in the same run:\n",
        LARGE_PRINT_BYTES, LARGE_CALL_ROUNDS);
    print_large_command(print_raw);
    print_large_command(print_tcp_raw);
    fmt::print(
        "resident size of the shell's processes during the first print_raw: {:.1f} MiB before, peak"
        " {:.1f} MiB (summed every 2 ms, {} samples)\n",
        mib(resident_before), mib(sampled_peak), samples);
    std::uint64_t peaks = 0;
    for (const auto& process : during) {
        peaks += process.peak;
        const auto was = std::ranges::find(before, process.pid, &ProcessResidence::pid);
        fmt::print("    {:<18} {:7.1f} MiB before, own peak {:7.1f} MiB\n", process.name,
                   mib(was != before.end() ? was->resident : 0), mib(process.peak));
    }
    fmt::print("    sum of the processes' own peaks {:.1f} MiB\n", mib(peaks));
    std::fflush(stdout);

    session.close_as_user(*window);
    if (!run.wait_for_exit(WAIT_LIMIT)) run.kill_and_wait();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& sandbox = process_sandbox();  // before any thread starts
    const std::string_view only = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (argc > 2 || (argc == 2 && only != "--only=calls" && only != "--only=memory")) {
        std::fprintf(stderr, "usage: %s [--only=calls|--only=memory]\n", argv[0]);
        return 2;
    }
    if (!sandbox) {
        std::fprintf(stderr, "cannot measure: %s\n", sandbox.error().c_str());
        return 1;
    }

    // While it lives, the CUPS server is what this process's client library and the shell's (by
    // CUPS_SERVER in its environment) talk to: the commands run here print to the same queues.
    pos::sandbox::CupsServer cups;
    StoreStandIn store(*sandbox);
    XvfbServer x;
    XSession session(x.display());
    ShellOptions options;
    options.program = SHELL_PROGRAM;
    options.display = x.display();
    options.extra_environment = {"CUPS_SERVER=" + cups.address()};

    if (only != "--only=memory" && !measure_calls(store, session, options, cups)) return 1;
    if (only != "--only=calls" && !measure_memory_after_batches(store, START_PATH, session, options, cups))
        return 1;
    return 0;
}
