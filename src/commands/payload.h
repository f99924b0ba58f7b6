#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "commands/command_error.h"

namespace pos::commands {

inline constexpr std::size_t MAX_PRINT_PAYLOAD = 4'194'304;

// The bytes of a print job, exactly as the page sent them (its `data` argument).
//
// A `data` array longer than any job may be is only counted: the job is refused for its length
// whatever its bytes are, so keeping tens of megabytes of them would only cost memory. Such a
// payload knows its length and holds no bytes.
//
// The bytes never change once made, so copies of a payload share them: the body's check reads a
// long `data` array once, and the argument reader takes those bytes without copying megabytes.
class Payload {
public:
    Payload() = default;
    // A byte string is a payload, so callers can hand one over as it stands.
    Payload(std::vector<std::uint8_t> bytes)  // NOLINT
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
    Payload(std::initializer_list<std::uint8_t> bytes)
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(bytes)) {}

    // An array of `length` elements, more than MAX_PRINT_PAYLOAD, whose values were not kept.
    static Payload counted_only(std::size_t length) {
        Payload payload;
        payload.counted_length_ = length;
        return payload;
    }

    // How many bytes the page sent.
    std::size_t size() const { return counted_length_ ? *counted_length_ : bytes().size(); }
    bool empty() const { return size() == 0; }

    // The bytes, all of them unless the payload was only counted (then none).
    const std::vector<std::uint8_t>& bytes() const { return bytes_ ? *bytes_ : no_bytes(); }

    bool operator==(const Payload& other) const {
        return counted_length_ == other.counted_length_ && bytes() == other.bytes();
    }

private:
    static const std::vector<std::uint8_t>& no_bytes() {
        static const std::vector<std::uint8_t> none;
        return none;
    }

    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::optional<std::size_t> counted_length_;
};

// Collects a `data` array's bytes as its elements are read: it keeps the first MAX_PRINT_PAYLOAD
// of them and only counts any beyond.
class PayloadBuilder {
public:
    // Room for `reserve` bytes is claimed ahead (never more than MAX_PRINT_PAYLOAD).
    explicit PayloadBuilder(std::size_t reserve);

    void add(std::uint8_t byte) {
        if (bytes_.size() < MAX_PRINT_PAYLOAD) [[likely]] {
            bytes_.push_back(byte);
        } else {
            ++beyond_limit_;
        }
    }

    Payload finish() &&;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t beyond_limit_ = 0;
};

// The two payload checks that both printing commands make, in their order: empty, then too large.
std::optional<CommandError> check_payload(const Payload& payload);

}  // namespace pos::commands
