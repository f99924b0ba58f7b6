#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_call.h"
#include "commands/read_argument.h"

namespace pos::commands {
namespace {

// Calls built by one owner share one reader; each call must still read its own body, whatever the
// reader indexed before it (a longer body, a shorter one, a broken one).
TEST(SharedJsonReader, EveryCallReadsItsOwnBody) {
    const JsonReader reader = make_json_reader();
    const MatchedGrants grants = std::vector<context::CommandGrant>{};

    struct Case {
        std::string body;
        std::string printer;
        Payload data;
    };
    std::string long_data = "[";
    for (int i = 0; i < 10'000; ++i) long_data += (i ? ",7" : "7");
    long_data += "]";
    const std::vector<Case> cases{
        {R"({"printerName":"Kitchen","data":)" + long_data + "}", "Kitchen",
         std::vector<std::uint8_t>(10'000, 7)},
        {R"({"data":[1,2],"printerName":"Bar"})", "Bar", Payload{1, 2}},
        {R"({"printerName":"Front Desk","data":[255, 0 ,1.0]})", "Front Desk", {}},
        {R"({"printerName":"Kitchen","data":[27,64,10]})", "Kitchen", Payload{27, 64, 10}},
    };
    for (const auto& c : cases) {
        const CommandRequest request{"print_raw", json_body(c.body, reader), "main", {}};
        CallArguments arguments(request);
        EXPECT_EQ(read_argument<std::string>("print_raw", "printerName", arguments, grants), c.printer);
        const auto data = read_argument<Payload>("print_raw", "data", arguments, grants);
        if (c.data.empty()) {
            EXPECT_FALSE(data.has_value()) << c.body;
        } else {
            EXPECT_EQ(data, c.data) << c.body;
        }
    }
}

}  // namespace
}  // namespace pos::commands
