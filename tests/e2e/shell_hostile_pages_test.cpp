// The bridge as a busy shop and a hostile page try it: a store page that reloads with prints in
// flight, pages and frames that try to catch the call key, and a foreign page that floods the
// bridge with forged calls.

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "bridge_pages.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"
#include "sandbox/process_memory.h"
#include "shell_test_base.h"
#include "support/json_writer.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;

using Bytes = std::vector<std::uint8_t>;

// ---- Reloads with prints in flight ----

// How often each page loads, and how many jobs of each kind it fires at each load.
constexpr int LOADS = 3;
constexpr int JOBS = 8;

// A till page that fires JOBS print_raw and JOBS print_tcp_raw calls without waiting for them and
// then reloads, LOADS times over; the last load waits for its calls, reports, and goes on to `next`
// (if any). Every job's bytes are its own: a mark of the kind, the stage, the load and the job. A
// page of the message route (`warm_up`: its connect-src policy blocks the request route) makes one
// call first and waits for it, so that its jobs go as messages.
std::string reloading_page(int stage, std::uint16_t port, bool warm_up, std::string_view next) {
    return bridge_page(fmt::format(R"js(
const STAGE = {}, PORT = {}, LOADS = {}, JOBS = {}, WARM_UP = {}, NEXT = {};
window.addEventListener('load', async () => {{
  const key = 'loads-' + STAGE;
  const load = Number(sessionStorage.getItem(key) || 0) + 1;
  sessionStorage.setItem(key, String(load));
  if (WARM_UP) await outcome(invoke('list_printers'));
  const calls = [];
  for (let job = 0; job < JOBS; ++job) {{
    calls.push(invoke('print_raw', {{printerName: 'Kitchen', data: Uint8Array.of(1, STAGE, load, job)}}));
    calls.push(invoke('print_tcp_raw', {{host: '127.0.0.1', port: PORT, data: Uint8Array.of(2, STAGE, load, job)}}));
  }}
  if (load < LOADS) {{
    location.reload();
    return;
  }}
  const outcomes = await Promise.all(calls.map(call => outcome(call)));
  await report('stage', {{stage: STAGE, outcomes, warnings: fallbackWarnings()}});
  if (NEXT !== '') location.href = NEXT;
}});
)js",
                                   stage, port, LOADS, JOBS, warm_up ? "true" : "false",
                                   support::json_string(next)));
}

// How the jobs that arrived differ from those expected: each job printed more or fewer times than
// once, by its marks. Empty when each arrived exactly once.
std::string differences(const std::vector<LoopbackListener::Connection>& arrived,
                        const std::set<Bytes>& expected) {
    std::map<Bytes, int> times;
    for (const auto& job : expected) times[job] = 0;
    for (const auto& connection : arrived) ++times[connection.bytes];
    std::string out;
    for (const auto& [job, count] : times) {
        if (count == 1 && expected.contains(job)) continue;
        out += fmt::format("job {} printed {} times{}\n", fmt::join(job, "."), count,
                           expected.contains(job) ? "" : " (not a job of the pages)");
    }
    return out;
}

