/*
 * Runs the till page in a fresh shell and measures the memory of the shell's process tree once
 * before any printing and once after each batch of large raw print calls. Along the way it checks
 * that every call resolved and that every job reached the queue's loopback listener byte for byte.
 * measure_memory_after_batches sets the order: register the queue, serve the page, start the
 * shell, and wait for the page's ready report and its window. Then, for each batch, it clicks,
 * waits for the batch report, sleeps out the settle time, reads memory and checks the jobs.
 * print_table lays the readings out one column each, and the closing summary compares only the web
 * processes' sums with the first reading.
 */
#include "memory_batches.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_page.h"
#include "page_reports.h"
#include "process_times.h"
#include "resident_peak.h"
#include "sandbox/loopback_listener.h"
#include "sandbox/process_memory.h"
#include "till_page.h"

namespace pos::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view TILL_PRINTER = "TillPrinter";
// Before the first job too, so that the level before is read as long after the page came up as
// the others after their batch.
constexpr auto SETTLE_TIME = 20s;
constexpr auto WAIT_LIMIT = 60s;
// How long one batch may take to be reported, ten times the WAIT_LIMIT used for every other wait.
constexpr auto BATCH_LIMIT = 600s;
constexpr double GROWTH_GOAL_BYTES = 150e6;

struct ProcessMemory {
    pid_t pid = 0;
    std::string name;
    std::uint64_t resident = 0;
    // Empty when the process's PSS could not be read; sum_of and of_process then count it as zero.
    std::optional<std::uint64_t> proportional;
};

using Reading = std::vector<ProcessMemory>;

Reading read_memory(pid_t root) {
    Reading reading;
    for (const auto& process : tree_residence(root)) {
        reading.push_back(
            {process.pid, process.name, process.resident, sandbox::proportional_set_size(process.pid)});
    }
    return reading;
}

// A prefix match, so a process name cut short in /proc still counts.
bool is_web_process(const ProcessMemory& process) { return process.name.starts_with("WebKitWebProc"); }

struct Sums {
    std::uint64_t resident = 0;
    std::uint64_t proportional = 0;
};

template <class Which>
Sums sum_of(const Reading& reading, Which which) {
    Sums sums;
    for (const auto& process : reading) {
        if (!which(process)) continue;
        sums.resident += process.resident;
        sums.proportional += process.proportional.value_or(0);
    }
    return sums;
}

// Both branches are 17 characters wide, the column width print_table uses: a 7-wide number, " / "
// and another 7-wide number. A process missing from a reading shows as a right-aligned dash.
std::string cell(const std::optional<Sums>& sums) {
    if (!sums) return fmt::format("{:>17}", "-");
    return fmt::format("{:7.1f} / {:7.1f}", mib(sums->resident), mib(sums->proportional));
}

std::optional<Sums> of_process(const Reading& reading, pid_t pid) {
    const auto found = std::ranges::find(reading, pid, &ProcessMemory::pid);
    if (found == reading.end()) return std::nullopt;
    return Sums{found->resident, found->proportional.value_or(0)};
}

// One row per process in the order they were first seen, then the sum of all.
void print_table(const std::vector<std::string>& columns, const std::vector<Reading>& readings) {
    // Keyed by pid, so a process seen only in later readings still gets a row, named as first
    // seen, with dashes where it was absent.
    std::vector<ProcessMemory> rows;
    for (const auto& reading : readings) {
        for (const auto& process : reading) {
            if (std::ranges::find(rows, process.pid, &ProcessMemory::pid) == rows.end())
                rows.push_back(process);
        }
    }
    fmt::print("  {:<17}", "MiB, RSS / PSS");
    for (const auto& column : columns) fmt::print("  {:>17}", column);
    fmt::print("\n");
    for (const auto& row : rows) {
        fmt::print("  {:<17}", row.name);
        for (const auto& reading : readings) fmt::print("  {}", cell(of_process(reading, row.pid)));
        fmt::print("\n");
    }
    fmt::print("  {:<17}", "all of them");
    for (const auto& reading : readings)
        fmt::print("  {}", cell(sum_of(reading, [](const auto&) { return true; })));
    fmt::print("\n");
}

bool failed(const std::string& what, const sandbox::ShellRun& run) {
    std::fprintf(stderr, "cannot measure: %s\n--- shell's standard error ---\n%s", what.c_str(),
                 run.standard_error().c_str());
    // Always false, so each caller can report and return in one statement.
    return false;
}

}  // namespace

