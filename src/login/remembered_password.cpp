#include "login/remembered_password.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include <nettle/chacha.h>

#include "core/app.h"
#include "core/qx_report.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kPrefix = "qx1:";
constexpr size_t kPrefixLength = 4;
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
// Four zero bytes follow the password under the key stream: a value sealed with another key
// (another install, another user) is found out instead of giving a wrong password.
constexpr size_t kCheckBytes = 4;
// A password field holds at most 31 characters; one ChaCha20 block covers them and the check.
constexpr size_t kMaxPassword = 64 - kCheckBytes;

using Key = std::array<uint8_t, kKeyBytes>;
using Nonce = std::array<uint8_t, kNonceBytes>;

// One ChaCha20 block (RFC 8439) of the key, the nonce and block counter 1: the key stream the
// stored bytes are combined with.
std::array<uint8_t, 64> ChaChaBlock(const Key& key, const Nonce& nonce) {
    chacha_ctx ctx;
    chacha_set_key(&ctx, key.data());
    chacha_set_nonce96(&ctx, nonce.data());
    const uint8_t counter[4] = {1, 0, 0, 0};
    chacha_set_counter32(&ctx, counter);
    const std::array<uint8_t, 64> zeros{};
    std::array<uint8_t, 64> out{};
    chacha_crypt32(&ctx, out.size(), out.data(), zeros.data());
    return out;
}

std::string Hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes `text` into `out`; false when it is not whole hex pairs.
bool Unhex(const std::string& text, std::string& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

template <size_t N>
void RandomBytes(std::array<uint8_t, N>& out) {
    std::random_device source;  // the system's random source (not a seeded generator)
    for (size_t i = 0; i < N; i += 4) {
        const uint32_t v = source();
        for (size_t b = 0; b < 4 && i + b < N; ++b) out[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

std::optional<Key> StoredKey() {
    const std::optional<std::string> text = qxp::SettingsStore::Get(RememberedPassword::kKeyName);
    std::string bytes;
    if (!text || !Unhex(*text, bytes) || bytes.size() != kKeyBytes) return std::nullopt;
    Key key;
    std::memcpy(key.data(), bytes.data(), kKeyBytes);
    return key;
}

// The install's key; made and stored the first time a password is remembered.
std::optional<Key> KeyForWriting() {
    if (std::optional<Key> key = StoredKey()) return key;
    Key key;
    try {
        RandomBytes(key);
    } catch (const std::exception&) {
        QXReport::warning("RememberedPassword: no random source; the password is not remembered.\n");
        return std::nullopt;
    }
    if (!qxp::SettingsStore::Set(RememberedPassword::kKeyName, Hex(key.data(), key.size()))) {
        QXReport::warning("RememberedPassword: the key cannot be stored; the password is not remembered.\n");
        return std::nullopt;
    }
    return key;
}

}  // namespace

namespace RememberedPassword {

std::string Protect(const std::string& plain) {
    if (plain.empty() || plain.size() > kMaxPassword) return {};
    const std::optional<Key> key = KeyForWriting();
    if (!key) return {};
    Nonce nonce;
    try {
        RandomBytes(nonce);
    } catch (const std::exception&) {
        return {};
    }
    const std::array<uint8_t, 64> stream = ChaChaBlock(*key, nonce);
    std::string sealed = plain + std::string(kCheckBytes, '\0');
    for (size_t i = 0; i < sealed.size(); ++i)
        sealed[i] = static_cast<char>(static_cast<uint8_t>(sealed[i]) ^ stream[i]);
    return kPrefix + Hex(nonce.data(), nonce.size()) +
           Hex(reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size());
}

std::string Reveal(const std::string& stored) {
    if (stored.empty()) return {};
    if (stored.compare(0, kPrefixLength, kPrefix) != 0) {
        // The older rotated form.
        std::string plain = stored;
        CAppCore::UnscrambleText(plain.data());
        return plain;
    }
    std::string bytes;
    if (!Unhex(stored.substr(kPrefixLength), bytes) || bytes.size() <= kNonceBytes + kCheckBytes ||
        bytes.size() - kNonceBytes > kMaxPassword + kCheckBytes)
        return {};
    const std::optional<Key> key = StoredKey();
    if (!key) return {};
    Nonce nonce;
    std::memcpy(nonce.data(), bytes.data(), kNonceBytes);
    const std::array<uint8_t, 64> stream = ChaChaBlock(*key, nonce);
    std::string plain = bytes.substr(kNonceBytes);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(static_cast<uint8_t>(plain[i]) ^ stream[i]);
    const size_t length = plain.size() - kCheckBytes;
    if (plain.find_first_not_of('\0', length) != std::string::npos) return {};  // another key
    plain.resize(length);
    if (plain.find('\0') != std::string::npos) return {};
    return plain;
}

}  // namespace RememberedPassword
