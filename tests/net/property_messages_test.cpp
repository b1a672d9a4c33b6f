// The item property list (0xD6), the encoded command (0xD7) in both directions, the property
// revision of 0xBF, and the spell requests, through the real dispatcher and the main
// connection's send queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/byte_reader.h"
#include "gumps/feature_flags.h"
#include "net/game_sock.h"
#include "support/net_test_support.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/property_messages.h"
#include "support/report_capture.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace {

using nettest::Bytes;

// A message as a handler receives it: the length in bytes 1-2 in host order.
std::vector<uint8_t> InMemory(uint8_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> m = {id, 0, 0};
    m.insert(m.end(), body.begin(), body.end());
    const uint16_t n = static_cast<uint16_t>(m.size());
    std::memcpy(m.data() + 1, &n, 2);
    return m;
}

// A 0xD6 body: version, serial, two unused bytes, revision, then the entries.
Bytes PropertyHeader(uint32_t serial, uint32_t revision, uint16_t version = 1) {
    return Bytes().u16(version).u32(serial).u16(0).u32(revision);
}
// One entry with its text as UTF-16 little-endian.
Bytes& Entry(Bytes& b, uint32_t cliloc, const std::u16string& text) {
    b.u32(cliloc).u16(static_cast<uint32_t>(text.size() * 2));
    for (char16_t c : text) b.u8(c & 0xFF).u8(c >> 8);
    return b;
}

TEST(PropertyListDecode, TableOfWholeCutAndIgnoredLists) {
    const std::u16string longText(600, u'x');
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        PropertyListDecode expected;
        size_t entries;
    };
    Bytes two = PropertyHeader(5, 9);
    Entry(Entry(two, 1070101, u"sword"), 1070102, u"3").u32(0);
    Bytes noEnd = PropertyHeader(5, 9);
    Entry(noEnd, 1070101, u"sword");
    Bytes cutText = PropertyHeader(5, 9);
    cutText.u32(1070101).u16(10).u8('a').u8(0);
    Bytes cutNumber = PropertyHeader(5, 9);
    Entry(cutNumber, 1070101, u"a").u16(1);
    Bytes empty = PropertyHeader(5, 9);
    empty.u32(0);
    Bytes longOne = PropertyHeader(5, 9);
    Entry(longOne, 1070101, longText).u32(0);
    const Case cases[] = {
        {"two entries", two, PropertyListDecode::Ok, 2},
        {"list ending with the message", noEnd, PropertyListDecode::Ok, 1},
        {"no entries", empty, PropertyListDecode::Ok, 0},
        {"text longer than the message", cutText, PropertyListDecode::Malformed, 0},
        {"number cut", cutNumber, PropertyListDecode::Malformed, 0},
        {"header cut", Bytes().u16(1).u32(5).u16(0), PropertyListDecode::Malformed, 0},
        {"no version", Bytes(), PropertyListDecode::Malformed, 0},
        {"version 2", PropertyHeader(5, 9, 2), PropertyListDecode::Ignored, 0},
        {"version 0", PropertyHeader(5, 9, 0), PropertyListDecode::Ok, 0},
        {"long text", longOne, PropertyListDecode::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyListRecord r;
        ASSERT_EQ(DecodePropertyList(InMemory(0xD6, c.body).data(), r), c.expected);
        if (c.expected == PropertyListDecode::Ok) {
            EXPECT_EQ(r.entries.size(), c.entries);
        }
    }
    PropertyListRecord r;
    ASSERT_EQ(DecodePropertyList(InMemory(0xD6, two).data(), r), PropertyListDecode::Ok);
    EXPECT_EQ(r.serial, 5u);
    EXPECT_EQ(r.revision, 9u);
    EXPECT_EQ(r.entries[0].text, u"sword");
    EXPECT_EQ(r.entries[1].cliloc, 1070102u);
    ASSERT_EQ(DecodePropertyList(InMemory(0xD6, longOne).data(), r), PropertyListDecode::Ok);
    EXPECT_EQ(r.entries[0].text.size(), kPropertyTextMax);
    // A zero character ends the text.
    Bytes zero = PropertyHeader(5, 9);
    Entry(zero, 1070101, std::u16string(u"ab\0cd", 5)).u32(0);
    ASSERT_EQ(DecodePropertyList(InMemory(0xD6, zero).data(), r), PropertyListDecode::Ok);
    EXPECT_EQ(r.entries[0].text, u"ab");
}

