/*
 * Tests the conversion of error codes into message text. hresult_from_win32 packs a positive code
 * into the 0x8007 facility prefix. windows_error_text writes the system message followed by the
 * HRESULT as eight uppercase hex digits in parentheses, or the hex alone when no message exists.
 * os_error_text passes fixed texts through unchanged, adds "(os error N)" after the system wording
 * for codes, and falls back to an "OS Error N" text when no wording is found.
 */
#include "commands/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

namespace pos::commands {
namespace {

using platform::OsError;

TEST(HresultFromWin32, MapsPositiveErrorsIntoFacility7) {
    // 1801 is 0x709, so the result is 0x80070000 | 0x709.
    EXPECT_EQ(hresult_from_win32(1801), 0x80070709u);
    EXPECT_EQ(hresult_from_win32(0), 0u);
    EXPECT_EQ(hresult_from_win32(0x80004005u), 0x80004005u);  // already negative: unchanged
    // 0x12345 keeps only its low 16 bits, 0x2345, under the same prefix.
    EXPECT_EQ(hresult_from_win32(0x12345u), 0x80072345u);     // only the low 16 bits survive
}

TEST(WindowsErrorText, WritesTextThenHresultOrCodeAlone) {
    EXPECT_EQ(windows_error_text(hresult_from_win32(1801)), "The printer name is invalid. (0x80070709)");
    EXPECT_EQ(windows_error_text(0), "The operation completed successfully. (0x00000000)");
    // No message is known for these codes, so only the padded hex is written.
    EXPECT_EQ(windows_error_text(0x8007FFFFu), "0x8007FFFF");
    EXPECT_EQ(windows_error_text(0x12345678u), "0x12345678");
}

TEST(OsErrorText, FixedTextsPassUnchanged) {
    for (auto text : {platform::kConnectionTimedOut, platform::kFailedToWriteWholeBuffer,
                      platform::kUnexpectedNulByte, platform::kProgramNotFound}) {
        EXPECT_EQ(os_error_text(OsError::fixed(text)), text);
    }
}

TEST(OsErrorText, CodesCarryTheSystemTextAndTheCode) {
    EXPECT_EQ(os_error_text(OsError::from_code(ECONNREFUSED)), "Connection refused (os error 111)");
    EXPECT_EQ(os_error_text(OsError::from_code(ETIMEDOUT)), "Connection timed out (os error 110)");
    // Unknown codes, including negative ones, get the fixed fallback wording instead of a system
    // message.
    EXPECT_EQ(os_error_text(OsError::from_code(9999)),
              "OS Error 9999 (FormatMessageW() returned error 22)");
    EXPECT_EQ(os_error_text(OsError::from_code(-5)), "OS Error -5 (FormatMessageW() returned error 22)");
}

TEST(OsErrorText, ResolverCodesUseTheResolversWording) {
    // Resolver codes keep their own sign, so EAI_NONAME appears as "(os error -2)" with the
    // resolver's wording rather than errno wording.
    EXPECT_EQ(os_error_text(OsError::from_resolver(EAI_NONAME)), "Name or service not known (os error -2)");
    EXPECT_EQ(os_error_text(OsError::from_resolver(-12345)),
              "OS Error -12345 (FormatMessageW() returned error 22)");
}

}  // namespace
}  // namespace pos::commands
