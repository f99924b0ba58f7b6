/*
 * Tests the command dispatcher. A call by name, with a JSON or raw byte body, is matched to
 * list_printers, print_raw or print_tcp_raw, its arguments are read, and the matching function of
 * a CommandSet runs and its result becomes the single reply. FakeCommands supplies that set and
 * records every call that reaches it. dispatch_own runs one call through dispatch_command_with and
 * checks that it was taken, answered once to the caller's address, and then released. Tables cover
 * argument errors, reader errors, well-formed arguments, long data arrays, command results and
 * names the dispatcher does not take; a last test drives the program's own entry points over the
 * real commands.
 */
#include "commands/dispatch_command.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_handler.h"
#include "commands/read_argument.h"
#include "fixtures/recorded_call.h"

namespace pos::commands {
namespace {

using testing::recorded_call;
using testing::ReplyLog;

// Stands in for the three commands: records what reaches them and answers as told.
struct FakeCommands {
    // What print_raw received. The defaulted == lets a test compare a whole vector of calls at
    // once.
    struct PrintRawCall {
        std::string printer_name;
        Payload payload;
        bool operator==(const PrintRawCall&) const = default;
    };
    struct PrintTcpRawCall {
        std::string host;
        std::uint16_t port;
        Payload payload;
        bool operator==(const PrintTcpRawCall&) const = default;
    };

    // One count or log per command; total_calls adds them so a test can assert that no command
    // ran.
    int list_printers_calls = 0;
    std::vector<PrintRawCall> print_raw_calls;
    std::vector<PrintTcpRawCall> print_tcp_raw_calls;

    // An empty list by default, so list_printers answers "[]" until a test sets another listing or
    // an error.
    CommandResult<std::vector<std::string>> listing = std::vector<std::string>{};
    // Left default-constructed, it is a success, which the dispatcher answers as "null"; tests set
    // an unexpected value to see a failure pass through.
    CommandResult<void> printing;

    int total_calls() const {
        return list_printers_calls + static_cast<int>(print_raw_calls.size() + print_tcp_raw_calls.size());
    }

    // Each lambda captures this, so the FakeCommands must outlive any dispatch that uses the set.
    // The three are given in the order list_printers, print_raw, print_tcp_raw.
    CommandSet set() {
        return CommandSet{
            [this] {
                ++list_printers_calls;
                return listing;
            },
            [this](std::string printer_name, Payload payload) {
                print_raw_calls.push_back({std::move(printer_name), std::move(payload)});
                return printing;
            },
            [this](std::string host, std::uint16_t port, Payload payload) {
                print_tcp_raw_calls.push_back({std::move(host), port, std::move(payload)});
                return printing;
            },
        };
    }
};

// With raw set, the text's bytes go over unchanged as a byte body; otherwise the text becomes a
// JSON body without being checked, which ReaderErrors relies on.
ArgumentBody body_of(std::string_view text, bool raw) {
    if (raw) return raw_body(std::vector<std::uint8_t>(text.begin(), text.end()));
    return json_body(text);
}

CommandReply rejected(std::string_view message) { return CommandReply::rejection(message); }
CommandReply succeeded(std::string_view json) { return CommandReply::success_json(std::string(json)); }

// Runs one call through the dispatcher over `commands` and checks the invariants of an own name:
// taken, answered exactly once, to the caller's address, and the call released afterwards.
CommandReply dispatch_own(FakeCommands& commands, std::string_view name, ArgumentBody body) {
    // The log is shared with the recorded call. A use count of 1 afterwards shows that the
    // dispatcher dropped its own copy.
    auto log = std::make_shared<ReplyLog>();
    const bool taken =
        dispatch_command_with(commands.set(), recorded_call(std::string(name), std::move(body), log));
    EXPECT_TRUE(taken);
    EXPECT_EQ(log.use_count(), 1) << "the call must be released once answered";
    EXPECT_EQ(log->replies.size(), 1u) << "an own call is answered exactly once";
    // With no reply, a placeholder rejection is returned so the caller's comparison fails instead
    // of reading an empty log.
    if (log->replies.empty()) return rejected("<no reply>");
    // The reply must reach the "main" window under the command's own name, with the two ids that
    // recorded_call gives the call.
    EXPECT_EQ(log->addresses.front(), (ReplyAddress{"main", std::string(name), 11, 12}));
    return log->replies.front();
}

// ---------------------------------------------------------------------------------------------
// A missing or malformed argument: the first bad one is named, and the command does not run.

struct ArgumentErrorCase {
    const char* label;
    const char* command;
    const char* body;
    // The body is handed over as raw bytes instead of JSON text.
    bool raw;
    const char* message;
};

class ArgumentErrors : public ::testing::TestWithParam<ArgumentErrorCase> {};

TEST_P(ArgumentErrors, RejectTheCallWithoutRunningTheCommand) {
    const auto& c = GetParam();
    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, c.command, body_of(c.body, c.raw)), rejected(c.message));
    // A rejected argument must stop the call before any of the three fake commands is reached.
    EXPECT_EQ(commands.total_calls(), 0);
}

