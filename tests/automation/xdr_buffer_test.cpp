// The XDR buffer: what each push writes, how the capacity grows, copies, and how reads behave
// at and past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/xdr_buffer.h"
#include "core/xdr_types.h"

namespace {

// Tests a byte queue that is written at the back and read from the front. Pushes append big-endian
// words, length-prefixed strings and byte runs, or raw object memory, with zero bytes filling up
// the last group of four; Extract and PopInt take from the front, so GetData and GetLength
// describe what is still unread. This helper copies that unread span without consuming it, which
// lets a test compare contents and then go on using the buffer. Running out of data sets a sticky
// short mark instead of failing the call.
std::vector<uint8_t> Bytes(const CXDRBuffer& b) { return {b.GetData(), b.GetData() + b.GetLength()}; }

// A null text and an empty one differ on the wire: null is sent as length -1 (ff ff ff ff), empty
// as length 0, and neither is followed by data or padding.
struct TextCase {
    const char* text;
    std::vector<uint8_t> expected;
};

TEST(XdrBuffer, PushStringWritesLengthBytesAndPadding) {
    const TextCase cases[] = {
        {nullptr, {0xff, 0xff, 0xff, 0xff}},
        {"", {0, 0, 0, 0}},
        {"a", {0, 0, 0, 1, 'a', 0, 0, 0}},
        {"abcd", {0, 0, 0, 4, 'a', 'b', 'c', 'd'}},
        {"abcde", {0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}},
        {"abcdefg", {0, 0, 0, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
    };
    for (const TextCase& c : cases) {
        CXDRBuffer b;
        b.PushString(c.text);
        EXPECT_EQ(Bytes(b), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(XdrBuffer, PushBytesWritesLengthBytesAndPadding) {
    const uint8_t data[] = {9, 8, 7, 6, 5, 4};
    // The prefix holds the unpadded count, so a reader has to work out the padding itself. Count 6
    // gives 4 prefix bytes, 6 data bytes and 2 zeros, 12 in all; count 4 needs no padding.
    const struct {
        int32_t count;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {0, 0, 0, 1, 9, 0, 0, 0}},
        {2, {0, 0, 0, 2, 9, 8, 0, 0}},
        {4, {0, 0, 0, 4, 9, 8, 7, 6}},
        {6, {0, 0, 0, 6, 9, 8, 7, 6, 5, 4, 0, 0}},
    };
    for (const auto& c : cases) {
        CXDRBuffer b;
        b.PushBytes(data, c.count);
        EXPECT_EQ(Bytes(b), c.expected) << c.count;
    }
}

TEST(XdrBuffer, PushIntIsBigEndianWhilePushObjectKeepsMemoryOrder) {
    CXDRBuffer words;
    words.PushInt(1).PushInt(-2);
    EXPECT_EQ(Bytes(words), (std::vector<uint8_t>{0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe}));

    // PushObject copies the value as it lies in memory, so the expected bytes hold for a
    // little-endian host: 0x1234 comes out as 34 12. The location is three 16-bit fields, 6 bytes,
    // padded to 8.
    CXDRBuffer objects;
    XDRInt one(1);
    XDRByte byte(0xab);
    XDRWord word(0x1234);
    XDRLocation at(HiveLocation{1, 2, 3});
    objects.PushObject(&one).PushObject(&byte).PushObject(&word).PushObject(&at);
    EXPECT_EQ(Bytes(objects), (std::vector<uint8_t>{1,    0,    0, 0,                 // int: memory order
                                                    0xab, 0,    0, 0,                 // byte and 3 padding
                                                    0x34, 0x12, 0, 0,                 // word and 2 padding
                                                    1,    0,    2, 0, 3, 0, 0, 0}));  // location and 2 padding
}

TEST(XdrBuffer, PopIntReadsBigEndianAndRemovesFromTheFront) {
    CXDRBuffer b;
    b.PushInt(0x01020304).PushInt(-7);
    int32_t first = 0;
    int32_t second = 0;
    b.PopInt(&first).PopInt(&second);
    EXPECT_EQ(first, 0x01020304);
    EXPECT_EQ(second, -7);
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_FALSE(b.Short());
}

TEST(XdrBuffer, CapacityStartsSmallAndGrowsByQuarters) {
    // The first non-empty append starts at 16, and the capacity then grows by a quarter, rounded
    // down, until the data fits. For 21 bytes that is 16, 20, 25; for 1024 it ends 531, 663, 828,
    // 1035. Three appends of 1000 carry on from 1035 through 1293, 1616, 2020 and 2525 to 3156.
    // Appending zero bytes allocates nothing.
    const struct {
        std::vector<uint32_t> appends;
        uint32_t capacity;
    } cases[] = {
        {{}, 0},       {{0}, 0},   {{1}, 16},  {{4}, 16},      {{16}, 16},
        {{16, 1}, 20}, {{17}, 20}, {{21}, 25}, {{1024}, 1035}, {{1000, 1000, 1000}, 3156},
    };
    for (const auto& c : cases) {
        CXDRBuffer b;
        uint32_t total = 0;
        for (uint32_t n : c.appends) {
            std::vector<uint8_t> bytes(n, static_cast<uint8_t>(n));
            b.Append(bytes.data(), n);
            total += n;
        }
        EXPECT_EQ(b.GetCapacity(), c.capacity) << "after " << total << " bytes";
        EXPECT_EQ(static_cast<uint32_t>(b.GetLength()), total);
    }
}

TEST(XdrBuffer, GrowthKeepsTheBytesHeld) {
    CXDRBuffer b;
    for (int32_t i = 0; i < 600; ++i) b.PushInt(i);
    ASSERT_EQ(b.GetLength(), 2400);
    for (int32_t i = 0; i < 600; ++i) {
        // Starts at -1, which no pushed value equals, so a pop that leaves its output untouched is
        // caught at once.
        int32_t v = -1;
        b.PopInt(&v);
        ASSERT_EQ(v, i);
    }
}

TEST(XdrBuffer, ExtractWithoutDestinationDiscards) {
    CXDRBuffer b;
    b.PushInt(1).PushInt(2).PushInt(3);
    // The result is the number of bytes left after the read, not the number taken: 12 - 4 = 8.
    EXPECT_EQ(b.Extract(nullptr, 4), 8);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 3}));
}

TEST(XdrBuffer, ReadingPastTheEndTakesWhatIsLeftZeroFillsAndMarksShort) {
    CXDRBuffer b;
    const uint8_t two[] = {0xaa, 0xbb};
    b.Append(two, 2);
    // Filled with ones so that the zeros checked below must have been written by Extract: two
    // bytes come from the buffer and the missing two are cleared.
    uint8_t out[4] = {1, 1, 1, 1};
    EXPECT_EQ(b.Extract(out, 4), 0);
    EXPECT_EQ(out[0], 0xaa);
    EXPECT_EQ(out[1], 0xbb);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_TRUE(b.Short());

    CXDRBuffer empty;
    int32_t v = 99;
    empty.PopInt(&v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(empty.Short());
    // The mark outlives the read that set it and goes away only when cleared, so a caller can do
    // several reads and check once at the end.
    empty.ClearShort();
    EXPECT_FALSE(empty.Short());
}

TEST(XdrBuffer, CopiesAreIndependent) {
    CXDRBuffer a;
    std::vector<uint8_t> big(1500, 7);
    a.Append(big.data(), static_cast<uint32_t>(big.size()));
    a.PushString("tail");

    CXDRBuffer copy(a);
    EXPECT_EQ(Bytes(copy), Bytes(a));
    EXPECT_EQ(copy.GetCapacity(), static_cast<uint32_t>(a.GetLength())) << "a copy holds no spare room";
    EXPECT_EQ(copy.GetLength(), a.GetLength());

    // Changing both sides shows that neither shares storage with the other. The common length is
    // 1500 + 4 for the prefix + 4 for "tail" = 1508.
    copy.PushInt(5);
    a.Extract(nullptr, 4);
    EXPECT_EQ(copy.GetLength(), 1508 + 4);
    EXPECT_EQ(a.GetLength(), 1508 - 4);

    CXDRBuffer assigned;
    // The target already holds data, so assignment has to replace the old contents rather than
    // append to them.
    assigned.PushInt(1);
    assigned = copy;
    EXPECT_EQ(Bytes(assigned), Bytes(copy));
    copy.Clear();
    EXPECT_EQ(assigned.GetLength(), 1512);
}

TEST(XdrBuffer, TruncateOnlyShortens) {
    CXDRBuffer b;
    b.PushInt(1).PushInt(2);
    // A length beyond the 8 bytes held is ignored instead of exposing unwritten bytes, and the
    // negative length below is ignored too.
    b.Truncate(12);
    EXPECT_EQ(b.GetLength(), 8);
    b.Truncate(4);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0, 0, 0, 1}));
    b.Truncate(-1);
    EXPECT_EQ(b.GetLength(), 4);
}

TEST(XdrWriteBuffer, BehavesAsItsBase) {
    CXDRWriteBuffer w;
    w.PushInt(3).PushString("ab");
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 'a', 'b', 0, 0}));
    EXPECT_EQ(w.GetCapacity(), CXDRBuffer::kInitialCapacity);  // 12 bytes fit the first block
}

}  // namespace