bool measure_memory_after_batches(sandbox::StoreStandIn& store, std::string_view start_path,
                                  const sandbox::XSession& session, const sandbox::ShellOptions& options,
                                  const sandbox::CupsServer& cups) {
    sandbox::LoopbackListener printer;
    cups.add_raw_queue(TILL_PRINTER, printer);
    store.serve_store_page(start_path, till_page(TILL_PRINTER));
    store.clear_records();

    fmt::print(
        "memory on a live till page (something moves every frame), {} batches of {} print_raw calls of {} "
        "bytes"
        " to a CUPS raw queue, each call racing a {} ms timer:\n",
        MEMORY_BATCHES, BATCH_CALLS, LARGE_PRINT_BYTES, CALL_RACE_MS);
    std::fflush(stdout);

    sandbox::UserFolders user;
    // The shell starts only here, after the queue and the page at start_path are set up above,
    // with fresh user folders for this run.
    sandbox::ShellRun run(options, user);
    const auto ready = store.wait_for_report("till-ready", WAIT_LIMIT);
    if (!ready) return failed("the till page did not load", run);
    const auto window = session.wait_for_window(run.pid(), "", WAIT_LIMIT);
    if (!window) return failed("the shell's window did not come up", run);

    std::vector<std::string> columns{"before (+20 s)"};
    std::vector<Reading> readings;
    std::this_thread::sleep_until(ready->at + SETTLE_TIME);  // the measuring point itself
    readings.push_back(read_memory(run.pid()));

    for (int batch = 0; batch < MEMORY_BATCHES; ++batch) {
        // Taken before the click, so the processor time below covers the batch up to its report
        // but not the settle time after it.
        const auto times_before = tree_times(run.pid());
        session.click(*window, 40, 40);
        const auto done = store.wait_for_report("batch", BATCH_LIMIT, static_cast<std::size_t>(batch));
        if (!done) {
            return failed(fmt::format("batch {} did not settle within {} s", batch + 1, BATCH_LIMIT.count()),
                          run);
        }
        const auto processor = times_since(times_before, tree_times(run.pid()));
        // number yields 0 for a missing member, so a report without "resolved" fails here as well.
        if (number(*done, "resolved") != BATCH_CALLS) {
            return failed(fmt::format("batch {}: only {} of {} calls resolved; first rejections: {}\n{}",
                                      batch + 1, number(*done, "resolved"), BATCH_CALLS,
                                      done->json("rejections").value_or("[]"), cups.log()),
                          run);
        }
        std::this_thread::sleep_until(done->at + SETTLE_TIME);  // the measuring point itself
        readings.push_back(read_memory(run.pid()));
        columns.push_back(fmt::format("batch {} +20 s", batch + 1));

        // Jobs pile up on the listener across batches, so this waits for the running total and
        // checks only this batch's share. With 10 calls a batch, for example, batch 2 waits for 20
        // and checks jobs 10 to 19. Coming after the memory read, this wait never shifts the
        // measuring point.
        const auto jobs = static_cast<std::size_t>((batch + 1) * BATCH_CALLS);
        const auto received = printer.wait_for_connections(jobs, WAIT_LIMIT);
        if (received.size() != jobs) {
            return failed(fmt::format("batch {}: the queue's listener got {} jobs, not {}\n{}", batch + 1,
                                      received.size(), jobs, cups.log()),
                          run);
        }
        for (std::size_t job = jobs - BATCH_CALLS; job < jobs; ++job) {
            if (!is_large_payload(received[job].bytes)) {
                return failed(
                    fmt::format("batch {}: job {} reached the listener with {} bytes, not the {} sent",
                                batch + 1, job + 1, received[job].bytes.size(), LARGE_PRINT_BYTES),
                    run);
            }
        }
        fmt::print(
            "  batch {}: {} calls settled in {:.1f} s ({} before their timer), all {} jobs whole at the"
            " listener; {} frames drawn meanwhile (longest gap {:.0f} ms), {:.0f} a second before it\n",
            batch + 1, BATCH_CALLS, number(*done, "elapsed") / 1000.0, number(*done, "beforeTimer"),
            BATCH_CALLS, number(*done, "frames"), number(*done, "longestGap"), number(*done, "restRate"));
        fmt::print("    processor time meanwhile: {}\n", times_text(processor));
        std::fflush(stdout);
    }

    print_table(columns, readings);
    const auto web_before = sum_of(readings.front(), is_web_process);
    bool met = true;
    fmt::print("web process growth over its level before:");
    // Starts at 1 because the reading before is the base. Growth is taken in doubles so that a
    // shrink shows as negative instead of wrapping around.
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const auto web = sum_of(readings[i], is_web_process);
        const double growth = static_cast<double>(web.resident) - static_cast<double>(web_before.resident);
        const double proportional_growth =
            static_cast<double>(web.proportional) - static_cast<double>(web_before.proportional);
        // The goal holds only if every reading after a batch stays within it; PSS growth is
        // printed but not judged.
        met = met && growth <= GROWTH_GOAL_BYTES;
        fmt::print("{} batch {} {:+.1f} MiB (PSS {:+.1f})", i == 1 ? "" : ",", i, growth / (1024.0 * 1024.0),
                   proportional_growth / (1024.0 * 1024.0));
    }
    fmt::print("\n  resident, each 20 s after its batch (goal <= 150 MB = {:.1f} MiB): {}\n",
               GROWTH_GOAL_BYTES / (1024.0 * 1024.0), met ? "met" : "MISSED");

    session.close_as_user(*window);
    // Closed as a user would close it first; killed only if it has not exited within WAIT_LIMIT.
    if (!run.wait_for_exit(WAIT_LIMIT)) run.kill_and_wait();
    return true;
}

}  // namespace pos::bench