// Each argument error reads as one of these prefixes, naming the argument and command, followed by
// the reader's own text.
#define PRINT_RAW_PREFIX "invalid args `printerName` for command `print_raw`: "
#define DATA_PREFIX "invalid args `data` for command `print_raw`: "
#define HOST_PREFIX "invalid args `host` for command `print_tcp_raw`: "
#define PORT_PREFIX "invalid args `port` for command `print_tcp_raw`: "

// Arguments are read in the command's own order, and the first bad one ends the reading. In
// PrinterNameInteger the data is bad too, yet only printerName is named; in
// HostNumberAndPortString only host is named.
const ArgumentErrorCase kArgumentErrors[] = {
    // Missing members: only the first missing key is named.
    {"EmptyObject", "print_raw", "{}", false,
     PRINT_RAW_PREFIX "command print_raw missing required key printerName"},
    {"PrinterNameAlone", "print_raw", R"({"printerName":"Kitchen"})", false,
     DATA_PREFIX "command print_raw missing required key data"},
    {"KeysAreCaseSensitive", "print_raw", R"({"PrinterName":"Kitchen","data":[1]})", false,
     PRINT_RAW_PREFIX "command print_raw missing required key printerName"},
    {"BodyIsAnArray", "print_raw", "[1,2,3]", false,
     PRINT_RAW_PREFIX "command print_raw missing required key printerName"},
    {"BodyIsAString", "print_raw", R"("Kitchen")", false,
     PRINT_RAW_PREFIX "command print_raw missing required key printerName"},
    {"BodyIsNull", "print_tcp_raw", "null", false,
     HOST_PREFIX "command print_tcp_raw missing required key host"},
    {"BodyIsANumber", "print_tcp_raw", "9100", false,
     HOST_PREFIX "command print_tcp_raw missing required key host"},
    {"TcpPortMissing", "print_tcp_raw", R"({"host":"10.0.0.5","data":[1]})", false,
     PORT_PREFIX "command print_tcp_raw missing required key port"},

    // A raw byte body has no keys: the command's first key is named.
    {"RawBodyOnPrintRaw", "print_raw", "\x1b@\n", true,
     PRINT_RAW_PREFIX
     "command print_raw expected a value for key printerName but the IPC call used a bytes payload"},
    {"RawBodyOnPrintTcpRaw", "print_tcp_raw", R"({"host":"h","port":9100,"data":[1]})", true,
     HOST_PREFIX "command print_tcp_raw expected a value for key host but the IPC call used a bytes payload"},

    // String arguments accept only JSON strings; the first bad argument wins.
    {"PrinterNameInteger", "print_raw", R"({"printerName":5,"data":"also bad"})", false,
     PRINT_RAW_PREFIX "invalid type: integer `5`, expected a string"},
    {"PrinterNameNull", "print_raw", R"({"printerName":null,"data":[1]})", false,
     PRINT_RAW_PREFIX "invalid type: null, expected a string"},
    {"PrinterNameBoolean", "print_raw", R"({"printerName":false,"data":[1]})", false,
     PRINT_RAW_PREFIX "invalid type: boolean `false`, expected a string"},
    {"PrinterNameFloat", "print_raw", R"({"printerName":2.5,"data":[1]})", false,
     PRINT_RAW_PREFIX "invalid type: floating point `2.5`, expected a string"},
    {"PrinterNameArray", "print_raw", R"({"printerName":["Kitchen"],"data":[1]})", false,
     PRINT_RAW_PREFIX "invalid type: sequence, expected a string"},
    {"PrinterNameObject", "print_raw", R"({"printerName":{"name":"Kitchen"},"data":[1]})", false,
     PRINT_RAW_PREFIX "invalid type: map, expected a string"},
    {"HostNumberAndPortString", "print_tcp_raw", R"({"host":1,"port":"9100","data":[1]})", false,
     HOST_PREFIX "invalid type: integer `1`, expected a string"},

    // The byte string: only an array of integers 0 to 255; the first bad element ends it.
    {"DataNull", "print_raw", R"({"printerName":"K","data":null})", false,
     DATA_PREFIX "invalid type: null, expected a sequence"},
    {"DataBase64Text", "print_raw", R"({"printerName":"K","data":"G0AK"})", false,
     DATA_PREFIX "invalid type: string \"G0AK\", expected a sequence"},
    {"DataObject", "print_raw", R"({"printerName":"K","data":{"0":27}})", false,
     DATA_PREFIX "invalid type: map, expected a sequence"},
    {"DataNumber", "print_raw", R"({"printerName":"K","data":27})", false,
     DATA_PREFIX "invalid type: integer `27`, expected a sequence"},
    {"Element256", "print_raw", R"({"printerName":"K","data":[256]})", false,
     DATA_PREFIX "invalid value: integer `256`, expected u8"},
    {"ElementMinusOne", "print_raw", R"({"printerName":"K","data":[-1]})", false,
     DATA_PREFIX "invalid value: integer `-1`, expected u8"},
    {"ElementFraction", "print_raw", R"({"printerName":"K","data":[1.5]})", false,
     DATA_PREFIX "invalid type: floating point `1.5`, expected u8"},
    {"ElementWholeFloat", "print_raw", R"({"printerName":"K","data":[7.0]})", false,
     DATA_PREFIX "invalid type: floating point `7.0`, expected u8"},
    {"ElementExponent", "print_raw", R"({"printerName":"K","data":[1e2]})", false,
     DATA_PREFIX "invalid type: floating point `100.0`, expected u8"},
    {"ElementBoolean", "print_raw", R"({"printerName":"K","data":[true]})", false,
     DATA_PREFIX "invalid type: boolean `true`, expected u8"},
    {"ElementArray", "print_raw", R"({"printerName":"K","data":[[1]]})", false,
     DATA_PREFIX "invalid type: sequence, expected u8"},
    {"ElementObject", "print_raw", R"({"printerName":"K","data":[{"a":1}]})", false,
     DATA_PREFIX "invalid type: map, expected u8"},
    {"ElementNull", "print_raw", R"({"printerName":"K","data":[null]})", false,
     DATA_PREFIX "invalid type: null, expected u8"},
    {"ElementString", "print_raw", R"({"printerName":"K","data":["27"]})", false,
     DATA_PREFIX "invalid type: string \"27\", expected u8"},
    {"ElementFourDigits", "print_raw", R"({"printerName":"K","data":[1000]})", false,
     DATA_PREFIX "invalid value: integer `1000`, expected u8"},
    {"FirstBadElementOnly", "print_raw", R"({"printerName":"K","data":[27,300,-5,"x"]})", false,
     DATA_PREFIX "invalid value: integer `300`, expected u8"},
    {"TcpDataElement", "print_tcp_raw", R"({"host":"h","port":9100,"data":[0,256]})", false,
     "invalid args `data` for command `print_tcp_raw`: invalid value: integer `256`, expected u8"},

    // The port: an integer from 0 to 65535 written without fraction or exponent.
    {"Port65536", "print_tcp_raw", R"({"host":"h","port":65536,"data":[1]})", false,
     PORT_PREFIX "invalid value: integer `65536`, expected u16"},
    {"PortMinusOne", "print_tcp_raw", R"({"host":"h","port":-1,"data":[1]})", false,
     PORT_PREFIX "invalid value: integer `-1`, expected u16"},
    {"PortWholeFloat", "print_tcp_raw", R"({"host":"h","port":9100.0,"data":[1]})", false,
     PORT_PREFIX "invalid type: floating point `9100.0`, expected u16"},
    {"PortExponent", "print_tcp_raw", R"({"host":"h","port":9.1e3,"data":[1]})", false,
     PORT_PREFIX "invalid type: floating point `9100.0`, expected u16"},
    {"PortString", "print_tcp_raw", R"({"host":"h","port":"9100","data":[1]})", false,
     PORT_PREFIX "invalid type: string \"9100\", expected u16"},
    {"PortNull", "print_tcp_raw", R"({"host":"h","port":null,"data":[1]})", false,
     PORT_PREFIX "invalid type: null, expected u16"},
    {"PortArray", "print_tcp_raw", R"({"host":"h","port":[9100],"data":[1]})", false,
     PORT_PREFIX "invalid type: sequence, expected u16"},
    {"PortLargestUnsigned", "print_tcp_raw", R"({"host":"h","port":18446744073709551615,"data":[1]})", false,
     PORT_PREFIX "invalid value: integer `18446744073709551615`, expected u16"},
    {"PortSmallestSigned", "print_tcp_raw", R"({"host":"h","port":-9223372036854775808,"data":[1]})", false,
     PORT_PREFIX "invalid value: integer `-9223372036854775808`, expected u16"},
    // Beyond 64 bits the reader gives a double.
    {"PortBeyond64Bits", "print_tcp_raw", R"({"host":"h","port":18446744073709551616,"data":[1]})", false,
     PORT_PREFIX "invalid type: floating point `1.8446744073709552e+19`, expected u16"},
};

