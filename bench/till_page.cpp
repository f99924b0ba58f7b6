/*
 * Builds the till page as one HTML string: the benchmark's constants are written into a script
 * template by fmt::format, and sandbox::stand_in_page wraps that script together with an invisible
 * full-page button and an animated total. In the script, the per-frame callback and the batch
 * handler share page globals (frames, longestGap, restStarted, restFrames). That sharing lets each
 * batch report set the frames drawn during the batch beside the drawing rate measured since the
 * previous batch ended.
 */
#include "till_page.h"

#include <fmt/core.h>

#include "bridge_page.h"
#include "sandbox/stand_in_page.h"
#include "support/json_writer.h"

namespace pos::bench {

// The button's opacity is 0, so the page looks like the total alone, and the total sets
// pointer-events to none, so a click anywhere lands on the button.
std::string till_page(std::string_view printer_name) {
    // A full-page button for the runner's clicks, under the moving total it does not hide.
    constexpr std::string_view body = R"html(
<button id="batch" style="position:fixed;inset:0;width:100%;height:100%;opacity:0">print</button>
<div id="total" style="position:fixed;left:0;top:40%;font:48px sans-serif;pointer-events:none">0.00</div>)html";
    // Doubled braces are fmt's escape for literal JavaScript braces, those of template-literal
    // placeholders included; the four {} slots take the constants in order, and the printer name
    // goes through support::json_string so that it lands as a quoted string literal. In the
    // script, the payload byte at i=2 is (262 + 0) & 0xFF = 6. restRate is 120 frames over 2000
    // ms, that is 60 per second. A click during a running batch returns at once, and 'resolved'
    // counts only calls whose value was null.
    const std::string script =
        fmt::format(R"js(
const LARGE_PRINT_BYTES = {};
const BATCH_CALLS = {};
const CALL_RACE_MS = {};
const PRINTER_NAME = {};

const payload = new Uint8Array(LARGE_PRINT_BYTES);
for (let i = 0; i < payload.length; ++i) payload[i] = (i * 131 + Math.floor(i / 251)) & 0xFF;

// Something changes on every frame, so the engine draws all the time, as on a till whose screen
// shows a running total.
const total = document.getElementById('total');
let frames = 0;
let lastFrame = null;
let longestGap = 0;
function frame(now) {{
  ++frames;
  if (lastFrame !== null) longestGap = Math.max(longestGap, now - lastFrame);
  lastFrame = now;
  total.style.transform = `translateX(${{(frames * 3) % 400}}px) rotate(${{frames % 360}}deg)`;
  total.textContent = (frames * 0.37).toFixed(2);
  requestAnimationFrame(frame);
}}
requestAnimationFrame(frame);

let batches = 0;
let running = false;
// Since the page came up or the last batch ended: how fast it draws when nothing else goes on.
let restStarted = performance.now();
let restFrames = 0;
async function batch() {{
  if (running) return;
  running = true;
  const n = batches++;
  const started = performance.now();
  const restRate = (frames - restFrames) / ((started - restStarted) / 1000);
  const framesBefore = frames;
  longestGap = 0;
  const settled = [];
  let beforeTimer = 0;
  for (let i = 0; i < BATCH_CALLS; ++i) {{
    const call = window.__DESKTOP_BRIDGE__.invoke('print_raw', {{printerName: PRINTER_NAME, data: payload}});
    const outcome = call.then(value => ({{resolved: value}}), failure => ({{rejected: String(failure)}}));
    settled.push(outcome);
    const timer = new Promise(resolve => setTimeout(() => resolve('timer'), CALL_RACE_MS));
    if (await Promise.race([outcome.then(() => 'call'), timer]) === 'call') ++beforeTimer;
  }}
  const outcomes = await Promise.all(settled);
  const rejections = outcomes.filter(o => 'rejected' in o).map(o => o.rejected);
  await report('batch', {{
    n,
    resolved: outcomes.filter(o => 'resolved' in o && o.resolved === null).length,
    rejections: rejections.slice(0, 3),
    beforeTimer,
    elapsed: performance.now() - started,
    frames: frames - framesBefore,
    longestGap,
    restRate,
  }});
  restStarted = performance.now();
  restFrames = frames;
  running = false;
}}

window.addEventListener('load', async () => {{
  document.getElementById('batch').addEventListener('click', batch);
  await report('till-ready', {{href: location.href}});
}});
)js",
                    LARGE_PRINT_BYTES, BATCH_CALLS, CALL_RACE_MS, support::json_string(printer_name));
    return sandbox::stand_in_page(script, body);
}

}  // namespace pos::bench
