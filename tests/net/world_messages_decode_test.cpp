// Decoding of the world object, movement and status messages into their records: fields,
// flag bits, optional fields, and the malformed messages that must be dropped whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "net/general_info_messages.h"
#include "net/movement_messages.h"
#include "support/net_test_support.h"
#include "net/status_messages.h"
#include "net/world_object_messages.h"

namespace {

using nettest::Bytes;

// A message as handlers see it: a variable one carries its total length in bytes 1-2 in host
// order.
std::vector<uint8_t> Variable(Bytes b) {
    std::vector<uint8_t> v = b.vec();
    // The length counts the whole message, id and length bytes included. It overwrites the two
    // zero bytes that callers put after the id, so a message must have at least three bytes.
    const uint16_t length = static_cast<uint16_t>(v.size());
    std::memcpy(v.data() + 1, &length, 2);
    return v;
}

TEST(WorldItemDecode, PlainItemGetsAmountOneAndNoOptionalFields) {
    // No optional field is announced by a high bit in the graphic or the coordinates, nor by the
    // top bit of the serial. The height therefore follows the coordinates directly, and the amount
    // defaults to 1.
    auto m = Variable(Bytes().u8(0x1A).u16(0).u32(0x40001234).u16(0x0EED).u16(100).u16(200).u8(5));
    WorldMsg::WorldItem item;
    ASSERT_TRUE(WorldMsg::DecodeWorldItem(m.data(), item));
    EXPECT_EQ(item.serial, 0x40001234u);
    EXPECT_EQ(item.graphic, 0x0EED);
    EXPECT_EQ(item.amount, 1);
    EXPECT_EQ(item.increment, 0);
    EXPECT_EQ(item.x, 100);
    EXPECT_EQ(item.y, 200);
    EXPECT_EQ(item.z, 5);
    EXPECT_EQ(item.direction, 0);
    EXPECT_EQ(item.hue, 0);
    EXPECT_EQ(item.flags, 0);
}

TEST(WorldItemDecode, EveryOptionalFieldInOrder) {
    // High bits announce the optional fields. The serial's top bit brings the amount, the
    // graphic's brings the increment, the first coordinate's brings the direction, and the two top
    // bits of the second bring hue and flags. The decoder must strip them: 0xC0001234 becomes
    // 0x40001234, 0x8EED becomes 0x0EED, and 0xC000 | 200 becomes 200. The 0x40000000 bit belongs
    // to the serial and stays.
    auto m = Variable(Bytes()
                          .u8(0x1A)
                          .u16(0)
                          .u32(0xC0001234)
                          .u16(0x8EED)
                          .u8(2)     // increment
                          .u16(500)  // amount
                          .u16(0x8000 | 100)
                          .u16(0xC000 | 200)
                          .u8(3)        // direction
                          .u8(0xF6)     // z -10
                          .u16(0x0481)  // hue
                          .u8(0x20));   // flags
    WorldMsg::WorldItem item;
    ASSERT_TRUE(WorldMsg::DecodeWorldItem(m.data(), item));
    EXPECT_EQ(item.serial, 0x40001234u);
    EXPECT_EQ(item.graphic, 0x0EED);
    EXPECT_EQ(item.increment, 2);
    EXPECT_EQ(item.amount, 500);
    EXPECT_EQ(item.x, 100);
    EXPECT_EQ(item.y, 200);
    EXPECT_EQ(item.direction, 3);
    // The height is a signed byte: 0xF6 is 246, and 246 - 256 = -10.
    EXPECT_EQ(item.z, -10);
    EXPECT_EQ(item.hue, 0x0481);
    EXPECT_EQ(item.flags, 0x20);
}

TEST(WorldItemDecode, FlaggedFieldMissingIsMalformed) {
    // The serial promises an amount that never comes.
    auto m = Variable(Bytes().u8(0x1A).u16(0).u32(0x80000001).u16(0x0EED).u16(1));
    WorldMsg::WorldItem item;
    EXPECT_FALSE(WorldMsg::DecodeWorldItem(m.data(), item));
}

TEST(ContainerContentsDecode, RecordsAndTheirCount) {
    Bytes b;
    b.u8(0x3C).u16(0).u16(2);
    // Each record takes 19 bytes (4+2+1+2+2+2+4+2). The serial and the first coordinate grow with
    // i, so record 1 must read 0x40000011 and 31; a decoder with a wrong record size would miss
    // both.
    for (uint32_t i = 0; i < 2; ++i)
        b.u32(0x40000010 + i).u16(0x0F3F).u8(0).u16(7).u16(30 + i).u16(40).u32(0x40000001).u16(0);
    auto m = Variable(b);
    std::vector<WorldMsg::ContainerItem> items;
    ASSERT_TRUE(WorldMsg::DecodeContainerContents(m.data(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].serial, 0x40000011u);
    EXPECT_EQ(items[1].x, 31);
    EXPECT_EQ(items[0].amount, 7);
    EXPECT_EQ(items[0].container, 0x40000001u);
}

TEST(ContainerContentsDecode, CountBeyondTheBytesIsRefusedBeforeAnyRoomIsMade) {
    // The count claims 65535 records, while the 19 bytes present hold just one. The count has to
    // be checked against the message length before it is used to size the list.
    auto m = Variable(Bytes().u8(0x3C).u16(0).u16(0xFFFF).zeros(19));
    std::vector<WorldMsg::ContainerItem> items;
    EXPECT_FALSE(WorldMsg::DecodeContainerContents(m.data(), items));
    EXPECT_TRUE(items.empty());
    // A count of zero is a valid empty container, not an error.
    auto empty = Variable(Bytes().u8(0x3C).u16(0).u16(0));
    EXPECT_TRUE(WorldMsg::DecodeContainerContents(empty.data(), items));
    EXPECT_TRUE(items.empty());
}

TEST(EquipDecode, LayerOutsideTheMobileIsMalformed) {
    std::vector<uint8_t> ok = Bytes().u8(0x2E).u32(0x40000005).u16(0x1517).u8(0).u8(5).u32(1).u16(0);
    WorldMsg::EquipItem e;
    ASSERT_TRUE(WorldMsg::DecodeEquipItem(ok.data(), e));
    EXPECT_EQ(e.layer, 5);
    EXPECT_EQ(e.mobile, 1u);
    // Differs from the accepted message in the layer byte alone, 30 in place of 5, so nothing else
    // can explain the refusal.
    std::vector<uint8_t> bad = Bytes().u8(0x2E).u32(0x40000005).u16(0x1517).u8(0).u8(30).u32(1).u16(0);
    EXPECT_FALSE(WorldMsg::DecodeEquipItem(bad.data(), e));
}

// Builds everything that comes before the equipment list, with two zero bytes where Variable()
// writes the length. Id 0xD3 has three more 16-bit values at the end of its head, and a decoder
// that doesn't skip them would read them as the first equipment record.
Bytes MobileHead(uint8_t id, uint32_t serial) {
    Bytes b;
    b.u8(id).u16(0).u32(serial).u16(400).u16(1000).u16(1001).u8(0xFB).u8(0x82).u16(0x83EA).u8(0x00).u8(1);
    if (id == 0xD3) b.u16(1).u16(2).u16(3);
    return b;
}

TEST(MobileIncomingDecode, HeadAndEquipmentWithAndWithoutHue) {
    for (uint8_t id : {uint8_t(0x78), uint8_t(0xD3)}) {
        Bytes b = MobileHead(id, 0x00000042);
        // The graphic's top bit says that a hue follows the layer. It is stripped on decoding, so
        // 0xA03B reads as 0x203B. Without the bit the next record starts right after the layer,
        // and the hue is 0.
        b.u32(0x40000100).u16(0x8000 | 0x203B).u8(11).u16(0x044E);  // hair with hue
        b.u32(0x40000101).u16(0x1517).u8(5);                        // shirt without
        // A zero serial closes the list and adds no record.
        b.u32(0);
        auto m = Variable(b);
        WorldMsg::MobileIncoming in;
        ASSERT_TRUE(WorldMsg::DecodeMobileIncoming(m.data(), in)) << int(id);
        EXPECT_EQ(in.serial, 0x42u);
        EXPECT_EQ(in.body, 400);
        EXPECT_EQ(in.x, 1000);
        EXPECT_EQ(in.y, 1001);
        // The height byte 0xFB is signed: 251 - 256 = -5.
        EXPECT_EQ(in.z, -5);
        // The direction byte is kept as sent, with its high bit still set.
        EXPECT_EQ(in.direction, 0x82);
        EXPECT_EQ(in.notoriety, 1);
        ASSERT_EQ(in.equipment.size(), 2u);
        EXPECT_EQ(in.equipment[0].graphic, 0x203B);
        EXPECT_EQ(in.equipment[0].layer, 11);
        EXPECT_EQ(in.equipment[0].hue, 0x044E);
        EXPECT_EQ(in.equipment[1].hue, 0);
        EXPECT_EQ(in.equipment[1].layer, 5);
    }
}

TEST(MobileIncomingDecode, MalformedEquipmentDropsTheMessage) {
    Bytes cut = MobileHead(0x78, 0x42);
    cut.u32(0x40000100).u16(0x8000 | 0x203B).u8(11);  // promised hue missing
    auto m = Variable(cut);
    WorldMsg::MobileIncoming in;
    EXPECT_FALSE(WorldMsg::DecodeMobileIncoming(m.data(), in));
    Bytes layer = MobileHead(0x78, 0x42);
    // The record is complete and the list is closed, so layer 40 is the sole reason for the
    // refusal.
    layer.u32(0x40000100).u16(0x203B).u8(40).u32(0);
    auto m2 = Variable(layer);
    EXPECT_FALSE(WorldMsg::DecodeMobileIncoming(m2.data(), in));
    // A list that ends with the message (no closing zero) is taken as it is.
    Bytes open = MobileHead(0x78, 0x42);
    open.u32(0x40000100).u16(0x203B).u8(4);
    auto m3 = Variable(open);
    ASSERT_TRUE(WorldMsg::DecodeMobileIncoming(m3.data(), in));
    EXPECT_EQ(in.equipment.size(), 1u);
    // The head itself breaks off after the body value, before the coordinates.
    auto head = Variable(Bytes().u8(0x78).u16(0).u32(1).u16(400));
    EXPECT_FALSE(WorldMsg::DecodeMobileIncoming(head.data(), in));
}

TEST(CorpseEquipmentDecode, EndsAtLayerZeroAndRefusesLayersPastTheCorpse) {
    // Records here are a layer and then a serial, and layer 0 ends the list with no serial after
    // it. Layer 25 is the highest one accepted; 26 below is refused.
    auto m = Variable(Bytes().u8(0x89).u16(0).u32(0x40000900).u8(1).u32(0x40000901).u8(25).u32(0x40000902).u8(0));
    WorldMsg::CorpseEquipment c;
    ASSERT_TRUE(WorldMsg::DecodeCorpseEquipment(m.data(), c));
    EXPECT_EQ(c.corpse, 0x40000900u);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[1].layer, 25);
    auto bad = Variable(Bytes().u8(0x89).u16(0).u32(0x40000900).u8(26).u32(0x40000901).u8(0));
    EXPECT_FALSE(WorldMsg::DecodeCorpseEquipment(bad.data(), c));
    // Layer 3 calls for a four-byte serial, but two bytes are left.
    auto cut = Variable(Bytes().u8(0x89).u16(0).u32(0x40000900).u8(3).u16(1));
    EXPECT_FALSE(WorldMsg::DecodeCorpseEquipment(cut.data(), c));
}

TEST(CorpseEquipmentDecode, AtMostFortyRecordsAreRead) {
    Bytes b;
    b.u8(0x89).u16(0).u32(7);
    // The layers run from 1 to 25 and start over, so none of them is the closing 0 and none is out
    // of range. The limit of 40 is then what ends the list: the last five of the 45 records are
    // ignored, and the message still counts as valid.
    for (int i = 0; i < 45; ++i) b.u8(1 + (i % 25)).u32(100 + i);
    auto m = Variable(b);
    WorldMsg::CorpseEquipment c;
    ASSERT_TRUE(WorldMsg::DecodeCorpseEquipment(m.data(), c));
    EXPECT_EQ(c.entries.size(), 40u);
}

TEST(SmallWorldMessagesDecode, FixedLayouts) {
    // These ids have a fixed length and carry no length bytes, so the fields start right after the
    // id and Variable() is not used.
    std::vector<uint8_t> del = Bytes().u8(0x1D).u32(0x40000007);
    uint32_t serial = 0;
    ASSERT_TRUE(WorldMsg::DecodeDeleteObject(del.data(), serial));
    EXPECT_EQ(serial, 0x40000007u);
    std::vector<uint8_t> semi = Bytes().u8(0xC4).u32(0xFFFFFFFF).u8(1);
    uint8_t flag = 0;
    ASSERT_TRUE(WorldMsg::DecodeSemiVisible(semi.data(), serial, flag));
    EXPECT_EQ(serial, 0xFFFFFFFFu);
    EXPECT_EQ(flag, 1);
    // The corpse is the second of three serials. Distinct values for the first two would expose a
    // swap.
    std::vector<uint8_t> death = Bytes().u8(0xAF).u32(1).u32(0x40000002).u32(0);
    WorldMsg::DeathAnimation d;
    ASSERT_TRUE(WorldMsg::DecodeDeathAnimation(death.data(), d));
    EXPECT_EQ(d.corpse, 0x40000002u);
    // One byte stands between the id and the two serials; reading it as part of a serial would
    // shift both.
    std::vector<uint8_t> fight = Bytes().u8(0x2F).u8(0).u32(1).u32(2);
    WorldMsg::FightReport f;
    ASSERT_TRUE(WorldMsg::DecodeFightReport(fight.data(), f));
    EXPECT_EQ(f.second, 2u);
}

// ---- movement ----

TEST(MovementDecode, PlayerUpdateRejectAndAck) {
    std::vector<uint8_t> pu =
        Bytes().u8(0x20).u32(0x42).u16(0x0190).u8(0).u16(0x83EA).u8(0x80).u16(1500).u16(1600).u16(1).u8(3).u8(0xFE);
    MoveMsg::PlayerUpdate u;
    ASSERT_TRUE(MoveMsg::DecodePlayerUpdate(pu.data(), u));
    EXPECT_EQ(u.serial, 0x42u);
    EXPECT_EQ(u.body, 0x190);
    EXPECT_EQ(u.flags, 0x80);
    EXPECT_EQ(u.x, 1500);
    EXPECT_EQ(u.y, 1600);
    EXPECT_EQ(u.facet, 1);
    EXPECT_EQ(u.direction, 3);
    // Signed again: 0xFE is 254 - 256 = -2, and in the rejection below 0xF0 is 240 - 256 = -16.
    EXPECT_EQ(u.z, -2);
    std::vector<uint8_t> rej = Bytes().u8(0x21).u8(7).u16(10).u16(20).u8(2).u8(0xF0);
    MoveMsg::MoveReject r;
    ASSERT_TRUE(MoveMsg::DecodeMoveReject(rej.data(), r));
    EXPECT_EQ(r.sequence, 7);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.direction, 2);
    EXPECT_EQ(r.z, -16);
    std::vector<uint8_t> ack = Bytes().u8(0x22).u8(9).u8(1);
    MoveMsg::MoveAck a;
    ASSERT_TRUE(MoveMsg::DecodeMoveAck(ack.data(), a));
    EXPECT_EQ(a.sequence, 9);
    EXPECT_EQ(a.notoriety, 1);
}