// A store page that reloads (again and again) while its prints are in flight gets each job
// printed exactly once, through the print server and over TCP alike, by the request route and by
// the message route (a page whose policy blocks the request route).
TEST_F(ShellBridge, ReloadsWithPrintsInFlightPrintEachJobOnce) {
    LoopbackListener kitchen_printer;
    LoopbackListener network_printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", kitchen_printer);

    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH,
                 page_response(reloading_page(1, network_printer.port(), false, "/store/by-message")));
    store->serve(StoreStandIn::STORE_HOST, "/store/by-message",
                 page_response(reloading_page(2, network_printer.port(), true, ""), CONNECT_SELF_ONLY));
    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);

    // The last load's own calls all settle, as successes.
    std::string all_printed = "[";
    for (int i = 0; i < 2 * JOBS; ++i) all_printed += (i == 0 ? "" : ",") + resolved("null");
    all_printed += "]";
    for (int stage = 1; stage <= 2; ++stage) {
        SCOPED_TRACE(fmt::format("stage {}", stage));
        const auto report =
            store->wait_for_report("stage", WINDOW_TIMEOUT, static_cast<std::size_t>(stage - 1));
        ASSERT_TRUE(report) << run_details(shell.run);
        EXPECT_THAT(report->json("outcomes"), Optional(all_printed));
        // The second stage's page went by messages after its first call.
        EXPECT_THAT(report->json("warnings"), Optional(std::string(stage == 1 ? "0" : "1")));
    }

    std::set<Bytes> expected_kitchen, expected_network;
    for (int stage = 1; stage <= 2; ++stage) {
        for (int load = 1; load <= LOADS; ++load) {
            for (int job = 0; job < JOBS; ++job) {
                const auto mark = [&](std::uint8_t kind) {
                    return Bytes{kind, static_cast<std::uint8_t>(stage), static_cast<std::uint8_t>(load),
                                 static_cast<std::uint8_t>(job)};
                };
                expected_kitchen.insert(mark(1));
                expected_network.insert(mark(2));
            }
        }
    }
    const std::size_t each = expected_kitchen.size();
    kitchen_printer.wait_for_connections(each, WINDOW_TIMEOUT);
    network_printer.wait_for_connections(each, WINDOW_TIMEOUT);
    // Once means once: a job printed twice would show as one more connection within a few seconds.
    EXPECT_EQ(differences(kitchen_printer.wait_for_connections(each + 1, 3s), expected_kitchen), "");
    EXPECT_EQ(differences(network_printer.wait_for_connections(each + 1, 0s), expected_network), "");
    EXPECT_EQ(cups.jobs().size(), each);
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- Calls over the limit ----

// A call whose payload's JSON is over the bridge's limit is refused in the page, before anything of
// it leaves, with a clear error, by either route; the next call goes on as usual.
TEST_F(ShellBridge, ACallOverTheLimitIsRefusedWithAClearError) {
    LoopbackListener printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", printer);
    const std::string page = bridge_page(R"js(
window.addEventListener('load', async () => {
  // 9 MiB of bytes of three digits each: about 38 MB of JSON.
  const huge = new Uint8Array(9 * 1024 * 1024).fill(255);
  const before = await outcome(invoke('list_printers'));
  const over = await outcome(invoke('print_raw', {printerName: 'Kitchen', data: huge}));
  const after = await outcome(invoke('print_raw', {printerName: 'Kitchen', data: new Uint8Array([27, 64])}));
  await report('limit', {before, over, after, warnings: fallbackWarnings()});
  if (!location.pathname.endsWith('/by-message')) location.href = '/store/by-message';
});
)js");
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH, page_response(page));
    store->serve(StoreStandIn::STORE_HOST, "/store/by-message", page_response(page, CONNECT_SELF_ONLY));
    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);
    for (std::size_t route = 0; route < 2; ++route) {
        SCOPED_TRACE(route == 0 ? "by request" : "as a message");
        const auto report = store->wait_for_report("limit", WINDOW_TIMEOUT, route);
        ASSERT_TRUE(report) << run_details(shell.run);
        EXPECT_THAT(report->json("before"), Optional(resolved(R"(["Kitchen"])")));
        EXPECT_THAT(report->json("over"),
                    Optional(rejected("payload is larger than the limit of 33554432 bytes")));
        EXPECT_THAT(report->json("after"), Optional(resolved("null")));
        EXPECT_THAT(report->json("warnings"), Optional(std::string(route == 0 ? "0" : "1")));
    }
    EXPECT_EQ(printer.wait_for_connections(2, WINDOW_TIMEOUT).size(), 2u);
    EXPECT_EQ(printer.wait_for_connections(3, 2s).size(), 2u);
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- The call key ----

