#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pos::context {

// A JSON value kept as its compact JSON text; the tables only carry such values, never read them.
using JsonText = std::string;

enum class Platform { windows, macos, linux_desktop, android, ios };

// One permission: the commands it allows or denies and the scope it brings.
struct PermissionEntry {
    std::optional<std::uint64_t> version{};  // positive when present
    std::string identifier{};
    std::optional<std::string> description{};
    std::vector<std::string> commands_allowed{};
    std::vector<std::string> commands_denied{};
    std::optional<std::vector<JsonText>> scope_allowed{};
    std::optional<std::vector<JsonText>> scope_denied{};
    std::optional<std::vector<Platform>> platforms{};

    bool operator==(const PermissionEntry&) const = default;
};

// A named list of permission identifiers; a manifest's default set is one under "default".
struct PermissionSet {
    std::string identifier{};
    std::string description{};
    std::vector<std::string> permissions{};

    bool operator==(const PermissionSet&) const = default;
};
using DefaultPermissionSet = PermissionSet;

// The permissions of one namespace. std::less<> keeps keys in byte order and allows lookups by
// string_view without a copy.
struct AccessManifest {
    std::optional<DefaultPermissionSet> default_set{};
    std::map<std::string, PermissionEntry, std::less<>> permissions{};
    std::map<std::string, PermissionSet, std::less<>> permission_sets{};
    std::optional<JsonText> global_scope_schema{};

    bool operator==(const AccessManifest&) const = default;
};

using ManifestMap = std::map<std::string, AccessManifest, std::less<>>;

}  // namespace pos::context
