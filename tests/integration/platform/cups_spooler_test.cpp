// The CUPS spooler layer against a real CUPS server of the test's own: a document that never
// arrived whole is withdrawn, never printed in part.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"

namespace pos::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Seven bytes, the count that a whole write of it reports in
// DocumentAfterAWithdrawnOnePrintsWhole.
const std::vector<std::uint8_t> kHalfReceipt{0x1B, 0x40, 'T', 'o', 't', 'a', 'l'};

// Each test gets a CupsServer of its own with a raw queue named Kitchen pointing at the
// LoopbackListener printer, so any connection to printer means something was printed.
class CupsSpoolerTest : public ::testing::Test {
protected:
    void SetUp() override { server.add_raw_queue("Kitchen", printer); }

    PrinterHandle open_kitchen() {
        auto opened = spooler->open_printer("Kitchen");
        // A failure is recorded together with the server's log, and an empty handle comes back for
        // the caller's ASSERT_TRUE to stop on.
        EXPECT_TRUE(opened.has_value()) << server.log();
        return opened ? std::move(*opened) : PrinterHandle{};
    }

    std::vector<ipp_jstate_t> job_states() {
        // One state for each settled job, in the order the server gives them.
        std::vector<ipp_jstate_t> states;
        for (const auto& job : server.settled_jobs()) states.push_back(job.state);
        return states;
    }

    pos::sandbox::LoopbackListener printer;
    pos::sandbox::CupsServer server;
    std::unique_ptr<Spooler> spooler = make_system_spooler();
};

// ---- Unfinished documents are withdrawn ----

struct UnfinishedCase {
    const char* label;
    std::function<void(PrinterHandle&)> steps;  // what happens after the document was started
};
void PrintTo(const UnfinishedCase& c, std::ostream* out) { *out << c.label; }

class CupsUnfinishedDocuments : public CupsSpoolerTest,
                                public ::testing::WithParamInterface<UnfinishedCase> {};

// Every unfinished path must end with exactly one job in the canceled state and no connection to
// the printer.
TEST_P(CupsUnfinishedDocuments, AreCancelledAndNothingPrints) {
    PrinterHandle handle = open_kitchen();
    ASSERT_TRUE(handle);
    ASSERT_NE(handle->start_doc("Quorel POS Receipt", "RAW"), 0u) << server.log();
    GetParam().steps(handle);
    // Closing the handle after an end_doc that failed or never ran must withdraw the job.
    handle.close();

    EXPECT_THAT(job_states(), ElementsAre(IPP_JSTATE_CANCELED)) << server.log();
    // The 500 ms wait gives a late print time to show; an empty list means nothing reached the
    // printer within it.
    EXPECT_THAT(printer.wait_for_connections(1, 500ms), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, CupsUnfinishedDocuments,
                         ::testing::Values(UnfinishedCase{"EndedWithoutAPage",
                                                          [](PrinterHandle& h) {
                                                              // An end_doc with no page started fails rather than
                                                              // submitting an empty document.
                                                              EXPECT_FALSE(h->end_doc());
                                                          }},
                                           UnfinishedCase{"ClosedWithoutEnding", [](PrinterHandle&) {}},
                                           UnfinishedCase{"ClosedAfterPartOfTheData",
                                                          [](PrinterHandle& h) {
                                                              ASSERT_TRUE(h->start_page());
                                                              ASSERT_TRUE(h->write(kHalfReceipt).ok);
                                                          }},
                                           UnfinishedCase{"ClosedAfterThePageEnded",
                                                          [](PrinterHandle& h) {
                                                              ASSERT_TRUE(h->start_page());
                                                              ASSERT_TRUE(h->write(kHalfReceipt).ok);
                                                              // Even with its page ended, a document not ended by
                                                              // end_doc is withdrawn.
                                                              ASSERT_TRUE(h->end_page());
                                                          }}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CupsSpoolerTest, ServerGoneDuringTheDataFailsTheWriteAndPrintsNothing) {
    PrinterHandle handle = open_kitchen();
    ASSERT_TRUE(handle);
    ASSERT_NE(handle->start_doc("Quorel POS Receipt", "RAW"), 0u);
    ASSERT_TRUE(handle->start_page());
    // The server is stopped after the page began, so only the data transfer meets the missing
    // server.
    server.stop();

    // More than the client library keeps back in its buffer, so the write meets the closed server.
    const std::vector<std::uint8_t> receipt(1 << 20, 0x0A);
    // A value-initialized WriteResult, so ok is false.
    EXPECT_EQ(handle->write(receipt), WriteResult{});
    handle->end_page();
    EXPECT_FALSE(handle->end_doc());
    handle.close();
    EXPECT_THAT(printer.wait_for_connections(1, 500ms), IsEmpty());
}

TEST_F(CupsSpoolerTest, DocumentAfterAWithdrawnOnePrintsWhole) {
    PrinterHandle handle = open_kitchen();
    ASSERT_TRUE(handle);
    ASSERT_NE(handle->start_doc("Quorel POS Receipt", "RAW"), 0u);
    // Ending the first document without a page withdraws it but leaves the handle usable for the
    // next one.
    EXPECT_FALSE(handle->end_doc());

    ASSERT_NE(handle->start_doc("Quorel POS Receipt", "RAW"), 0u) << server.log();
    ASSERT_TRUE(handle->start_page());
    // ok, and all seven bytes of kHalfReceipt taken.
    EXPECT_EQ(handle->write(kHalfReceipt), (WriteResult{true, 7}));
    EXPECT_TRUE(handle->end_page());
    EXPECT_TRUE(handle->end_doc());
    EXPECT_TRUE(handle.close());

    // Both jobs stay on record in order, the withdrawn one canceled and the second completed, and
    // the printer receives exactly its seven bytes on one connection.
    EXPECT_THAT(job_states(), ElementsAre(IPP_JSTATE_CANCELED, IPP_JSTATE_COMPLETED)) << server.log();
    const auto received = printer.wait_for_connections(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, kHalfReceipt);
}

// ---- Data types ----

struct DatatypeCase {
    const char* label;
    const char* datatype;
    bool accepted;
};
void PrintTo(const DatatypeCase& c, std::ostream* out) { *out << c.label; }

class CupsDatatypes : public CupsSpoolerTest, public ::testing::WithParamInterface<DatatypeCase> {};

TEST_P(CupsDatatypes, OnlyRawDocumentsAreStarted) {
    PrinterHandle handle = open_kitchen();
    ASSERT_TRUE(handle);
    // start_doc gives a nonzero job id only for RAW, matched without regard to case; TEXT and the
    // empty datatype are refused.
    EXPECT_EQ(handle->start_doc("Quorel POS Receipt", GetParam().datatype) != 0, GetParam().accepted);
    handle.close();
    // A refused datatype must leave no job on the server at all, not even a canceled one.
    EXPECT_EQ(server.jobs().size(), GetParam().accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CupsDatatypes,
                         ::testing::Values(DatatypeCase{"Raw", "RAW", true},
                                           DatatypeCase{"RawLowerCase", "raw", true},
                                           DatatypeCase{"Text", "TEXT", false},
                                           DatatypeCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pos::platform
