// Golden bytes of every client message builder, written field by field from the layouts.
#include <gtest/gtest.h>

#include <functional>

#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "support/net_test_support.h"

namespace {

using nettest::Bytes;

// One golden row: build runs on an empty buffer, and the result, after WireForm, has to equal want
// byte for byte.
struct Case {
    const char* name;
    std::function<void(PacketBuffer&)> build;
    std::vector<uint8_t> want;  // wire form: the length of a variable message in network order
};

// Copies the message and, for a variable-length id, rewrites bytes 1 and 2 with the total size,
// high byte first: a 300-byte message gets 0x01 0x2C. The length the builder itself stored is
// therefore not compared here; GoldenBytes checks it through GetPacketLength. A variable message
// must have at least three bytes, and an empty buffer is returned as it is.
std::vector<uint8_t> WireForm(const PacketBuffer& m) {
    std::vector<uint8_t> v(m.bytes().begin(), m.bytes().end());
    if (!v.empty() && IsVariableLengthId(v[0])) {
        v[1] = static_cast<uint8_t>(v.size() >> 8);
        v[2] = static_cast<uint8_t>(v.size());
    }
    return v;
}

ClientInfoBlock Info() { return MakeClientInfoBlock(0x1234, 1, 0x01020304, 5); }

// The expected block for Info(), 30 bytes in all. The first value, 0x1234, goes out low byte first
// as 0x34 0x12, which is why it is written as two single bytes.
Bytes InfoBytes() {
    Bytes b;
    b.zeros(5).u8(0x34).u8(0x12).zeros(2).u8(1).u32(0x01020304).u8(5).zeros(15);
    return b;
}

std::vector<Case> Cases() {
    // The second line is one character but two UTF-8 bytes, 0xC3 0xA9, so a builder that counts
    // characters instead of bytes gives a wrong length.
    const std::u16string_view lines2[] = {u"one", u"\u00e9"};
    // An array cannot have zero elements, so this one has a single unused entry and is passed on
    // with an explicit count of 0.
    const std::u16string_view noLines[1] = {};
    // The arrays are captured by value in the lambdas below, because the cases run after this
    // function has returned.
    const BuyItem buys[] = {{0x1A, 0x40000001, 3}, {0x1B, 0x40000002, 1}};
    const SellItem sells[] = {{0x40000005, 7}};
    // Static storage lets the lambda of the 0xCF row use the array without capturing it, and keeps
    // it alive after the return.
    static const uint8_t room[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<Case> c;

    // Nearly every field gets its own value, so two swapped fields show up in the comparison. The
    // expected message is 104 bytes, with the 30-byte info block at offsets 40 to 69.
    CreateCharacterValues cv;
    cv.name = "Avery";
    cv.info = MakeClientInfoBlock(0x000F, 0, 7, 2);
    cv.female = 1;
    cv.stats[0] = 45;
    cv.stats[1] = 35;
    cv.stats[2] = 10;
    cv.skillNumber[0] = 1;
    cv.skillValue[0] = 50;
    cv.skillNumber[1] = 2;
    cv.skillValue[1] = 30;
    cv.skillNumber[2] = 3;
    cv.skillValue[2] = 20;
    cv.skinHue = 0x3EA;
    cv.hairStyle = 0x203B;
    cv.hairHue = 0x44E;
    // The style is 0 while its hue is not: the hue still has to be written unchanged.
    cv.facialHairStyle = 0;
    cv.facialHairHue = 0x44F;
    cv.serverIndex = 2;
    cv.cityIndex = 0xFF;
    // The slot goes out as 32 bits, while the server and city indexes before it take one byte
    // each.
    cv.slot = 1;
    cv.localAddress = 0x7F000001;
    cv.shirtHue = 0x2A;
    cv.pantsHue = 0x2B;
    c.push_back({"0x00 create character", [cv](PacketBuffer& m) { BuildCreateCharacter(m, cv); },
                 Bytes()
                     .u8(0x00)
                     .u32(0xEDEDEDED)
                     .u16(0xFFFF)
                     .u16(0xFFFF)
                     .u8(0)
                     .text("Avery", 30)
                     .zeros(5)
                     .u8(0x0F)
                     .u8(0x00)
                     .zeros(2)
                     .u8(0)
                     .u32(7)
                     .u8(2)
                     .zeros(15)
                     .u8(1)
                     .u8(45)
                     .u8(35)
                     .u8(10)
                     .u8(1)
                     .u8(50)
                     .u8(2)
                     .u8(30)
                     .u8(3)
                     .u8(20)
                     .u16(0x3EA)
                     .u16(0x203B)
                     .u16(0x44E)
                     .u16(0)
                     .u16(0x44F)
                     .u8(2)
                     .u8(0xFF)
                     .u32(1)
                     .u32(0x7F000001)
                     .u16(0x2A)
                     .u16(0x2B)});
    // The builder takes no values; the four 0xFF bytes are a fixed part of the message.
    c.push_back(
        {"0x01 disconnect", [](PacketBuffer& m) { BuildDisconnectNotice(m); }, Bytes().u8(0x01).u32(0xFFFFFFFF)});
    // 0x82 has its top bit set, and the whole byte must reach the wire unmasked.
    c.push_back({"0x02 move", [](PacketBuffer& m) { BuildMoveRequest(m, 0x82, 7, 0xA1B2C3D4); },
                 Bytes().u8(0x02).u8(0x82).u8(7).u32(0xA1B2C3D4)});
    c.push_back(
        {"0x05 attack", [](PacketBuffer& m) { BuildAttackRequest(m, 0x00001234); }, Bytes().u8(0x05).u32(0x1234)});
    c.push_back({"0x06 double click", [](PacketBuffer& m) { BuildDoubleClick(m, 0x80000042); },
                 Bytes().u8(0x06).u32(0x80000042)});
    c.push_back({"0x07 pick up", [](PacketBuffer& m) { BuildPickUpItem(m, 0x40000001, 12); },
                 Bytes().u8(0x07).u32(0x40000001).u16(12)});
    // 0xF6 is -10 as a signed byte. This message gives that value one byte, whereas the 0x6C
    // target row sends -10 as the 16-bit 0xFFF6.
    c.push_back({"0x08 drop", [](PacketBuffer& m) { BuildDropItem(m, 0x40000001, 100, 200, 0xF6, 0xFFFFFFFF); },
                 Bytes().u8(0x08).u32(0x40000001).u16(100).u16(200).u8(0xF6).u32(0xFFFFFFFF)});
    c.push_back({"0x09 single click", [](PacketBuffer& m) { BuildSingleClick(m, 9); }, Bytes().u8(0x09).u32(9)});
    // The length is written out by hand: id 1, length 2, command 1, three characters and the
    // closing zero make 8.
    c.push_back({"0x12 text command", [](PacketBuffer& m) { BuildTextCommand(m, 0x24, "abc"); },
                 Bytes().u8(0x12).u16(8).u8(0x24).raw("abc").u8(0)});
    c.push_back({"0x13 equip", [](PacketBuffer& m) { BuildEquipItem(m, 0x40000003, 0x15, 0x00000001); },
                 Bytes().u8(0x13).u32(0x40000003).u8(0x15).u32(1)});
    c.push_back({"0x22 resync", [](PacketBuffer& m) { BuildResyncRequest(m); }, Bytes().u8(0x22).u8(0).u8(0)});
    c.push_back({"0x2C death status", [](PacketBuffer& m) { BuildDeathStatus(m, 2); }, Bytes().u8(0x2C).u8(2)});
    c.push_back({"0x34 status request", [](PacketBuffer& m) { BuildStatusRequest(m, 4, 0x00000010); },
                 Bytes().u8(0x34).u32(0xEDEDEDED).u8(4).u32(0x10)});
    // The length field is present although the size does not vary: 1 + 2 + 2 + 1 = 6.
    c.push_back({"0x3A skill lock", [](PacketBuffer& m) { BuildSkillLock(m, 0x1F, 2); },
                 Bytes().u8(0x3A).u16(6).u16(0x1F).u8(2)});
    // Two entries of 7 bytes follow an 8-byte head, 22 bytes in all. The u16(0) after the id is a
    // placeholder that wireLength fills in once the rest of the message is there, so that call has
    // to come last.
    c.push_back({"0x3B buy", [buys](PacketBuffer& m) { BuildBuyItems(m, 0x00000777, 2, buys); },
                 Bytes()
                     .u8(0x3B)
                     .u16(0)
                     .u32(0x777)
                     .u8(2)
                     .u8(0x1A)
                     .u32(0x40000001)
                     .u16(3)
                     .u8(0x1B)
                     .u32(0x40000002)
                     .u16(1)
                     .wireLength()});
    // The builder takes 24 off x and 31 off y, so the point 24,31 is sent as 0,0.
    c.push_back({"0x56 map pin at origin", [](PacketBuffer& m) { BuildMapPinCommand(m, 0x40000009, 1, 0, 24, 31); },
                 Bytes().u8(0x56).u32(0x40000009).u8(1).u8(0).u16(0).u16(0)});
    // The same offsets away from the origin: 124 - 24 = 100 and 81 - 31 = 50.
    c.push_back({"0x56 map pin", [](PacketBuffer& m) { BuildMapPinCommand(m, 0x40000009, 3, 2, 124, 81); },
                 Bytes().u8(0x56).u32(0x40000009).u8(3).u8(2).u16(100).u16(50)});
    // The info block sits between the 30-byte name and the slot; the total is 1 + 4 + 30 + 30 + 4
    // + 4 = 73 bytes.
    c.push_back({"0x5D play", [](PacketBuffer& m) { BuildPlayCharacter(m, "Avery", Info(), 2, 0x0A000001); },
                 Bytes().u8(0x5D).u32(0xEDEDEDED).text("Avery", 30).bytes(InfoBytes()).u32(2).u32(0x0A000001)});
    // One page entry, page 4, with 0xFFFF where the page text message carries its line count. The
    // size is 1 + 2 + 4 + 2 + 2 + 2 = 13.
    c.push_back({"0x66 page request", [](PacketBuffer& m) { BuildBookPageRequest(m, 0x40000010, 4); },
                 Bytes().u8(0x66).u16(13).u32(0x40000010).u16(1).u16(4).u16(0xFFFF)});
    // The count 2 is the number of lines. Each line is UTF-8 closed by a zero and has no length of
    // its own, so the zero is what separates them: 13 + 4 + 3 = 20 bytes.
    c.push_back({"0x66 page text", [lines2](PacketBuffer& m) { BuildBookPageText(m, 0x40000010, 4, lines2); },
                 Bytes()
                     .u8(0x66)
                     .u16(0)
                     .u32(0x40000010)
                     .u16(1)
                     .u16(4)
                     .u16(2)
                     .raw("one")
                     .u8(0)
                     .u8(0xC3)
                     .u8(0xA9)
                     .u8(0)
                     .wireLength()});
    // An empty page has line count 0 and stops after the 13-byte head. That 0 is what tells it
    // apart from a page request, which holds 0xFFFF in the same place.
    c.push_back({"0x66 page text without lines",
                 [noLines](PacketBuffer& m) {
                     // Passing the array itself would give a span of one empty line; the explicit
                     // count makes it a span of none.
                     BuildBookPageText(m, 0x40000010, 4, std::span<const std::u16string_view>(noLines, 0));
                 },
                 Bytes().u8(0x66).u16(0).u32(0x40000010).u16(1).u16(4).u16(0).wireLength()});
    // Both 0xFFF6, which is -10 in 16 bits, and the last value take two bytes, giving 19 bytes in
    // all.
    c.push_back(
        {"0x6C target",
         [](PacketBuffer& m) { BuildTargetResponse(m, 1, 0x11223344, 2, 0x40000020, 1000, 2000, 0xFFF6, 0x0EED); },
         Bytes().u8(0x6C).u8(1).u32(0x11223344).u8(2).u32(0x40000020).u16(1000).u16(2000).u16(0xFFF6).u16(0x0EED)});
    // A zero byte follows the two 32-bit values and is counted in the length of 17.
    c.push_back({"0x6F trade", [](PacketBuffer& m) { BuildTradeCommand(m, 2, 0x40000030, 1, 0); },
                 Bytes().u8(0x6F).u16(17).u8(2).u32(0x40000030).u32(1).u32(0).u8(0)});
    c.push_back({"0x71 board request", [](PacketBuffer& m) { BuildBulletinBoardRequest(m, 3, 0x40000040, 0x40000041); },
                 Bytes().u8(0x71).u16(12).u8(3).u32(0x40000040).u32(0x40000041)});
    // Subject and lines each carry a one-byte length that counts UTF-8 bytes plus the closing
    // zero: "Hi" gives 3, "one" gives 4 and the single accented letter 2 + 1 = 3. The 2 between
    // subject and lines is the line count. The total is 26 bytes.
    c.push_back({"0x71 board post",
                 [lines2](PacketBuffer& m) { BuildBulletinBoardPost(m, 5, 0x40000040, 0, u"Hi", lines2); },
                 Bytes()
                     .u8(0x71)
                     .u16(0)
                     .u8(5)
                     .u32(0x40000040)
                     .u32(0)
                     .u8(3)
                     .raw("Hi")
                     .u8(0)
                     .u8(2)
                     .u8(4)
                     .raw("one")
                     .u8(0)
                     .u8(3)
                     .u8(0xC3)
                     .u8(0xA9)
                     .u8(0)
                     .wireLength()});
    // An empty subject is a lone length of 0 without a closing zero, unlike a filled one, whose
    // length includes it. The second 0 is the line count.
    c.push_back({"0x71 board post, empty subject",
                 [noLines](PacketBuffer& m) {
                     BuildBulletinBoardPost(m, 5, 0x40000040, 0x40000041, u"",
                                            std::span<const std::u16string_view>(noLines, 0));
                 },
                 Bytes().u8(0x71).u16(0).u8(5).u32(0x40000040).u32(0x40000041).u8(0).u8(0).wireLength()});
    c.push_back({"0x72 war mode", [](PacketBuffer& m) { BuildWarMode(m, 1, 0, 0x32, 0); },
                 Bytes().u8(0x72).u8(1).u8(0).u8(0x32).u8(0)});
    c.push_back({"0x73 keep-alive", [](PacketBuffer& m) { BuildKeepAlive(m, 0); }, Bytes().u8(0x73).u8(0)});
    // The name has 32 characters and the field 30, so the last two are dropped. A name that fills
    // the field gets no closing zero.
    c.push_back({"0x75 rename",
                 [](PacketBuffer& m) { BuildRenameRequest(m, 0x00000050, "a pet with a very long name!!xyz"); },
                 Bytes().u8(0x75).u32(0x50).raw("a pet with a very long name!!x")});
    c.push_back({"0x7D picker", [](PacketBuffer& m) { BuildPickerResponse(m, 0x40000060, 0x0102, 3, 0x0EED, 0x0021); },
                 Bytes().u8(0x7D).u32(0x40000060).u16(0x0102).u16(3).u16(0x0EED).u16(0x21)});
    c.push_back({"0x80 account login", [](PacketBuffer& m) { BuildAccountLogin(m, "player", "secret", 0xFF); },
                 Bytes().u8(0x80).text("player", 30).text("secret", 30).u8(0xFF)});
    // An empty name still takes its full 30 bytes, so the slot stays at offset 31.
    c.push_back({"0x83 delete", [](PacketBuffer& m) { BuildDeleteCharacter(m, "", 3, 0xC0A80001); },
                 Bytes().u8(0x83).zeros(30).u32(3).u32(0xC0A80001)});
    c.push_back({"0x91 game login", [](PacketBuffer& m) { BuildGameLogin(m, 0xC0A80002, "player", "secret"); },
                 Bytes().u8(0x91).u32(0xC0A80002).text("player", 30).text("secret", 30)});
    // Four zero bytes stand between the serial and the title. Title and name are fixed fields of
    // 60 and 30 bytes, so the message is 99 bytes whatever the texts are; compare the 0xD4 form
    // below.
    c.push_back({"0x93 book header", [](PacketBuffer& m) { BuildBookHeader(m, 0x40000070, "Title", "Me"); },
                 Bytes().u8(0x93).u32(0x40000070).u8(0).u8(0).u16(0).text("Title", 60).text("Me", 30)});
    c.push_back({"0x95 hue picker", [](PacketBuffer& m) { BuildHuePickerResponse(m, 0x40000080, 0x0FAB, 0x0035); },
                 Bytes().u8(0x95).u32(0x40000080).u16(0x0FAB).u16(0x35)});
    c.push_back({"0x98 name request", [](PacketBuffer& m) { BuildNameRequest(m, 0x00000090); },
                 Bytes().u8(0x98).u16(7).u32(0x90)});
    // The text is single-byte and closed by a zero that the length includes: 15 + 3 + 1 = 19. The
    // 0xC2 form differs in both respects.
    c.push_back({"0x9A prompt", [](PacketBuffer& m) { BuildPromptResponse(m, 0x40000091, 0x12, 1, "yes"); },
                 Bytes().u8(0x9A).u16(0).u32(0x40000091).u32(0x12).u32(1).raw("yes").u8(0).wireLength()});
    // The text field is 256 bytes wide even for a short text, which makes the message 258 bytes.
    c.push_back({"0x9B help", [](PacketBuffer& m) { BuildHelpRequest(m, 0, "help me"); },
                 Bytes().u8(0x9B).u8(0).text("help me", 256)});
    // Unlike the 0x3B buy message, this one writes a 16-bit entry count, here 1, before the
    // entries.
    c.push_back({"0x9F sell", [sells](PacketBuffer& m) { BuildSellItems(m, 0x00000777, sells); },
                 Bytes().u8(0x9F).u16(0).u32(0x777).u16(1).u32(0x40000005).u16(7).wireLength()});
    c.push_back({"0xA0 select server", [](PacketBuffer& m) { BuildSelectServer(m, 2); }, Bytes().u8(0xA0).u16(2)});
    HardwareSurvey hw;
    hw.processorClass = 4;
    hw.clockMHz = 0;
    hw.processorCount = 8;
    hw.display1 = "Display One";
    // The empty strings check that an unused text field is still sent as 32 zeros, so the fields
    // after it keep their offsets.
    hw.display2 = "";
    hw.modemMaker = "None";
    hw.modemModel = "";
    hw.memoryMB = 16384;
    // The largest value the 16-bit field can hold.
    hw.largestDiskMB = 65535;
    // This is -120 as a signed 32-bit number; all four bytes must survive.
    hw.timeZoneBias = 0xFFFFFF88;
    // Five bytes of numbers, four 32-byte texts, two 16-bit sizes, the bias and eight closing
    // zeros add up to 149 bytes.
    c.push_back({"0xA4 hardware", [hw](PacketBuffer& m) { BuildHardwareProfile(m, hw); },
                 Bytes()
                     .u8(0xA4)
                     .u8(4)
                     .u16(0)
                     .u8(8)
                     .text("Display One", 32)
                     .zeros(32)
                     .text("None", 32)
                     .zeros(32)
                     .u16(16384)
                     .u16(65535)
                     .u32(0xFFFFFF88)
                     .u32(0)
                     .u32(0)});
    c.push_back({"0xA7 tip", [](PacketBuffer& m) { BuildTipRequest(m, 12, 1); }, Bytes().u8(0xA7).u16(12).u8(1)});
    // The inner length counts the closing zero, so "42" is sent with 3.
    c.push_back({"0xAC string query", [](PacketBuffer& m) { BuildStringQueryResponse(m, 0x400000A0, 3, 1, "42"); },
                 Bytes().u8(0xAC).u16(0).u32(0x400000A0).u16(3).u8(1).u16(3).raw("42").u8(0).wireLength()});
    // The language takes exactly three bytes with no zero after it, while the 0xC2 message below
    // pads it to four.
    c.push_back({"0xB6 object help", [](PacketBuffer& m) { BuildObjectHelpRequest(m, 0x400000B0, 0, "ENU"); },
                 Bytes().u8(0xB6).u32(0x400000B0).u8(0).raw("ENU")});
    // The text is UTF-16 with the low byte first, so U+0142 becomes 0x42 0x01. Nothing closes it:
    // its end follows from the message length, 1 + 2 + 12 + 4 + 6 = 25.
    c.push_back({"0xC2 unicode prompt",
                 [](PacketBuffer& m) { BuildUnicodePromptResponse(m, 0x400000C0, 7, 1, "ENU", u"Ok\u0142"); },
                 Bytes()
                     .u8(0xC2)
                     .u16(0)
                     .u32(0x400000C0)
                     .u32(7)
                     .u32(1)
                     .raw("ENU")
                     .u8(0)
                     .u8('O')
                     .u8(0)
                     .u8('k')
                     .u8(0)
                     .u8(0x42)
                     .u8(0x01)
                     .wireLength()});
    c.push_back({"0xC8 update range", [](PacketBuffer& m) { BuildUpdateRange(m, 18); }, Bytes().u8(0xC8).u8(18)});
    // The 16 array bytes follow the byte 3 directly with no length before them, for a total of 78.
    c.push_back({"0xCF room login", [](PacketBuffer& m) { BuildIGRAccountLogin(m, "player", "secret", 3, room); },
                 Bytes()
                     .u8(0xCF)
                     .text("player", 30)
                     .text("secret", 30)
                     .u8(3)
                     .bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})});
    // Each text has a 16-bit length that includes its closing zero: 5 for "Tome" and 3 for "Al".
    // With the 11-byte head that makes 23 bytes.
    c.push_back({"0xD4 book header", [](PacketBuffer& m) { BuildBookHeaderVariable(m, 0x400000D0, "Tome", "Al"); },
                 Bytes()
                     .u8(0xD4)
                     .u16(0)
                     .u32(0x400000D0)
                     .u8(0)
                     .u8(0)
                     .u16(0)
                     .u16(5)
                     .raw("Tome")
                     .u8(0)
                     .u16(3)
                     .raw("Al")
                     .u8(0)
                     .wireLength()});
    return c;
}

