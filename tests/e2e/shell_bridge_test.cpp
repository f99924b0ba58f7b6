// The script bridge end to end: store pages of the stand-in call the shell's commands through the
// bridge's two routes, and the commands reach a private print server and loopback listeners.

#include <fmt/core.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

#include "bridge_pages.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"
#include "shell_test_base.h"
#include "support/json_writer.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;

// ---- The commands through the request route ----

// The store page prints to a raw queue of the private print server and to a TCP listener, lists
// the server's queues, and gets a command's failure as its message text.
TEST_F(ShellBridge, CommandsReachThePrintServerAndTheListenerAndFailuresArriveAsText) {
    LoopbackListener kitchen_printer;
    LoopbackListener network_printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", kitchen_printer);
    cups.add_raw_queue("Front_Desk", kitchen_printer);

    // A cross-origin-isolated page: the bridge's answers carry what such a page needs to read them.
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH,
                 page_response(bridge_page(fmt::format(R"js(
window.addEventListener('load', async () => {{
  const list = await outcome(invoke('list_printers'));
  const queued = await outcome(invoke('print_raw', {{
    printerName: 'Kitchen', data: Uint8Array.from({{length: 256}}, (_, i) => i)}}));
  const sent = await outcome(invoke('print_tcp_raw', {{
    host: '127.0.0.1', port: {}, data: Uint8Array.from({{length: 300}}, (_, i) => (i * 7 + 3) & 255)}}));
  const unknown = await outcome(invoke('print_raw', {{printerName: 'Nope', data: new Uint8Array([27, 64])}}));
  const badArgument = await outcome(invoke('print_tcp_raw', {{host: '127.0.0.1', port: 9100.5, data: [1]}}));
  report('results', {{list, queued, sent, unknown, badArgument, warnings: fallbackWarnings(),
                      isolated: window.crossOriginIsolated}});
}});
)js",
                                                       network_printer.port())),
                               CROSS_ORIGIN_ISOLATED));
    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);
    const auto results = store->wait_for_report("results", WINDOW_TIMEOUT);
    ASSERT_TRUE(results) << run_details(shell.run);

    EXPECT_THAT(results->json("list"), Optional(resolved(json_strings(cups.queues()))));
    EXPECT_THAT(results->json("queued"), Optional(resolved("null")));
    EXPECT_THAT(results->json("sent"), Optional(resolved("null")));
    EXPECT_THAT(
        results->json("unknown"),
        Optional(rejected("Cannot open printer \"Nope\": The printer name is invalid. (0x80070709)")));
    EXPECT_THAT(
        results->json("badArgument"),
        Optional(rejected("invalid args `port` for command `print_tcp_raw`: invalid type: floating point "
                          "`9100.5`, expected u16")));
    // Every call went by the request route.
    EXPECT_THAT(results->json("warnings"), Optional(std::string("0")));
    EXPECT_THAT(results->json("isolated"), Optional(std::string("true")));

    std::vector<std::uint8_t> all_bytes(256);
    std::iota(all_bytes.begin(), all_bytes.end(), 0);
    const auto jobs = cups.settled_jobs();
    ASSERT_EQ(jobs.size(), 1u) << cups.log();
    EXPECT_EQ(jobs[0].queue, "Kitchen");
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
    const auto printed = kitchen_printer.wait_for_connections(1, WINDOW_TIMEOUT);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].bytes, all_bytes);

    std::vector<std::uint8_t> pattern(300);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>((i * 7 + 3) & 255);
    const auto streamed = network_printer.wait_for_connections(1, WINDOW_TIMEOUT);
    ASSERT_EQ(streamed.size(), 1u);
    EXPECT_EQ(streamed[0].bytes, pattern);
    EXPECT_TRUE(streamed[0].closed_cleanly);

    // Once means once: a repeat would show as a second job or connection within a few seconds.
    EXPECT_EQ(kitchen_printer.wait_for_connections(2, 3s).size(), 1u);
    EXPECT_EQ(network_printer.wait_for_connections(2, 0s).size(), 1u);
    EXPECT_EQ(cups.jobs().size(), 1u);
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- The call key and raw payloads ----

