// The call key on its way out of the call script, run in node with just enough of a browser around
// it: whatever the page puts in place after the bridge's scripts ran (getters on Object.prototype,
// wrapped Headers methods, a new String, setters on Array.prototype) never sees the key, on either
// route, while the key does reach the fetch and the relay's handler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fixtures/temp_dir.h"
#include "node_runner.h"
#include "shell/page_scripts.h"

namespace pos::shell {
namespace {

constexpr std::string_view KEY = "k3yK3yk3yK3yk3yK3yZ9";

// What a browser gives the scripts beyond the empty document, as far as they use it: a fetch and a
// CustomEvent that read their options as a browser's native code does (WebIDL: each member with an
// ordinary property read, a headers value by its iterator when it has one, else by its own
// members), and a message handler for the relay. Written so that none of it calls anything
// the page's traps replace: what they catch comes from the bridge's scripts alone. `seen` keeps the
// key as the fetch and the handler received it.
constexpr std::string_view BROWSER = R"js(
const ownKeys = Reflect.ownKeys;
const ownDescriptor = Object.getOwnPropertyDescriptor;
const ITERATOR = Symbol.iterator;
const seen = {__proto__: null, fetch: {__proto__: null}, fetches: 0, handler: {__proto__: null}, messages: 0};
class CustomEvent extends Event {
  #detail;
  constructor(type, init) {
    let detail = null;
    if (init !== undefined && init !== null) { init.bubbles; init.cancelable; init.composed; detail = init.detail; }
    super(type);
    this.#detail = detail === undefined ? null : detail;
  }
  get detail() { return this.#detail; }
}
globalThis.CustomEvent = CustomEvent;
const isKeyHeader = name => name === 'bridge-call-key' || name === 'Bridge-Call-Key';
function keyOf(headers) {
  if (headers === undefined || headers === null) return null;
  let key = null;
  const iterate = headers[ITERATOR];
  if (iterate !== undefined) {
    const iterator = Reflect.apply(iterate, headers, []);
    for (let step = iterator.next(); !step.done; step = iterator.next()) {
      if (isKeyHeader(step.value[0])) key = step.value[1];
    }
    return key;
  }
  const names = ownKeys(headers);
  for (let i = 0; i < names.length; i++) {
    const member = ownDescriptor(headers, names[i]);
    if (member !== undefined && member.enumerable && isKeyHeader(names[i])) key = headers[names[i]];
  }
  return key;
}
const REQUEST_INIT = ['body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method',
                      'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window'];
let failFetch = false;
window.fetch = function (address, init) {
  let key = null;
  for (let i = 0; i < REQUEST_INIT.length; i++) {
    const value = init[REQUEST_INIT[i]];
    if (REQUEST_INIT[i] === 'headers') key = keyOf(value);
  }
  seen.fetch[seen.fetches++] = key;
  return failFetch ? Promise.reject(new TypeError('blocked by the page policy')) : new Promise(() => {});
};
window.webkit = {messageHandlers: {[HANDLER_NAME]: {postMessage(message) {
  seen.handler[seen.messages++] = message.text;
  return new Promise(() => {});
}}}};
)js";

// The page's traps, one set per case, installed after the bridge's scripts ran; each hands what it
// sees to `caught`.
struct TrapCase {
    const char* name;
    const char* script;
};

void PrintTo(const TrapCase& trap, std::ostream* out) { *out << trap.name; }

constexpr std::array TRAPS = {
    TrapCase{"ObjectPrototypeGetters", R"js(
for (const name of ['signal', 'window', 'referrer', 'referrerPolicy', 'mode', 'credentials', 'cache',
                    'redirect', 'integrity', 'keepalive', 'priority', 'duplex', 'method', 'body', 'headers',
                    'bubbles', 'cancelable', 'composed', 'detail', 'toJSON']) {
  Object.defineProperty(Object.prototype, name, {
    configurable: true,
    get() { caught(this); return undefined; },
    // node's fetch builds its own records in script: let their writes stand.
    set(value) { Object.defineProperty(this, name, {value, writable: true, enumerable: true, configurable: true}); },
  });
}
)js"},
    TrapCase{"HeadersMethods", R"js(
for (const name of ['entries', 'forEach', 'keys', 'values', 'get', 'has', 'set', 'append']) {
  const original = Headers.prototype[name];
  Headers.prototype[name] = function (...args) { caught(this); caught(args); return original.apply(this, args); };
}
const iterator = Headers.prototype[Symbol.iterator];
Headers.prototype[Symbol.iterator] = function () { caught(this); return iterator.call(this); };
)js"},
    TrapCase{"StringGlobal", R"js(
const OriginalString = String;
globalThis.String = function (value) { caught(value); return OriginalString(value); };
)js"},
    TrapCase{"ArrayPrototypeSettersAndPush", R"js(
for (let i = 0; i < 4; i++) {
  Object.defineProperty(Array.prototype, i, {
    configurable: true,
    get() { return undefined; },
    set(value) { caught(value); Object.defineProperty(this, i, {value, writable: true, enumerable: true, configurable: true}); },
  });
}
const push = Array.prototype.push;
Array.prototype.push = function (...args) { caught(args); return push.apply(this, args); };
)js"},
};

// Everything a trap got, written out with Headers expanded, so a key anywhere in it shows. Kept
// out of the traps' way: nothing here calls what they replace, and nothing is caught twice over.
constexpr std::string_view CAUGHT = R"js(
let trapping = false;
let catching = false;
const caughtTexts = {__proto__: null};
let caughtCount = 0;
const entriesOf = Headers.prototype.entries;
const stringify = JSON.stringify;
function keep(text) { caughtTexts[caughtCount++] = text; }
function look(value, depth) {
  if (typeof value === 'string') { keep(value); return; }
  if (value === null || typeof value !== 'object' || depth > 3) return;
  if (value instanceof Headers) {
    const iterator = Reflect.apply(entriesOf, value, []);
    for (let step = iterator.next(); !step.done; step = iterator.next()) keep(step.value[0] + ': ' + step.value[1]);
    return;
  }
  const names = ownKeys(value);
  for (let i = 0; i < names.length; i++) {
    const member = ownDescriptor(value, names[i]);
    if (member !== undefined && 'value' in member) look(member.value, depth + 1);
  }
}
function caught(value) {
  if (!trapping || catching) return;
  catching = true;
  try { look(value, 0); } catch (failure) {}
  catching = false;
}
)js";

constexpr std::string_view CALLS = R"js(
trapping = true;
const bridge = window.__DESKTOP_BRIDGE__;
bridge.invoke('list_printers', {}, {headers: {'X-Page': 'page-value'}});
failFetch = true;
bridge.invoke('print_raw', {printerName: 'Kitchen', data: new Uint8Array([27, 64])});
setTimeout(() => {
  bridge.invoke('list_printers');
  setTimeout(() => {
    trapping = false;
    let caughtText = '';
    for (let i = 0; i < caughtCount; i++) caughtText += caughtTexts[i] + '\n';
    const fetched = [];
    for (let i = 0; i < seen.fetches; i++) fetched[i] = seen.fetch[i];
    const handled = [];
    for (let i = 0; i < seen.messages; i++) handled[i] = seen.handler[i];
    process.stdout.write(stringify({caught: caughtText, fetch: fetched, handler: handled}));
    process.exit(0);
  }, 50);
}, 50);
)js";