TEST(MovementDecode, MobileMovingBothForms) {
    // Both ids share the fields checked here. 0xD2 just adds eight bytes at the end, which must
    // not disturb them.
    for (uint8_t id : {uint8_t(0x77), uint8_t(0xD2)}) {
        Bytes b;
        b.u8(id).u32(0x55).u16(0x190).u16(11).u16(12).u8(3).u8(0x84).u16(0).u8(0).u8(6);
        if (id == 0xD2) b.u16(0).u16(0).u16(0).u16(0);
        MoveMsg::MobileMoving m;
        ASSERT_TRUE(MoveMsg::DecodeMobileMoving(b.vec().data(), m));
        EXPECT_EQ(m.serial, 0x55u);
        EXPECT_EQ(m.direction, 0x84);
        EXPECT_EQ(m.notoriety, 6);
    }
}

TEST(MovementDecode, OtherFixedMessages) {
    // The height is a signed 16-bit value in this message, not a byte: 0xFFFB is 65531 - 65536 =
    // -5.
    std::vector<uint8_t> pf = Bytes().u8(0x38).u16(100).u16(200).u16(0xFFFB);
    MoveMsg::Pathfind p;
    ASSERT_TRUE(MoveMsg::DecodePathfind(pf.data(), p));
    EXPECT_EQ(p.z, -5);
    std::vector<uint8_t> anim = Bytes().u8(0x6E).u32(9).u16(12).u16(5).u16(1).u8(1).u8(0).u8(2);
    MoveMsg::Animation a;
    ASSERT_TRUE(MoveMsg::DecodeAnimation(anim.data(), a));
    EXPECT_EQ(a.action, 12);
    EXPECT_EQ(a.valueA, 5);
    EXPECT_EQ(a.valueB, 1);
    EXPECT_EQ(a.flagA, 1);
    EXPECT_EQ(a.valueC, 2);
    std::vector<uint8_t> war = Bytes().u8(0x72).u8(1).u8(0).u8(0x32).u8(0);
    MoveMsg::WarMode w;
    ASSERT_TRUE(MoveMsg::DecodeWarMode(war.data(), w));
    EXPECT_EQ(w.war, 1);
    // The status array holds the three bytes after the war flag, so 0x32 is its middle one.
    EXPECT_EQ(w.status[1], 0x32);
}

