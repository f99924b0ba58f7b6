// Measures the shell's start-up against a bare GTK 3 + WebKitGTK window (bare_webview), each
// started five times against the same page of the store stand-in, in the end-to-end tests'
// sandbox and under Xvfb. For each program it prints the median time from process start to the
// page's first load finished (the page's load beacon reaching the stand-in) and the median of the
// summed proportional set size of the program and its WebKit processes two seconds after that.
// Run through bench/startup, which builds what this needs.

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sandbox/private_namespaces.h"
#include "sandbox/process_memory.h"
#include "sandbox/shell_run.h"
#include "sandbox/stand_in_page.h"
#include "sandbox/store_stand_in.h"
#include "sandbox/x_session.h"
#include "sandbox/xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using namespace pos::sandbox;

constexpr std::string_view START_PAGE = "https://store.localhost/store/login";
constexpr auto MEMORY_SETTLE_TIME = 2s;  // after the load: the moment the memory is read
constexpr auto WAIT_LIMIT = 60s;
constexpr double START_UP_GOAL = 1.15;
constexpr double MEMORY_GOAL = 1.10;

struct Program {
    std::string name;
    ShellOptions options;
};

struct Sample {
    double start_up_ms = 0;
    std::uint64_t pss_bytes = 0;
};

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<Sample> measure_once(const Program& program, StoreStandIn& store, const XSession& session) {
    store.clear_records();
    UserFolders user;  // a first start each time, for both programs alike
    ShellRun run(program.options, user);
    const auto load = store.wait_for_report("load", WAIT_LIMIT);
    if (!load) {
        std::fprintf(stderr, "%s: no page load within %lld s\n%s", program.name.c_str(),
                     static_cast<long long>(WAIT_LIMIT / 1s), run.standard_error().c_str());
        return std::nullopt;
    }
    Sample sample;
    sample.start_up_ms = std::chrono::duration<double, std::milli>(load->at - run.started_at()).count();
    std::this_thread::sleep_for(MEMORY_SETTLE_TIME);  // the measuring point itself, not a wait for an event
    sample.pss_bytes = tree_proportional_set_size(run.pid());

    if (const auto window = session.wait_for_window(run.pid(), "", WAIT_LIMIT))
        session.close_as_user(*window);
    if (!run.wait_for_exit(WAIT_LIMIT)) run.kill_and_wait();
    return sample;
}

int parse_runs(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--runs=")) {
            const auto value = argument.substr(7);
            if (std::from_chars(value.data(), value.data() + value.size(), runs).ec != std::errc{} ||
                runs < 1) {
                return -1;
            }
        } else {
            return -1;
        }
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& sandbox = process_sandbox();  // before any thread starts
    const int runs = parse_runs(argc, argv);
    if (runs < 0) {
        std::fprintf(stderr, "usage: %s [--runs=N]\n", argv[0]);
        return 2;
    }
    if (!sandbox) {
        std::fprintf(stderr, "cannot measure: %s\n", sandbox.error().c_str());
        return 1;
    }

    StoreStandIn store(*sandbox);
    store.serve_store_page("/store/login", stand_in_page(load_beacon_script()));
    XvfbServer x;
    XSession session(x.display());

    std::vector<Program> programs(2);
    programs[0].name = "shell";
    programs[0].options.program = SHELL_PROGRAM;
    programs[1].name = "bare web view";
    programs[1].options.program = BARE_PROGRAM;
    programs[1].options.arguments = {std::string(START_PAGE)};
    for (auto& program : programs) program.options.display = x.display();

    // Taking turns spreads any drift of the machine over both programs alike.
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const auto sample = measure_once(programs[p], store, session);
            if (!sample) return 1;
            samples[p].push_back(*sample);
        }
    }

    std::vector<double> start_up(programs.size());
    std::vector<double> memory(programs.size());
    fmt::print("{} runs each, medians:\n", runs);
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> times;
        std::vector<std::uint64_t> pss;
        for (const auto& sample : samples[p]) {
            times.push_back(sample.start_up_ms);
            pss.push_back(sample.pss_bytes);
        }
        start_up[p] = median(times);
        memory[p] = static_cast<double>(median(pss)) / (1024.0 * 1024.0);
        fmt::print("  {:<14} start-up to first load {:8.1f} ms   PSS 2 s after load {:8.1f} MiB\n",
                   programs[p].name, start_up[p], memory[p]);
    }
    const double start_up_ratio = start_up[0] / start_up[1];
    const double memory_ratio = memory[0] / memory[1];
    fmt::print("start-up: shell / bare = {:.3f} (goal <= {:.2f}): {}\n", start_up_ratio, START_UP_GOAL,
               start_up_ratio <= START_UP_GOAL ? "met" : "MISSED");
    fmt::print("memory:   shell / bare = {:.3f} (goal <= {:.2f}): {}\n", memory_ratio, MEMORY_GOAL,
               memory_ratio <= MEMORY_GOAL ? "met" : "MISSED");
    return 0;
}
