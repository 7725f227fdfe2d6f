/*
 * Values come out in call order; a take past the end never fails but yields what is left, so
 * callers loop until Left() is 0.
 */
#pragma once
// Takes typed values off the front of a fuzzer's input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rastel::fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        T v{};
        // On short input only the remaining bytes are copied: with one byte left, a uint16_t gets
        // that byte first and 0 in the rest.
        const std::size_t n = size_ < sizeof v ? size_ : sizeof v;
        std::memcpy(&v, data_, n);
        data_ += n;
        size_ -= n;
        return v;
    }
    // Up to n bytes.
    std::string_view TakeBytes(std::size_t n) {
        if (n > size_) n = size_;
        std::string_view s(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return s;
    }
    std::string_view Rest() { return TakeBytes(size_); }
    std::size_t Left() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace rastel::fuzz
