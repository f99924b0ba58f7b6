#pragma once

#include <string>
#include <string_view>

#include "support/semver.h"

namespace pos::context {

// What the program says about itself.
struct ProductInfo {
    std::string name;
    support::SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

}  // namespace pos::context