// The fourth member of each row names its test case.
INSTANTIATE_TEST_SUITE_P(Table, ArgumentErrors, ::testing::ValuesIn(kArgumentErrors),
                         [](const auto& info) { return std::string(info.param.label); });

// Text that is not JSON should have been refused before the call was made. If it gets through, the
// call still gets one clear rejection with the reader's message, never a crash, a guess at the
// bytes or a command run with half an argument.
struct ReaderErrorCase {
    const char* label;
    const char* body;
    const char* prefix;
    // The reader error whose message should follow the prefix.
    simdjson::error_code error;
};

class ReaderErrors : public ::testing::TestWithParam<ReaderErrorCase> {};

TEST_P(ReaderErrors, RejectWithTheReadersMessage) {
    const auto& c = GetParam();
    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, "print_raw", json_body(c.body)),
              rejected(std::string(c.prefix) + simdjson::error_message(c.error)));
    EXPECT_EQ(commands.total_calls(), 0);
}

// The prefix shows which argument the reader had reached: a bad string fails in printerName, while
// bad numbers and bad punctuation in the array fail in data.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderErrors,
    ::testing::Values(ReaderErrorCase{"LoneSurrogate", R"({"printerName":"K\ud800","data":[1]})",
                                      PRINT_RAW_PREFIX, simdjson::STRING_ERROR},
                      ReaderErrorCase{"NumberOutOfRange", R"({"printerName":"K","data":[1e999]})",
                                      DATA_PREFIX, simdjson::NUMBER_ERROR},
                      ReaderErrorCase{"LeadingZero", R"({"printerName":"K","data":[01]})", DATA_PREFIX,
                                      simdjson::NUMBER_ERROR},
                      ReaderErrorCase{"MissingComma", R"({"printerName":"K","data":[1 2]})", DATA_PREFIX,
                                      simdjson::TAPE_ERROR},
                      ReaderErrorCase{"TrailingComma", R"({"printerName":"K","data":[1,]})", DATA_PREFIX,
                                      simdjson::TAPE_ERROR},
                      ReaderErrorCase{"MismatchedBracket", R"({"printerName":"K","data":[1}})", DATA_PREFIX,
                                      simdjson::TAPE_ERROR}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Well-formed arguments reach the command exactly as read.

TEST(DispatchCommand, PrintRawGetsTheNameAndTheBytesAndAnswersNull) {
    FakeCommands commands;
    // 27, 64 and 10 arrive as the bytes 0x1B, 0x40 and 0x0A, and print_raw's success is answered
    // with the JSON null.
    EXPECT_EQ(
        dispatch_own(commands, "print_raw", json_body(R"({"printerName":"Kitchen","data":[27,64,10]})")),
        succeeded("null"));
    EXPECT_EQ(commands.print_raw_calls,
              (std::vector<FakeCommands::PrintRawCall>{{"Kitchen", {0x1B, 0x40, 0x0A}}}));
}

struct PrintRawArgumentsCase {
    const char* label;
    const char* body;
    // The name and payload the command must receive, compared whole.
    FakeCommands::PrintRawCall expected;
};

class PrintRawArguments : public ::testing::TestWithParam<PrintRawArgumentsCase> {};

TEST_P(PrintRawArguments, ReachTheCommandUnchanged) {
    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, "print_raw", json_body(GetParam().body)), succeeded("null"));
    // Exactly one call must reach print_raw, holding the expected name and bytes.
    EXPECT_EQ(commands.print_raw_calls, std::vector{GetParam().expected});
}

