/*
 * Tests print_raw, which sends a raw payload to a named printer through a spooler interface,
 * against ScriptedSpooler. That fake records each call as text and answers from a SpoolerScript.
 * The tables cover the order of the argument checks, the spooler calls and message on each success
 * and failure path, and how the name is trimmed for the spooler and quoted in messages. The last
 * tests cover a counted-only payload and a payload whose storage reaches the spooler without a
 * copy.
 */
#include "commands/print_raw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/scripted_spooler.h"

namespace pos::commands {
namespace {

using pos::testing::ScriptedSpooler;
using pos::testing::SpoolerScript;
using ::testing::ElementsAre;

// Used to build names of multi-byte characters, so that their byte length, not their character
// count, meets the name limit.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// ---- The argument checks, in their order ----

struct CheckCase {
    const char* label;
    std::string printer_name;
    std::size_t payload_size;
    std::optional<std::string> message;  // none: the checks pass and the job reaches the spooler
};
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.label; }

class PrintRawChecks : public ::testing::TestWithParam<CheckCase> {};

// The checks run before any spooler call, so a refused case must leave calls() empty. A passing
// case must reach a WritePrinter call with the full payload size.
TEST_P(PrintRawChecks, FirstFailingCheckDecidesAndNothingReachesTheSpooler) {
    const CheckCase& c = GetParam();
    ScriptedSpooler spooler;
    // The payload bytes are all 0x1B; only their count matters here.
    const auto result = print_raw(c.printer_name, std::vector<std::uint8_t>(c.payload_size, 0x1B), spooler);
    if (c.message) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, *c.message);
        EXPECT_THAT(spooler.calls(), ::testing::IsEmpty());
    } else {
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_THAT(spooler.calls(), ::testing::Contains("WritePrinter " + std::to_string(c.payload_size)));
    }
}

const std::string kTooLarge = "Print payload too large (4194305 bytes, max 4194304).";

// The checks run in this order: a name empty after trimming white space, Unicode white space
// included; then a name over 256 bytes in UTF-8, counted with its surrounding blanks; then an
// empty payload; then one above MAX_PRINT_PAYLOAD. For example, 250 letters plus 10 blanks make
// 260 bytes and fail, while 128 two-byte characters make exactly 256 and pass.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintRawChecks,
    ::testing::Values(
        CheckCase{"EmptyName", "", 10, "No printer name was given."},
        CheckCase{"ThreeHundredBlanksIsEmptyNotTooLong", std::string(300, ' '), 10,
                  "No printer name was given."},
        CheckCase{"UnicodeWhiteSpaceOnly", "\u3000\u00A0\t\r\n\u2028\u0085", 10,
                  "No printer name was given."},
        CheckCase{"EmptyNameBeforeEmptyPayload", "", 0, "No printer name was given."},
        CheckCase{"EmptyNameBeforeTooLargePayload", " ", MAX_PRINT_PAYLOAD + 1, "No printer name was given."},
        CheckCase{"Name256BytesPasses", std::string(256, 'K'), 10, std::nullopt},
        CheckCase{"Name257BytesFails", std::string(257, 'K'), 10, "Printer name is too long."},
        CheckCase{"Name128TwoByteCharactersPasses", repeat("\u00E9", 128), 10, std::nullopt},
        CheckCase{"Name129TwoByteCharactersFails", repeat("\u00E9", 129), 10, "Printer name is too long."},
        CheckCase{"LimitCountsBlanksAroundTheName", std::string(250, 'K') + std::string(10, ' '), 10,
                  "Printer name is too long."},
        CheckCase{"LongNameBeforeEmptyPayload", std::string(257, 'K'), 0, "Printer name is too long."},
        CheckCase{"LongNameBeforeTooLargePayload", std::string(257, 'K'), MAX_PRINT_PAYLOAD + 1,
                  "Printer name is too long."},
        CheckCase{"EmptyPayload", "Kitchen", 0, "Nothing to print (empty payload)."},
        CheckCase{"OneBytePayloadPasses", "Kitchen", 1, std::nullopt},
        CheckCase{"LargestPayloadPasses", "Kitchen", MAX_PRINT_PAYLOAD, std::nullopt},
        CheckCase{"PayloadOneByteTooLarge", "Kitchen", MAX_PRINT_PAYLOAD + 1, kTooLarge}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The spooler calls on each path, and their messages ----

struct PathCase {
    const char* label;
    SpoolerScript script;
    std::vector<std::string> calls;
    std::optional<std::string> message;  // none: success
};
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.label; }

