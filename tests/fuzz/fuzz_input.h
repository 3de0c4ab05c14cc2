// Reads fuzzer input as a stream of little-endian numbers; past the end every
// read gives 0, so any input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace grafolin::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        T value{};
        const std::size_t n = sizeof(T) <= size_ - at_ ? sizeof(T) : size_ - at_;
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }

    // A number 0..bound-1 (0 when bound is 0).
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : take<std::uint32_t>() % bound; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace grafolin::fuzz
