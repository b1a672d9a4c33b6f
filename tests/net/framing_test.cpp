/*
 * Checks the message length table together with the buffer that builds messages and the readers
 * that take them apart. A message starts with its id; its length comes from the table row or, for
 * a variable-length id, from bytes 1-2, which hold the total in host order while the message is in
 * memory. Read positions count from the start of the payload, which is offset 1 in a fixed message
 * and offset 3 in a variable one. A read that does not fit fails as a whole and clears its output.
 */
#include <gtest/gtest.h>

#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace {

TEST(MessageLengthTable, RowsAndAccessors) {
    EXPECT_EQ(GetMessageIdCount(), 217);
    int variable = 0;
    for (int id = 0; id < 217; ++id) {
        const uint16_t w = GetMessageLength(static_cast<uint8_t>(id));
        if (w & kVariableLengthMark) {
            // A variable row holds the mark alone, with no length bits beside it.
            EXPECT_EQ(w, kVariableLengthMark) << id;
            ++variable;
        } else {
            EXPECT_GT(w, 0) << id;
        }
    }
    EXPECT_EQ(variable, 82);
    struct Row {
        uint8_t id;
        uint16_t length;
    } rows[] = {{0x00, 104}, {0x16, 1},   {0x81, 0x8000}, {0x0B, 266}, {0x35, 653},    {0x44, 713},
                {0x9C, 309}, {0xA4, 149}, {0xCF, 78},     {0xD2, 25},  {0xD8, 0x8000}, {0x55, 1}};
    for (const Row& r : rows) EXPECT_EQ(GetMessageLength(r.id), r.length) << int(r.id);
    // 0xD9 is 217, the first id after the last row 0xD8; it yields 0, a length that no row has.
    EXPECT_EQ(GetMessageLength(0xD9), 0);
    EXPECT_FALSE(IsKnownMessageId(0xFF));
}

// The length word counts the header and is current after each write: 3 after PacketBegin, then 3 +
// 4 + 1 = 8.
TEST(PacketBuffer, VariableMessageKeepsItsLengthInBytesOneAndTwo) {
    PacketBuffer m;
    PacketBegin(m, 0x71);
    EXPECT_EQ(ReadHostWord(m.data() + 1), 3);
    PacketWriteDword(m, 0x01020304);
    PacketWriteByte(m, 5);
    EXPECT_EQ(ReadHostWord(m.data() + 1), 8);
    EXPECT_EQ(GetPacketLength(m.data()), 8u);
    EXPECT_EQ(m.length(), 8u);
}