// ---- status ----

Bytes StatusHead(uint8_t form) {
    Bytes b;
    // The name has 34 characters for a 30-byte field, which lets a test see how the decoder cuts
    // it. After it come hits, maximum hits, the rename flag and the form number that decides which
    // fields follow.
    b.u8(0x11).u16(0).u32(0x42).text("A name that is far too long to fit", 30).u16(40).u16(50).u8(1).u8(form);
    return b;
}

TEST(StatusDecode, FormZeroClearsTheRestAndKeepsFiveFollowers) {
    auto m = Variable(StatusHead(0));
    StatusMsg::MobileStatus s;
    ASSERT_TRUE(StatusMsg::DecodeMobileStatus(m.data(), s));
    EXPECT_EQ(s.record.hits, 40);
    EXPECT_EQ(s.record.maxHits, 50);
    EXPECT_EQ(s.renameAllowed, 1);
    // Form 0 sends no follower limit. It gets the default of 5, while other absent fields such as
    // the stat cap are cleared to 0.
    EXPECT_EQ(s.record.maxFollowers, 5);
    EXPECT_EQ(s.record.statCap, 0);
    // The record keeps 29 characters, so the last of its 30 bytes is left for the terminating
    // zero.
    EXPECT_EQ(std::strlen(s.record.name), 29u);
}