const PrintRawArgumentsCase kPrintRawArguments[] = {
    {"ByteBounds", R"({"printerName":"K","data":[0,255]})", {"K", {0x00, 0xFF}}},
    // The reader accepts the empty payload; refusing it is the command's part.
    {"EmptyData", R"({"printerName":"K","data":[]})", {"K", {}}},
    {"ExtraMembersIgnored", R"({"printerName":"K","copies":2,"data":[1],"PrinterName":"X"})", {"K", {1}}},
    {"MembersInAnyOrder", R"({"data":[9,8],"printerName":"K"})", {"K", {9, 8}}},
    {"NameNotTrimmed", R"({"printerName":"  Kitchen \t","data":[1]})", {"  Kitchen \t", {1}}},
    {"EmptyName", R"({"printerName":"","data":[1]})", {"", {1}}},
    {"EscapesUndone", R"({"printerName":"Caf\u00e9 \"2\"\n\\","data":[1]})", {"Caf\xC3\xA9 \"2\"\n\\", {1}}},
    // Pages send bodies made by JSON.stringify, which never repeats a key; a hand-made one that does
    // gets its first member read.
    {"RepeatedKeyFirstWins", R"({"printerName":"A","printerName":"B","data":[1],"data":[2]})", {"A", {1}}},
    {"EscapedKeyMatches", R"({"printer\u004eame":"K","d\u0061ta":[1]})", {"K", {1}}},
    {"WhiteSpaceBetweenTokens", " {\n \"printerName\" : \"K\" ,\r\n\t\"data\" : [ 1 , 2 ] } ", {"K", {1, 2}}},
    // A sign is not the plain form; the general reader takes the whole array and "-0" is zero.
    {"MinusZeroIsZero", R"({"printerName":"K","data":[7,-0,255]})", {"K", {7, 0, 255}}},
};