constexpr const char* kOpen = "OpenPrinter Kitchen";
// StartDocPrinter receives the document name and the RAW data type, and the fake records them as
// this text.
constexpr const char* kStartDoc = "StartDocPrinter Quorel POS Receipt RAW";
constexpr const char* kStartPage = "StartPagePrinter";
constexpr const char* kWrite = "WritePrinter 1024";
constexpr const char* kEndPage = "EndPagePrinter";
constexpr const char* kEndDoc = "EndDocPrinter";
constexpr const char* kClose = "ClosePrinter";
// Every call of a job, in order: what each path that reaches the write makes.
const std::vector<std::string> kEveryCall{kOpen, kStartDoc, kStartPage, kWrite, kEndPage, kEndDoc, kClose};

// Each builder changes one field of a default script; WholeJob shows the defaults let the whole
// job succeed.
SpoolerScript open_fails(platform::Win32Error error) {
    SpoolerScript script;
    script.open_error = error;
    return script;
}
SpoolerScript refuses_document() {
    SpoolerScript script;
    // A job id of 0 makes the start of the document fail, as DocumentRefusedClosesOnly shows.
    script.job_id = 0;
    return script;
}
SpoolerScript refuses_page() {
    SpoolerScript script;
    script.start_page_ok = false;
    return script;
}
SpoolerScript writes(bool ok, std::uint32_t written) {
    SpoolerScript script;
    script.write_result = platform::WriteResult{ok, written};
    return script;
}

class PrintViaSpoolerPaths : public ::testing::TestWithParam<PathCase> {};

// The exact call list is compared, so a missing or extra cleanup call fails the test; then the
// message, or success, is checked.
TEST_P(PrintViaSpoolerPaths, CallsInOrderThenReportsItsMessage) {
    const PathCase& c = GetParam();
    ScriptedSpooler spooler(c.script);
    const auto result = print_raw("Kitchen", std::vector<std::uint8_t>(1024, 0xAA), spooler);
    EXPECT_EQ(spooler.calls(), c.calls);
    if (c.message) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, *c.message);
    } else {
        EXPECT_TRUE(result.has_value()) << result.error().message;
    }
}

// Cleanup follows how far the job got. A failed open makes no further call, and a refused document
// only closes. A refused page ends the document and closes without EndPagePrinter. A failing or
// short write still ends page and document and closes. Open errors show the system text and the
// code as an HRESULT, so 0x1234 becomes 0x80071234 while 0 stays 0x00000000. Without system text,
// only the code is quoted. A write that reports failure fails even when every byte was counted,
// and any written count other than the size is reported as short, more included.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintViaSpoolerPaths,
    ::testing::Values(
        PathCase{"WholeJob", {}, kEveryCall, std::nullopt},
        PathCase{"UnknownPrinter",
                 open_fails(platform::win32_error::kInvalidPrinterName),
                 {kOpen},
                 "Cannot open printer \"Kitchen\": The printer name is invalid. (0x80070709)"},
        PathCase{"SpoolerNotRunning",
                 open_fails(platform::win32_error::kRpcServerUnavailable),
                 {kOpen},
                 "Cannot open printer \"Kitchen\": The RPC server is unavailable. (0x800706BA)"},
        PathCase{"AccessDenied",
                 open_fails(platform::win32_error::kAccessDenied),
                 {kOpen},
                 "Cannot open printer \"Kitchen\": Access is denied. (0x80070005)"},
        PathCase{"OpenFailsWithoutAnError",
                 open_fails(0),
                 {kOpen},
                 "Cannot open printer \"Kitchen\": The operation completed successfully. (0x00000000)"},
        PathCase{"ErrorWithoutSystemText",
                 open_fails(0x1234),
                 {kOpen},
                 "Cannot open printer \"Kitchen\": 0x80071234"},
        PathCase{"DocumentRefusedClosesOnly",
                 refuses_document(),
                 {kOpen, kStartDoc, kClose},
                 "The print spooler rejected the job for \"Kitchen\"."},
        PathCase{"PageRefusedEndsDocumentAndCloses",
                 refuses_page(),
                 {kOpen, kStartDoc, kStartPage, kEndDoc, kClose},
                 "StartPagePrinter failed."},
        PathCase{"WriteFails", writes(false, 0), kEveryCall, "WritePrinter failed for \"Kitchen\"."},
        PathCase{"WriteFailsAlthoughEveryByteCounted", writes(false, 1024), kEveryCall,
                 "WritePrinter failed for \"Kitchen\"."},
        PathCase{"ShortWrite", writes(true, 512), kEveryCall, "Only 512 of 1024 bytes reached the printer."},
        PathCase{"NothingWritten", writes(true, 0), kEveryCall, "Only 0 of 1024 bytes reached the printer."},
        PathCase{"MoreWrittenThanGiven", writes(true, 2048), kEveryCall,
                 "Only 2048 of 1024 bytes reached the printer."}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The name: trimmed for the spooler, cut at a NUL only there, quoted as it stands ----

struct NameCase {
    const char* label;
    std::string sent;
    std::string opened;  // what the spooler is asked to open
    std::string quoted;  // what the message holds between its quotes
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class PrintRawNames : public ::testing::TestWithParam<NameCase> {};

// Every name case uses a refused document, so each run makes just the open, start-document and
// close calls and ends with a message that quotes the name.
TEST_P(PrintRawNames, SpoolerGetsTheTrimmedNameAndMessagesQuoteItUnchanged) {
    const NameCase& c = GetParam();
    ScriptedSpooler spooler(refuses_document());
    const auto result = print_raw(c.sent, Payload{0x1B, 0x40}, spooler);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "The print spooler rejected the job for \"" + c.quoted + "\".");
    EXPECT_THAT(spooler.calls(), ElementsAre("OpenPrinter " + c.opened,
                                             "StartDocPrinter Quorel POS Receipt RAW", "ClosePrinter"));
}

// '  Kitchen  ' opens Kitchen and is quoted as Kitchen, so messages quote the trimmed name. A NUL
// cuts only what the spooler opens: Kitchen, NUL, Bar opens Kitchen but is quoted whole, and a
// leading NUL opens an empty name. Double quotes in the name are quoted as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintRawNames,
    ::testing::Values(
        NameCase{"BlanksAround", "  Kitchen  ", "Kitchen", "Kitchen"},
        NameCase{"UnicodeWhiteSpaceAround", "\u3000\t K\u00FCche\u00A0\u2029", "K\u00FCche", "K\u00FCche"},
        NameCase{"InnerBlanksStay", " Front  Desk ", "Front  Desk", "Front  Desk"},
        NameCase{"NulEndsTheNameForTheSpoolerOnly", std::string("Kitchen\0Bar", 11), "Kitchen",
                 std::string("Kitchen\0Bar", 11)},
        NameCase{"LeadingNulLeavesNothingToOpen", std::string("\0Bar", 4), "", std::string("\0Bar", 4)},
        NameCase{"DoubleQuoteNotEscaped", "Bar \"Main\"", "Bar \"Main\"", "Bar \"Main\""}),
    [](const auto& info) { return std::string(info.param.label); });