TEST(StatusDecode, FormOneSetsStatCap225AndFormFourReadsEverything) {
    Bytes one = StatusHead(1);
    // Form 1 ends with the weight, 90. The stat cap isn't part of it, so 225 is filled in and the
    // follower limit stays at 5.
    one.u8(1).u16(50).u16(40).u16(30).u16(20).u16(25).u16(10).u16(15).u32(1234).u16(6).u16(90);
    auto m = Variable(one);
    StatusMsg::MobileStatus s;
    ASSERT_TRUE(StatusMsg::DecodeMobileStatus(m.data(), s));
    EXPECT_EQ(s.record.strength, 50);
    EXPECT_EQ(s.record.stamina, 20);
    EXPECT_EQ(s.record.maxStamina, 25);
    EXPECT_EQ(s.record.gold, 1234u);
    EXPECT_EQ(s.record.armor, 6);
    EXPECT_EQ(s.record.weight, 90);
    EXPECT_EQ(s.record.statCap, 225);
    EXPECT_EQ(s.record.maxFollowers, 5);

    Bytes four = StatusHead(4);
    four.u8(1).u16(50).u16(40).u16(30).u16(20).u16(25).u16(10).u16(15).u32(1234).u16(6).u16(90);
    // Form 4 continues where form 1 stops: the stat cap, followers and their limit, four values
    // not checked here, then luck, the two damage values and the tithing points. The record is
    // reused from the form 1 message, so the sent 250 and 6 must replace the defaults 225 and 5.
    four.u16(250).u8(2).u8(6).u16(1).u16(2).u16(3).u16(4).u16(5).u16(11).u16(22).u32(777);
    auto m4 = Variable(four);
    ASSERT_TRUE(StatusMsg::DecodeMobileStatus(m4.data(), s));
    EXPECT_EQ(s.record.statCap, 250);
    EXPECT_EQ(s.record.followers, 2);
    EXPECT_EQ(s.record.maxFollowers, 6);
    EXPECT_EQ(s.record.luck, 5);
    EXPECT_EQ(s.record.damageA, 11);
    EXPECT_EQ(s.record.damageB, 22);
    EXPECT_EQ(s.record.tithingPoints, 777u);

    auto cut = Variable(StatusHead(4));  // form 4 without its fields
    EXPECT_FALSE(StatusMsg::DecodeMobileStatus(cut.data(), s));
}

