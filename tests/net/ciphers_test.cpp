/*
 * Checks the client's stream ciphers against independent results: the step formulas written out,
 * the same tables and digests made directly with Nettle, and the test server's reverse transforms.
 * Each cipher is set up from a 32-bit seed or a table and then changes bytes in place, carrying
 * its position from call to call. Both ends therefore need the same seed and the same byte order
 * of the stream, while the way it is split into calls makes no difference. The constants are
 * shared by the whole process, so the test that alters them restores them afterwards.
 */
#include <gtest/gtest.h>

#include <nettle/md5.h>
#include <nettle/twofish.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "net/cipher_constants.h"
#include "net/stream_ciphers.h"
#include "testshard/shard_wire.h"

namespace {

// 7 is odd, so each run of 256 bytes holds every value once, and the multiplication wraps at 256.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// TearDown also runs after a failed assertion, so altered constants cannot leak into later tests.
class CipherConstantsGuard : public ::testing::Test {
protected:
    void TearDown() override { ResetCipherConstants(); }
};

TEST(LoginKeyStream, FollowsTheStepRules) {
    const CipherConstants& k = GetCipherConstants();
    const uint32_t s = 0x7F000001;
    LoginKeyStream ks;
    ks.Init(s);
    EXPECT_EQ(ks.word0 & 0xFFFF, (s ^ k.seedMixA) & 0xFFFF);
    EXPECT_EQ(ks.word0 >> 16, (~s ^ k.seedMixB) & 0xFFFF);
    EXPECT_EQ(ks.word1 >> 16, (~s ^ k.seedMixD) >> 16);
    // The low half of word1 comes from the high half of the seed, so it is shifted down before
    // mixing.
    EXPECT_EQ(ks.word1 & 0xFFFF, ((s >> 16) ^ k.seedMixC) & 0xFFFF);

    // NextByte returns the low byte of word0 and then steps both words, so the old values have to
    // be kept to work out the new ones.
    const uint32_t a = ks.word0, c = ks.word1;
    EXPECT_EQ(ks.NextByte(), static_cast<uint8_t>(a));
    // word1 is shifted twice, and both times the lowest bit of the old word0 enters at the top.
    // word0 is shifted once and takes the lowest bit of the old word1, not of the new one.
    EXPECT_EQ(ks.word1, (((((c >> 1) | (a << 31)) ^ k.step1) >> 1) | (a << 31)) ^ k.step2);
    EXPECT_EQ(ks.word0, ((a >> 1) | (c << 31)) ^ k.step3);
}

TEST(LoginKeyStream, ServerUndoesWhatTheClientSent) {
    const auto plain = Counting(500);
    LoginKeyStream client;
    client.Init(0xC0A80001);
    auto wire = plain;
    client.Apply(wire.data(), 200);  // across message boundaries: two calls, one stream
    client.Apply(wire.data() + 200, 300);
    EXPECT_NE(wire, plain);
    shardwire::ServerTransforms server;
    server.Init(0xC0A80001, false);
    server.UndoLoginStream(wire.data(), wire.size());
    EXPECT_EQ(wire, plain);
}

TEST(CSockCipher, KeyIsTheSeedInNetworkOrderRepeated) {
    const uint32_t seed = 0x0A0B0C0D;
    CSockCipher c;
    c.SetupFromSeed(seed, true);
    // The same table made directly with the library: key bytes 0A 0B 0C 0D four times.
    uint8_t key[16];
    for (int i = 0; i < 16; i += 4) {
        key[i] = 0x0A;
        key[i + 1] = 0x0B;
        key[i + 2] = 0x0C;
        key[i + 3] = 0x0D;
    }
    twofish_ctx ctx;
    twofish_set_key(&ctx, 16, key);
    uint8_t table[256];
    // The table starts as 0 to 255 and is encrypted in place as sixteen separate 16-byte blocks.
    std::iota(table, table + 256, 0);
    twofish_encrypt(&ctx, 256, table, table);
    EXPECT_EQ(0, std::memcmp(table, c.GetTable(), 256));

    CSockCipher login;
    login.SetupFromSeed(seed, false);  // the login form mixes the key
    EXPECT_NE(0, std::memcmp(table, login.GetTable(), 256));
}

TEST(CSockCipher, SplitApplyEqualsOneApply) {
    const auto plain = Counting(300);
    CSockCipher one, two;
    one.SetupFromSeed(0x01020304, true);
    two.SetupFromSeed(0x01020304, true);
    auto a = plain, b = plain;
    one.Apply(a.data(), 300);
    two.Apply(b.data(), 100);
    // An empty call must leave the position where it was.
    two.Apply(b.data() + 100, 0);
    two.Apply(b.data() + 100, 200);
    EXPECT_EQ(a, b);
    // The position counts within the 256-byte table: 300 - 256 = 44.
    EXPECT_EQ(one.position(), 44);
}

TEST(CSockCipher, TableIsEncryptedAgainAtByte256) {
    CSockCipher c;
    c.SetupFromSeed(0x01020304, true);
    uint8_t first[256];
    std::memcpy(first, c.GetTable(), 256);
    // Zeros let the key stream itself show in the output.
    std::vector<uint8_t> zeros(300, 0);
    c.Apply(zeros.data(), zeros.size());
    // Bytes 0-255 are the first table, bytes 256-299 the start of E(first table).
    EXPECT_EQ(0, std::memcmp(zeros.data(), first, 256));
    uint8_t key[16];
    for (int i = 0; i < 16; i += 4) {
        key[i] = 1;
        key[i + 1] = 2;
        key[i + 2] = 3;
        key[i + 3] = 4;
    }
    twofish_ctx ctx;
    twofish_set_key(&ctx, 16, key);
    uint8_t second[256];
    twofish_encrypt(&ctx, 256, second, first);
    EXPECT_EQ(0, std::memcmp(zeros.data() + 256, second, 44));
}

TEST(CSockCipher, ServerUndoesTheGameCipher) {
    const auto plain = Counting(1000);
    CSockCipher client;
    client.SetupFromSeed(0xDEADBEEF, true);
    auto wire = plain;
    client.Apply(wire.data(), 123);
    client.Apply(wire.data() + 123, 877);
    shardwire::ServerTransforms server;
    server.Init(0xDEADBEEF, true);
    // The server splits at 500 where the client split at 123, so neither end may depend on the
    // call sizes.
    server.UndoGameCipher(wire.data(), 500);
    server.UndoGameCipher(wire.data() + 500, 500);
    EXPECT_EQ(wire, plain);
}

TEST(ReceivePad, IsTheDigestOfTheFirstTableAndCarriesItsIndex) {
    CSockCipher c;
    c.SetupFromSeed(0x11223344, true);
    ReceivePad pad;
    // The pad has to be taken before the cipher has run through 256 bytes, because the table is
    // replaced then.
    pad.Init(c.GetTable());
    uint8_t digest[16];
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, 256, c.GetTable());
    md5_digest(&ctx, 16, digest);
    EXPECT_EQ(0, std::memcmp(pad.pad, digest, 16));

