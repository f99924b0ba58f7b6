// How fast the `data` argument of a full-size print_raw body is read, against the floor of one plain
// pass over the same text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "commands/command_call.h"
#include "commands/payload.h"
#include "commands/read_argument.h"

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

void BM_ReadData4MiB(benchmark::State& state) {
    const pos::commands::CommandRequest request{"print_raw", pos::commands::json_body(full_size_body()), "main", {}};
    const pos::commands::MatchedGrants grants = std::vector<pos::context::CommandGrant>{};
    for (auto _ : state) {
        pos::commands::CallArguments arguments(request);
        auto data = pos::commands::read_argument<Payload>("print_raw", "data", arguments, grants);
        if (!data || data->size() != MAX_PRINT_PAYLOAD) state.SkipWithError("the payload was not read whole");
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_size_body().size()));
}
BENCHMARK(BM_ReadData4MiB)->Unit(benchmark::kMillisecond);

// The part of the read above that only indexes the body (a fresh reader's memory and its first pass
// over the text), to tell the cost of converting the elements from the cost of the index.
void BM_IndexBody4MiB(benchmark::State& state) {
    const pos::commands::CommandRequest request{"print_raw", pos::commands::json_body(full_size_body()), "main", {}};
    for (auto _ : state) {
        pos::commands::CallArguments arguments(request);
        benchmark::DoNotOptimize(&arguments);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_size_body().size()));
}
BENCHMARK(BM_IndexBody4MiB)->Unit(benchmark::kMillisecond);

// Turns every run of digits into one byte, nothing else: no checks, no structure.
void BM_ScanBaseline4MiB(benchmark::State& state) {
    const std::string& body = full_size_body();
    for (auto _ : state) {
        Payload bytes;
        bytes.reserve(MAX_PRINT_PAYLOAD);
        unsigned value = 0;
        bool in_number = false;
        for (const char c : body) {
            if (c >= '0' && c <= '9') {
                value = value * 10 + static_cast<unsigned>(c - '0');
                in_number = true;
            } else if (in_number) {
                bytes.push_back(static_cast<std::uint8_t>(value));
                value = 0;
                in_number = false;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ScanBaseline4MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
