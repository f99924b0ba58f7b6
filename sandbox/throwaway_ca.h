#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pos::sandbox {

// A certificate in PEM and its private key in PEM, as files.
struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Makes a throwaway certificate authority in `folder` (openssl command-line tool). Its key never
// leaves the folder, and it is valid for two days: good for one run and nothing else.
CertificateFiles make_throwaway_ca(const std::filesystem::path& folder);

// Makes a server certificate for the given host names, signed by the authority, in `folder` (one
// server certificate per folder).
CertificateFiles make_server_certificate(const CertificateFiles& ca,
                                         const std::vector<std::string>& host_names,
                                         const std::filesystem::path& folder);

}  // namespace pos::sandbox