std::vector<CEncodedValue> Read(const std::vector<uint8_t>& bytes) {
    ByteReader r(bytes.data(), bytes.size());
    std::vector<CEncodedValue> list;
    ReadEncodedValues(r, list);
    return list;
}

TEST(EncodedValues, ServerListsOfEveryTypeNestedSkippedAndCut) {
    // An unknown type byte is skipped on its own.
    auto list = Read(Bytes().u8(9).u8(0).u32(0x01020304).u8(7));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, CEncodedValue::kInteger);
    EXPECT_EQ(list[0].AsInteger(), 0x01020304u);

    // Bytes, a text as UTF-8, and a list in a list.
    list = Read(
        Bytes().u8(1).u16(2).u8(0xAA).u8(0xBB).u8(2).u16(2).u16('h').u16(0xE9).u8(5).u8(5).u8(0).u32(1).u8(7).u8(7).u8(
            7));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Bytes(), (std::vector<uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(list[1].Bytes(), (std::vector<uint8_t>{'h', 0xC3, 0xA9}));
    ASSERT_EQ(list[2].kind, CEncodedValue::kList);
    ASSERT_EQ(list[2].children.size(), 1u);
    ASSERT_EQ(list[2].children[0].kind, CEncodedValue::kList);
    EXPECT_EQ(list[2].children[0].children[0].AsInteger(), 1u);

    // Lists without their end byte end with the message; what was read stays.
    list = Read(Bytes().u8(0).u32(5).u8(5).u8(0).u32(6));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].children.size(), 1u);
    // Cut values end the list.
    EXPECT_EQ(Read(Bytes().u8(0).u32(5).u8(0).u16(1)).size(), 1u);
    EXPECT_EQ(Read(Bytes().u8(1).u16(5).u8(1)).size(), 0u);
    EXPECT_EQ(Read(Bytes().u8(2).u16(5).u16('a')).size(), 0u);
    EXPECT_TRUE(Read({}).empty());

    // Deep nesting stops at the cap instead of running the stack out.
    std::vector<uint8_t> deep(100000, 5);
    list = Read(deep);
    int32_t depth = 0;
    for (const CEncodedValue* v = list.empty() ? nullptr : &list[0]; v;
         v = v->children.empty() ? nullptr : &v->children[0])
        ++depth;
    EXPECT_LE(depth, kMaxEncodedDepth);
}

// The bytes the value tree keeps for its nodes, spare room included.
size_t HeldBytes(const std::vector<CEncodedValue>& list) {
    size_t n = 0;
    for (const CEncodedValue& v : list) n += v.value.GetCapacity() + HeldBytes(v.children);
    return n;
}

