/*
 * Three key streams XORed over bytes in place, so the same stream from the same state undoes
 * itself. Each remembers its place between calls: bytes must pass once and in order, however they
 * are split. ReceivePad draws its pad from a CSockCipher table, to be taken after Setup and before
 * Apply refills it.
 */
#include "net/stream_ciphers.h"

#include <cstring>

#include <nettle/md5.h>

#include "net/cipher_constants.h"

void LoginKeyStream::Init(uint32_t s) {
    const CipherConstants& k = GetCipherConstants();
    const uint32_t ns = ~s;
    word0 = ((s ^ k.seedMixA) & 0xFFFFu) | (((ns ^ k.seedMixB) & 0xFFFFu) << 16);
    word1 = (((ns ^ k.seedMixD) >> 16) << 16) | (((s >> 16) ^ k.seedMixC) & 0xFFFFu);
}

uint8_t LoginKeyStream::NextByte() {
    const CipherConstants& k = GetCipherConstants();
    const uint8_t out = static_cast<uint8_t>(word0);
    // Both old words are saved because word1 is replaced before word0 is computed from its former
    // value.
    const uint32_t a = word0;
    const uint32_t c = word1;
    word1 = (((((c >> 1) | (a << 31)) ^ k.step1) >> 1) | (a << 31)) ^ k.step2;
    word0 = ((a >> 1) | (c << 31)) ^ k.step3;
    return out;
}

void LoginKeyStream::Apply(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[i] ^= NextByte();
}

void CSockCipher::Setup(uint32_t value) {
    uint8_t key[16];
    // The four bytes of the value repeat four times to fill the 16-byte key.
    for (int i = 0; i < 4; ++i) {
        // The value as it lies in memory on a little-endian host.
        key[i * 4 + 0] = static_cast<uint8_t>(value);
        key[i * 4 + 1] = static_cast<uint8_t>(value >> 8);
        key[i * 4 + 2] = static_cast<uint8_t>(value >> 16);
        key[i * 4 + 3] = static_cast<uint8_t>(value >> 24);
    }
    twofish_set_key(&ctx_, sizeof key, key);
    for (int i = 0; i < kTableSize; ++i) table_[i] = static_cast<uint8_t>(i);
    EncryptTable();
    position_ = 0;
}

void CSockCipher::SetupFromSeed(uint32_t seed, bool gameServer) {
    // The seed in network byte order, read as a host (little-endian) word.
    uint32_t v = __builtin_bswap32(seed);
    if (!gameServer) v ^= GetCipherConstants().loginMix;
    Setup(v);
}

void CSockCipher::EncryptTable() { twofish_encrypt(&ctx_, kTableSize, table_, table_); }

void CSockCipher::Apply(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The table is refilled when the next byte needs it, not when it runs out: after exactly
        // 256 bytes it is still the first table.
        if (position_ >= kTableSize) {
            EncryptTable();
            position_ = 0;
        }
        bytes[i] ^= table_[position_++];
    }
}

void ReceivePad::Init(const uint8_t* table256) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, CSockCipher::kTableSize, table256);
    md5_digest(&ctx, sizeof pad, pad);
    index = 0;
}

void ReceivePad::Apply(uint8_t* bytes, size_t n) {
    // The place in the pad continues from earlier calls; at index 20 the next byte uses pad[4].
    for (size_t i = 0; i < n; ++i) bytes[i] ^= pad[(index + i) & 15];
    index += n;
}

void ReceivePad::Clear() {
    std::memset(pad, 0, sizeof pad);
    index = 0;
}
