// ByteReader: a bounded reader over a span of bytes. One reader serves the wire and the data
// files: every read is checked against the bytes left, and a read past the end fails, yields
// nothing (or the caller's default) and sets a flag that stays set, so a caller may read a
// whole record and check `ok()` once at the end.
//
// Each operation names its byte order: BE (big-endian, network order) or LE (little-endian).
// Families:
//   peekXX(out)          look without moving; false when the bytes are not there (no flag)
//   tryReadXX(out)       read and move; false (and the flag) when the bytes are not there
//   readXX(default)      read and move; the default (and the flag) when the bytes are not there
//   skip(n)              move over n bytes; false (and the flag) when fewer are left
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // True while no read has failed; a failure is never forgotten.
    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    const uint8_t* data() const { return data_; }
    // The bytes not yet read.
    std::span<const uint8_t> rest() const { return {data_ + pos_, size_ - pos_}; }

    // Moves to an absolute position; false (and the flag) past the end.
    bool seek(size_t pos) {
        if (pos > size_) return fail();
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) {
        if (n > remaining()) return fail();
        pos_ += n;
        return true;
    }

    // --- peek ---------------------------------------------------------------------------
    [[nodiscard]] bool peekU8(uint8_t& out) const { return peek<1>(out, Big); }
    [[nodiscard]] bool peekU16BE(uint16_t& out) const { return peek<2>(out, Big); }
    [[nodiscard]] bool peekU16LE(uint16_t& out) const { return peek<2>(out, Little); }
    [[nodiscard]] bool peekU32BE(uint32_t& out) const { return peek<4>(out, Big); }
    [[nodiscard]] bool peekU32LE(uint32_t& out) const { return peek<4>(out, Little); }

    // --- try-read -----------------------------------------------------------------------
    [[nodiscard]] bool tryReadU8(uint8_t& out) { return take<1>(out, Big); }
    [[nodiscard]] bool tryReadU16BE(uint16_t& out) { return take<2>(out, Big); }
    [[nodiscard]] bool tryReadU16LE(uint16_t& out) { return take<2>(out, Little); }
    [[nodiscard]] bool tryReadU32BE(uint32_t& out) { return take<4>(out, Big); }
    [[nodiscard]] bool tryReadU32LE(uint32_t& out) { return take<4>(out, Little); }
    [[nodiscard]] bool tryReadI8(int8_t& out) { return takeSigned<1>(out, Big); }
    [[nodiscard]] bool tryReadI16BE(int16_t& out) { return takeSigned<2>(out, Big); }
    [[nodiscard]] bool tryReadI16LE(int16_t& out) { return takeSigned<2>(out, Little); }
    [[nodiscard]] bool tryReadI32BE(int32_t& out) { return takeSigned<4>(out, Big); }
    [[nodiscard]] bool tryReadI32LE(int32_t& out) { return takeSigned<4>(out, Little); }

    // --- read with default --------------------------------------------------------------
    uint8_t readU8(uint8_t def = 0) { return orDefault<1, uint8_t>(def, Big); }
    uint16_t readU16BE(uint16_t def = 0) { return orDefault<2, uint16_t>(def, Big); }
    uint16_t readU16LE(uint16_t def = 0) { return orDefault<2, uint16_t>(def, Little); }
    uint32_t readU32BE(uint32_t def = 0) { return orDefault<4, uint32_t>(def, Big); }
    uint32_t readU32LE(uint32_t def = 0) { return orDefault<4, uint32_t>(def, Little); }
    int8_t readI8(int8_t def = 0) { return static_cast<int8_t>(orDefault<1, uint8_t>(static_cast<uint8_t>(def), Big)); }
    int16_t readI16BE(int16_t def = 0) {
        return static_cast<int16_t>(orDefault<2, uint16_t>(static_cast<uint16_t>(def), Big));
    }
    int16_t readI16LE(int16_t def = 0) {
        return static_cast<int16_t>(orDefault<2, uint16_t>(static_cast<uint16_t>(def), Little));
    }
    int32_t readI32BE(int32_t def = 0) {
        return static_cast<int32_t>(orDefault<4, uint32_t>(static_cast<uint32_t>(def), Big));
    }
    int32_t readI32LE(int32_t def = 0) {
        return static_cast<int32_t>(orDefault<4, uint32_t>(static_cast<uint32_t>(def), Little));
    }

    // --- runs of bytes ------------------------------------------------------------------
    // The next n bytes as a view (empty view and the flag when fewer are left).
    [[nodiscard]] bool tryReadBytes(size_t n, std::span<const uint8_t>& out) {
        if (n > remaining()) {
            out = {};
            return fail();
        }
        out = {data_ + pos_, n};
        pos_ += n;
        return true;
    }
    // Copies n bytes into `out`; zero-fills `out` and sets the flag when fewer are left.
    [[nodiscard]] bool tryCopyBytes(void* out, size_t n) {
        if (n > remaining()) {
            std::memset(out, 0, n);
            return fail();
        }
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A zero-terminated 8-bit text that ends inside the span; moves past the terminator.
    // Without a terminator: empty view, no move, and the flag.
    [[nodiscard]] bool tryReadCString(std::string_view& out) {
        const void* z = remaining() ? std::memchr(data_ + pos_, 0, remaining()) : nullptr;
        if (!z) {
            out = {};
            return fail();
        }
        size_t len = static_cast<const uint8_t*>(z) - (data_ + pos_);
        out = {reinterpret_cast<const char*>(data_ + pos_), len};
        pos_ += len + 1;
        return true;
    }
    // A fixed field of n bytes holding text padded with zeros: the text is the bytes up to
    // the first zero (or all n). Moves n bytes.
    [[nodiscard]] bool tryReadFixedString(size_t n, std::string_view& out) {
        std::span<const uint8_t> field;
        if (!tryReadBytes(n, field)) {
            out = {};
            return false;
        }
        size_t len = 0;
        while (len < n && field[len] != 0) ++len;
        out = {reinterpret_cast<const char*>(field.data()), len};
        return true;
    }
    // A reader over the next n bytes, moving past them; an empty failed reader (and the flag
    // here) when fewer are left.
    ByteReader sub(size_t n) {
        std::span<const uint8_t> part;
        if (!tryReadBytes(n, part)) {
            ByteReader bad;
            bad.failed_ = true;
            return bad;
        }
        return ByteReader(part);
    }

    // Sets the flag by hand (a caller found a value out of range).
    bool fail() {
        failed_ = true;
        return false;
    }

private:
    enum Order { Big, Little };

    template <size_t N, typename T>
    bool peek(T& out, Order order) const {
        if (N > size_ - pos_) {
            out = 0;
            return false;
        }
        uint32_t v = 0;
        const uint8_t* p = data_ + pos_;
        if (order == Big) {
            for (size_t i = 0; i < N; ++i) v = (v << 8) | p[i];
        } else {
            for (size_t i = N; i-- > 0;) v = (v << 8) | p[i];
        }
        out = static_cast<T>(v);
        return true;
    }
    template <size_t N, typename T>
    bool take(T& out, Order order) {
        if (!peek<N>(out, order)) return fail();
        pos_ += N;
        return true;
    }
    template <size_t N, typename T>
    bool takeSigned(T& out, Order order) {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        bool ok = take<N>(u, order);
        out = static_cast<T>(u);
        return ok;
    }
    template <size_t N, typename T>
    T orDefault(T def, Order order) {
        T v = 0;
        return take<N>(v, order) ? v : def;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};