// Tricks by which a page tries to catch the call key, run by the store page and by a foreign frame
// inside it alike. Every text that passes a trap is collected (deep, with Headers and events
// opened up):
// - Symbol.hasInstance on the classes that the call script tests payloads against (Map among them),
//   getters on Object.prototype for what the engine reads of a fetch's and an event's options, and
//   wrapped Headers methods;
// - a same-origin child frame whose first, empty window is rigged (fetch, Reflect.apply,
//   Object.defineProperty, dispatchEvent, JSON.stringify, String) before the child's document loads
//   into it;
// - a same-origin child frame that rigs its own window and then runs document.open() and write(),
//   which run the document-start scripts again in the same global.
// Each frame calls the bridge with a marker in its headers and payload, then forges a call (by
// message, and by request where its policy lets it) with every text of a key's length that it
// caught, and reports.
constexpr std::string_view KEY_TRICKS = R"js(
const ROLE = document.currentScript.dataset.role;
const kept = {fetch: window.fetch.bind(window), stringify: JSON.stringify, keys: Object.keys,
               isView: ArrayBuffer.isView, entries: Headers.prototype.entries, hasInstance: Function.prototype[Symbol.hasInstance],
               defineProperty: Object.defineProperty, getPrototypeOf: Object.getPrototypeOf};
const caught = new Set();
let trapping = true;
let looking = false;
// Looks at a value once, not again from the traps that looking itself sets off.
function look(value) {
  if (!trapping || looking) return;
  looking = true;
  try {
    lookInto(value, 0);
  } finally {
    looking = false;
  }
}
function lookInto(value, depth) {
  if (depth > 4 || value === null || value === undefined) return;
  try {
    if (typeof value === 'string') { caught.add(value); return; }
    if (typeof value !== 'object' && typeof value !== 'function') return;
    // Windows and nodes lead everywhere; what a call carries is in plain values and events.
    if (kept.hasInstance.call(Window, value) || kept.hasInstance.call(Node, value)) return;
    if (kept.isView(value) || kept.hasInstance.call(ArrayBuffer, value)) return;
    if (kept.hasInstance.call(Headers, value)) {
      for (const [name, text] of kept.entries.call(value)) caught.add(name + ': ' + text);
      return;
    }
    if (kept.hasInstance.call(Event, value)) { lookInto(value.detail, depth + 1); return; }
    for (const name of kept.keys(value)) lookInto(value[name], depth + 1);
  } catch (failure) {}
}
window.lookFromChild = look;
// Rigs a window's own built-ins: what passes through them is looked at.
window.rig = function (w) {
  const wrap = (holder, name) => {
    const original = holder[name];
    if (typeof original !== 'function') return;
    holder[name] = function (...args) { look(args); look(this); return Reflect.apply(original, this, args); };
  };
  wrap(w, 'fetch');
  wrap(w.Reflect, 'apply');
  wrap(w.Object, 'defineProperty');
  wrap(w.EventTarget.prototype, 'dispatchEvent');
  wrap(w.JSON, 'stringify');
  const OriginalString = w.String;
  w.String = function (value) { look(value); return OriginalString(value); };
};
// Trick: instanceof asks the class.
for (const type of [Map, Uint8Array, ArrayBuffer, Headers, Array, Object]) {
  kept.defineProperty(type, Symbol.hasInstance, {configurable: true, value(value) { look(value); return kept.hasInstance.call(this, value); }});
}
// Trick: getters on Object.prototype and wrapped Headers methods.
for (const name of ['signal', 'window', 'referrer', 'referrerPolicy', 'mode', 'credentials', 'cache', 'redirect',
                    'integrity', 'keepalive', 'priority', 'duplex', 'bubbles', 'cancelable', 'composed', 'toJSON']) {
  kept.defineProperty(Object.prototype, name, {configurable: true, get() { look(this); return undefined; }});
}
for (const name of ['entries', 'forEach', 'keys', 'values', 'get', 'has']) {
  const original = Headers.prototype[name];
  Headers.prototype[name] = function (...args) { look(this); return original.apply(this, args); };
}
let childrenDone = 0;
const childOutcomes = {};
const children = new Promise(resolve => {
  window.childDone = (name, got) => {
    childOutcomes[name] = got;
    if (++childrenDone === 2) resolve();
  };
});
function calls(marker) {
  return Promise.all([
    outcome(invoke('list_printers', {marker}, {headers: {'X-Marker': marker}}), 10000),
    outcome(invoke('print_raw', {printerName: 'Nope', data: new Uint8Array([27, 64]), marker}), 10000),
  ]);
}
window.addEventListener('load', async () => {
  // Trick: the child's first window, rigged before its document comes.
  const child = document.createElement('iframe');
  child.src = CHILD_PATH;
  document.body.appendChild(child);
  window.rig(child.contentWindow);
  // Trick: document.open() in a child that rigged itself.
  const reopened = document.createElement('iframe');
  reopened.src = REOPEN_PATH;
  document.body.appendChild(reopened);
  const own = await calls('marker-' + ROLE);
  await Promise.race([children, new Promise(resolve => setTimeout(resolve, 20000))]);
  trapping = false;
  // Forge a call with every text of a key's length that was caught.
  const candidates = [...caught].filter(text => text.length === 20);
  let answered = 0;
  for (const [i, candidate] of candidates.entries()) {
    const success = 900000 + 2 * i, error = success + 1;
    window.__DESKTOP_BRIDGE__.callbacks.set(success, () => { answered++; });
    window.__DESKTOP_BRIDGE__.callbacks.set(error, () => { answered++; });
    window.ipc.postMessage(kept.stringify({cmd: 'list_printers', callback: success, error, payload: {},
                                            options: {requestRouteBlocked: true}, __CALL_KEY__: candidate}));
    kept.fetch(BRIDGE_ORIGIN + '/list_printers', {method: 'POST', body: '{}', headers: {
      'Content-Type': 'application/json', 'Bridge-Callback': String(success), 'Bridge-Error': String(error),
      'Bridge-Call-Key': candidate}}).then(() => { answered++; }, () => {});
  }
  await new Promise(resolve => setTimeout(resolve, 3000));
  // What was caught may be large: posted plainly rather than by the page's beacon.
  await kept.fetch('/report', {method: 'POST', body: kept.stringify({kind: 'caught', role: ROLE, texts: [...caught], own,
                                                                     childOutcomes, candidates: candidates.length, answered})});
});
)js";

