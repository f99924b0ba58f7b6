/*
 * Builds the bridge benchmark's store page and the texts the runner checks it against. bridge_page
 * fills a script template with the benchmark's constants and targets, and hands it with a
 * full-page button to sandbox::stand_in_page. The remaining functions restate in C++ what that
 * script computes: the payload pattern, the argument text of a large call and its FNV-1a
 * fingerprint. The runner can then check the page's reported length and fingerprint against its
 * own text, and its plain pass has an identical text to scan. Each C++ helper and its JavaScript
 * twin must change together, or the runner's checks refuse every page-floor report.
 */
#include "bridge_page.h"

#include <fmt/core.h>

#include <charconv>

#include "context/build_settings.h"
#include "sandbox/stand_in_page.h"
#include "support/json_writer.h"

namespace pos::bench {

// The page's largePayload uses the same formula, so the listener's bytes can be checked against
// this one.
std::uint8_t large_print_byte(std::size_t index) {
    // For example, index 2 gives 262 & 0xFF = 6, and index 251 gives 32881 + 1 = 32882, which
    // keeps 114.
    return static_cast<std::uint8_t>((index * 131 + index / 251) & 0xFF);
}

// The head is the object up to the colon before the array, keys in the order of the page's
// argument object; the printer name goes through support::json_string like any string in the
// script.
std::string print_raw_text_head(const LargeCallTargets& targets) {
    return R"({"printerName":)" + support::json_string(targets.printer_name) + R"(,"data":)";
}

std::string print_tcp_raw_text_head(const LargeCallTargets& targets) {
    // The port is written as a bare decimal number, as JSON writes a number.
    return R"({"host":)" + support::json_string(targets.tcp_host) + R"(,"port":)" +
           std::to_string(targets.tcp_port) + R"(,"data":)";
}

// Appends '[', the decimal values of all LARGE_PRINT_BYTES payload bytes separated by commas, then
// "]}", giving the same bytes as the page's writeArgumentText for this head.
std::string large_argument_text(std::string_view head) {
    std::string text(head);
    // The bound is exact at its worst: at most three digits per byte, N - 1 commas, then '[' and
    // "]}" make at most 4N + 2 bytes beyond the head, so the loop never reallocates.
    text.reserve(head.size() + 4 * LARGE_PRINT_BYTES + 2);
    text += '[';
    for (std::size_t i = 0; i < LARGE_PRINT_BYTES; ++i) {
        if (i != 0) text += ',';
        // A byte is at most 255, so three characters always hold its digits and to_chars cannot
        // run out of room.
        char digits[3];
        // to_chars writes no terminator; the returned pointer marks where the digits end.
        const auto written = std::to_chars(digits, digits + sizeof digits, large_print_byte(i)).ptr;
        text.append(digits, written);
    }
    text += "]}";
    return text;
}

// Starts from the FNV-1a 32-bit offset basis and multiplies by its prime after each byte; unsigned
// arithmetic wraps modulo 2^32, which the page matches with Math.imul and >>> 0.
std::uint32_t text_fingerprint(std::string_view text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char c : text) {
        // Going through unsigned char hashes bytes above 127 as 128 to 255, as the page's
        // Uint8Array holds them, rather than as negative values.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

// The returned page is what the runner serves at the store's start path with cross-origin
// isolation headers.
std::string bridge_page(const LargeCallTargets& targets) {
    // A full-page button: the runner's click lands on it wherever it goes.
    constexpr std::string_view button =
        R"html(<button id="print" style="position:fixed;inset:0;width:100%;height:100%;opacity:0">print</button>)html";
    // In the template, doubled braces come out as single literal braces, and each {} takes the
    // next argument in order: the ten constant lines at the top match the ten arguments at the
    // end. A placeholder added without its argument makes fmt::format throw at run time.
    const std::string script =
        fmt::format(R"js(
const ROUND_TRIPS = {};
const WARM_UP_TRIPS = {};
const LARGE_PRINT_BYTES = {};
const PRINTER_NAME = {};
const TCP_HOST = {};
const TCP_PORT = {};
const PRINT_RAW_HEAD = {};
const PRINT_TCP_RAW_HEAD = {};
const ASSET_PAGE = {};
const SETTLE_MS = {};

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
const payload = largePayload();

// The decimal digits of every byte value as character codes from the low end up, with their
// number in the top byte: one look-up per byte.
const DIGIT_TABLE = new Uint32Array(256);
for (let value = 0; value < 256; ++value) {{
  const text = String(value);
  let entry = text.length << 24;
  for (let k = 0; k < text.length; ++k) entry |= text.charCodeAt(k) << (8 * k);
  DIGIT_TABLE[value] = entry;
}}

// The bench's own writer of an argument text (head, the bytes as a JSON array, "}}") straight into
// bytes: what the page cannot do with less work, whatever the shell's call script does.
function writeArgumentText(head, bytes) {{
  const headBytes = new TextEncoder().encode(head);
  const length = bytes.length;
  let size = headBytes.length + length + 2;  // "[", a comma or the "]" after each byte, "}}"
  for (let i = 0; i < length; ++i) size += DIGIT_TABLE[bytes[i]] >>> 24;
  const out = new Uint8Array(size);
  out.set(headBytes, 0);
  let at = headBytes.length;
  out[at++] = 91;  // [
  for (let i = 0; i < length; ++i) {{
    const entry = DIGIT_TABLE[bytes[i]];
    const digits = entry >>> 24;
    out[at] = entry & 0xFF;
    if (digits > 1) {{
      out[at + 1] = (entry >>> 8) & 0xFF;
      if (digits > 2) out[at + 2] = (entry >>> 16) & 0xFF;
    }}
    at += digits;
    out[at++] = 44;  // ,
  }}
  out[at - 1] = 93;  // ] over the last comma
  out[at] = 125;     // }}
  return out;
}}

function fingerprint(bytes) {{
  let hash = 0x811C9DC5;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193);
  return hash >>> 0;
}}

// The page's and the engine's parts of a large call's floor: writing its argument text, and
// carrying those bytes to the shell's asset origin, which answers without reading them.
async function pageFloor(head) {{
  const written = performance.now();
  const text = writeArgumentText(head, payload);
  const carried = performance.now();
  const response = await fetch(ASSET_PAGE, {{method: 'POST', body: text, cache: 'no-store'}});
  const answered = performance.now();
  await response.arrayBuffer();
  return {{write: carried - written, carry: answered - carried, status: response.status,
          length: text.length, fingerprint: fingerprint(text)}};
}}

// What each click does, by turns: the two large calls, then the parts of their floor that the page
// measures.
const STEPS = [
  ['large-call', 'print_raw', () => ({{printerName: PRINTER_NAME, data: payload}})],
  ['large-call', 'print_tcp_raw', () => ({{host: TCP_HOST, port: TCP_PORT, data: payload}})],
  ['page-floor'],
];
let steps = 0;
let busy = false;
async function largeCall(command, args) {{
  const wallClock = () => performance.timeOrigin + performance.now();
  const start = wallClock();
  let outcome;
  try {{
    outcome = {{resolved: await window.__DESKTOP_BRIDGE__.invoke(command, args)}};
  }} catch (failure) {{
    outcome = {{rejected: String(failure)}};
  }}
  const settled = wallClock();
  await report('large-call', {{command, start, settled, outcome}});
}}
async function nextStep() {{
  if (busy) return;
  busy = true;
  const [kind, command, argument] = STEPS[steps++ % STEPS.length];
  if (kind === 'large-call') {{
    await largeCall(command, argument());
  }} else {{
    try {{
      const print_raw = await pageFloor(PRINT_RAW_HEAD);
      await new Promise(resolve => setTimeout(resolve, SETTLE_MS));
      const print_tcp_raw = await pageFloor(PRINT_TCP_RAW_HEAD);
      await report('page-floor', {{print_raw, print_tcp_raw}});
    }} catch (failure) {{
      await report('page-floor', {{failure: String(failure)}});
    }}
  }}
  busy = false;
}}

window.addEventListener('load', async () => {{
  await report('load', {{href: location.href}});
  try {{
    await roundTrips();
  }} catch (failure) {{
    await report('round-trips', {{failure: String(failure)}});
  }}
  document.getElementById('print').addEventListener('click', nextStep);
  await report('armed', {{}});
}});
)js",
                    ROUND_TRIPS, WARM_UP_TRIPS, LARGE_PRINT_BYTES, support::json_string(targets.printer_name),
                    support::json_string(targets.tcp_host), targets.tcp_port,
                    support::json_string(print_raw_text_head(targets)),
                    support::json_string(print_tcp_raw_text_head(targets)),
                    support::json_string(std::string(context::ASSET_ORIGIN) + "/"), SETTLE_MS);
    // The script's PRINT_RAW_HEAD and PRINT_TCP_RAW_HEAD come from the two head functions above,
    // so the page and the runner write their argument texts from one source.
    return sandbox::stand_in_page(script, button);
}

}  // namespace pos::bench