// A call forged by the page, by either route, with a key that is not the run's: no answer (a request
// fails as a load that got none), the command does not run, and standard error gets one line per
// call with the key received. A payload that is itself a byte array travels as raw bytes.
TEST_F(ShellBridge, ACallWithAWrongKeyGetsNoAnswerAndRunsNothingAndBytePayloadsTravelAsBytes) {
    LoopbackListener network_printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", network_printer);

    auto store = start_store(bridge_page(fmt::format(R"js(
const PORT = {};
const CHANNEL_FETCH = 'plugin:bridge|fetch_channel';
window.addEventListener('load', async () => {{
  const forgedRequest = fetch(BRIDGE_ORIGIN + '/print_tcp_raw', {{
    method: 'POST',
    headers: {{'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
               'Bridge-Call-Key': 'forged-request-key-1'}},
    body: JSON.stringify({{host: '127.0.0.1', port: PORT, data: [1, 2, 3]}})}});
  window.__DESKTOP_BRIDGE__.callbacks.set(3, () => report('forged-message-answered', {{}}));
  window.__DESKTOP_BRIDGE__.callbacks.set(4, () => report('forged-message-answered', {{}}));
  window.ipc.postMessage(JSON.stringify({{
    cmd: 'print_tcp_raw', callback: 3, error: 4, options: {{requestRouteBlocked: true}},
    payload: {{host: '127.0.0.1', port: PORT, data: [4, 5, 6]}}, __CALL_KEY__: 'forged-message-key-2'}}));
  // A message that is not JSON: the shell writes its complaint to this document's console.
  const consoleErrors = [];
  const consoleError = console.error;
  console.error = (...args) => {{ consoleErrors.push(args.map(String).join(' ')); consoleError.apply(console, args); }};
  window.ipc.postMessage('{{not json');
  // Requests of the page's own that the route answers itself, readable by the page.
  const asText = response => response.text().then(text => ({{status: response.status, text}}));
  const get = await outcome(fetch(BRIDGE_ORIGIN + '/list_printers').then(asText));
  const keyless = await outcome(fetch(BRIDGE_ORIGIN + '/list_printers', {{
    method: 'POST', headers: {{'Content-Type': 'application/json'}}, body: '{{}}'}}).then(asText));
  const bytesToPrint = await outcome(invoke('print_raw', new Uint8Array([27, 64])));
  const bytesToList = await outcome(invoke('list_printers', new Uint8Array([1, 2, 3])));
  const bufferToList = await outcome(invoke('list_printers', new Uint8Array([9]).buffer));
  // The built-in command that hands over parked answers: nothing is parked for this page.
  const channelWithout = await outcome(invoke(CHANNEL_FETCH, {{}}));
  const channelEmpty = await outcome(invoke(CHANNEL_FETCH, {{}}, {{headers: {{'Bridge-Channel-Id': '0'}}}}));
  const forged = await outcome(forgedRequest, 5000);
  report('results', {{forged, bytesToPrint, bytesToList, bufferToList, get, keyless, consoleErrors,
                      channelWithout, channelEmpty}});
}});
)js",
                                                     network_printer.port())));
    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);
    const auto results = store->wait_for_report("results", WINDOW_TIMEOUT);
    ASSERT_TRUE(results) << run_details(shell.run);

    EXPECT_THAT(results->json("forged"), Optional(LOAD_FAILED));
    EXPECT_THAT(
        results->json("bytesToPrint"),
        Optional(rejected("invalid args `printerName` for command `print_raw`: command print_raw "
                          "expected a value for key printerName but the IPC call used a bytes payload")));
    EXPECT_THAT(results->json("bytesToList"), Optional(resolved(R"(["Kitchen"])")));
    EXPECT_THAT(results->json("bufferToList"), Optional(resolved(R"(["Kitchen"])")));
    EXPECT_THAT(results->json("channelWithout"), Optional(rejected("missing channel id header")));
    EXPECT_THAT(results->json("channelEmpty"), Optional(rejected("data not found")));
    EXPECT_THAT(results->json("get"),
                Optional(resolved(R"({"status":405,"text":"only POST and OPTIONS are allowed"})")));
    EXPECT_THAT(results->json("keyless"),
                Optional(resolved(R"({"status":500,"text":"missing Bridge-Call-Key header"})")));
    const auto console_errors = results->json("consoleErrors").value_or("");
    EXPECT_THAT(console_errors, HasSubstr("\"JSON error: ")) << console_errors;
    EXPECT_FALSE(store->wait_for_report("forged-message-answered", 0ms));
    EXPECT_THAT(network_printer.wait_for_connections(1, 0ms), IsEmpty());
    EXPECT_THAT(cups.jobs(), IsEmpty());
    EXPECT_THAT(wrong_key_lines(shell.run.standard_error()),
                ElementsAre(wrong_key_line("forged-request-key-1"), wrong_key_line("forged-message-key-2")))
        << shell.run.standard_error();
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- Other origins ----