TEST(EncodedValues, AMessageOfTinyNodesKeepsMemoryInProportionToItsSize) {
    // The largest message a server can send, filled with the smallest nodes of each kind: the
    // tree keeps a few bytes per message byte, not a block per node.
    const struct {
        const char* name;
        std::vector<uint8_t> node;
    } cases[] = {
        {"empty lists", {5, 7}},
        {"integers", {0, 0, 0, 0, 1}},
        {"empty byte strings", {1, 0, 0}},
        {"one-character texts", {2, 0, 1, 0, 'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> message;
        while (message.size() + c.node.size() <= 0xFFF0) message.insert(message.end(), c.node.begin(), c.node.end());
        const auto list = Read(message);
        ASSERT_EQ(list.size(), message.size() / c.node.size());
        EXPECT_LE(HeldBytes(list), 4 * message.size());
    }
}

TEST(EncodedValues, ClientCommandsWriteTheirPairsThenTheEndByte) {
    PacketBuffer msg;
    BuildEncodedCommand(msg, 0x11223344, 0x0A, {EncodedArg::Integer(5), EncodedArg::Text(u"hi")});
    EXPECT_EQ(nettest::Hex(std::vector<uint8_t>(msg.data() + 3, msg.data() + msg.length())),
              "11 22 33 44 00 0A 00 00 00 00 05 02 00 02 00 68 00 69 07");
    EXPECT_EQ(msg.data()[0], 0xD7);

    EncodedArg other;
    other.type = 9;
    BuildEncodedCommand(msg, 1, 2, {EncodedArg::Triple(0x0102, 0x0304, 5), other});
    EXPECT_EQ(nettest::Hex(std::vector<uint8_t>(msg.data() + 3, msg.data() + msg.length())),
              "00 00 00 01 00 02 03 01 02 03 04 05 07");

    const uint8_t raw[3] = {0xAB, 0xCD, 0xEF};
    BuildEncodedCommandRaw(msg, 1, 15, raw, 3);
    EXPECT_EQ(nettest::Hex(std::vector<uint8_t>(msg.data() + 3, msg.data() + msg.length())),
              "00 00 00 01 00 0F AB CD EF 07");
    BuildEncodedCommandRaw(msg, 1, 15, nullptr, 0);
    EXPECT_EQ(msg.length(), 10u);
}

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kSword = 0x40000100;

// Messages through the dispatcher on the main connection; what the client sends stays in the
// connection's send queue.
class PropertyMessages : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        CApp::resetState();
        CItemPropertyCache::Reset();
        ResetLastSpell();
        CreateGameConnection();
        main = Net().mainConnection;
        Net().connections.Add("Main", main);
    }
    void TearDown() override {
        CItemPropertyCache::Reset();
        ResetFeatureFlags();
        ResetLastSpell();
        Net().unencryptedAddress = 0;
        CApp::resetState();
        NetFixture::TearDown();
    }
    void Deliver(uint8_t id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> wire = {id, 0, 0};
        wire.insert(wire.end(), body.begin(), body.end());
        wire = nettest::WireMessage(wire);
        main->InjectReceived(wire.data(), wire.size());
        main->ProcessReceived();
    }
    // What was queued since the last call, as hex.
    std::string Sent() {
        const std::vector<uint8_t> all(main->sendBuffer(), main->sendBuffer() + main->sendLength());
        std::vector<uint8_t> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return nettest::Hex(fresh);
    }

    CGameSock* main = nullptr;
    size_t seen = 0;
};

TEST_F(PropertyMessages, AListReplacesTheCachedOneAndABrokenOneChangesNothing) {
    Bytes first = PropertyHeader(kSword, 3);
    Entry(Entry(first, 1070101, u"sword"), 1070102, u"3").u32(0);
    Deliver(0xD6, first);
    EXPECT_EQ(CItemPropertyCache::CountProperties(kSword), 2);
    EXPECT_FALSE(CItemPropertyCache::NeedsProperties(kSword, 3));

    qxtest::ReportCapture reports;
    Bytes broken = PropertyHeader(kSword, 4);
    Entry(broken, 1070101, u"axe").u32(1070102).u16(40).u8('x');
    Deliver(0xD6, broken);
    EXPECT_TRUE(reports.contains("HandlePropertyList: malformed"));
    EXPECT_EQ(CItemPropertyCache::CountProperties(kSword), 2);
    EXPECT_TRUE(CItemPropertyCache::NeedsProperties(kSword, 4));

    // A newer version than the client knows is left alone, quietly.
    reports.clear();
    Deliver(0xD6, PropertyHeader(kSword, 5, 2).u32(1070101).u16(0).u32(0));
    EXPECT_EQ(CItemPropertyCache::CountProperties(kSword), 2);
    EXPECT_FALSE(reports.contains("HandlePropertyList"));

    Bytes second = PropertyHeader(kSword, 4);
    Entry(second, 1070101, u"axe").u32(0);
    Deliver(0xD6, second);
    EXPECT_EQ(CItemPropertyCache::CountProperties(kSword), 1);
    EXPECT_FALSE(CItemPropertyCache::NeedsProperties(kSword, 4));
}

