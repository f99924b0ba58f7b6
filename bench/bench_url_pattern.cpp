// What one call's admission costs on the remote route (matching the calling address against the
// store's origin pattern), and what compiling that pattern costs once at start-up.

#include <benchmark/benchmark.h>

#include <string>

#include "support/url.h"
#include "support/url_pattern.h"

namespace {

using pos::support::Url;
using pos::support::UrlPattern;

constexpr std::string_view store_pattern = "https://pos.example.com/*";

void compile_store_origin(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(UrlPattern::create(store_pattern));
}
BENCHMARK(compile_store_origin);

// The calling address as a parsed record, with a path of the given length.
void match_parsed_address(benchmark::State& state) {
    const auto pattern = UrlPattern::create(store_pattern);
    const auto address = Url::parse("https://pos.example.com/" +
                                    std::string(static_cast<std::size_t>(state.range(0)), 'a') + "?q=1");
    if (!pattern || !address) {
        state.SkipWithError("the pattern or the address does not parse");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(pattern->test(*address));
}
BENCHMARK(match_parsed_address)->Arg(16)->Arg(1024)->Arg(1 << 16);

// A look-alike host fails on the hostname before the path is looked at.
void refuse_look_alike_host(benchmark::State& state) {
    const auto pattern = UrlPattern::create(store_pattern);
    const auto address = Url::parse("https://pos.example.com.evil.test/store/login");
    if (!pattern || !address) {
        state.SkipWithError("the pattern or the address does not parse");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(pattern->test(*address));
}
BENCHMARK(refuse_look_alike_host);

}  // namespace

BENCHMARK_MAIN();
