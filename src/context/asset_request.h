#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pos::context {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A request of the asset origin as the web view hands it over.
struct AssetRequest {
    std::string method;
    std::string address;
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
};

// The answer the web view passes back to the page: headers in the order given.
struct AssetResponse {
    std::uint16_t status = 0;
    std::string reason;
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
};

}  // namespace pos::context
