// Runs the call-command test tool as a real child process, as the other checks drive it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "commands/payload.h"
#include "sandbox/temp_dir.h"

namespace pos::commands {
namespace {

struct ToolCase {
    const char* label;
    const char* arguments;
    std::string input;
    int exit_code;
    std::string output;
    // Something the standard error must hold; empty: standard error must be empty.
    const char* error_part;

    friend void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.label; }
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A print_raw body whose `data` holds `elements` bytes, for a printer named Kitchen.
std::string body_with_data_of(std::size_t elements) {
    std::string body = R"({"printerName":"Kitchen","data":[)";
    for (std::size_t i = 0; i < elements; ++i) body += i ? ",27" : "27";
    return body + "]}";
}

class CallCommandTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(CallCommandTool, PrintsOneLineOrAUsageError) {
    const auto& c = GetParam();
    sandbox::TempDir dir("call-command");
    const auto input = dir.write_file("input", c.input);
    const auto output = dir.path() / "output";
    const auto errors = dir.path() / "errors";
    const auto command = "'" TOOLS_DIR "/call-command' " + std::string(c.arguments) + " < '" +
                         input.string() + "' > '" + output.string() + "' 2> '" + errors.string() + "'";

    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_EQ(read_file(output), c.output);
    if (*c.error_part == '\0') {
        EXPECT_EQ(read_file(errors), "");
    } else {
        EXPECT_NE(read_file(errors).find(c.error_part), std::string::npos) << read_file(errors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallCommandTool,
    ::testing::Values(
        ToolCase{"MissingKey", "print_raw", "{}", 0,
                 "{\"error\":\"invalid args `printerName` for command `print_raw`: command print_raw missing "
                 "required key printerName\"}\n",
                 ""},
        ToolCase{"EmptyInputIsAnEmptyObject", "print_raw", "", 0,
                 "{\"error\":\"invalid args `printerName` for command `print_raw`: command print_raw missing "
                 "required key printerName\"}\n",
                 ""},
        ToolCase{
            "PortOutOfRange", "print_tcp_raw", R"({"host":"h","port":65536,"data":[1]})", 0,
            "{\"error\":\"invalid args `port` for command `print_tcp_raw`: invalid value: integer `65536`, "
            "expected u16\"}\n",
            ""},
        ToolCase{
            "DescriptionIsEscapedInTheLine", "print_raw", R"({"printerName":"K","data":"a\"\\"})", 0,
            R"({"error":"invalid args `data` for command `print_raw`: invalid type: string \"a\\\"\\\\\", )"
            "expected a sequence\"}\n",
            ""},
        ToolCase{
            "RawBytes", "--bytes print_raw", "\x1b@\n", 0,
            "{\"error\":\"invalid args `printerName` for command `print_raw`: command print_raw expected a "
            "value for key printerName but the IPC call used a bytes payload\"}\n",
            ""},
        // Reaches the real command, which refuses the blank name before touching the print system.
        ToolCase{"CommandMessage", "print_raw", R"({"printerName":" \t","data":[27,64,10]})", 0,
                 "{\"error\":\"No printer name was given.\"}\n", ""},
        ToolCase{"ForeignName", "Print_Raw", "{}", 0, "{\"unanswered\":true}\n", ""},
        // What a page's JSON.stringify(2**64) makes is JSON: the argument reader names the number.
        ToolCase{"PortBeyond64Bits", "print_tcp_raw",
                 R"({"host":"h","port":18446744073709552000,"data":[1]})", 0,
                 "{\"error\":\"invalid args `port` for command `print_tcp_raw`: invalid type: floating point "
                 "`1.8446744073709552e+19`, expected u16\"}\n",
                 ""},
        ToolCase{"IntegerBeyond64BitsInAnotherMember", "print_raw",
                 R"({"printerName":" ","data":[1],"copies":-18446744073709551617})", 0,
                 "{\"error\":\"No printer name was given.\"}\n", ""},
        // A number beyond the range of a double has no value to read; the reader's message says so.
        ToolCase{"NumberBeyondTheDoubleRange", "print_tcp_raw",
                 R"({"host":"h","port":9100,"data":[1],"x":1e400})", 2, "",
                 "standard input is not JSON: Problem while parsing a number"},
        ToolCase{"SecondValue", "print_raw", "{} {}", 2, "",
                 "standard input is not JSON: Unexpected trailing content in the JSON input."},
        // Refused for its length, which the reader counted without keeping the bytes.
        ToolCase{"DataBeyondTheLimit", "print_raw", body_with_data_of(MAX_PRINT_PAYLOAD + 1), 0,
                 "{\"error\":\"Print payload too large (4194305 bytes, max 4194304).\"}\n", ""},
        ToolCase{"InputNotJson", "print_raw", "{\"printerName\":", 2, "", "not JSON"},
        ToolCase{"NoCommandName", "", "{}", 2, "", "usage"},
        ToolCase{"TwoCommandNames", "print_raw list_printers", "{}", 2, "", "usage"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pos::commands