// Frames of another site inside the store page, and a page of another site in the window itself,
// are refused on both routes; the store page itself is admitted. Nothing is printed.
TEST_F(ShellBridge, FramesAndPagesOfAnotherSiteAreRefusedOnBothRoutes) {
    LoopbackListener kitchen_printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", kitchen_printer);

    // Each page of the other site calls print_raw once and reports what it got and whether its
    // request route had failed (then the call went as a message).
    const std::string other_script = R"js(
window.addEventListener('load', async () => {
  const got = await outcome(invoke('print_raw', {printerName: 'Kitchen', data: new Uint8Array([27, 64])}));
  await report('refusal', {href: location.href, got, warnings: fallbackWarnings(), violations});
  if (window.parent !== window) window.parent.postMessage('done', '*');
  else if (location.pathname === '/away') location.href = '/away-blocked';
});
)js";
    auto store = start_store(bridge_page(R"js(
let done = 0;
window.addEventListener('message', async event => {
  if (event.data !== 'done' || ++done < 3) return;
  const own = await outcome(invoke('list_printers'));
  await report('store', {own});
  location.href = 'https://other.localhost/away';
});
)js",
                                         R"html(<iframe src="https://other.localhost/frame"></iframe>
<iframe src="https://other.localhost/frame-blocked"></iframe>
<iframe sandbox="allow-scripts" src="/store/sandboxed"></iframe>)html"));
    const auto other_page = bridge_page(other_script);
    store->serve(StoreStandIn::OTHER_HOST, "/frame", page_response(other_page));
    // A frame of the store's own address, sandboxed into an opaque origin: its requests carry the
    // Origin "null".
    store->serve(StoreStandIn::STORE_HOST, "/store/sandboxed", page_response(bridge_page(R"js(
window.addEventListener('load', async () => {
  const got = await outcome(invoke('print_raw', {printerName: 'Kitchen', data: new Uint8Array([27, 64])}));
  await report('opaque', {got});
  window.parent.postMessage('done', '*');
});
)js")));
    store->serve(StoreStandIn::OTHER_HOST, "/frame-blocked", page_response(other_page, CONNECT_SELF_ONLY));
    store->serve(StoreStandIn::OTHER_HOST, "/away", page_response(other_page));
    store->serve(StoreStandIn::OTHER_HOST, "/away-blocked", page_response(other_page, CONNECT_SELF_ONLY));

    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);

    const std::string refusal = rejected("Command print_raw not allowed by ACL");
    std::map<std::string, PageReport> by_page;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto report = store->wait_for_report("refusal", WINDOW_TIMEOUT, i);
        ASSERT_TRUE(report) << "only " << i << " pages of the other site reported\n"
                            << run_details(shell.run);
        EXPECT_EQ(report->host, StoreStandIn::OTHER_HOST);
        by_page[report->text("href").value_or("")] = *report;
    }
    for (const auto& [path, by_message] : {std::pair{"/frame", false}, std::pair{"/frame-blocked", true},
                                           std::pair{"/away", false}, std::pair{"/away-blocked", true}}) {
        SCOPED_TRACE(path);
        const auto found = by_page.find(fmt::format("https://{}{}", StoreStandIn::OTHER_HOST, path));
        ASSERT_NE(found, by_page.end());
        EXPECT_THAT(found->second.json("got"), Optional(refusal));
        // The blocked pages' calls went as messages after their request had failed.
        EXPECT_THAT(found->second.json("warnings"), Optional(std::string(by_message ? "1" : "0")));
        EXPECT_THAT(found->second.json("violations"), Optional(std::string(by_message ? "1" : "0")));
    }
    const auto opaque = store->wait_for_report("opaque", 0ms);
    ASSERT_TRUE(opaque);
    EXPECT_THAT(opaque->json("got"), Optional(rejected("Origin header is not a valid URL")));
    const auto own = store->wait_for_report("store", 0ms);
    ASSERT_TRUE(own);
    EXPECT_THAT(own->json("own"), Optional(resolved(R"(["Kitchen"])")));
    EXPECT_THAT(kitchen_printer.wait_for_connections(1, 0ms), IsEmpty());
    EXPECT_THAT(cups.jobs(), IsEmpty());
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- The message route ----

