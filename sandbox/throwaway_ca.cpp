/*
 * Makes a self-signed test certificate authority and a server certificate signed by it, by running
 * the openssl command-line tool as a child process. Each function builds an argument list and
 * passes it to run_openssl. run_openssl runs the tool with a 60-second limit and throws with the
 * tool's logged error output when it exits with a nonzero code. make_server_certificate needs the
 * files that make_throwaway_ca returned. Both write fixed file names into the given folder, so
 * repeating a call with the same folder targets the same files.
 */
#include "sandbox/throwaway_ca.h"

#include <fmt/core.h>

#include <chrono>
#include <stdexcept>

#include "sandbox/child_process.h"

namespace pos::sandbox {
namespace {

void run_openssl(std::vector<std::string> arguments, const std::filesystem::path& folder) {
    // The program name goes first, so argv.at(1) in the error message is the subcommand, for
    // example "req".
    arguments.insert(arguments.begin(), "openssl");
    ChildOptions options;
    options.argv = std::move(arguments);
    options.environment = environment_with({});
    // The tool's error output goes to this file and is read back only to explain a failure.
    options.error_file = folder / "openssl.log";
    const auto status = run_to_end(options, std::chrono::seconds(60));
    if (status.code != 0) {
        throw std::runtime_error(fmt::format("openssl {} failed ({}): {}", options.argv.at(1),
                                             describe(status), read_output(options.error_file)));
    }
}

}  // namespace

CertificateFiles make_throwaway_ca(const std::filesystem::path& folder) {
    CertificateFiles ca{folder / "test-ca.pem", folder / "test-ca.key"};
    // With -x509 and -newkey, req makes a new P-256 key and a self-signed certificate in one step.
    // -nodes leaves the key file unencrypted.
    run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 ca.key.string(), "-out", ca.certificate.string(), "-days", "2", "-subj",
                 "/CN=Quorel POS end-to-end test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                folder);
    return ca;
}

CertificateFiles make_server_certificate(const CertificateFiles& ca,
                                         const std::vector<std::string>& host_names,
                                         const std::filesystem::path& folder) {
    // The first host name becomes the subject's CN below, so an empty list cannot be used.
    if (host_names.empty()) throw std::invalid_argument("a server certificate needs a host name");
    CertificateFiles server{folder / "server.pem", folder / "server.key"};
    std::string names;
    // For example, {"localhost", "pos.test"} gives "DNS:localhost,DNS:pos.test".
    for (const auto& host : host_names) names += (names.empty() ? "DNS:" : ",DNS:") + host;
    // -CA and -CAkey make req sign the new certificate with the authority's certificate and key
    // instead of self-signing it.
    run_openssl({"req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:P-256",
                 "-nodes",
                 "-keyout",
                 server.key.string(),
                 "-out",
                 server.certificate.string(),
                 "-days",
                 "2",
                 "-subj",
                 "/CN=" + host_names.front(),
                 "-CA",
                 ca.certificate.string(),
                 "-CAkey",
                 ca.key.string(),
                 "-addext",
                 "subjectAltName=" + names,
                 "-addext",
                 "basicConstraints=critical,CA:FALSE",
                 "-addext",
                 "extendedKeyUsage=serverAuth"},
                folder);
    return server;
}

}  // namespace pos::sandbox
