// The end-to-end tests' entry: each test process enters its own sandbox (mount and network
// namespaces, the test CA) before anything starts a thread, since the kernel refuses a new mount
// namespace to a process with threads. Listing the tests needs no sandbox.

#include <gtest/gtest.h>

#include <string_view>

#include "sandbox/private_namespaces.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") listing = true;
    }
    if (!listing) (void)pos::sandbox::process_sandbox();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
