#include "bridge_page.h"

#include <fmt/core.h>

#include "context/build_settings.h"
#include "e2e/support/stand_in_page.h"
#include "support/json_writer.h"

namespace pos::bench {

std::uint8_t large_print_byte(std::size_t index) {
    return static_cast<std::uint8_t>((index * 131 + index / 251) & 0xFF);
}

std::string bridge_page(std::string_view printer_name) {
    // A full-page button: the runner's click lands on it wherever it goes.
    constexpr std::string_view button =
        R"html(<button id="print" style="position:fixed;inset:0;width:100%;height:100%;opacity:0">print</button>)html";
    const std::string script = fmt::format(R"js(
const ROUND_TRIPS = {};
const WARM_UP_TRIPS = {};
const LARGE_PRINT_BYTES = {};
const PRINTER_NAME = {};
const ASSET_PAGE = {};

function median(values) {{
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}}
function percentile(values, p) {{
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}}
function sum(values) {{ return values.reduce((a, b) => a + b, 0); }}

// The smallest step of performance.now() that the page can see.
function clockStep() {{
  let smallest = Infinity;
  for (let i = 0; i < 20; ++i) {{
    const start = performance.now();
    let next = start;
    while (next === start) next = performance.now();
    smallest = Math.min(smallest, next - start);
  }}
  return smallest;
}}

// A call that the shell rejects while reading its arguments: no printer is looked at.
async function oneCall() {{
  const start = performance.now();
  let outcome;
  try {{
    outcome = {{resolved: await window.__DESKTOP_BRIDGE__.invoke('print_raw', {{data: [27, 64]}})}};
  }} catch (failure) {{
    outcome = {{rejected: String(failure)}};
  }}
  return [performance.now() - start, outcome];
}}

async function oneFetch() {{
  const start = performance.now();
  let outcome;
  try {{
    const response = await fetch(ASSET_PAGE, {{cache: 'no-store'}});
    const body = await response.text();
    outcome = {{status: response.status, bytes: body.length}};
  }} catch (failure) {{
    outcome = {{failed: String(failure)}};
  }}
  return [performance.now() - start, outcome];
}}

async function roundTrips() {{
  for (let i = 0; i < WARM_UP_TRIPS; ++i) {{
    await oneCall();
    await oneFetch();
  }}
  const calls = [], fetches = [];
  let firstCall = null, firstFetch = null;
  const started = performance.now();
  // Taking turns spreads any drift of the machine over both kinds alike.
  for (let i = 0; i < ROUND_TRIPS; ++i) {{
    const [callTime, callOutcome] = await oneCall();
    const [fetchTime, fetchOutcome] = await oneFetch();
    calls.push(callTime);
    fetches.push(fetchTime);
    if (i === 0) {{
      firstCall = callOutcome;
      firstFetch = fetchOutcome;
    }}
  }}
  await report('round-trips', {{
    clockStep: clockStep(),
    isolated: window.crossOriginIsolated === true,
    elapsed: performance.now() - started,
    invoke: {{median: median(calls), p10: percentile(calls, 0.1), p90: percentile(calls, 0.9), mean: sum(calls) / calls.length}},
    fetch: {{median: median(fetches), p10: percentile(fetches, 0.1), p90: percentile(fetches, 0.9), mean: sum(fetches) / fetches.length}},
    firstCall, firstFetch,
  }});
}}

function largePayload() {{
  const data = new Uint8Array(LARGE_PRINT_BYTES);
  for (let i = 0; i < data.length; ++i) data[i] = (i * 131 + Math.floor(i / 251)) & 0xFF;
  return data;
}}

let printing = false;
async function largePrint() {{
  if (printing) return;
  printing = true;
  const data = largePayload();
  const wallClock = () => performance.timeOrigin + performance.now();
  const start = wallClock();
  let outcome;
  try {{
    outcome = {{resolved: await window.__DESKTOP_BRIDGE__.invoke('print_raw', {{printerName: PRINTER_NAME, data}})}};
  }} catch (failure) {{
    outcome = {{rejected: String(failure)}};
  }}
  const settled = wallClock();
  await report('printed', {{start, settled, outcome}});
}}

window.addEventListener('load', async () => {{
  await report('load', {{href: location.href}});
  try {{
    await roundTrips();
  }} catch (failure) {{
    await report('round-trips', {{failure: String(failure)}});
  }}
  document.getElementById('print').addEventListener('click', largePrint);
  await report('armed', {{}});
}});
)js",
                                           ROUND_TRIPS, WARM_UP_TRIPS, LARGE_PRINT_BYTES,
                                           support::json_string(printer_name),
                                           support::json_string(std::string(context::ASSET_ORIGIN) + "/"));
    return e2e::stand_in_page(script, button);
}

}  // namespace pos::bench