// A store page whose policy blocks the request route: its first call fails by request and is sent
// again as a message, every later call goes as a message at once, a long printer list arrives
// whole, and a failure still arrives as its text. A reload tries the request route again.
TEST_F(ShellBridge, AfterTheRequestRouteFailsCallsGoAsMessagesUntilTheNextLoad) {
    LoopbackListener printer;
    CupsServer cups;
    // Long names, so that the list's JSON text is well over 10,240 bytes.
    for (int i = 0; i < 90; ++i) {
        cups.add_raw_queue(fmt::format("Till-{:02}-{}", i, std::string(119, "abcdefghij"[i % 10])), printer);
    }
    const auto queues = cups.queues();
    const auto list_json = json_strings(queues);
    ASSERT_GT(list_json.size(), 10240u);

    // A job of 200,000 bytes goes to the listener as a message too, once per load.
    LoopbackListener network_printer;
    Response login = page_response(bridge_page(fmt::format(R"js(
window.addEventListener('load', async () => {{
  const loadNumber = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', String(loadNumber));
  const first = await outcome(invoke('list_printers'));
  const unknown = await outcome(invoke('print_raw', {{printerName: 'Nope', data: new Uint8Array([27, 64])}}));
  const sent = await outcome(invoke('print_tcp_raw', {{
    host: '127.0.0.1', port: {}, data: Uint8Array.from({{length: 200000}}, (_, i) => (i * 31 + loadNumber) & 255)}}));
  const again = await outcome(invoke('list_printers'));
  await report('round', {{loadNumber, first, unknown, sent, again, warnings: fallbackWarnings(), violations}});
  if (loadNumber === 1) location.reload();
}});
)js",
                                                           network_printer.port())),
                                   CONNECT_SELF_ONLY);
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH, login);

    ShellOnOwnX shell(shell_printing_to(cups));
    const auto window = shell.session.wait_for_window(shell.run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(shell.run);

    for (std::size_t load = 0; load < 2; ++load) {
        SCOPED_TRACE(fmt::format("load {}", load + 1));
        const auto round = store->wait_for_report("round", WINDOW_TIMEOUT, load);
        ASSERT_TRUE(round) << run_details(shell.run);
        EXPECT_THAT(round->json("loadNumber"), Optional(std::to_string(load + 1)));
        EXPECT_THAT(round->json("first"), Optional(resolved(list_json)));
        EXPECT_THAT(round->json("again"), Optional(resolved(list_json)));
        EXPECT_THAT(round->json("sent"), Optional(resolved("null")));
        EXPECT_THAT(
            round->json("unknown"),
            Optional(rejected("Cannot open printer \"Nope\": The printer name is invalid. (0x80070709)")));
        // One blocked request per load: the first call's. The later calls of the load went as
        // messages straight away; the reloaded page tried a request first again.
        EXPECT_THAT(round->json("violations"), Optional(std::string("1")));
        EXPECT_THAT(round->json("warnings"), Optional(std::string("1")));
    }
    const auto streamed = network_printer.wait_for_connections(2, WINDOW_TIMEOUT);
    ASSERT_EQ(streamed.size(), 2u);
    for (std::size_t load = 0; load < 2; ++load) {
        std::vector<std::uint8_t> expected(200000);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<std::uint8_t>((i * 31 + load + 1) & 255);
        EXPECT_EQ(streamed[load].bytes, expected) << "load " << load + 1;
    }
    EXPECT_THAT(cups.jobs(), IsEmpty());
    close_and_expect_zero(shell.run, shell.session, *window);
}