INSTANTIATE_TEST_SUITE_P(Table, PrintRawArguments, ::testing::ValuesIn(kPrintRawArguments),
                         [](const auto& info) { return std::string(info.param.label); });

struct PortCase {
    const char* port_text;
    std::uint16_t port;
};

class PrintTcpRawPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(PrintTcpRawPorts, ReachTheCommandWithHostAndData) {
    FakeCommands commands;
    // The host is written with spaces around it; the expected call keeps them, so the reader does
    // not trim host names either.
    const auto body =
        std::string(R"({"host":" printer.local ","port":)") + GetParam().port_text + R"(,"data":[27,64]})";
    EXPECT_EQ(dispatch_own(commands, "print_tcp_raw", json_body(body)), succeeded("null"));
    EXPECT_EQ(commands.print_tcp_raw_calls,
              (std::vector<FakeCommands::PrintTcpRawCall>{{" printer.local ", GetParam().port, {27, 64}}}));
}

// 0 passes the reader; refusing it is the command's part.
INSTANTIATE_TEST_SUITE_P(Table, PrintTcpRawPorts,
                         ::testing::Values(PortCase{"9100", 9100}, PortCase{"65535", 65535}, PortCase{"0", 0},
                                           PortCase{"1", 1}));

// The reserve ahead is capped, so a payload larger than the cap must still arrive whole.
TEST(DispatchCommand, PayloadBeyondTheReserveArrivesWhole) {
    // Three times the cap plus 17, so the payload must keep growing well past what was reserved
    // ahead.
    constexpr std::size_t size = 3 * kPayloadReserveLimit + 17;
    std::vector<std::uint8_t> expected(size);
    std::string body = R"({"printerName":"K","data":[)";
    for (std::size_t i = 0; i < size; ++i) {
        // The low byte of (i * 7919) >> 3 mixes one-, two- and three-digit values; for i = 1, 7919
        // >> 3 is 989, and 989 modulo 256 gives 221.
        expected[i] = static_cast<std::uint8_t>((i * 7919u) >> 3);
        if (i) body += ',';
        body += std::to_string(expected[i]);
    }
    body += "]}";

    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, "print_raw", json_body(body)), succeeded("null"));
    ASSERT_EQ(commands.print_raw_calls.size(), 1u);
    // The bytes are compared with the vector directly, so a payload that was cut short or counted
    // only fails.
    EXPECT_TRUE(commands.print_raw_calls[0].payload.bytes() == expected);
}