    std::vector<uint8_t> bytes(17, 0);
    pad.Apply(bytes.data(), 10);
    pad.Apply(bytes.data() + 10, 7);  // the index carries across calls
    // The index keeps counting past the 16 pad bytes instead of going back to 1.
    EXPECT_EQ(pad.index, 17u);
    EXPECT_EQ(bytes[16], digest[0]);  // the 17th byte uses pad byte 0 again
    EXPECT_EQ(bytes[15], digest[15]);
}

TEST_F(CipherConstantsGuard, DirectivesOverrideEachConstant) {
    const struct {
        const char* key;
        uint32_t CipherConstants::*field;
    } rows[] = {{"CipherSeedMixA", &CipherConstants::seedMixA}, {"ciphersEEDmixb", &CipherConstants::seedMixB},
                {"CipherSeedMixC", &CipherConstants::seedMixC}, {"CipherSeedMixD", &CipherConstants::seedMixD},
                {"CipherStep1", &CipherConstants::step1},       {"CipherStep2", &CipherConstants::step2},
                {"CipherStep3", &CipherConstants::step3},       {"CipherLoginMix", &CipherConstants::loginMix}};
    // Each row gets its own value, 0x10 to 0x17, so a key that wrote another row's field would be
    // noticed.
    uint32_t v = 0x10;
    for (const auto& r : rows) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", v);
        EXPECT_TRUE(SetCipherConstantDirective(r.key, text)) << r.key;
        EXPECT_EQ(GetCipherConstants().*r.field, v) << r.key;
        ++v;
    }
    // Decimal text with blanks around it is accepted, up to the largest 32-bit value.
    EXPECT_TRUE(SetCipherConstantDirective("CipherStep1", " 4294967295 "));
    EXPECT_EQ(GetCipherConstants().step1, 0xFFFFFFFFu);
    // The first entry is one above the 32-bit limit. A refused text must leave the previous value
    // in place.
    for (const char* bad : {"4294967296", "-1", "", "12z", "0x"}) {
        EXPECT_FALSE(SetCipherConstantDirective("CipherStep1", bad)) << bad;
        EXPECT_EQ(GetCipherConstants().step1, 0xFFFFFFFFu);
    }
    EXPECT_FALSE(SetCipherConstantDirective("CipherStep9", "1"));
    ResetCipherConstants();
    EXPECT_EQ(GetCipherConstants().step1, DefaultCipherConstants().step1);
}

}  // namespace
