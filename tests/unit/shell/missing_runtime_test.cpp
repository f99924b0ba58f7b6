/*
 * Pins the text shown when the web engine runtime cannot be found, the short error string, and how
 * web_runtime_folder chooses the folder the runtime is looked for in.
 */
#include "shell/missing_runtime.h"

#include <gtest/gtest.h>

namespace pos::shell {
namespace {

TEST(MissingRuntimeText, NamesTheEngineAndLinksItsInstallPage) {
    EXPECT_EQ(missing_runtime_text(),
              "Could not find the WebKitGTK Runtime.\n"
              "\n"
              "Make sure it is installed or download it from "
              "<a href=\"https://webkitgtk.org/\">https://webkitgtk.org/</a>\n"
              "\n"
              "You may have it installed on another user account, but it is not available for this one.\n");
}

TEST(RuntimeMissingError, IsTheFixedText) {
    EXPECT_EQ(RUNTIME_MISSING_ERROR, "Could not find the webview runtime, make sure it is installed");
}

// An exec path that is absent or empty falls back to a package folder inside the library folder;
// any other value is returned as it stands, without looking at what the folder holds.
TEST(WebRuntimeFolder, IsTheExecPathWhenSetElseThePackageFolderBesideTheLibrary) {
    const std::filesystem::path library = "/usr/lib/x86_64-linux-gnu";
    EXPECT_EQ(web_runtime_folder(std::nullopt, library), "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1");
    EXPECT_EQ(web_runtime_folder(std::string(), library), "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1");
    EXPECT_EQ(web_runtime_folder(std::string("/tmp/empty"), library), "/tmp/empty");
}

}  // namespace
}  // namespace pos::shell