TEST(SkillsDecode, SingleSkillUsesTheIndexAsSent) {
    // Form 0xFF holds one skill without a cap, which then defaults to 1000. Form 0xDF below is the
    // same record with a cap after it.
    auto m = Variable(Bytes().u8(0x3A).u16(0).u8(0xFF).u16(3).u16(500).u16(450).u8(1));
    StatusMsg::Skills s;
    ASSERT_TRUE(StatusMsg::DecodeSkills(m.data(), s));
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].index, 3);
    EXPECT_EQ(s.entries[0].cap, 1000);
    auto capped = Variable(Bytes().u8(0x3A).u16(0).u8(0xDF).u16(3).u16(500).u16(450).u8(1).u16(900));
    ASSERT_TRUE(StatusMsg::DecodeSkills(capped.data(), s));
    EXPECT_EQ(s.entries[0].cap, 900);
    // Index 52 is the first one past the table; the last valid index is 51. A single skill outside
    // the table makes the whole message malformed, whereas a list just skips such an entry.
    auto outside = Variable(Bytes().u8(0x3A).u16(0).u8(0xFF).u16(52).u16(500).u16(450).u8(1));
    EXPECT_FALSE(StatusMsg::DecodeSkills(outside.data(), s));
}

TEST(SkillsDecode, ListUsesNumberMinusOneAndSkipsNumbersPastTheTable) {
    // List numbers start at 1 and a number of 0 ends the list, so 1 becomes index 0 and 52 becomes
    // index 51. Number 60 is past the table and gets dropped, but its remaining fields must still
    // be read, or the record for 52 would start at the wrong byte.
    auto m = Variable(Bytes()
                          .u8(0x3A)
                          .u16(0)
                          .u8(0)
                          .u16(1)
                          .u16(100)
                          .u16(90)
                          .u8(0)
                          .u16(60)
                          .u16(1)
                          .u16(1)
                          .u8(0)  // no such skill
                          .u16(52)
                          .u16(200)
                          .u16(190)
                          .u8(2)
                          .u16(0));
    StatusMsg::Skills s;
    ASSERT_TRUE(StatusMsg::DecodeSkills(m.data(), s));
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].index, 0);
    EXPECT_EQ(s.entries[1].index, 51);
    // The closing number comes first, which is a valid empty list. The record still held two
    // entries from the previous message, so decoding must clear them.
    auto first0 = Variable(Bytes().u8(0x3A).u16(0).u8(0).u16(0));
    ASSERT_TRUE(StatusMsg::DecodeSkills(first0.data(), s));
    EXPECT_TRUE(s.entries.empty());
    // Form 2 is a list in which each record also ends with a cap, here 700.
    auto form2 = Variable(Bytes().u8(0x3A).u16(0).u8(2).u16(5).u16(100).u16(90).u8(0).u16(700).u16(0));
    ASSERT_TRUE(StatusMsg::DecodeSkills(form2.data(), s));
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].cap, 700);
}