// Trimming comes before the cut at the NUL. The outer blanks go for both uses, the spooler opens
// Kitchen, and the open failure quotes Kitchen, NUL, Bar.
TEST(PrintRaw, FailedOpenQuotesTheWholeNameAfterANul) {
    ScriptedSpooler spooler(open_fails(platform::win32_error::kInvalidPrinterName));
    const auto result = print_raw(std::string(" Kitchen\0Bar ", 13), Payload{0x0A}, spooler);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Cannot open printer \"" + std::string("Kitchen\0Bar", 11) +
                                          "\": The printer name is invalid. (0x80070709)");
    EXPECT_THAT(spooler.calls(), ElementsAre("OpenPrinter Kitchen"));
}

// A `data` array too long to print reaches the command counted only; the checks come in the same
// order and the refusal names the length the page sent.
TEST(PrintRaw, CountedOnlyPayloadIsRefusedByItsLengthInTheChecksOrder) {
    // counted_only carries a size of 40,000,000 with no bytes. With a valid name the size check
    // refuses it; with a blank name the name check wins. Neither case reaches the spooler.
    const Payload counted = Payload::counted_only(40'000'000);
    for (const auto& [name, message] :
         {std::pair{"Kitchen", "Print payload too large (40000000 bytes, max 4194304)."},
          std::pair{" \t", "No printer name was given."}}) {
        ScriptedSpooler spooler;
        const auto result = print_raw(name, counted, spooler);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, message);
        EXPECT_THAT(spooler.calls(), ::testing::IsEmpty());
    }
}

// The vector is moved in, and the fake records the address it wrote from. That address equals the
// vector's original data pointer, which shows the largest allowed payload reached WritePrinter
// from the same buffer.
TEST(PrintRaw, HandsThePayloadToTheSpoolerWithoutACopy) {
    ScriptedSpooler spooler;
    std::vector<std::uint8_t> payload(MAX_PRINT_PAYLOAD, 0x55);
    const std::uint8_t* storage = payload.data();
    ASSERT_TRUE(print_raw("Kitchen", std::move(payload), spooler).has_value());
    EXPECT_EQ(spooler.written_from(), storage);
}

}  // namespace
}  // namespace pos::commands