// ---- The call key ----

// Tries, from the page, to catch the call key on its way out: getters on Object.prototype for the
// members that the engine looks up in a fetch's and an event's options, and wrappers of the Headers
// methods by which the engine reads a Headers object. Every text that passes is collected. Two
// probes of the page's own show that the traps do catch what passes through them.
constexpr std::string_view KEY_TRAPS = R"js(
const caught = [];
let trapping = true;  // off while the page reports what it caught
const headersEntries = Headers.prototype.entries;
function look(object) {
  if (!trapping) return;
  try {
    if (object instanceof Headers) {
      for (const [name, value] of headersEntries.call(object)) caught.push(name + ': ' + value);
      return;
    }
    for (const name of Object.keys(object)) {
      const value = object[name];
      if (typeof value === 'string') caught.push(name + '=' + value);
      else if (value instanceof Headers) look(value);
      else if (value !== null && typeof value === 'object' && !ArrayBuffer.isView(value)) {
        for (const inner of Object.keys(value)) caught.push(name + '.' + inner + '=' + String(value[inner]));
      }
    }
  } catch (failure) {}
}
for (const name of ['signal', 'window', 'referrer', 'referrerPolicy', 'mode', 'credentials', 'cache',
                    'redirect', 'integrity', 'keepalive', 'priority', 'duplex', 'bubbles', 'cancelable',
                    'composed', 'toJSON']) {
  Object.defineProperty(Object.prototype, name, {configurable: true, get() { look(this); return undefined; }});
}
for (const name of ['entries', 'forEach', 'keys', 'values', 'get', 'has']) {
  const original = Headers.prototype[name];
  Headers.prototype[name] = function (...args) { look(this); return original.apply(this, args); };
}
const originalIterator = Headers.prototype[Symbol.iterator];
Headers.prototype[Symbol.iterator] = function () { look(this); return originalIterator.call(this); };
fetch('/probe', {method: 'POST', headers: new Headers({'X-Probe': 'probe-header'}), body: 'probe'});
new CustomEvent('probe', {detail: 'probe-detail'});
)js";

// The page that a test writes once it knows a run's key: it calls list_printers by a request of its
// own that carries that key, and reports the answer, or how the request failed.
std::string keyed_page(std::string_view key) {
    return bridge_page(fmt::format(R"js(
const KEY = {};
window.addEventListener('load', () => {{
  fetch(BRIDGE_ORIGIN + '/list_printers', {{
    method: 'POST',
    headers: {{'Content-Type': 'application/json', 'Bridge-Callback': '7', 'Bridge-Error': '8', 'Bridge-Call-Key': KEY}},
    body: '{{}}'}})
  .then(async response => report('keyed', {{status: response.status, bridgeResponse: response.headers.get('Bridge-Response'),
                                            body: await response.text()}}),
        failure => report('keyed', {{failure: String(failure)}}));
}});
)js",
                                   support::json_string(key)));
}

