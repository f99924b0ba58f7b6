/*
 * Tests that a CommandResponder passes its reply to its callback once, with the ReplyAddress it
 * was built with, and only from the object that currently holds it. A responder that has been
 * moved from, or that is destroyed without replying, delivers nothing.
 */
#include "commands/command_responder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pos::commands {
namespace {

TEST(SendReply, DeliversOnceToTheCallersAddress) {
    std::vector<std::pair<ReplyAddress, CommandReply>> delivered;
    CommandResponder responder({"main", "print_raw", 7, 8}, [&](const ReplyAddress& to, CommandReply reply) {
        delivered.emplace_back(to, std::move(reply));
    });

    // A responder that has been moved on cannot answer: only the one that holds it now can.
    CommandResponder holder = std::move(responder);
    // responder was moved from on the line above, so this call must not reach the callback.
    send_reply(std::move(responder), CommandReply::success_json("null"));
    EXPECT_TRUE(delivered.empty());

    send_reply(std::move(holder), CommandReply::rejection("No printer name was given."));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, (ReplyAddress{"main", "print_raw", 7, 8}));
    // Two rejections built from the same text compare equal, so the whole reply, not only its
    // kind, is checked.
    EXPECT_EQ(delivered[0].second, CommandReply::rejection("No printer name was given."));
    // The stored rejection text is JSON-encoded, hence the quotes inside the raw string.
    EXPECT_EQ(std::get<CommandReply::Rejection>(delivered[0].second.outcome).value.text,
              R"("No printer name was given.")");
}

TEST(SendReply, DroppingAResponderSendsNothing) {
    int deliveries = 0;
    {
        // The responder leaves scope without send_reply being called.
        CommandResponder responder({"main", "print", 1, 2}, [&](const ReplyAddress&, CommandReply) { ++deliveries; });
    }
    EXPECT_EQ(deliveries, 0);
}

}  // namespace
}  // namespace pos::commands
