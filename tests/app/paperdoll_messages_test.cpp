// The paperdoll, sign, bulletin board and secure trade messages decode into bounded, terminated
// records; a message whose lengths run past its end is dropped whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/handlers/paperdoll_handlers.h"
#include "app/handlers/trade_handlers.h"
#include "testshard/shard_paperdoll.h"
#include "testshard/shard_world.h"

namespace {

// A message as the receive path hands it over (a variable one's length in host order).
class M {
public:
    explicit M(uint8_t id, bool variable = false) : variable_(variable) {
        b_.push_back(id);
        if (variable) b_.resize(3);  // the length word, filled in by data()
    }
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    M& bytes(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    M& fill(uint8_t value, size_t n) {
        b_.insert(b_.end(), n, value);
        return *this;
    }
    const uint8_t* data() {
        if (variable_) {
            const uint16_t n = static_cast<uint16_t>(b_.size());
            std::memcpy(&b_[1], &n, 2);
        }
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
    bool variable_;
};

TEST(PaperdollMessages, OpenPaperdollTitleIsBoundedAndTerminated) {
    struct Case {
        std::string title;  // 60 bytes on the wire, zero-padded
        std::string want;
    };
    const Case cases[] = {
        {"Tessa, the Wanderer", "Tessa, the Wanderer"},
        {"", ""},
        {std::string(60, 'x'), std::string(59, 'x')},  // no terminator on the wire
    };
    for (const Case& c : cases) {
        M m(0x88);
        m.u32(0x1000).bytes(c.title).fill(0, 60 - c.title.size()).u8(1);
        PaperdollMsg::OpenPaperdoll p;
        ASSERT_TRUE(PaperdollMsg::DecodeOpenPaperdoll(m.data(), p)) << c.title;
        EXPECT_EQ(p.serial, 0x1000u);
        EXPECT_EQ(std::string(p.title), c.want);
        EXPECT_EQ(p.flags, 1);
    }
}

TEST(PaperdollMessages, SignTextsAreReadByTheirLengths) {
    M good(0x8B, true);
    good.u32(0x40000001).u16(0x64).u16(6).bytes("Inn").u8(0).fill(0, 2).u16(0);
    PaperdollMsg::Sign s;
    ASSERT_TRUE(PaperdollMsg::DecodeSign(good.data(), s));
    EXPECT_EQ(s.first, "Inn");
    EXPECT_EQ(s.second, "");
    EXPECT_EQ(s.art, 0x64);

    // The first text claims more bytes than the message has; the second length is missing.
    M longFirst(0x8B, true);
    longFirst.u32(1).u16(2).u16(200).bytes("short");
    EXPECT_FALSE(PaperdollMsg::DecodeSign(longFirst.data(), s));
    M noSecond(0x8B, true);
    noSecond.u32(1).u16(2).u16(2).bytes("a").u8(0);
    EXPECT_FALSE(PaperdollMsg::DecodeSign(noSecond.data(), s));
}

TEST(PaperdollMessages, BulletinBoardModes) {
    M board(0x71, true);
    board.u8(0).u32(0x40000002).bytes(std::string(30, 'B'));
    PaperdollMsg::BoardMessage b;
    ASSERT_TRUE(PaperdollMsg::DecodeBulletinBoard(board.data(), b));
    EXPECT_EQ(b.boardName, std::string(31 - 1, 'B'));

    M line(0x71, true);
    line.u8(1).u32(2).u32(3).u32(0).u8(0).u8(4).bytes("Hail").u8(3).bytes("now");
    ASSERT_TRUE(PaperdollMsg::DecodeBulletinBoard(line.data(), b));
    EXPECT_EQ(b.poster, "");  // a text of length 0 is empty
    EXPECT_EQ(b.subject, "Hail");
    EXPECT_EQ(b.time, "now");

    // A body of 81 lines keeps 80.
    M body(0x71, true);
    body.u8(2).u32(2).u32(3).u8(1).bytes("P").u8(1).bytes("S").u8(1).bytes("T").u16(7).u16(8).u8(1).u16(1).u16(2).u8(
        81);
    for (int i = 0; i < 81; ++i) body.u8(2).bytes("l").u8(0);
    ASSERT_TRUE(PaperdollMsg::DecodeBulletinBoard(body.data(), b));
    EXPECT_EQ(b.lines.size(), 80u);
    EXPECT_EQ(b.lines[0], "l");
    ASSERT_EQ(b.pairs.size(), 1u);
    EXPECT_EQ(b.valueA, 7);

    // Malformed: a pair count past the end, and a line length past the end.
    M pairs(0x71, true);
    pairs.u8(2).u32(2).u32(3).u8(0).u8(0).u8(0).u16(0).u16(0).u8(200).u16(1);
    EXPECT_FALSE(PaperdollMsg::DecodeBulletinBoard(pairs.data(), b));
    M lines(0x71, true);
    lines.u8(2).u32(2).u32(3).u8(0).u8(0).u8(0).u16(0).u16(0).u8(0).u8(2).u8(50).bytes("cut");
    EXPECT_FALSE(PaperdollMsg::DecodeBulletinBoard(lines.data(), b));
}

// The test shard's sign, as the client reads it.
TEST(PaperdollMessages, TheShardsSignDecodes) {
    testshard::ShardWorld world(0x1000, 100, 100, 0, 0);
    const std::vector<testshard::WireMessage> answer = world.OnDoubleClick(testshard::ShardWorld::kSignItem);
    ASSERT_EQ(answer.size(), 1u);
    std::vector<uint8_t> msg = answer[0];
    ASSERT_EQ(msg[0], 0x8B);
    const uint16_t n = uint16_t((msg[1] << 8) | msg[2]);
    ASSERT_EQ(n, msg.size());
    std::memcpy(&msg[1], &n, 2);  // as the receive path hands it over
    PaperdollMsg::Sign s;
    ASSERT_TRUE(PaperdollMsg::DecodeSign(msg.data(), s));
    EXPECT_EQ(s.serial, testshard::ShardWorld::kSignItem);
    EXPECT_EQ(s.first, "The Wanderer's Rest");
    EXPECT_EQ(s.second, "Rooms and meals");
}

// The shard grants a wear request for the item in hand on the layer, and names stat locks and
// renames.
TEST(PaperdollMessages, TheShardsWearLockAndRenameAnswers) {
    testshard::ShardWorld world(0x1000, 100, 100, 0, 0);
    std::string note;
    const testshard::ShardWorld::Item shirt = world.backpackContents().front();
    EXPECT_TRUE(world.OnWear(shirt.serial, 5, 0x1000, note).empty()) << "not held: " << note;
    world.OnPickUp(shirt.serial, 1, note);
    const std::vector<testshard::WireMessage> answer = world.OnWear(shirt.serial, 5, 0x1000, note);
    ASSERT_FALSE(answer.empty()) << note;
    const std::vector<uint8_t>& worn = answer.back();
    ASSERT_GE(worn.size(), 9u);
    EXPECT_EQ(worn[0], 0x2E);
    EXPECT_EQ(worn[8], 5) << "the layer";

    EXPECT_EQ(testshard::GeneralInfoNote({0xBF, 0, 7, 0, 0x1A, 2, 2}), "stat lock intelligence -> 2");
    EXPECT_EQ(testshard::GeneralInfoNote({0xBF, 0, 5, 0, 0x1A}), "");
    std::vector<uint8_t> rename = {0x75, 0, 0, 0x20, 0x01};
    for (char c : std::string("Rex")) rename.push_back(uint8_t(c));
    rename.resize(35, 0);
    EXPECT_EQ(testshard::RenameNote(rename), "rename 8193 to 'Rex'");
}

TEST(TradeMessages, SecureTradeDecodesWholeOrNotAtAll) {
    struct Case {
        const char* what;
        bool nameFlag;
        size_t nameBytes;  // bytes of the name field present
        std::string name;
        bool ok;
        std::string want;
    };
    const Case cases[] = {
        {"no name", false, 0, "", true, ""},
        {"a name", true, 30, "Guard", true, "Guard"},
        {"a name filling its field", true, 30, std::string(30, 'n'), true, std::string(30, 'n')},
        {"a name flag without the field", true, 0, "", false, ""},
        {"a cut name field", true, 12, "Guard", false, ""},
    };
    for (const Case& c : cases) {
        M m(0x6F, true);
        m.u8(2).u32(0x40000E10).u32(1).u32(0).u8(c.nameFlag ? 1 : 0);
        for (size_t i = 0; i < c.nameBytes; ++i) m.u8(i < c.name.size() ? static_cast<uint8_t>(c.name[i]) : 0);
        TradeMsg::SecureTrade t;
        EXPECT_EQ(TradeMsg::DecodeSecureTrade(m.data(), t), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(t.action, 2) << c.what;
        EXPECT_EQ(t.a, 0x40000E10u) << c.what;
        EXPECT_EQ(t.b, 1u) << c.what;
        EXPECT_EQ(t.c, 0u) << c.what;
        EXPECT_EQ(t.name, c.want) << c.what;
    }
    // The fixed part cut short.
    M shortMessage(0x6F, true);
    shortMessage.u8(0).u32(0x2002).u16(0);
    TradeMsg::SecureTrade t;
    EXPECT_FALSE(TradeMsg::DecodeSecureTrade(shortMessage.data(), t));
}

}  // namespace
