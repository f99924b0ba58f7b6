/*
 * Checks list_printers against a private CUPS server of the test's own. Queues added to the server
 * come back as the listing, and a server with no queues gives an empty success rather than an
 * error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/list_printers.h"
#include "sandbox/cups_server.h"
#include "sandbox/loopback_listener.h"

namespace pos::commands {
namespace {

// The real lpstat found on PATH, asking the tests' private print server.
TEST(ListPrintersFromCups, ListsEveryQueueOfTheServer) {
    pos::sandbox::CupsServer server;
    pos::sandbox::LoopbackListener printer;
    // All three queues share one listener, since only their names are checked.
    server.add_raw_queue("Kitchen", printer);
    server.add_raw_queue("Front_Desk", printer);
    server.add_raw_queue("Bar", printer);

    auto listed = list_printers();
    ASSERT_TRUE(listed.has_value()) << listed.error().message;
    // Sorted, because the server's listing order is not relied on.
    std::sort(listed->begin(), listed->end());
    EXPECT_EQ(*listed, (std::vector<std::string>{"Bar", "Front_Desk", "Kitchen"}));
}

TEST(ListPrintersFromCups, AServerWithoutQueuesGivesAnEmptyList) {
    pos::sandbox::CupsServer server;
    const auto listed = list_printers();
    ASSERT_TRUE(listed.has_value()) << listed.error().message;
    EXPECT_TRUE(listed->empty());
}

}  // namespace
}  // namespace pos::commands