// However large the body around it, a short array never gets more than the capped reserve.
TEST(DispatchCommand, ReserveAheadIsCapped) {
    // A note string of eight times the cap comes before the data, so the body is large while the
    // array holds three elements.
    const std::string body = R"({"note":")" + std::string(8 * kPayloadReserveLimit, 'x') +
                             R"(","printerName":"K","data":[1,2,3]})";
    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, "print_raw", json_body(body)), succeeded("null"));
    ASSERT_EQ(commands.print_raw_calls.size(), 1u);
    EXPECT_EQ(commands.print_raw_calls[0].payload, (Payload{1, 2, 3}));
    // The capacity stays within the cap, so the reserve is not sized from the body's length.
    EXPECT_LE(commands.print_raw_calls[0].payload.bytes().capacity(), kPayloadReserveLimit);
}

// A `data` array longer than any job is only counted past the limit, yet every element is still
// read: the command gets its length, or the first bad element is named wherever it stands.
struct LongDataCase {
    const char* label;
    // Each plain element is written as 7, so a payload kept whole is MAX_PRINT_PAYLOAD bytes of 7.
    std::size_t elements;            // plain ones first
    const char* more;                // then these, as written
    // Rows with no payload expect a rejection; the others expect print_raw to run with this
    // payload.
    std::optional<Payload> payload;  // none: rejected with `message`
    const char* message;
};
void PrintTo(const LongDataCase& c, std::ostream* out) { *out << c.label; }

class LongData : public ::testing::TestWithParam<LongDataCase> {};

TEST_P(LongData, IsCountedPastTheLimitAndStillChecked) {
    const LongDataCase& c = GetParam();
    std::string body = R"({"printerName":"K","data":[)";
    // Each element takes at most two characters, a comma and a digit, and the 64 leave room for
    // the prefix, the extra elements and the closing text.
    body.reserve(2 * c.elements + 64);
    for (std::size_t i = 0; i < c.elements; ++i) body += i ? ",7" : "7";
    body += c.more;
    body += "]}";

    FakeCommands commands;
    const CommandReply reply = dispatch_own(commands, "print_raw", json_body(body));
    // For a rejection, no command may have run at all.
    if (!c.payload) {
        EXPECT_EQ(reply, rejected(c.message));
        EXPECT_EQ(commands.total_calls(), 0);
        return;
    }
    EXPECT_EQ(reply, succeeded("null"));
    ASSERT_EQ(commands.print_raw_calls.size(), 1u);
    EXPECT_TRUE(commands.print_raw_calls[0].payload == *c.payload);
}