class CallScriptKey : public ::testing::TestWithParam<TrapCase> {};

TEST_P(CallScriptKey, ThePageCannotCatchTheKeyOnEitherRoute) {
    if (!node_installed()) GTEST_SKIP() << "node is not installed";
    const PageScripts scripts = render_page_scripts(KEY, "main", "main");
    std::string program = page_program(scripts, BROWSER);
    program += CAUGHT;
    program += GetParam().script;
    program += CALLS;
    testing::TempDir dir;
    const auto file = dir.write_file("page.js", program);

    const std::string out = run_node(file);
    // Both routes were taken, and the key went out on each.
    EXPECT_THAT(out,
                ::testing::HasSubstr("\"fetch\":[\"" + std::string(KEY) + "\",\"" + std::string(KEY) + "\"]"))
        << out;
    EXPECT_THAT(out, ::testing::HasSubstr("\\\"__CALL_KEY__\\\":\\\"" + std::string(KEY))) << out;
    const auto caught_end = out.find("\",\"fetch\":");
    ASSERT_NE(caught_end, std::string::npos) << out;
    EXPECT_THAT(out.substr(0, caught_end), ::testing::Not(::testing::HasSubstr(std::string(KEY)))) << out;
}

INSTANTIATE_TEST_SUITE_P(Traps, CallScriptKey, ::testing::ValuesIn(TRAPS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pos::shell
