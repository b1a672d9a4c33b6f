/*
 * Checks a bounds-checked reader over a byte span: the values it returns, how far its position
 * moves and when its failure flag is set. A read that fits advances the position, a peek changes
 * neither position nor flag, and a read that does not fit consumes nothing and sets the flag for
 * good. Failed reads give a zero, an empty result or the caller's default.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"

namespace {

// 0x9A has its top bit set, to test sign extension, and the 'x' after the zero shows where a
// string read stops.
const uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 'h', 'i', 0, 'x'};

TEST(ByteReader, ReadsEachWidthInBothOrders) {
    ByteReader r(kBytes, sizeof kBytes);
    uint16_t w = 0;
    ASSERT_TRUE(r.peekU16BE(w));
    EXPECT_EQ(w, 0x1234);
    ASSERT_TRUE(r.peekU16LE(w));
    EXPECT_EQ(w, 0x3412);
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.readU32BE(), 0x12345678u);
    r.seek(0);
    EXPECT_EQ(r.readU32LE(), 0x78563412u);
    EXPECT_EQ(r.readI8(), static_cast<int8_t>(0x9A));
    std::string_view s;
    ASSERT_TRUE(r.tryReadCString(s));
    EXPECT_EQ(s, "hi");
    // The string read consumes the closing zero too: 4 + 1 + 3 = 8 of 9 bytes are gone.
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, ReadPastEndFailsAndTheFlagStays) {
    ByteReader r(kBytes, 3);
    uint32_t d = 7;
    EXPECT_FALSE(r.tryReadU32BE(d));
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(r.position(), 0u);  // nothing consumed
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.readU8(), 0x12);  // later reads that fit still work ...
    EXPECT_TRUE(r.failed());      // ... but the flag is never cleared
    EXPECT_EQ(r.readU16BE(0xBEEF), 0x3456);
    EXPECT_EQ(r.readU16BE(0xBEEF), 0xBEEF);  // the default past the end
    EXPECT_FALSE(r.skip(1));
}

TEST(ByteReader, PeekPastEndDoesNotSetTheFlag) {
    ByteReader r(kBytes, 1);
    uint16_t w = 1;
    EXPECT_FALSE(r.peekU16BE(w));
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, StringsAndRunsAreBounded) {
    const uint8_t noZero[] = {'a', 'b', 'c'};
    ByteReader r(noZero, sizeof noZero);
    std::string_view s = "old";
    EXPECT_FALSE(r.tryReadCString(s));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(r.position(), 0u);

    ByteReader f(noZero, sizeof noZero);
    ASSERT_TRUE(f.tryReadFixedString(2, s));
    EXPECT_EQ(s, "ab");
    EXPECT_FALSE(f.tryReadFixedString(2, s));

    ByteReader g(kBytes, sizeof kBytes);
    ByteReader sub = g.sub(4);
    EXPECT_EQ(sub.size(), 4u);
    EXPECT_EQ(g.position(), 4u);
    // Only 5 bytes are left, so the request marks both the parent and the returned reader as
    // failed.
    ByteReader bad = g.sub(100);
    EXPECT_TRUE(bad.failed());
    EXPECT_TRUE(g.failed());

    ByteReader h(kBytes, sizeof kBytes);
    uint8_t out[4] = {1, 1, 1, 1};
    EXPECT_TRUE(h.tryCopyBytes(out, 4));
    EXPECT_EQ(out[3], 0x78);
    EXPECT_TRUE(h.seek(7));
    // From offset 7 only 2 bytes remain.
    EXPECT_FALSE(h.tryCopyBytes(out, 4));
    EXPECT_EQ(out[0], 0);  // zero-filled, not half copied
    EXPECT_EQ(h.position(), 7u);
    EXPECT_FALSE(h.seek(sizeof kBytes + 1));
}

TEST(ByteReader, NullSpanIsEmpty) {
    // A null pointer overrides the stated size of 10.
    ByteReader r(nullptr, 10);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.readU8(5), 5);
    EXPECT_TRUE(r.failed());
}

}  // namespace