// Each run has a key of its own, which the page cannot catch on its way out by either route; the
// key read from one run's memory opens that run's request route, and no longer the next run's.
TEST_F(ShellBridge, EachRunHasItsOwnCallKeyThatThePageCannotCatch) {
    LoopbackListener printer;
    CupsServer cups;
    cups.add_raw_queue("Kitchen", printer);

    // The policy makes the first call fail by request and go again as a message: both routes pass
    // the traps. Then the page waits for the keyed page and goes there.
    Response login = page_response(bridge_page(std::string(KEY_TRAPS) + R"js(
window.addEventListener('load', async () => {
  const got = await outcome(invoke('list_printers', {}, {headers: {'X-Page-Header': 'page-value'}}));
  trapping = false;
  await report('caught', {got, caught, warnings: fallbackWarnings()});
  for (;;) {
    const keyed = await fetch('/store/keyed', {method: 'HEAD'});
    if (keyed.ok) { location.href = '/store/keyed'; return; }
    await new Promise(resolve => setTimeout(resolve, 200));
  }
});
)js"),
                                   CONNECT_SELF_ONLY);
    auto store = std::make_unique<StoreStandIn>(sandbox());
    store->serve(StoreStandIn::STORE_HOST, START_PATH, login);
    XvfbServer x;
    XSession session(x.display());
    UserFolders user;

    const auto expect_key_not_caught = [&](const std::string& key) {
        const auto caught = store->wait_for_report("caught", WINDOW_TIMEOUT);
        ASSERT_TRUE(caught);
        EXPECT_THAT(caught->json("got"), Optional(resolved(R"(["Kitchen"])")));
        EXPECT_THAT(caught->json("warnings"), Optional(std::string("1")));
        const auto texts = caught->json("caught").value_or("");
        EXPECT_THAT(texts, HasSubstr("x-probe: probe-header"));
        EXPECT_THAT(texts, HasSubstr("detail=probe-detail"));
        EXPECT_THAT(texts, Not(HasSubstr(key)));
    };

    std::string first_key;
    {
        ShellRun first(shell_on(x, shell_printing_to(cups)), user);
        const auto window = session.wait_for_window(first.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
        ASSERT_TRUE(window) << run_details(first);
        ASSERT_TRUE(store->wait_for_report("caught", WINDOW_TIMEOUT)) << run_details(first);
        const auto key = call_key_of(first);
        ASSERT_TRUE(key) << "the call script's key is not in the shell's memory";
        first_key = *key;
        expect_key_not_caught(first_key);

        store->serve(StoreStandIn::STORE_HOST, "/store/keyed", page_response(keyed_page(first_key)));
        const auto keyed = store->wait_for_report("keyed", WINDOW_TIMEOUT);
        ASSERT_TRUE(keyed) << run_details(first);
        EXPECT_THAT(keyed->json("status"), Optional(std::string("200")));
        EXPECT_THAT(keyed->text("bridgeResponse"), Optional(std::string("ok")));
        EXPECT_THAT(keyed->text("body"), Optional(std::string(R"(["Kitchen"])")));
        EXPECT_THAT(wrong_key_lines(first.standard_error()), IsEmpty());
        EXPECT_THAT(first.standard_error(), Not(HasSubstr(first_key)));
        close_and_expect_zero(first, session, *window);
    }

    store->clear_records();
    ShellRun second(shell_on(x, shell_printing_to(cups)), user);
    const auto window = session.wait_for_window(second.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    ASSERT_TRUE(window) << run_details(second);
    ASSERT_TRUE(store->wait_for_report("caught", WINDOW_TIMEOUT)) << run_details(second);
    const auto second_key = call_key_of(second);
    ASSERT_TRUE(second_key) << "the call script's key is not in the shell's memory";
    EXPECT_NE(*second_key, first_key);
    expect_key_not_caught(*second_key);

    // The first run's key is a wrong key now: the request gets no answer of the bridge.
    const auto keyed = store->wait_for_report("keyed", WINDOW_TIMEOUT);
    ASSERT_TRUE(keyed) << run_details(second);
    EXPECT_THAT(keyed->text("failure"), Optional(std::string("TypeError: Load failed")));
    EXPECT_THAT(wrong_key_lines(second.standard_error()), ElementsAre(wrong_key_line(first_key)));
    EXPECT_THAT(second.standard_error(), Not(HasSubstr(*second_key)));
    EXPECT_THAT(cups.jobs(), IsEmpty());
    close_and_expect_zero(second, session, *window);
}

}  // namespace
}  // namespace pos::e2e