// At the limit the bytes are kept; past it they are only counted. "-0" and 255 past the limit add
// 2 to the count. A bad element past the limit still rejects the call, and the first bad one wins:
// 256 before 1.5, and "x" before 256.
INSTANTIATE_TEST_SUITE_P(
    Table, LongData,
    ::testing::Values(LongDataCase{"AtTheLimitKeptWhole", MAX_PRINT_PAYLOAD, "",
                                   Payload(std::vector<std::uint8_t>(MAX_PRINT_PAYLOAD, 7)), ""},
                      LongDataCase{"OneBeyondCountedOnly", MAX_PRINT_PAYLOAD + 1, "",
                                   Payload::counted_only(MAX_PRINT_PAYLOAD + 1), ""},
                      LongDataCase{"UnusualFormsBeyondAreCounted", MAX_PRINT_PAYLOAD, ", -0 ,255",
                                   Payload::counted_only(MAX_PRINT_PAYLOAD + 2), ""},
                      LongDataCase{"BadValueBeyondTheLimit", MAX_PRINT_PAYLOAD + 1, ",256,1.5", std::nullopt,
                                   DATA_PREFIX "invalid value: integer `256`, expected u8"},
                      LongDataCase{"BadTypeBeyondTheLimit", MAX_PRINT_PAYLOAD + 1, ",\"x\",256", std::nullopt,
                                   DATA_PREFIX "invalid type: string \"x\", expected u8"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// The command's answer becomes the reply.

TEST(DispatchCommand, CommandFailureMessagePassesUnchanged) {
    // One message holds a quote, a backslash and a newline; it must pass unchanged as the
    // rejection from both print commands.
    for (const char* message :
         {"No printer name was given.", "Printer \"K\\1\" failed:\nThe handle is invalid."}) {
        FakeCommands commands;
        commands.printing = std::unexpected(CommandError{message});
        EXPECT_EQ(dispatch_own(commands, "print_raw", json_body(R"({"printerName":" ","data":[1]})")),
                  rejected(message));
        // Port 0 passes the reader, so the call reaches the fake command and gets its failure
        // back.
        EXPECT_EQ(dispatch_own(commands, "print_tcp_raw", json_body(R"({"host":"h","port":0,"data":[1]})")),
                  rejected(message));
    }
}

TEST(DispatchCommand, ListPrintersAnswersItsNamesAsAJsonArrayInOrder) {
    FakeCommands commands;
    EXPECT_EQ(dispatch_own(commands, "list_printers", json_body("{}")), succeeded("[]"));
    commands.listing = std::vector<std::string>{"Kitchen", "Bar \"2\"", "Caf\xC3\xA9\\Front"};
    // Each name becomes a JSON string in the listed order: quotes and backslashes are escaped, and
    // the UTF-8 é passes as its raw bytes.
    EXPECT_EQ(dispatch_own(commands, "list_printers", json_body("{}")),
              succeeded(R"(["Kitchen","Bar \"2\"","Caf)"
                        "\xC3\xA9"
                        R"(\\Front"])"));
    // A failed listing is answered with its message as a rejection, like the print commands'
    // failures.
    commands.listing = std::unexpected(CommandError{"Failed to list printers: program not found"});
    EXPECT_EQ(dispatch_own(commands, "list_printers", json_body("{}")),
              rejected("Failed to list printers: program not found"));
}

class ListPrintersBodies : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

TEST_P(ListPrintersBodies, AreNeverLookedAt) {
    FakeCommands commands;
    commands.listing = std::vector<std::string>{"Kitchen"};
    // Whatever the body is, raw, empty, of the wrong shape or not JSON at all like "{", the
    // listing is answered and the command runs once.
    EXPECT_EQ(dispatch_own(commands, "list_printers", body_of(GetParam().first, GetParam().second)),
              succeeded(R"(["Kitchen"])"));
    EXPECT_EQ(commands.list_printers_calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListPrintersBodies,
    ::testing::Values(std::pair{std::string("\x00\xff raw", 6), true}, std::pair{std::string(), true},
                      std::pair{std::string(R"({"printerName":5,"data":null})"), false},
                      std::pair{std::string("[1,2]"), false}, std::pair{std::string(R"("text")"), false},
                      std::pair{std::string("null"), false}, std::pair{std::string("{"), false}));

// ---------------------------------------------------------------------------------------------
// Foreign names: released unanswered, false.

class ForeignNames : public ::testing::TestWithParam<std::string> {};

TEST_P(ForeignNames, AreReleasedWithoutAReply) {
    FakeCommands commands;
    auto log = std::make_shared<ReplyLog>();
    // The dispatcher returns false for a name it does not take, and must neither answer it nor
    // keep the call.
    EXPECT_FALSE(dispatch_command_with(commands.set(), recorded_call(GetParam(), json_body("{}"), log)));
    EXPECT_TRUE(log->replies.empty());
    EXPECT_EQ(log.use_count(), 1) << "the call must be released";
    EXPECT_EQ(commands.total_calls(), 0);
}

// Names must match exactly: a case change, surrounding spaces, a trailing NUL (kept by giving the
// length 10), a prefix or a near spelling are all refused.
INSTANTIATE_TEST_SUITE_P(Table, ForeignNames,
                         ::testing::Values("print", "PRINT_RAW", "Print_Raw", "print-raw", "list_printers ",
                                           " print_raw", "print_tcp_raw_", "list_printer", "printraw", "",
                                           std::string("print_raw\0", 10), "plugin:app|print_raw",
                                           "List_Printers", "print_tcp-raw", "print_ra\xC3\xBC"));

// ---------------------------------------------------------------------------------------------
// The program's own entries, over the real commands: only paths that end before a command runs.

TEST(ProgramDispatcher, BothEntriesAndTheHandlerGiveTheSameResult) {
    // dispatch_command stored as a CommandHandler, to check that calling it through the handler
    // type gives the same replies.
    CommandHandler handler = dispatch_command;
    using Entry = std::function<bool(CommandCall)>;
    // The three entries are dispatch_command, dispatch_command_once and the handler; each must
    // give the same results for the same three calls.
    const std::vector<Entry> entries = {
        [](CommandCall call) { return dispatch_command(std::move(call)); },
        [](CommandCall call) { return dispatch_command_once(std::move(call)); },
        [&handler](CommandCall call) { return handler(std::move(call)); },
    };
    for (const auto& entry : entries) {
        auto log = std::make_shared<ReplyLog>();
        // The real print_raw refuses the empty object at argument reading, before any printing is
        // attempted.
        EXPECT_TRUE(entry(recorded_call("print_raw", json_body("{}"), log)));
        ASSERT_EQ(log->replies.size(), 1u);
        EXPECT_EQ(log->replies[0],
                  rejected(PRINT_RAW_PREFIX "command print_raw missing required key printerName"));

        // A raw body on print_tcp_raw is rejected by naming its first key, host.
        EXPECT_TRUE(entry(recorded_call("print_tcp_raw", raw_body({1, 2}), log)));
        ASSERT_EQ(log->replies.size(), 2u);
        EXPECT_EQ(
            log->replies[1],
            rejected(
                HOST_PREFIX
                "command print_tcp_raw expected a value for key host but the IPC call used a bytes payload"));

        // The log is shared by all three calls, so an unknown name must leave the reply count at 2
        // and must not keep the log.
        EXPECT_FALSE(entry(recorded_call("print", json_body("{}"), log)));
        EXPECT_EQ(log->replies.size(), 2u);
        EXPECT_EQ(log.use_count(), 1);
    }
}

}  // namespace
}  // namespace pos::commands
