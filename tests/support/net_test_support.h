// Helpers shared by the network tests and the handler tests: a fixture that starts the
// dispatcher and leaves the network module clean, a byte composer for expected wire bytes, and a
// recording handler.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/app_hooks.h"
#include "net/cipher_constants.h"
#include "net/network.h"
#include "net/packet_manager.h"

namespace nettest {

// Expected bytes, written field by field in wire order (big-endian).
class Bytes {
public:
    Bytes& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Bytes& text(std::string_view s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Bytes& raw(std::string_view s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    Bytes& bytes(const std::vector<uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    // Sets bytes 1-2 to the total length (network order), as on the wire.
    Bytes& wireLength() {
        b_[1] = static_cast<uint8_t>(b_.size() >> 8);
        b_[2] = static_cast<uint8_t>(b_.size());
        return *this;
    }
    const std::vector<uint8_t>& vec() const { return b_; }
    operator std::vector<uint8_t>() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

std::string Hex(const std::vector<uint8_t>& v);

// Hooks a test installs over the client's while it lives, to watch the network layer's calls;
// a call it does not override answers as the network layer's own default.
class TestAppHooks : public NetAppHooks {
public:
    TestAppHooks() : previous_(NetAppHooks::Installed() ? &AppHooks() : nullptr) { NetAppHooks::Install(*this); }
    ~TestAppHooks() override {
        if (previous_)
            NetAppHooks::Install(*previous_);
        else
            NetAppHooks::Uninstall();
    }
    TestAppHooks(const TestAppHooks&) = delete;
    TestAppHooks& operator=(const TestAppHooks&) = delete;

private:
    NetAppHooks* previous_;
};

// Records every message a handler receives (the handler copies it; bytes 1-2 as the handler
// saw them).
struct HandledLog {
    static std::vector<std::vector<uint8_t>>& Messages();
    static void Handler(const uint8_t* msg);
    static void RegisterFor(std::initializer_list<uint8_t> ids);
};

// Starts the dispatcher and the stand-in hooks; leaves the network module as it found it.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A wire message with its length in bytes 1-2 (network order) for a variable id.
std::vector<uint8_t> WireMessage(std::vector<uint8_t> bytes);

}  // namespace nettest