// Builds each case in a fresh buffer and compares hex text, so a mismatch prints readable bytes.
// The size is then checked twice more, against the length table and against what GetPacketLength
// reads from the message.
TEST(ClientBuilders, GoldenBytes) {
    for (const Case& tc : Cases()) {
        SCOPED_TRACE(tc.name);
        PacketBuffer m;
        tc.build(m);
        EXPECT_FALSE(m.overflowed());
        EXPECT_EQ(nettest::Hex(WireForm(m)), nettest::Hex(tc.want));
        // The id alone selects the rule. With the variable mark set the rule is no size, so the
        // comparison is made for fixed messages only.
        const uint16_t rule = GetMessageLength(tc.want[0]);
        if (!(rule & kVariableLengthMark)) {
            EXPECT_EQ(m.length(), rule) << "fixed length from the table";
        }
        // Reads the buffer as the builder left it, not the copy from WireForm, so a wrongly stored
        // length is caught here.
        EXPECT_EQ(GetPacketLength(m.data()), m.length());
    }
}

TEST(ClientBuilders, TextCommandOfThreeCharactersIsEightBytesEndingInZero) {
    PacketBuffer m;
    BuildTextCommand(m, 0, "abc");
    EXPECT_EQ(m.length(), 8u);
    // Offsets 4 to 6 hold the text, so offset 7 is its closing zero.
    EXPECT_EQ(m.data()[7], 0);
}

