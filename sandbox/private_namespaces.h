#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "sandbox/temp_dir.h"
#include "sandbox/throwaway_ca.h"

namespace pos::sandbox {

// What a process that runs the shell against the stand-in store (an end-to-end test, the demo, a
// benchmark) runs in: a private mount namespace in which the system's CA bundle also trusts a
// throwaway CA, and a private network namespace with only the loopback interface up, so every
// stand-in may listen on port 443 and nothing leaves the machine. Children started from the process
// (the shell, WebKit's processes, Xvfb) inherit both.
class Sandbox {
public:
    Sandbox(bool user_namespace, std::unique_ptr<TempDir> folder, CertificateFiles ca)
        : user_namespace_(user_namespace), folder_(std::move(folder)), ca_(std::move(ca)) {}

    // True when entered through a user namespace (not started as root).
    bool user_namespace() const { return user_namespace_; }
    const CertificateFiles& ca() const { return ca_; }

private:
    bool user_namespace_;
    // Holds the CA, the bundle bound over the system's and the keymap folder.
    std::unique_ptr<TempDir> folder_;
    CertificateFiles ca_;
};

// The process's sandbox, entered at the first call, or why it cannot be entered. Entering needs a
// process that has started no thread yet, so the first call belongs early in main(); later calls
// return the same result.
const std::expected<Sandbox, std::string>& process_sandbox();

// The system CA bundle that TLS clients on Debian read.
inline constexpr const char* SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";
// Where Debian's X servers write the keymaps they compile.
inline constexpr const char* X_KEYMAP_OUTPUT_FOLDER = "/var/lib/xkb";

}  // namespace pos::sandbox
