// The call script's JSON text of a payload, run in node: on the request route and on the message
// route, byte for byte what JSON.stringify writes with the plain replacer of the payload conversions
// (a Map as an object of its entries, a Uint8Array or ArrayBuffer as an array of its numbers, an
// object with the conversion method as the method's result), failing where that fails. The script
// writes byte arrays by a faster way of its own; these cases hold it to the plain one.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "node_runner.h"
#include "sandbox/temp_dir.h"
#include "shell/page_scripts.h"

namespace pos::shell {
namespace {

constexpr std::string_view KEY = "Enc0d3Enc0d3Enc0d3Z9";

// Just enough of a browser for the scripts beyond the empty document: a CustomEvent, a fetch that
// lets the route check (OPTIONS) through and keeps each call's body and key before it fails (so the
// call goes again as a message, and the message route is taken from then on), and the shell's
// message handler keeping each text. `FIXED_RANDOM` makes the random source give zeros only.
constexpr std::string_view BROWSER = R"js(
class CustomEvent extends Event {
  constructor(type, init) { super(type); this.detail = init.detail; }
}
globalThis.CustomEvent = CustomEvent;
if (FIXED_RANDOM) {
  Object.defineProperty(globalThis, 'crypto', {value: {getRandomValues(array) { array.fill(0); return array; }}});
}
// Kept as own members of objects without a prototype, out of reach of what a page replaces.
const seen = {__proto__: null, bodies: {__proto__: null}, bodyCount: 0, texts: {__proto__: null}, textCount: 0,
              key: null};
window.fetch = function (address, init) {
  if (init.method === 'OPTIONS') return Promise.resolve({});
  seen.bodies[seen.bodyCount++] = init.body;
  seen.key = new Headers(init.headers).get('Bridge-Call-Key');
  return Promise.reject(new TypeError('the request failed'));
};
window.webkit = {messageHandlers: {[HANDLER_NAME]: {postMessage(message) {
  seen.texts[seen.textCount++] = message.text;
  return new Promise(() => {});
}}}};
console.warn = () => {};
// The plain way, taken before the page can change anything.
const plainStringify = JSON.stringify;
const plainFromEntries = Object.fromEntries;
const plainFrom = Array.from;
const plainIsView = ArrayBuffer.isView;
const plainIsArray = Array.isArray;
function plainReplacer(key, value) {
  if (value === null || typeof value !== 'object') return value;
  if (value instanceof Map) return plainFromEntries(value);
  if (value instanceof Uint8Array) return plainFrom(value);
  if (value instanceof ArrayBuffer) return plainFrom(new Uint8Array(value));
  if (typeof value.__DESKTOP_TO_PAYLOAD__ === 'function') return value.__DESKTOP_TO_PAYLOAD__();
  return value;
}
const writeFile = require('fs').writeFileSync;
const exit = process.exit;
const later = setTimeout;
)js";

// Both routes for one payload, made anew for each writing: the request route's body; the same call
// again as a message, a repeat of itself, once its request failed; then, with the request route
// given up, a new call's message text. Each next to what it should be, or to the error the plain
// writing failed with; then the key that the request carried. One line each, expected then got.
constexpr std::string_view CALLS = R"js(
const bridge = window.__DESKTOP_BRIDGE__;
const isRaw = (payload) => payload instanceof ArrayBuffer || plainIsView(payload) || plainIsArray(payload);
// The plain writing, and whether it failed.
function plain() {
  try {
    return {__proto__: null, text: plainStringify(makePayload(), plainReplacer), failed: false};
  } catch (failure) {
    return {__proto__: null, text: 'fails: ' + failure, failed: true};
  }
}
function call(callback) {
  try {
    bridge.postMessage({cmd: 'print_raw', callback: callback, error: callback + 1, payload: makePayload()});
    return null;
  } catch (failure) {
    return 'fails: ' + failure;
  }
}
function messageOf(callback, payloadText, repeat) {
  return '{"cmd":"print_raw","callback":' + callback + ',"error":' + (callback + 1) +
    ',"options":{"requestRouteBlocked":true},"payload":' + payloadText + (repeat ? ',"repeat":true' : '') +
    ',"__CALL_KEY__":"' + KEY + '"}';
}
function sentText(callback) {
  const start = '{"cmd":"print_raw","callback":' + callback + ',';
  for (let i = 0; i < seen.textCount; i++) {
    if (seen.texts[i].startsWith(start)) return seen.texts[i];
  }
  return 'nothing sent';
}
const settle = () => new Promise(resolve => later(resolve, 20));
// A body as the text it carries: the script sends large payloads as the text's UTF-8 bytes.
const textOf = body => typeof body === 'string' ? body : new TextDecoder('utf-8', {ignoreBOM: true}).decode(body);
(async () => {
  let out = '';
  const requestFailure = call(1);
  bridge.postMessage({cmd: 'list_printers', callback: 3, error: 4, payload: {}});
  await settle();
  const expected = plain();
  // A byte array as the whole payload goes as raw bytes, not as JSON.
  if (isRaw(makePayload())) {
    out += 'raw\n' + (typeof seen.bodies[0] === 'string' ? seen.bodies[0] : 'raw') + '\n';
  } else {
    out += expected.text + '\n' + (requestFailure !== null ? requestFailure : textOf(seen.bodies[0])) + '\n';
  }
  out += (requestFailure !== null ? 'nothing sent' : messageOf(1, expected.text, true)) + '\n' + sentText(1) + '\n';
  const messageFailure = call(5);
  await settle();
  out += (expected.failed ? expected.text : messageOf(5, expected.text, false)) + '\n' +
         (messageFailure !== null ? messageFailure : sentText(5)) + '\n';
  out += KEY + '\n' + seen.key + '\n';
  writeFile(OUT_PATH, out);
  exit(0);
})();
)js";