// The second argument is the room in bytes and the result is the number of bytes written, which
// can be less than the room.
TEST(ClientBuilders, Utf8IsCutAtACharacterBoundary) {
    uint8_t out[8];
    // Two such letters need 2 + 2 = 4 bytes and there is room for 3, so only the first is written.
    EXPECT_EQ(AppendUtf8(u"\u00e9\u00e9", 3, out), 2u);                    // the second é does not fit whole
    EXPECT_EQ(AppendUtf8(u"\U0001F600", 8, out), 4u);                      // a surrogate pair is one character
    // A universal character name may not denote a surrogate, hence the hex escape; the explicit
    // length 1 makes it a view of that one unit.
    EXPECT_EQ(AppendUtf8(std::u16string_view(u"\xD800", 1), 8, out), 3u);  // lone surrogate: U+FFFD
    // U+FFFD is EF BF BD in UTF-8.
    EXPECT_EQ(out[0], 0xEF);
}

// The 300 characters are one byte each in UTF-8. The head takes 13 bytes, and the closing zero is
// added after the 239 that are kept, so the message is 253 bytes.
TEST(ClientBuilders, LongBookLineIsCutTo239Bytes) {
    std::u16string longLine(300, u'x');
    const std::u16string_view lines[] = {longLine};
    PacketBuffer m;
    BuildBookPageText(m, 1, 1, lines);
    EXPECT_EQ(m.length(), 13u + 239u + 1u);
}

}  // namespace
