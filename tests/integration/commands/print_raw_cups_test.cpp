// print_raw against a real CUPS server of the test's own, whose raw queues send their jobs to a
// loopback listener that plays the printer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "commands/print_raw.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"

namespace pos::commands {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Job = pos::sandbox::CupsServer::Job;

// A receipt as a printer's command stream: initialise, text, cut; then every byte value.
using Bytes = std::vector<std::uint8_t>;

// 15 command bytes followed by four rounds of 0 to 255: 1039 bytes in which every byte value, NUL
// included, appears.
Bytes receipt_with_every_byte() {
    Bytes bytes{0x1B, 0x40, 0x1B, 0x61, 0x01, 'T', 'o', 't', 'a', 'l', 0x0A, 0x1D, 0x56, 0x41, 0x10};
    for (int round = 0; round < 4; ++round) {
        for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

Bytes largest_payload() {
    // Exactly MAX_PRINT_PAYLOAD bytes, the largest payload the test sends.
    Bytes bytes(MAX_PRINT_PAYLOAD);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32. With the fixed seed, every run sends the same
        // bytes, and each byte is taken from the state's top eight bits.
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

class PrintRawOnCups : public ::testing::Test {
protected:
    // Every test starts with a raw Kitchen queue whose jobs reach the listener.
    void SetUp() override { server.add_raw_queue("Kitchen", printer); }

    // The one job that the server printed, after checking that it is the only one.
    Job only_completed_job() {
        // The count is checked first, and the server's log is printed on a mismatch.
        const auto jobs = server.settled_jobs();
        EXPECT_EQ(jobs.size(), 1u) << server.log();
        // An empty Job is returned, so the callers' field checks fail instead of indexing an empty
        // vector.
        if (jobs.empty()) return {};
        EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << server.log();
        return jobs[0];
    }

    void expect_nothing_printed() {
        EXPECT_THAT(server.jobs(), IsEmpty());
        // With a zero wait, only connections that have already been made count.
        EXPECT_THAT(printer.wait_for_connections(1, 0ms), IsEmpty());
    }

    // Declared before the server, so the listener is built first and is destroyed after the
    // server.
    pos::sandbox::LoopbackListener printer;
    pos::sandbox::CupsServer server;
};

// ---- The bytes arrive unchanged, once, as a job with the receipt's title ----

struct BytesCase {
    const char* label;
    // Builds the case's payload when the test runs.
    Bytes (*payload)();
};
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.label; }

class PrintRawBytesOnCups : public PrintRawOnCups, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(PrintRawBytesOnCups, ReachThePrinterExactlyOnceUnchanged) {
    const Bytes payload = GetParam().payload();
    const auto result = print_raw("Kitchen", payload);
    ASSERT_TRUE(result.has_value()) << result.error().message << "\n" << server.log();

    const Job job = only_completed_job();
    EXPECT_EQ(job.queue, "Kitchen");
    EXPECT_EQ(job.title, "Quorel POS Receipt");
    const auto received = printer.wait_for_connections(1);
    ASSERT_EQ(received.size(), 1u) << server.log();
    // Compared with ==, so a failure prints only the size and not thousands of bytes.
    EXPECT_TRUE(received[0].bytes == payload) << "got " << received[0].bytes.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Payloads, PrintRawBytesOnCups,
                         ::testing::Values(BytesCase{"ReceiptWithEveryByteValue", receipt_with_every_byte},
                                           BytesCase{"LargestPayload", largest_payload}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Names that reach their queue ----

struct NameCase {
    const char* label;
    std::string queue;  // the queue on the server
    std::string sent;   // the name the page sends
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class PrintRawNamesOnCups : public PrintRawOnCups, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PrintRawNamesOnCups, PrintOnTheNamedQueueOnly) {
    const NameCase& c = GetParam();
    // Kitchen already exists from SetUp. Any other queue is added on the same listener.
    if (c.queue != "Kitchen") server.add_raw_queue(c.queue, printer);
    const auto result = print_raw(c.sent, Payload{0x1B, 0x40, 'O', 'K', 0x0A});
    ASSERT_TRUE(result.has_value()) << result.error().message << "\n" << server.log();

    EXPECT_EQ(only_completed_job().queue, c.queue);
    const auto received = printer.wait_for_connections(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_THAT(received[0].bytes, ElementsAre(0x1B, 0x40, 'O', 'K', 0x0A));
}

// The sent name is trimmed of blanks, including U+3000, cut at a NUL and matched without regard to
// case. Non-ASCII letters, "%" and "@" reach their queue unchanged instead of being read as URI
// syntax.
INSTANTIATE_TEST_SUITE_P(Table, PrintRawNamesOnCups,
                         ::testing::Values(NameCase{"BlanksAroundAreTrimmed", "Kitchen", "\t Kitchen \u3000"},
                                           NameCase{"NulEndsTheName", "Kitchen",
                                                    std::string("Kitchen\0Bar", 11)},
                                           NameCase{"CaseIsIgnoredAsBySpoolers", "Kitchen", "KITCHEN"},
                                           NameCase{"NonAscii", "K\u00FCche", "K\u00FCche"},
                                           NameCase{"PercentSign", "50%off", "50%off"},
                                           NameCase{"AtSign", "Bar@Front", "Bar@Front"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Names that name no queue: refused, and nothing happens on the server ----

struct RefusedCase {
    const char* label;
    std::string sent;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class PrintRawRefusedOnCups : public PrintRawOnCups, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PrintRawRefusedOnCups, FailToOpenAsAnInvalidNameAndTouchNothing) {
    // Queues that a name mistaken for URI syntax could reach.
    server.add_raw_queue("a", printer);
    server.add_raw_queue("admin", printer);
    // Snapshot of the server's queues, to show that a refused call neither adds nor removes one.
    const auto queues_before = server.queues();

    const std::string sent = GetParam().sent;
    const auto result = print_raw(sent, Payload{0x1B, 0x40});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Cannot open printer \"" + sent + "\": The printer name is invalid. (0x80070709)");
    expect_nothing_printed();
    EXPECT_EQ(server.queues(), queues_before);
}

// Each name either names no queue or would reach a different resource, such as "a" or "admin", if
// it were read as a path, query, fragment or encoded name.
INSTANTIATE_TEST_SUITE_P(Table, PrintRawRefusedOnCups,
                         ::testing::Values(RefusedCase{"Unknown", "Nope"}, RefusedCase{"PathUp", "../admin"},
                                           RefusedCase{"Dot", "."}, RefusedCase{"DotDot", ".."},
                                           RefusedCase{"PathBelowAQueue", "Kitchen/jobs"},
                                           RefusedCase{"Fragment", "a#b"},
                                           RefusedCase{"Query", "Kitchen?which-jobs=all"},
                                           RefusedCase{"EncodedNameOfAnotherQueue", "%4Bitchen"},
                                           RefusedCase{"EncodedSlash", "Kitchen%2Fjobs"},
                                           RefusedCase{"HeaderInjection", "Kitchen\r\nX-Extra: 1"},
                                           RefusedCase{"InnerBlank", "Kitchen Back"},
                                           RefusedCase{"LongerThanAQueueName", std::string(128, 'K')}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The print server's own refusals ----

TEST_F(PrintRawOnCups, ServerNotRunningFailsTheOpen) {
    // With the server stopped, a valid name gets a message that tells the service is down, not
    // that the name is invalid.
    server.stop();
    const auto result = print_raw("Kitchen", Payload{0x1B, 0x40});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Cannot open printer \"Kitchen\": The RPC server is unavailable. (0x800706BA)");
    EXPECT_THAT(printer.wait_for_connections(1, 0ms), IsEmpty());
}

// A name that can never be a queue is an unknown printer, not a print service that is down.
TEST_F(PrintRawOnCups, NamesThatCanNeverBeAQueueAreInvalidWhileTheServerIsStopped) {
    server.stop();
    for (const std::string& sent :
         std::vector<std::string>{".", "..", " .. ", "../admin", std::string(128, 'K')}) {
        const auto result = print_raw(sent, Payload{0x1B, 0x40});
        ASSERT_FALSE(result.has_value());
        // " .. " is trimmed to ".." before it is quoted. The other names are quoted as sent.
        const std::string trimmed(sent == " .. " ? ".." : sent);
        EXPECT_EQ(result.error().message,
                  "Cannot open printer \"" + trimmed + "\": The printer name is invalid. (0x80070709)");
    }
    EXPECT_THAT(printer.wait_for_connections(1, 0ms), IsEmpty());
}

TEST_F(PrintRawOnCups, QueueRefusingJobsRejectsTheDocument) {
    // The queue exists but refuses jobs. The message names it trimmed, so " Kitchen " becomes
    // "Kitchen".
    server.reject_jobs("Kitchen");
    const auto result = print_raw(" Kitchen ", Payload{0x1B, 0x40});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "The print spooler rejected the job for \"Kitchen\".");
    expect_nothing_printed();
}

TEST_F(PrintRawOnCups, EachCallIsOneJob) {
    ASSERT_TRUE(print_raw("Kitchen", Payload{'1'}).has_value());
    ASSERT_TRUE(print_raw("Kitchen", Payload{'2'}).has_value());
    // Two calls must give two separate completed jobs, not one merged job.
    const auto jobs = server.settled_jobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const Job& job : jobs) EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED);
    const auto received = printer.wait_for_connections(2);
    ASSERT_EQ(received.size(), 2u);
    // The bytes arrive on two connections, in the order of the calls.
    EXPECT_THAT(received[0].bytes, ElementsAre('1'));
    EXPECT_THAT(received[1].bytes, ElementsAre('2'));
}

}  // namespace
}  // namespace pos::commands