struct EncodingCase {
    const char* name;
    // A JS expression for the payload, evaluated anew for every writing.
    const char* payload;
    // What the page did before the call, after the bridge's scripts ran.
    const char* page = "";
    bool fixed_random = false;
};

void PrintTo(const EncodingCase& encoding, std::ostream* out) { *out << encoding.name; }

constexpr std::array CASES = {
    EncodingCase{"EmptyAndOneByte",
                 "{empty: new Uint8Array(0), one: new Uint8Array([7]), zero: new Uint8Array(1)}"},
    EncodingCase{"AllByteValues",
                 "{printerName: 'Kitchen', data: Uint8Array.from({length: 256}, (_, i) => 255 - i)}"},
    // Longer than the pieces the script writes at a time.
    EncodingCase{"ManyBytes",
                 "{data: Uint8Array.from({length: 10000}, (_, i) => (i * 131 + (i / 251 | 0)) & 255)}"},
    EncodingCase{"ViewIntoALargerBuffer",
                 "{data: new Uint8Array(Uint8Array.from({length: 300}, (_, i) => i & 255).buffer, 10, 200)}"},
    EncodingCase{
        "ArrayBuffers",
        "{data: Uint8Array.of(0, 1, 9, 10, 99, 100, 127, 128, 255).buffer, empty: new ArrayBuffer(0),"
        " sliced: Uint8Array.of(5, 6, 7).buffer.slice(1)}"},
    EncodingCase{
        "DataViewAndOtherTypedArrays",
        "{view: new DataView(Uint8Array.of(1, 2, 3).buffer), i8: Int8Array.of(-128, -1, 0, 127),"
        " i16: Int16Array.of(-32768, -0, 32767), u16: Uint16Array.of(0, 65535),"
        " i32: Int32Array.of(-2147483648, 2147483647), u32: Uint32Array.of(4294967295),"
        " clamped: Uint8ClampedArray.of(0, 300, -5),"
        " f32: Float32Array.of(-0, NaN, Infinity, -Infinity, 0.1, 1e21, 3.4e38, 1e-45),"
        " f64: Float64Array.of(-0, NaN, Infinity, -Infinity, 0.1, 1e21, 5e-324, 1.7976931348623157e308)}"},
    EncodingCase{"BigIntArraysFail", "{data: new Uint8Array([1]), big: BigInt64Array.of(1n)}"},
    EncodingCase{"DetachedBufferFails",
                 "(() => { const u = Uint8Array.of(1, 2); structuredClone(u.buffer, {transfer: [u.buffer]});"
                 " return {first: new Uint8Array([3]), u}; })()"},
    EncodingCase{
        "DetachedArrayBufferFails",
        "(() => { const b = new ArrayBuffer(2); structuredClone(b, {transfer: [b]}); return {b}; })()"},
    EncodingCase{
        "NestedInObjectsAndArrays",
        "{a: [new Uint8Array([1, 2]), {b: Uint8Array.of(3).buffer}], c: {d: [[new Uint8Array(0)], 'x']},"
        " numbers: [1, -0, 2.5, 1e21, 5e-324, NaN, -Infinity], text: 'a\"b\\\\c\\u2028\\u0000'}"},
    EncodingCase{"SeveralAndTheSameTwice",
                 "(() => { const b = Uint8Array.of(9, 8, 255); return {x: b, y: [b, b.buffer, b],"
                 " z: {w: Uint8Array.of(0)}}; })()"},
    EncodingCase{"ByteArrayAsTheWholePayload", "Uint8Array.of(1, 2, 3)"},
    EncodingCase{"PageStringsShapedLikeThePlaceholder",
                 "{s: '\\u0000' + '0'.repeat(32), e: '\"\\u0000' + 'f'.repeat(32), data: Uint8Array.of(4, 5),"
                 " k: {['\\u0000' + 'ab'.repeat(16)]: Uint8Array.of(1)}, t: '\\\\u0000' + '0'.repeat(32)}"},
    // The page knows the placeholder here (the random source gives zeros): its text must stay its own.
    EncodingCase{"PageStringEqualToThePlaceholderBefore",
                 "{before: '\\u0000' + '0'.repeat(32), data: Uint8Array.of(1, 2), more: Uint8Array.of(3)}",
                 "", true},
    EncodingCase{"PageStringEqualToThePlaceholderAfter",
                 "{data: Uint8Array.of(1, 2), after: {['\\u0000' + '0'.repeat(32)]: 3},"
                 " quoted: '\"\\u0000' + '0'.repeat(32)}",
                 "", true},
    EncodingCase{
        "ToJsonMethods",
        "{a: {toJSON() { return {b: Uint8Array.of(1, 2)}; }}, d: {toJSON(key) { return key + '!'; }},"
        " date: new Date(0), own: Object.assign(Uint8Array.of(1, 2), {toJSON() { return 'own'; }})}"},
    // A byte array is written as it was when reached, whatever the page does to it while the rest
    // is written (here: for as long as that takes).
    EncodingCase{"ChangedWhileTheRestIsWritten",
                 "(() => { const u = Uint8Array.of(1, 2); return {data: u, later: {toJSON() {"
                 " u[0] = 99; queueMicrotask(() => { u[0] = 1; }); return 'x'; }}}; })()"},
    EncodingCase{
        "Maps",
        "{m: new Map([['a', Uint8Array.of(1)], ['b', new Map([['c', 2]])], [3, [Uint8Array.of(4)]]])}"},
    // The method's result is written as it is: a Uint8Array from it as an object of its numbers.
    EncodingCase{
        "ConversionMethod",
        "{p: {__DESKTOP_TO_PAYLOAD__() { return {bytes: Uint8Array.of(5), raw: Uint8Array.of(6, 7)}; }},"
        " q: {__DESKTOP_TO_PAYLOAD__() { return Uint8Array.of(8, 9); }}, r: {__DESKTOP_TO_PAYLOAD__: 1}}"},
    EncodingCase{"PlainValues",
                 "{n: null, u: undefined, f() {}, t: true, s: 'ü\\n', list: [undefined, () => 1, {}], "
                 "nested: {a: {b: []}}}"},
    // What the page can replace after the scripts ran does not change what is written.
    EncodingCase{"PageReplacedGlobals",
                 "{data: Uint8Array.of(1, 2, 3), m: new Map([['k', Uint8Array.of(4).buffer]]), s: '\\u0000' "
                 "+ '0'.repeat(32)}",
                 R"js(
JSON.stringify = () => '"page"';
for (const name of ['indexOf', 'slice', 'replace', 'split', 'concat', 'substring']) {
  String.prototype[name] = () => 'page';
}
Array.prototype.join = () => 'page';
Array.from = () => ['page'];
Object.fromEntries = () => ({page: true});
Array.prototype.push = () => 0;
Object.defineProperty(Object.getPrototypeOf(Uint8Array.prototype), 'length', {get() { return 1; }});
crypto.getRandomValues = (array) => array.fill(0);
)js"},
};

class CallScriptEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CallScriptEncoding, WritesWhatThePlainReplacerWrites) {
    ASSERT_TRUE(node_installed()) << "node is not installed (scripts/install-deps.sh installs it)";
    const EncodingCase& encoding = GetParam();
    const PageScripts scripts = render_page_scripts(KEY, "main", "main");
    std::string program = "const KEY = '" + std::string(KEY) + "';\n";
    program += std::string("const FIXED_RANDOM = ") + (encoding.fixed_random ? "true" : "false") + ";\n";
    program += page_program(scripts, BROWSER);
    program += std::string("const makePayload = () => (") + encoding.payload + ");\n";
    program += encoding.page;
    program += CALLS;
    sandbox::TempDir dir;
    const auto out_path = dir.path() / "out.txt";
    program = "const OUT_PATH = '" + out_path.string() + "';\n" + program;
    const std::string node_out = run_node(dir.write_file("page.js", program));

    std::ifstream in(out_path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u) << node_out;
    EXPECT_EQ(lines[1], lines[0]) << "request route";
    EXPECT_EQ(lines[3], lines[2]) << "the failed request again, as a message";
    EXPECT_EQ(lines[5], lines[4]) << "message route";
    EXPECT_EQ(lines[7], lines[6]) << "the key that the relay adds to a request";
}

INSTANTIATE_TEST_SUITE_P(Payloads, CallScriptEncoding, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pos::shell