TEST(PacketBuffer, FixedMessageTakesItsLengthFromTheTable) {
    PacketBuffer m;
    // The row of 0x06 says 5, the id and one dword. The dword is stored high byte first, unlike
    // the host-order length word of a variable message.
    PacketBegin(m, 0x06);
    PacketWriteDword(m, 0xAABBCCDD);
    EXPECT_EQ(GetPacketLength(m.data()), 5u);
    const std::vector<uint8_t> want = {0x06, 0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(std::vector<uint8_t>(m.bytes().begin(), m.bytes().end()), want);
}

// The write position belongs to each buffer, so interleaved writes do not mix. Offset 4 is the low
// byte of the dword.
TEST(PacketBuffer, TwoMessagesCanBeBuiltAtOnce) {
    PacketBuffer a, b;
    PacketBegin(a, 0x06);
    PacketBegin(b, 0x09);
    PacketWriteDword(a, 1);
    PacketWriteDword(b, 2);
    EXPECT_EQ(a.length(), 5u);
    EXPECT_EQ(b.length(), 5u);
    EXPECT_EQ(a.data()[4], 1);
    EXPECT_EQ(b.data()[4], 2);
}

TEST(PacketBuffer, WritingPastTheLongestMessageOverflows) {
    PacketBuffer m;
    PacketBegin(m, 0x12);
    // Three header bytes and 65532 more make 65535, the largest total a 16-bit length word can
    // express.
    std::vector<uint8_t> big(65532, 'a');
    PacketWriteBytes(m, big.data(), big.size());
    EXPECT_FALSE(m.overflowed());
    EXPECT_EQ(m.length(), 65535u);
    PacketWriteByte(m, 0);
    EXPECT_TRUE(m.overflowed());
    EXPECT_EQ(m.length(), 65535u);

    // Without PacketBegin there is no message to append to, and the write sets the same overflow
    // flag.
    PacketBuffer unbegun;
    PacketWriteByte(unbegun, 1);
    EXPECT_TRUE(unbegun.overflowed());
}

TEST(PacketBuffer, UnicodeAndFixedText) {
    PacketBuffer m;
    PacketBegin(m, 0xC2);
    // U+0142 makes the two byte orders visible: 42 01 from PacketWriteUnicode, 01 42 from
    // PacketWriteUnicodeBE. Neither call adds a terminator.
    const char16_t t[] = u"A\u0142";
    PacketWriteUnicode(m, t, 2);
    PacketWriteUnicodeBE(m, t, 2);
    PacketWriteFixedText(m, "abcdef", 4);  // cut without terminator
    PacketWriteFixedText(m, "ab", 4);      // zero-padded
    const std::vector<uint8_t> want = {0xC2, 0,   0,   'A', 0,   0x42, 0x01, 0, 'A', 0x01,
                                       0x42, 'a', 'b', 'c', 'd', 'a',  'b',  0, 0};
    std::vector<uint8_t> got(m.bytes().begin(), m.bytes().end());
    // The length word depends on the byte order of the machine, so it is left out of the
    // comparison.
    got[1] = got[2] = 0;
    EXPECT_EQ(got, want);
}

// A received message: bytes 1-2 of a variable one in host order.
std::vector<uint8_t> Received(std::vector<uint8_t> b) {
    // The size of the vector becomes the length word, so callers can leave bytes 1-2 at zero.
    if (IsVariableLengthId(b[0])) WriteHostWord(b.data() + 1, static_cast<uint16_t>(b.size()));
    return b;
}

TEST(PacketReaders, FixedWidthReadsStopAtTheMessageEnd) {
    auto m = Received({0x06, 0x11, 0x22, 0x33, 0x44});
    uint32_t pos = 0, d = 9;
    EXPECT_TRUE(PacketReadDword(m.data(), pos, d));
    EXPECT_EQ(d, 0x11223344u);
    EXPECT_EQ(pos, 4u);
    // From position 1 only 22 33 44 remain, one byte short of a dword.
    pos = 1;
    EXPECT_FALSE(PacketReadDword(m.data(), pos, d));
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(pos, 1u);

    auto v = Received({0x71, 0, 0, 0x7F});  // total length 4
    pos = 0;
    uint16_t w = 5;
    EXPECT_FALSE(PacketReadWord(v.data(), pos, w));
    EXPECT_EQ(w, 0);
    // The failed word read left the position at 0, so the single payload byte can still be read.
    uint8_t b = 0;
    EXPECT_TRUE(PacketReadByte(v.data(), pos, b));
    EXPECT_EQ(b, 0x7F);
    EXPECT_FALSE(PacketReadByte(v.data(), pos, b));
}

TEST(PacketReaders, StringsNeedATerminatorInsideTheMessage) {
    // The length ends right after "hi", so the search must give up there and not look for a zero
    // beyond the message.
    auto m = Received({0x12, 0, 0, 'h', 'i'});
    uint32_t pos = 0;
    const char* s = "x";
    EXPECT_FALSE(PacketFindString(m.data(), pos, s));
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(pos, 0u);
    EXPECT_FALSE(PacketReadString(m.data(), pos, s));

    auto z = Received({0x12, 0, 0, 'h', 'i', 0});
    EXPECT_TRUE(PacketFindString(z.data(), pos, s));
    EXPECT_STREQ(s, "hi");
    EXPECT_EQ(pos, 3u);
    // Nothing is left at position 3; that counts as a failure, not as an empty string.
    EXPECT_FALSE(PacketFindString(z.data(), pos, s));  // at the end
}

TEST(PacketReaders, ReadBytesRefusesARunPastTheEnd) {
    auto m = Received({0x12, 0, 0, 1, 2, 3});
    uint32_t pos = 1;
    const uint8_t* p = nullptr;
    // Position 1 after a 3-byte header is offset 4. The result points into the message itself.
    EXPECT_EQ(PacketReadBytes(m.data(), pos, p, 2), 2u);
    EXPECT_EQ(p, m.data() + 4);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(PacketReadBytes(m.data(), pos, p, 1), 0u);
    EXPECT_EQ(p, nullptr);
    // In 32 bits, 0xFFFFFFF0 + 0x20 comes out as 0x10, so the sum alone does not show how far
    // outside the position lies.
    pos = 0xFFFFFFF0u;  // a position that would wrap
    EXPECT_EQ(PacketReadBytes(m.data(), pos, p, 0x20), 0u);
}

TEST(PacketReaders, PayloadReaderCoversExactlyThePayload) {
    auto m = Received({0x71, 0, 0, 9, 8});
    ByteReader r = PacketPayload(m.data());
    // The header is left out of the size: 5 - 3 = 2 here, and 5 - 1 = 4 for the fixed message
    // below.
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r.readU16BE(), 0x0908);
    EXPECT_TRUE(r.ok());
    auto f = Received({0x06, 1, 2, 3, 4});
    EXPECT_EQ(PacketPayload(f.data()).size(), 4u);
}

}  // namespace