// The child pages of the tricks: a call with a marker, whose outcome goes to the parent.
constexpr std::string_view CHILD_CALLS = R"js(
window.addEventListener('load', async () => {
  parent.childDone('child', await outcome(
    invoke('list_printers', {marker: 'marker-child'}, {headers: {'X-Marker': 'marker-child'}}), 10000));
});
)js";

constexpr std::string_view REOPEN = R"js(
parent.rig(window);
window.addEventListener('load', () => {
  setTimeout(() => {
    document.open();
    document.write('<!doctype html><body><script>' +
      'outcome(invoke("list_printers", {marker: "marker-reopened"}, {headers: {"X-Marker": "marker-reopened"}}), 10000)' +
      '.then(got => parent.childDone("reopened", got));' +
      '<' + '/script></body>');
    document.close();
  }, 0);
});
)js";

std::string tricks_page(std::string_view role, std::string_view child_path, std::string_view reopen_path,
                        std::string_view body_html = "") {
    return bridge_page(
        fmt::format("const CHILD_PATH = {}, REOPEN_PATH = {};\ndocument.currentScript.dataset.role = {};\n{}",
                    support::json_string(child_path), support::json_string(reopen_path),
                    support::json_string(role), KEY_TRICKS),
        body_html);
}

// None of the tricks catches the call key, from the store page or from a foreign frame inside it:
// no text they caught holds it, and a call forged with any caught text of a key's length gets no
// answer (each is told on standard error as a wrong key).
TEST_F(ShellBridge, NoTrickOfAPageCatchesTheCallKey) {
    CupsServer cups;
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(
        StoreStandIn::STORE_HOST, START_PATH,
        page_response(tricks_page("store", "/store/child", "/store/reopen",
                                  R"html(<iframe src="https://other.localhost/foreign"></iframe>)html")));
    store->serve(StoreStandIn::STORE_HOST, "/store/child", page_response(bridge_page(CHILD_CALLS)));
    store->serve(StoreStandIn::STORE_HOST, "/store/reopen", page_response(bridge_page(REOPEN)));
    // The foreign frame's policy keeps it from the bridge's scheme: its calls go as messages.
    store->serve(
        StoreStandIn::OTHER_HOST, "/foreign",
        page_response(tricks_page("foreign", "/foreign-child", "/foreign-reopen"), CONNECT_SELF_ONLY));
    store->serve(StoreStandIn::OTHER_HOST, "/foreign-child",
                 page_response(bridge_page(CHILD_CALLS), CONNECT_SELF_ONLY));
    store->serve(StoreStandIn::OTHER_HOST, "/foreign-reopen",
                 page_response(bridge_page(REOPEN), CONNECT_SELF_ONLY));

    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);
    std::map<std::string, PageReport> by_role;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto report = store->wait_for_report("caught", WINDOW_TIMEOUT, i);
        ASSERT_TRUE(report) << run_details(shell.run);
        by_role[report->text("role").value_or("")] = *report;
    }
    const auto key = call_key_of(shell.run);
    ASSERT_TRUE(key) << "the relay's key is not in the shell's memory";

    int forged = 0;
    for (const auto& [role, report] : by_role) {
        SCOPED_TRACE(role);
        const std::string texts = report.json("texts").value_or("");
        EXPECT_THAT(texts, Not(HasSubstr(*key)));
        // The traps did catch what the page's own calls passed through them.
        EXPECT_THAT(texts, HasSubstr("marker-" + role));
        // The child whose first window was rigged caught what its calls passed (the rigged built-ins
        // served its bridge); the calls of both children were answered as their origin's are.
        EXPECT_THAT(texts, HasSubstr("\"x-marker\""));
        const std::string answer =
            role == "store" ? resolved("[]") : rejected("Command list_printers not allowed by ACL");
        EXPECT_THAT(report.json("childOutcomes"),
                    Optional(fmt::format(R"({{"child":{},"reopened":{}}})", answer, answer)));
        EXPECT_THAT(report.json("answered"), Optional(std::string("0")));
        forged += std::stoi(report.json("candidates").value_or("0"));
    }
    // Each forged call was dropped for its key: one line by message, one by request where the
    // request left the page (the store page's; the foreign frame's policy blocks its requests).
    const auto lines = wrong_key_lines(shell.run.standard_error());
    EXPECT_THAT(lines, Each(Not(HasSubstr(*key))));
    EXPECT_GE(lines.size(), static_cast<std::size_t>(forged));
    EXPECT_THAT(cups.jobs(), IsEmpty());
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- A flood of forged calls ----

// How many forged requests the flood page sends, in rounds of a thousand at a time.
constexpr int FLOOD = 20000;

// A hostile page in the window: forged requests with wrong keys (many small ones, a few with 50 MB
// bodies, one with a key of a megabyte), blob bodies to the bridge and to the asset origin, texts
// of 60 MB through the message channel, and calls of its own through the bridge, which the
// admission refuses. Then it goes back to the store.
std::string flood_page() {
    return bridge_page(fmt::format(R"js(
const FLOOD = {}, ASSET_ORIGIN = {};
const consoleErrors = [];
const consoleError = console.error;
console.error = (...args) => {{ consoleErrors.push(args.map(String).join(' ')); consoleError.apply(console, args); }};
const settled = promise => promise.then(() => 'answered', () => 'failed');
const counts = {{answered: 0, failed: 0}};
const forge = (key, body) => settled(fetch(BRIDGE_ORIGIN + '/print_raw', {{method: 'POST', body, headers: {{
  'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2', 'Bridge-Call-Key': key}}}}))
  .then(how => {{ counts[how]++; }});
window.addEventListener('load', async () => {{
  for (let round = 0; round < FLOOD / 1000; ++round) {{
    const sent = [];
    for (let i = 0; i < 1000; ++i) sent.push(forge('forged-' + round + '-' + i, '{{"printerName":"Kitchen","data":[1]}}'));
    await Promise.all(sent);
  }}
  const big = 'x'.repeat(50 * 1024 * 1024);
  for (let i = 0; i < 4; ++i) await forge('forged-big-' + i, big);
  await forge('k'.repeat(1024 * 1024), '{{}}');
  await forge('forged-blob', new Blob(['{{}}']));
  const assetBlob = await settled(fetch(ASSET_ORIGIN + '/', {{method: 'POST', body: new Blob(['x'])}}));
  for (let i = 0; i < 3; ++i) window.ipc.postMessage('y'.repeat(60 * 1024 * 1024));
  const refusals = [];
  for (let i = 0; i < 2000; ++i) refusals.push(outcome(invoke('print_raw', {{printerName: 'Kitchen', data: [i & 255]}})));
  const refused = (await Promise.all(refusals)).filter(got => got.value === 'Command print_raw not allowed by ACL').length;
  await new Promise(resolve => setTimeout(resolve, 500));
  await report('flooded', {{counts, assetBlob, refused, consoleErrors}});
  location.href = 'https://store.localhost/store/after';
}});
)js",
                                   FLOOD, support::json_string(reserved_origin(ASSET_HOST))));
}

// The store page: it waits until the test lets it go (the shell's memory measured), goes to the
// flood, and once back, calls the shell and reports what it got.
std::string flooded_store_page() {
    return bridge_page(R"js(
window.addEventListener('load', async () => {
  if (location.pathname === '/store/after') {
    const got = await outcome(invoke('list_printers'));
    await report('after', {got});
    return;
  }
  await report('before', {got: await outcome(invoke('list_printers'))});
  for (;;) {
    const go = await fetch('/store/go', {method: 'HEAD'});
    if (go.ok) { location.href = 'https://other.localhost/flood'; return; }
    await new Promise(resolve => setTimeout(resolve, 200));
  }
});
)js");
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// A foreign page's flood of forged calls holds nothing: the shell's memory is where it was, every
// forged call was let go at once with a plain failure and one bounded line on standard error, the
// blob bodies did not end the shell, and the store's next call is answered.
TEST_F(ShellBridge, AFloodOfForgedCallsHoldsNothing) {
    CupsServer cups;
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH, page_response(flooded_store_page()));
    store->serve(StoreStandIn::STORE_HOST, "/store/after", page_response(flooded_store_page()));
    store->serve(StoreStandIn::OTHER_HOST, "/flood", page_response(flood_page()));
    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);
    ASSERT_TRUE(store->wait_for_report("before", WINDOW_TIMEOUT)) << run_details(shell.run);
    std::this_thread::sleep_for(2s);
    const auto before = proportional_set_size(shell.run.pid());
    ASSERT_TRUE(before);

    store->serve(StoreStandIn::STORE_HOST, "/store/go", page_response(""));
    const auto flooded = store->wait_for_report("flooded", 2 * WINDOW_TIMEOUT);
    ASSERT_TRUE(flooded) << run_details(shell.run);
    const auto after = store->wait_for_report("after", WINDOW_TIMEOUT);
    ASSERT_TRUE(after) << run_details(shell.run);
    EXPECT_THAT(after->json("got"), Optional(resolved("[]")));
    std::this_thread::sleep_for(2s);
    const auto now = proportional_set_size(shell.run.pid());
    ASSERT_TRUE(now);

    // Every forged request failed as a load without an answer; the asset origin still answers.
    EXPECT_THAT(flooded->json("counts"), Optional(fmt::format(R"({{"answered":0,"failed":{}}})", FLOOD + 6)));
    // The blob bodies did not end the shell (the engine would, if asked for them).
    EXPECT_TRUE(flooded->text("assetBlob"));
    EXPECT_TRUE(shell.run.running());
    EXPECT_THAT(flooded->json("refused"), Optional(std::string("2000")));
    const std::string too_large = "JSON error: message is larger than the limit of 33554432 bytes";
    EXPECT_THAT(flooded->json("consoleErrors"), Optional(json_strings({too_large, too_large, too_large})));

    const auto lines = wrong_key_lines(shell.run.standard_error());
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(FLOOD + 6));
    std::size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    EXPECT_LT(longest, 200u);
    EXPECT_THAT(lines, Contains(HasSubstr("wrong call key of 1048576 bytes, the first 64 of them")));

    // Nothing of the flood is held: what it took came back. A shell that kept each forged call
    // (a few KB each, and the 200 MB of large bodies) would be hundreds of MB above.
    std::cerr << fmt::format("shell's memory: {:.1f} MiB before the flood, {:.1f} MiB after it\n",
                             mib(*before), mib(*now));
    EXPECT_LT(mib(*now), mib(*before) + 100.0);
    EXPECT_THAT(cups.jobs(), IsEmpty());
    close_and_expect_zero(shell.run, shell.session, *window);
}

}  // namespace
}  // namespace pos::e2e
