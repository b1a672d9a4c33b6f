// The three stream transforms of a ciphered server connection, all XOR streams prepared from
// the 32-bit connection seed: the login key stream (client bytes of the login phase), the game
// cipher (client bytes of the game phase, applied when the send buffer is flushed) and the
// receive pad (server bytes of the game phase, before decompression).
#pragma once
#include <cstddef>
#include <cstdint>

#include <nettle/twofish.h>

// `LoginKeyStream`: two 32-bit words of state, one step per byte.
struct LoginKeyStream {
    uint32_t word0 = 0;
    uint32_t word1 = 0;

    void Init(uint32_t seed);
    // The next key byte; advances the state once.
    uint8_t NextByte();
    // XORs n bytes in place with the stream.
    void Apply(uint8_t* bytes, size_t n);
    void Clear() { word0 = word1 = 0; }
};

// `CSockCipher`: Twofish (128-bit key, ECB) run over its own 256-byte table; the keystream is
// E(T), E(E(T)), ... in 256-byte steps with T = 0..255.
class CSockCipher {
public:
    static constexpr int kTableSize = 256;

    CSockCipher() { Reset(); }
    // Keys the cipher from a 32-bit value (the seed in network order, XORed with the login mix
    // for a login-server connection) and builds the first table; position 0.
    void Setup(uint32_t value);
    // Keys for a connection: the game-server form when `gameServer`, else the login form.
    void SetupFromSeed(uint32_t seed, bool gameServer);
    void Apply(uint8_t* bytes, size_t n);
    void Reset() { position_ = 0; }
    const uint8_t* GetTable() const { return table_; }
    int position() const { return position_; }

private:
    void EncryptTable();

    twofish_ctx ctx_{};
    uint8_t table_[kTableSize] = {};
    int position_ = 0;
};

// `ReceivePad`: the MD5 digest of the cipher's first table, applied byte by byte in arrival
// order. The index counts every padded byte since the connect and never wraps in practice
// (64-bit); only its value modulo 16 matters.
struct ReceivePad {
    uint8_t pad[16] = {};
    uint64_t index = 0;

    void Init(const uint8_t* table256);
    void Apply(uint8_t* bytes, size_t n);
    void Clear();
};