TEST(SkillsDecode, NamesStopAtAZeroAndCountIsChecked) {
    // Each name has a usable flag, a length and that many bytes. The first length is 7, for
    // "Alch", a zero and "xy" (4+1+2). The name stops at the zero, but all seven bytes are
    // consumed, so the second record starts at its own flag.
    auto m = Variable(
        Bytes().u8(0x3A).u16(0).u8(0xFE).u16(2).u8(1).u8(7).raw("Alch").u8(0).raw("xy").u8(0).u8(3).raw("Arc"));
    StatusMsg::Skills s;
    ASSERT_TRUE(StatusMsg::DecodeSkills(m.data(), s));
    ASSERT_EQ(s.names.size(), 2u);
    EXPECT_EQ(s.names[0].name, "Alch");
    EXPECT_EQ(s.names[0].usable, 1);
    EXPECT_EQ(s.names[1].name, "Arc");
    // The count claims 500 names, while the bytes hold one.
    auto lying = Variable(Bytes().u8(0x3A).u16(0).u8(0xFE).u16(500).u8(1).u8(1).raw("A"));
    EXPECT_FALSE(StatusMsg::DecodeSkills(lying.data(), s));
    // Here the count is right but the name's length of 40 runs past the end, so each length needs
    // its own check.
    auto longName = Variable(Bytes().u8(0x3A).u16(0).u8(0xFE).u16(1).u8(1).u8(40).raw("A"));
    EXPECT_FALSE(StatusMsg::DecodeSkills(longName.data(), s));
}