TEST_F(PropertyMessages, ARevisionAsksForTheListOnlyWhenItIsNewer) {
    SetCharacterListFlags(0x20);
    Bytes list = PropertyHeader(kSword, 3);
    Entry(list, 1070101, u"sword").u32(0);
    Deliver(0xD6, list);
    Sent();
    Deliver(0xBF, Bytes().u16(16).u32(kSword).u32(3));
    EXPECT_EQ(Sent(), "");
    Deliver(0xBF, Bytes().u16(16).u32(kSword).u32(4));
    EXPECT_EQ(Sent(), "BF 00 09 00 10 40 00 01 00");
    Deliver(0xBF, Bytes().u16(16).u32(0x40000555).u32(1));
    EXPECT_EQ(Sent(), "BF 00 09 00 10 40 00 05 55");
    // An unencrypted server uses revisions too.
    SetCharacterListFlags(0);
    Net().unencryptedAddress = 0x7F000001;
    Deliver(0xBF, Bytes().u16(16).u32(kSword).u32(9));
    EXPECT_EQ(Sent(), "BF 00 09 00 10 40 00 01 00");
    // Without either, the word is a text number and nothing is asked for.
    Net().unencryptedAddress = 0;
    Deliver(0xBF, Bytes().u16(16).u32(kSword).u32(9));
    EXPECT_EQ(Sent(), "");
}

TEST_F(PropertyMessages, AnEncodedCommandIsReadWhateverItHolds) {
    qxtest::ReportCapture reports;
    Deliver(0xD7, Bytes().u32(kPlayer).u16(17).u8(0).u32(1).u8(5).u8(2).u16(1).u16('a').u8(7).u8(7));
    EXPECT_TRUE(reports.contains("command 17"));
    reports.clear();
    Deliver(0xD7, Bytes().u32(kPlayer).u16(3).u8(5).u8(5).u8(5));
    Deliver(0xD7, Bytes().u32(kPlayer));
    EXPECT_TRUE(reports.contains("HandleEncodedCommand: message too short"));
}

TEST_F(PropertyMessages, CastingAndOpeningBooksInBothForms) {
    // Older form: text commands; the last spell stays.
    CastSpell(5, 0, 1);
    EXPECT_EQ(Sent(), "12 00 06 56 35 00");
    CastSpell(5, 0x40000001, 1);
    EXPECT_EQ(Sent(), "12 00 11 27 35 20 31 30 37 33 37 34 31 38 32 35 00");
    EXPECT_EQ(GetLastSpell(), -1);
    // Newer form: 0xBF 0x1C with or without the book; remember sets the last spell.
    SetCharacterListFlags(0x20);
    CastSpell(29, 0, 0);
    EXPECT_EQ(Sent(), "BF 00 09 00 1C 00 02 00 1D");
    EXPECT_EQ(GetLastSpell(), -1);
    CastSpell(101, 0x40000001, 1);
    EXPECT_EQ(Sent(), "BF 00 0D 00 1C 00 01 40 00 00 01 00 65");
    EXPECT_EQ(GetLastSpell(), 101);

    RequestOpenSpellbook(2);
    EXPECT_EQ(Sent(), "12 00 06 43 32 00");
    RequestOpenSpellbook(0);
    RequestOpenSpellbook(4);
    EXPECT_EQ(Sent(), "");
}

}  // namespace
