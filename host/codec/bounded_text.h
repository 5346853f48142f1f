// Bounded byte texts: code page 437 bytes with a fixed maximum. A longer
// value is cut at the maximum without error, the way the door's texts are.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length is kept in one byte, hence the limit of 255. Only the first len_ bytes count: those
// after them may be left over from a longer value, and no terminating zero is kept.
template <std::size_t N> class Text {
    static_assert(N >= 1 && N <= 255, "texts hold 1 to 255 bytes");

  public:
    static constexpr std::size_t Capacity = N;

    constexpr Text() = default;
    constexpr Text(std::string_view s) { assign(s); }
    constexpr Text(const char* s) { assign(std::string_view(s)); }
    // Taken for a text of another capacity; a longer one is cut to N like any other source.
    template <std::size_t M> constexpr Text(const Text<M>& other) { assign(other.view()); }

    constexpr void assign(std::string_view s) {
        len_ = static_cast<std::uint8_t>(std::min(s.size(), N));
        std::copy_n(s.data(), len_, bytes_.data());
    }
    constexpr std::size_t size() const { return len_; }
    constexpr bool empty() const { return len_ == 0; }
    constexpr bool full() const { return len_ == N; }
    // Points into this object, so the view must not outlive it, and a later change to the text
    // shows through it.
    constexpr std::string_view view() const { return {bytes_.data(), len_}; }
    std::string str() const { return std::string(view()); }
    constexpr operator std::string_view() const { return view(); }

    // 0-based byte access as an unsigned value.
    constexpr std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    // The index is not checked against the length, and writing through it does not lengthen the
    // text.
    constexpr char& operator[](std::size_t i) { return bytes_[i]; }
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }
    // The text must not be empty: with a length of 0 the index would wrap far past the array.
    constexpr std::uint8_t back() const { return at(len_ - 1); }

    // Appending past the maximum drops what does not fit.
    constexpr Text& push_back(char c) {
        if (len_ < N) {
            bytes_[len_++] = c;
        }
        return *this;
    }
    constexpr Text& append(std::string_view s) {
        // len_ never exceeds N, so the room cannot wrap below zero. A Text<10> holding 8 bytes
        // takes 2 of 5 more.
        std::size_t n = std::min(s.size(), N - len_);
        std::copy_n(s.data(), n, bytes_.data() + len_);
        len_ = static_cast<std::uint8_t>(len_ + n);
        return *this;
    }
    constexpr Text& operator+=(std::string_view s) { return append(s); }
    constexpr Text& operator+=(char c) { return push_back(c); }

    constexpr void resize(std::size_t n) {
        // Only shortens: a larger n leaves the length alone, so stale bytes past the end never
        // become part of the text.
        len_ = static_cast<std::uint8_t>(std::min(n, size_t{len_}));
    }
    constexpr void pop_back() {
        if (len_ > 0) {
            --len_;
        }
    }
    constexpr void clear() { len_ = 0; }
    constexpr void erase(std::size_t pos, std::size_t count = 1) {
        if (pos >= len_) {
            return;
        }
        // Limited to what follows pos, so pos + count stays within the text. Erasing 2 at 1 from
        // "ABCDE" moves "DE" down to 1 and leaves "ADE".
        count = std::min(count, len_ - pos);
        std::copy(bytes_.begin() + pos + count, bytes_.begin() + len_, bytes_.begin() + pos);
        len_ = static_cast<std::uint8_t>(len_ - count);
    }
    constexpr Text substr(std::size_t pos, std::size_t count = N) const {
        // A start at or past the end gives an empty text; string_view's own substr would throw for
        // a start past it.
        if (pos >= len_) {
            return Text();
        }
        return Text(view().substr(pos, count));
    }

    friend constexpr bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

  private:
    std::array<char, N> bytes_{};
    std::uint8_t len_ = 0;
};

using Str255 = Text<255>;

// Concatenation gives a text of the full 255 bytes, cut there.
template <std::size_t N> Str255 operator+(const Text<N>& a, std::string_view b) {
    // Widened before appending, so the operand's own capacity does not cut the sum: 200 bytes and
    // 100 bytes give 255, with the last 45 dropped.
    Str255 r(a);
    r.append(b);
    return r;
}
template <std::size_t N> Str255 operator+(std::string_view a, const Text<N>& b) {
    Str255 r(a);
    r.append(b.view());
    return r;
}
template <std::size_t N, std::size_t M> Str255 operator+(const Text<N>& a, const Text<M>& b) {
    Str255 r(a);
    r.append(b.view());
    return r;
}
template <std::size_t N> Str255 operator+(const Text<N>& a, char c) {
    Str255 r(a);
    r.push_back(c);
    return r;
}
