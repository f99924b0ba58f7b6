#pragma once

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace pos::commands {

// The text of a call's body in memory of its own, with the zeroed padding behind its end that the
// JSON reader may read past the last byte, so the reader takes it where it stands. It can be filled
// in steps (a request's body as it is read): it grows in place where the allocator can, which for a
// large body means without copying what is there.
class BodyText {
public:
    BodyText() = default;
    explicit BodyText(std::string_view text);

    BodyText(BodyText&& other) noexcept;
    BodyText& operator=(BodyText&& other) noexcept;
    BodyText(const BodyText&) = delete;
    BodyText& operator=(const BodyText&) = delete;
    ~BodyText() = default;

    const char* data() const { return data_ ? data_.get() : EMPTY; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    simdjson::padded_string_view padded() const {
        return simdjson::padded_string_view(data(), size_, size_ + simdjson::SIMDJSON_PADDING);
    }

    // Room for `count` more bytes after the end, to be written and then added with `append`. Throws
    // std::bad_alloc when there is no memory for it.
    std::span<char> room(std::size_t count);
    // The first `count` bytes of the room are now part of the text.
    void append(std::size_t count);

private:
    struct Free {
        void operator()(char* block) const;
    };
    // The padding of an empty text that has no memory of its own.
    static constexpr char EMPTY[simdjson::SIMDJSON_PADDING + 1] = {};

    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // without the padding
};

}  // namespace pos::commands
