#include "commands/body_text.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace pos::commands {
namespace {

constexpr std::size_t HUGE_PAGE = 2 * 1024 * 1024;

}  // namespace

void BodyText::Free::operator()(char* block) const { std::free(block); }

BodyText::BodyText(std::string_view text) {
    if (text.empty()) return;
    const auto into = room(text.size());
    std::memcpy(into.data(), text.data(), text.size());
    append(text.size());
}

BodyText::BodyText(BodyText&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

BodyText& BodyText::operator=(BodyText&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

std::span<char> BodyText::room(std::size_t count) {
    if (capacity_ - size_ < count) {
        // Doubling keeps the number of moves small.
        const std::size_t capacity = std::max(size_ + count, 2 * capacity_);
        const std::size_t block = capacity + simdjson::SIMDJSON_PADDING;
        char* grown = nullptr;
        if (block < HUGE_PAGE) {
            grown = static_cast<char*>(std::realloc(data_.get(), block));
            if (grown == nullptr) throw std::bad_alloc();
            static_cast<void>(data_.release());
        } else {
            // A large body (a print job's is 15 MB) in memory that the system may back with huge
            // pages: faulting in the memory of a body page by page cost more than reading it.
            const std::size_t rounded = (block + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
            grown = static_cast<char*>(std::aligned_alloc(HUGE_PAGE, rounded));
            if (grown == nullptr) throw std::bad_alloc();
            ::madvise(grown, rounded, MADV_HUGEPAGE);
            if (size_ != 0) std::memcpy(grown, data_.get(), size_);
        }
        data_.reset(grown);
        capacity_ = capacity;
    }
    return {data_.get() + size_, count};
}

void BodyText::append(std::size_t count) {
    if (!data_) return;  // nothing was made room for, so nothing was written
    size_ += count;
    std::memset(data_.get() + size_, 0, simdjson::SIMDJSON_PADDING);
}

}  // namespace pos::commands