TEST(StatusDecode, StatPairsAndAttributes) {
    std::vector<uint8_t> hits = Bytes().u8(0xA1).u32(0x42).u16(60).u16(55);
    StatusMsg::StatPair p;
    ASSERT_TRUE(StatusMsg::DecodeStatPair(hits.data(), p));
    // The maximum comes first on the wire, then the current value.
    EXPECT_EQ(p.maximum, 60);
    EXPECT_EQ(p.current, 55);
    // Six values numbered in wire order, so checking the first and the last shows that none was
    // skipped or swapped with them.
    std::vector<uint8_t> attr = Bytes().u8(0x2D).u32(0x42).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
    StatusMsg::Attributes a;
    ASSERT_TRUE(StatusMsg::DecodeAttributes(attr.data(), a));
    EXPECT_EQ(a.maxHits, 1);
    EXPECT_EQ(a.stamina, 6);
}

}  // namespace

// ---- inputs that once broke a decoder ----

namespace {

// The files hold fuzzer inputs: the first byte picks the id from this list (as the harness
// does), the rest is the payload.
constexpr uint8_t kFuzzIds[] = {0x1A, 0x1D, 0x25, 0x3C, 0x27, 0x2E, 0x78, 0xD3, 0x89, 0xC4, 0xAF, 0x2F, 0x20, 0x21,
                                0x22, 0x77, 0xD2, 0x97, 0x38, 0x15, 0x30, 0x6E, 0x72, 0x11, 0x2D, 0xA1, 0xA2, 0xA3,
                                0x3A, 0x2C, 0x39, 0xAA, 0xBF, 0x88, 0x8B, 0x71, 0x54, 0x6D, 0x6C, 0x99, 0xB4, 0x9A,
                                0xC2, 0x7C, 0xAB, 0x95, 0x98, 0x23, 0x70, 0xC0, 0xC7, 0x7B, 0x4E, 0x4F, 0x65, 0x24,
                                0x1C, 0xAE, 0xC1, 0xCC, 0xD6, 0xD7, 0xD8, 0x6F, 0x74, 0x9E, 0x3B};

// The input must not be empty, since its first byte is read straight away; the test below asserts
// that before calling.
std::vector<uint8_t> AsMessage(const std::vector<uint8_t>& input) {
    // The byte is taken modulo the table size of 67, so 70 picks entry 3. Adding, removing or
    // moving ids in the table changes which message a kept file turns into.
    const uint8_t id = kFuzzIds[input[0] % sizeof kFuzzIds];
    std::vector<uint8_t> msg{id};
    if (IsVariableLengthId(id)) {
        // The selector byte drops out, and the id and two length bytes come in: an input of 10
        // bytes gives a message of 12.
        const uint16_t length = static_cast<uint16_t>(input.size() - 1 + 3);
        msg.resize(3);
        std::memcpy(msg.data() + 1, &length, 2);
        msg.insert(msg.end(), input.begin() + 1, input.end());
    } else {
        msg.insert(msg.end(), input.begin() + 1, input.end());
        // Pads a short payload with zeros or cuts a long one, so the buffer has exactly the length
        // that this id prescribes.
        msg.resize(GetMessageLength(id), 0);
    }
    return msg;
}

// Replays each file in the directory through the decoder for its id and expects a refusal. Adding
// a file is enough to add a case, as long as the switch knows its id.
TEST(MalformedWorldMessages, EveryKeptInputIsRefusedWithoutHarm) {
    const std::filesystem::path dir = std::filesystem::path(QX_TEST_DATA_DIR) / "malformed" / "world_messages";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream f(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(input.empty()) << entry.path();
        const std::vector<uint8_t> msg = AsMessage(input);
        ++files;
        switch (msg[0]) {
        case 0x11: {
            StatusMsg::MobileStatus s;
            EXPECT_FALSE(StatusMsg::DecodeMobileStatus(msg.data(), s)) << entry.path();
            break;
        }
        case 0xBF: {
            GeneralInfo::Record r;
            EXPECT_EQ(GeneralInfo::Decode(msg.data(), r), GeneralInfo::DecodeResult::Malformed) << entry.path();
            break;
        }
        // A file for an id without a case fails the test and isn't passed over in silence. A new
        // id needs its decoder call added above.
        default: ADD_FAILURE() << "no decoder case for " << entry.path();
        }
    }
    // An empty directory would otherwise pass without having checked anything.
    EXPECT_GE(files, 1);
}

}  // namespace
