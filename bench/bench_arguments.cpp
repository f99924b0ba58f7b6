// How fast the `data` argument of a full-size print_raw body is read, against the floor of one plain
// pass over the same text; what the check that a body is JSON costs; and how much memory reading an
// oversized `data` array claims.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_call.h"
#include "commands/json_body.h"
#include "commands/payload.h"
#include "commands/read_argument.h"
#include "digit_scan.h"

namespace {

using pos::commands::MAX_PRINT_PAYLOAD;
using pos::commands::Payload;

// A print_raw body whose `data` holds MAX_PRINT_PAYLOAD byte values spread over 0 to 255, so that
// one-, two- and three-digit numbers all occur (about 15 MB of text).
const std::string& full_size_body() {
    static const std::string body = [] {
        std::string text = R"({"printerName":"Kitchen","data":[)";
        text.reserve(16 << 20);
        std::uint32_t state = 0x9E3779B9u;
        for (std::size_t i = 0; i < MAX_PRINT_PAYLOAD; ++i) {
            state = state * 1664525u + 1013904223u;
            if (i) text += ',';
            text += std::to_string(state >> 24);
        }
        text += "]}";
        return text;
    }();
    return body;
}

// A print_raw body whose `data` holds 40 million one-digit integers: about 80 MB of text, ten
// times more bytes than any job may have.
constexpr std::size_t kOversizedElements = 40'000'000;
const std::string& oversized_body() {
    static const std::string body = [] {
        std::string text = R"({"printerName":"Kitchen","data":[)";
        text.reserve(2 * kOversizedElements + 64);
        for (std::size_t i = 0; i < kOversizedElements; ++i) {
            if (i) text += ',';
            text += static_cast<char>('0' + i % 10);
        }
        text += "]}";
        return text;
    }();
    return body;
}

const pos::commands::MatchedGrants& no_grants() {
    static const pos::commands::MatchedGrants grants = std::vector<pos::context::CommandGrant>{};
    return grants;
}

// The resident memory that the process claims from now on, above what it holds now. Free heap
// memory goes back to the system first, so that what follows cannot hide in pages that an earlier
// benchmark left resident; then the kernel's high-water mark of the process is reset.
class ClaimedMemory {
public:
    ClaimedMemory() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        baseline_kib_ = status_kib("VmRSS:");
    }

    std::int64_t peak_bytes() const { return (status_kib("VmHWM:") - baseline_kib_) * 1024; }

    // The peak, alone and for each byte of the body read, as counters of `state`.
    void report(benchmark::State& state, std::size_t body_size) const {
        const auto body_bytes = static_cast<double>(body_size);
        const auto peak = static_cast<double>(peak_bytes());
        state.counters["body_bytes"] = body_bytes;
        state.counters["peak_bytes"] = peak;
        state.counters["peak_per_body_byte"] = peak / body_bytes;
    }

private:
    static std::int64_t status_kib(const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(field)) return std::stoll(line.substr(field.size()));
        }
        return 0;
    }

    std::int64_t baseline_kib_ = 0;
};

void BM_ReadData4MiB(benchmark::State& state) {
    // The shell keeps one reader for all calls, as here for all iterations.
    const pos::commands::CommandRequest request{
        "print_raw",
        pos::commands::json_body(full_size_body(), pos::commands::make_json_reader()),
        "main",
        {}};
    for (auto _ : state) {
        pos::commands::CallArguments arguments(request);
        auto data = pos::commands::read_argument<Payload>("print_raw", "data", arguments, no_grants());
        if (!data || data->size() != MAX_PRINT_PAYLOAD) state.SkipWithError("the payload was not read whole");
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_size_body().size()));
}
BENCHMARK(BM_ReadData4MiB)->Unit(benchmark::kMillisecond);

// The check that every body a page sends goes through before it becomes a call: the whole text is
// read by the JSON reader (the argument reader later reads only what it needs).
void BM_CheckJsonBody4MiB(benchmark::State& state) {
    // The shell keeps one reader for all calls, as here for all iterations.
    const pos::commands::JsonReader reader = pos::commands::make_json_reader();
    for (auto _ : state) {
        auto body = pos::commands::read_json_body(full_size_body(), reader);
        if (!body) state.SkipWithError("the body was refused");
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_size_body().size()));
}
BENCHMARK(BM_CheckJsonBody4MiB)->Unit(benchmark::kMillisecond);

// What the shell does with a print job's body: the check that it is JSON, which reads the `data`
// array on its way, then the reading of the arguments, which takes that array as the check read
// it. Goal: within twice the plain scan below.
void BM_CheckAndReadData4MiB(benchmark::State& state) {
    const pos::commands::JsonReader reader = pos::commands::make_json_reader();
    for (auto _ : state) {
        auto body = pos::commands::read_json_body(full_size_body(), reader);
        if (!body) state.SkipWithError("the body was refused");
        const pos::commands::CommandRequest request{"print_raw", std::move(*body), "main", {}};
        pos::commands::CallArguments arguments(request);
        auto name =
            pos::commands::read_argument<std::string>("print_raw", "printerName", arguments, no_grants());
        auto data = pos::commands::read_argument<Payload>("print_raw", "data", arguments, no_grants());
        if (!name || !data || data->size() != MAX_PRINT_PAYLOAD)
            state.SkipWithError("the arguments were not read");
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_size_body().size()));
}
BENCHMARK(BM_CheckAndReadData4MiB)->Unit(benchmark::kMillisecond);

// Turns every run of digits into one byte, nothing else: no checks, no structure.
void BM_ScanBaseline4MiB(benchmark::State& state) {
    const std::string& body = full_size_body();
    for (auto _ : state) {
        auto bytes = pos::bench::scan_digit_runs(body, MAX_PRINT_PAYLOAD);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ScanBaseline4MiB)->Unit(benchmark::kMillisecond);

// An 80 MB `data` array is only counted past the limit, so that refusing it as too large costs the
// reader little memory. Goal: `peak_bytes`, what the reader claims at most, stays below
// `body_bytes`, the size of the body it reads.
void BM_ReadOversizedData80MB(benchmark::State& state) {
    const pos::commands::CommandRequest request{
        "print_raw",
        pos::commands::json_body(oversized_body(), pos::commands::make_json_reader()),
        "main",
        {}};
    const ClaimedMemory claimed;
    for (auto _ : state) {
        pos::commands::CallArguments arguments(request);
        auto data = pos::commands::read_argument<Payload>("print_raw", "data", arguments, no_grants());
        if (!data || data->size() != kOversizedElements) state.SkipWithError("the elements were not counted");
        benchmark::DoNotOptimize(data);
    }
    claimed.report(state, oversized_body().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * oversized_body().size()));
}
BENCHMARK(BM_ReadOversizedData80MB)->Unit(benchmark::kMillisecond);

// The same body through the JSON check before it: the check reads every element with the JSON
// reader, whose index of the text takes about four bytes for each number and comma. The padded
// copy of the body that the check returns is counted as well.
void BM_CheckOversizedBody80MB(benchmark::State& state) {
    const pos::commands::JsonReader reader = pos::commands::make_json_reader();
    const ClaimedMemory claimed;
    for (auto _ : state) {
        auto body = pos::commands::read_json_body(oversized_body(), reader);
        if (!body) state.SkipWithError("the body was refused");
        benchmark::DoNotOptimize(body);
    }
    claimed.report(state, oversized_body().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * oversized_body().size()));
}
BENCHMARK(BM_CheckOversizedBody80MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
