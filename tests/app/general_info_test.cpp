// The general information message 0xBF: the sub-command decoders (whole, short and malformed
// records) and the handler's actions through the real dispatcher, on the main connection and on
// a second one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/gump_fixture.h"
#include "gumps/status_gump.h"
#include "net/game_sock.h"
#include "app/handlers/general_info_handlers.h"
#include "support/net_test_support.h"
#include "net/shard_connection.h"
#include "support/queued_messages.h"
#include "support/report_capture.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/world_objects_fixture.h"

namespace {

using GeneralInfo::DecodeResult;
using nettest::Bytes;

// A 0xBF as a handler receives it: the sub-command and its fields after the header, the length
// in bytes 1-2 in host order.
std::vector<uint8_t> InMemory(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> m = {0xBF, 0, 0};
    m.insert(m.end(), body.begin(), body.end());
    // The length counts the three header bytes too: a bare sub-command of two bytes gives 5.
    const uint16_t n = static_cast<uint16_t>(m.size());
    std::memcpy(m.data() + 1, &n, 2);
    return m;
}

DecodeResult DecodeBody(const std::vector<uint8_t>& body, GeneralInfo::Record& out) {
    // The message is a temporary that is gone when this statement ends, so whatever the tests read
    // from the record later must be a copy and not point into it.
    return GeneralInfo::Decode(InMemory(body).data(), out);
}

// One row of the decoder table. The name is printed on failure, since the rows share one check and
// could not be told apart otherwise.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> body;
    DecodeResult expected;
};

// Starts a body with its two-byte sub-command; the rows chain the remaining fields onto the
// result.
Bytes Sub(uint16_t sub) { return Bytes().u16(sub); }

TEST(GeneralInfoDecode, TableOfWholeShortAndMalformedSubCommands) {
    const std::string longText(40, 'x');
    // Many malformed rows are a valid body with its last field cut or missing. Others lie about a
    // count: a party list of three needs 12 bytes of serials, and two serials give only 8. The
    // list of eleven does bring its 44 bytes and is still refused, so the count has a limit of its
    // own. Sub-command 16 has two forms: a body that ends after two 32-bit values is a property
    // revision, while a longer one is read as localized text and needs an end marker of -1 or -4.
    const DecodeCase cases[] = {
        {"no sub-command", {}, DecodeResult::Malformed},
        {"half a sub-command", {0x00}, DecodeResult::Malformed},
        {"unknown sub-command 5", Sub(5).u32(1), DecodeResult::Ignored},
        {"unknown sub-command 0x7000", Sub(0x7000), DecodeResult::Ignored},
        {"walk keys, five", Sub(1).u32(1).u32(2).u32(3).u32(4).u32(5), DecodeResult::Ok},
        {"walk keys, four", Sub(1).u32(1).u32(2).u32(3).u32(4), DecodeResult::Malformed},
        {"walk key", Sub(2).u32(9), DecodeResult::Ok},
        {"walk key cut", Sub(2).u16(9), DecodeResult::Malformed},
        {"help mail", Sub(3).text("a", 32).text("b", 32).text("c", 32).text("d", 128), DecodeResult::Ok},
        {"help mail without its body", Sub(3).text("a", 32).text("b", 32).text("c", 32), DecodeResult::Malformed},
        {"close server gump", Sub(4).u32(7).u32(8), DecodeResult::Ok},
        {"close server gump cut", Sub(4).u32(7), DecodeResult::Malformed},
        {"party without action", Sub(6), DecodeResult::Malformed},
        {"party list of three", Sub(6).u8(1).u8(3).u32(1).u32(2).u32(3), DecodeResult::Ok},
        {"party list counting more than it holds", Sub(6).u8(1).u8(3).u32(1).u32(2), DecodeResult::Malformed},
        {"party list of eleven", Sub(6).u8(1).u8(11).zeros(44), DecodeResult::Malformed},
        {"party member removed", Sub(6).u8(2).u8(1).u32(5).u32(6), DecodeResult::Ok},
        {"party member removed without the removed serial", Sub(6).u8(2).u8(0).u16(5), DecodeResult::Malformed},
        {"party message", Sub(6).u8(4).u32(5).u16('h').u16('i').u16(0), DecodeResult::Ok},
        {"party message ending with the message", Sub(6).u8(3).u32(5).u16('h'), DecodeResult::Ok},
        {"party message without its sender", Sub(6).u8(5).u16(5), DecodeResult::Malformed},
        {"party invitation", Sub(6).u8(7).u32(5), DecodeResult::Ok},
        {"party invitation cut", Sub(6).u8(7).u8(5), DecodeResult::Malformed},
        {"party action unknown", Sub(6).u8(99), DecodeResult::Ok},
        {"facet", Sub(8).u8(1), DecodeResult::Ok},
        {"facet missing", Sub(8), DecodeResult::Malformed},
        {"property revision", Sub(16).u32(0x40000001).u32(3), DecodeResult::Ok},
        {"localized text with arguments",
         Sub(16).u32(1).u32(500000).u32(0xFFFFFFFD).u16(2).raw("ab").u32(7).u16(9).u32(0xFFFFFFFF), DecodeResult::Ok},
        {"localized text ended by -4", Sub(16).u32(1).u32(500000).u32(7).u16(9).u32(0xFFFFFFFC), DecodeResult::Ok},
        {"localized text without its end", Sub(16).u32(1).u32(500000).u32(7).u16(9), DecodeResult::Malformed},
        {"localized text longer than the message", Sub(16).u32(1).u32(2).u32(0xFFFFFFFD).u16(50).raw("ab"),
         DecodeResult::Malformed},
        {"property revision cut", Sub(16).u32(1).u16(2), DecodeResult::Malformed},
        {"two-facet differences", Sub(17).u32(1).u32(2).u32(3).u32(4), DecodeResult::Ok},
        {"two-facet differences cut", Sub(17).u32(1).u32(2).u32(3), DecodeResult::Malformed},
        {"popup menu", Sub(20).u16(1).u32(9).u8(2).u16(1).u16(10).u16(0x20).u16(0x7FFF).u16(2).u16(11).u16(0x84).u16(5),
         DecodeResult::Ok},
        {"popup menu missing an entry's colour", Sub(20).u16(1).u32(9).u8(1).u16(1).u16(10).u16(0x20),
         DecodeResult::Malformed},
        {"popup menu counting more entries", Sub(20).u16(1).u32(9).u8(200).u16(1).u16(10).u16(0),
         DecodeResult::Malformed},
        {"close gumps by kind", Sub(22).u32(2).u32(0), DecodeResult::Ok},
        {"close gumps by kind cut", Sub(22).u32(2), DecodeResult::Malformed},
        {"context help topic", Sub(23).u8(1).u32(12).u8(1), DecodeResult::Ok},
        {"context help topic cut reads zero", Sub(23).u8(1), DecodeResult::Ok},
        {"context help without command", Sub(23), DecodeResult::Malformed},
        {"six facets of differences", Sub(24).u32(6).zeros(48), DecodeResult::Ok},
        {"differences counting past the message", Sub(24).u32(1000).zeros(48), DecodeResult::Malformed},
        {"differences counting a huge number", Sub(24).u32(0xFFFFFFFF).zeros(8), DecodeResult::Malformed},
        {"mobile flags form 1", Sub(25).u8(1).u32(5).u8(1), DecodeResult::Ok},
        {"mobile flags form 2 without its locks", Sub(25).u8(2).u32(5).u8(1), DecodeResult::Malformed},
        {"mobile flags form 4", Sub(25).u8(4).u32(5).u8(1).u8(0x15).u8(0).u8(0), DecodeResult::Ok},
        {"spellbook contents", Sub(27).u16(1).u32(5).u16(0x0EFA).u16(1).zeros(8), DecodeResult::Ok},
        {"spellbook contents cut", Sub(27).u16(1).u32(5).u16(0x0EFA).u16(1).zeros(7), DecodeResult::Malformed},
        {"house revision", Sub(29).u32(5).u32(6), DecodeResult::Ok},
        {"house revision cut", Sub(29).u32(5), DecodeResult::Malformed},
        {"house customization", Sub(32).u32(5).u8(1).u16(2).u16(3).u16(4).u8(5), DecodeResult::Ok},
        {"house customization without z", Sub(32).u32(5).u8(1).u16(2).u16(3).u16(4), DecodeResult::Malformed},
        {"clear weapon ability", Sub(33), DecodeResult::Ok},
        {"damage number", Sub(34).u8(1).u32(5).u8(12), DecodeResult::Ok},
        {"damage number without amount", Sub(34).u8(1).u32(5), DecodeResult::Malformed},
    };
    for (const DecodeCase& c : cases) {
        // A fresh record for each row, so that no field left by an earlier body can hide a
        // decoding mistake.
        GeneralInfo::Record r;
        EXPECT_EQ(DecodeBody(c.body, r), c.expected) << c.name;
    }
}

TEST(GeneralInfoDecode, FieldsLandInTheRecord) {
    GeneralInfo::Record r;
    ASSERT_EQ(DecodeBody(Sub(1).u32(11).u32(12).u32(13).u32(14).u32(15), r), DecodeResult::Ok);
    EXPECT_EQ(r.walkKeys[0], 11u);
    EXPECT_EQ(r.walkKeys[4], 15u);

    // A fixed text without a zero is cut at its width.
    const Bytes mail = Sub(3).text(std::string(40, 'a'), 32).text("name", 32).text("subject", 32).text("body", 128);
    ASSERT_EQ(DecodeBody(mail, r), DecodeResult::Ok);
    EXPECT_EQ(r.mailAddress, std::string(32, 'a'));
    EXPECT_EQ(r.mailName, "name");
    EXPECT_EQ(r.mailBody, "body");

    // The count of 2 leaves out the removed member: serial 5 comes first and goes to partySerial,
    // and the two serials after it are the members who stay.
    ASSERT_EQ(DecodeBody(Sub(6).u8(2).u8(2).u32(5).u32(6).u32(7), r), DecodeResult::Ok);
    EXPECT_EQ(r.partySerial, 5u);
    EXPECT_EQ(r.partyMembers, (std::vector<uint32_t>{6, 7}));
    // The text is a run of 16-bit units that stops at the zero, so the trailing x must not appear.
    ASSERT_EQ(DecodeBody(Sub(6).u8(4).u32(5).u16('h').u16(0x00E9).u16(0).u16('x'), r), DecodeResult::Ok);
    EXPECT_EQ(r.partyText, std::u16string(u"h\u00e9"));

    // 0xFFFFFFFD is -3 and introduces the extra text, here two bytes long. It is a marker and not
    // an argument, so only the pair 7 and 9 is counted. 0xFFFFFFFC is -4, which ends the list and
    // sets endedByMinusFour.
    ASSERT_EQ(DecodeBody(Sub(16).u32(1).u32(500000).u32(0xFFFFFFFD).u16(2).raw("ab").u32(7).u16(9).u32(0xFFFFFFFC), r),
              DecodeResult::Ok);
    EXPECT_EQ(r.extraText, "ab");
    ASSERT_EQ(r.arguments.size(), 1u);
    EXPECT_EQ(r.arguments[0].number, 7u);
    EXPECT_EQ(r.arguments[0].value, 9u);
    EXPECT_TRUE(r.endedByMinusFour);

    // The third word of an entry says which optional words follow. The first entry has 0x60, that
    // is 0x40 and 0x20, and so two more words: 3 for extraB, then the colour 0x7FFF. The second
    // has 0x84 and one more word, 5 for extraA. A wrong size for the first entry would shift the
    // second.
    ASSERT_EQ(
        DecodeBody(
            Sub(20).u16(1).u32(9).u8(2).u16(1).u16(10).u16(0x60).u16(3).u16(0x7FFF).u16(2).u16(11).u16(0x84).u16(5), r),
        DecodeResult::Ok);
    ASSERT_EQ(r.popupEntries.size(), 2u);
    EXPECT_EQ(r.popupEntries[0].extraB, 3u);
    EXPECT_EQ(r.popupEntries[0].colour, 0x7FFFu);
    EXPECT_EQ(r.popupEntries[1].extraA, 5u);

    // The counts come in pairs, statics before map. The fourth pair is 7 and 8, which is what
    // index 3 holds in the two lists.
    ASSERT_EQ(
        DecodeBody(
            Sub(24).u32(6).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8).u32(9).u32(10).u32(11).u32(12), r),
        DecodeResult::Ok);
    EXPECT_EQ(r.facetCount, 6u) << "every pair is read";
    ASSERT_EQ(r.staticsCounts.size(), 4u) << "only the client's four facets are kept";
    EXPECT_EQ(r.staticsCounts[3], 7u);
    EXPECT_EQ(r.mapCounts[3], 8u);

    ASSERT_EQ(DecodeBody(Sub(32).u32(5).u8(3).u16(0x10).u16(2).u16(3).u8(0xFB), r), DecodeResult::Ok);
    // The z is a signed byte: 0xFB is 251, and 251 - 256 = -5.
    EXPECT_EQ(r.componentZ, -5);
}

constexpr uint32_t kPlayer = 0x1000;

// Delivers 0xBF messages through the dispatcher on the main connection or a second one, with or
// without the player object.
class GeneralInfoHandler : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        CApp::resetState();
        // The connection has to exist before the next line can take it from Net() and file it
        // under a record.
        CreateGameConnection();
        main = Net().mainConnection;
        mainRecord = Net().connections.Add("Main", main);
        second = new CGameSock;
        secondRecord = Net().connections.Add("Second", second);
        // The walk keys are shared by the whole program, so keys left by an earlier test would
        // fill slots that the tests expect to be empty.
        Movement::Keys() = WalkKeys{};
        // Must come after resetState, which would otherwise wipe it.
        CApp::state().playerSerial = kPlayer;
    }
    void TearDown() override {
        if (player) {
            // The object manager lets go of the player before the reference is released, so it is
            // not left with a pointer to a released object.
            CObjectManager::SetPlayer(nullptr);
            player->Release();
        }
        Movement::Keys() = WalkKeys{};
        CApp::resetState();
        NetFixture::TearDown();
    }
    // Not part of SetUp, because some tests check what happens while there is no player object
    // yet.
    void MakePlayer() {
        player = new CPlayerMobile(kPlayer, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(100, 100, 0);
    }
    // Takes the body without its header, adds id and length bytes and passes the result through
    // WireMessage. ProcessReceived runs the handler before it returns, so a test can check the
    // effects on its next line. The connection given here decides whether keys and facet go to the
    // running game or only to a record.
    void Deliver(CGameSock* s, Bytes body) {
        std::vector<uint8_t> wire = {0xBF, 0, 0};
        const std::vector<uint8_t>& b = body.vec();
        wire.insert(wire.end(), b.begin(), b.end());
        wire = nettest::WireMessage(wire);
        s->InjectReceived(wire.data(), wire.size());
        s->ProcessReceived();
    }

    worldtest::ObjectWorld world;
    CPlayerMobile* player = nullptr;
    CGameSock* main = nullptr;
    CGameSock* second = nullptr;
    ShardConnection* mainRecord = nullptr;
    ShardConnection* secondRecord = nullptr;
};

TEST_F(GeneralInfoHandler, WalkKeysGoToThePlayerAndEachStepTakesOne) {
    MakePlayer();
    Deliver(main, Sub(1).u32(11).u32(12).u32(13).u32(14).u32(15));
    EXPECT_EQ(Movement::Keys().slots[0], 11u);
    EXPECT_EQ(Movement::Keys().slots[4], 15u);
    // Take returns the first key that is not zero and empties its slot. After the two calls the
    // slots hold 0, 0, 13, 14, 15.
    EXPECT_EQ(Movement::Keys().Take(), 11u);
    EXPECT_EQ(Movement::Keys().Take(), 12u);
    // A new key fills the first empty slot.
    Deliver(main, Sub(2).u32(16));
    EXPECT_EQ(Movement::Keys().slots[0], 16u);
    // Only one slot is filled by a single key; the second one emptied above stays empty.
    EXPECT_EQ(Movement::Keys().slots[1], 0u);
    // A full set replaces all five, empty ones included.
    Deliver(main, Sub(1).u32(21).u32(0).u32(23).u32(24).u32(25));
    EXPECT_EQ(Movement::Keys().slots[0], 21u);
    // The zero in the new set overwrites the slot as it is and is not skipped.
    EXPECT_EQ(Movement::Keys().slots[1], 0u);
    // With a player on the main connection the keys go straight to the movement code, and the
    // connection's record stays empty.
    EXPECT_EQ(mainRecord->walkKeys[0], 0u);
}

TEST_F(GeneralInfoHandler, WithoutThePlayerASetIsLostAndASingleKeyWaitsInTheRecord) {
    Deliver(main, Sub(1).u32(11).u32(12).u32(13).u32(14).u32(15));
    EXPECT_EQ(Movement::Keys().slots[0], 0u);
    EXPECT_EQ(mainRecord->walkKeys[0], 0u);
    Deliver(main, Sub(2).u32(16));
    // The second key must not replace the first. It takes the next empty slot of the record.
    Deliver(main, Sub(2).u32(17));
    EXPECT_EQ(mainRecord->walkKeys[0], 16u);
    EXPECT_EQ(mainRecord->walkKeys[1], 17u);
    EXPECT_EQ(Movement::Keys().slots[0], 0u);
}

TEST_F(GeneralInfoHandler, ASecondConnectionKeepsItsKeysAndFacetInItsRecord) {
    MakePlayer();
    // A known starting facet, so that a change made by the second connection would show.
    CApp::session().currentFacet = 0;
    Deliver(second, Sub(1).u32(31).u32(32).u32(33).u32(34).u32(35));
    EXPECT_EQ(secondRecord->walkKeys[0], 31u);
    EXPECT_EQ(secondRecord->walkKeys[4], 35u);
    EXPECT_EQ(Movement::Keys().slots[0], 0u);
    // A single key is only taken on the main connection.
    Deliver(second, Sub(2).u32(36));
    // The player exists here, so it is the connection and not a missing player that keeps the key
    // out.
    EXPECT_EQ(Movement::Keys().slots[0], 0u);
    Deliver(second, Sub(8).u8(1));
    EXPECT_EQ(secondRecord->facet, 1);
    EXPECT_EQ(CApp::session().currentFacet, 0);
    Deliver(main, Sub(8).u8(1));
    EXPECT_EQ(CApp::session().currentFacet, 1);
}

TEST_F(GeneralInfoHandler, MalformedSubCommandsAreDroppedWithAReportUnknownOnesQuietly) {
    MakePlayer();
    qxtest::ReportCapture reports;
    // Three keys are 12 bytes where five need 20. The message must be refused before anything is
    // stored, so even the first slot stays 0.
    Deliver(main, Sub(1).u32(11).u32(12).u32(13));
    EXPECT_EQ(Movement::Keys().slots[0], 0u);
    EXPECT_TRUE(reports.contains("malformed sub-command 1 (walk keys"));
    reports.clear();
    // An unknown sub-command is not malformed: it is passed over without a report, which is what
    // separates Ignored from Malformed in the handler.
    Deliver(main, Sub(9));
    Deliver(main, Sub(0x4242).u32(1));
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(GeneralInfoHandler, DeadFlagAndSpellbookContentsReachTheirObjects) {
    MakePlayer();
    auto* mobile = new CMobile(0x2002, 400, 0);
    mobile->PlaceInWorld(101, 101, 0);
    Deliver(main, Sub(25).u8(1).u32(0x2002).u8(1));
    EXPECT_TRUE(mobile->dead);
    // Form 2 carries the dead flag at the same place as form 1 and adds a byte with the stat
    // locks. Here the flag is 0, so the mobile is alive again.
    Deliver(main, Sub(25).u8(2).u32(0x2002).u8(0).u8(0x15));
    EXPECT_FALSE(mobile->dead);
    // An unknown serial changes nothing and does no harm.
    Deliver(main, Sub(25).u8(1).u32(0x7777).u8(1));

    auto* book = new CSpellbookObj(0x40000009, 0x0EFA, 0);
    book->PlaceInWorld(102, 102, 0);
    // First spell 1: byte 0 bit 0 is spell 1, byte 1 bit 2 is spell 11, byte 7 bit 7 spell 64.
    Deliver(main, Sub(27).u16(1).u32(0x40000009).u16(0x0EFA).u16(1).u8(0x01).u8(0x04).zeros(5).u8(0x80));
    // A spell's id is the first id plus 8 times the byte index plus the bit index: 1 + 8 + 2 = 11
    // and 1 + 56 + 7 = 64.
    EXPECT_EQ(book->spellIds, (std::vector<int32_t>{1, 11, 64}));
    // Each content message replaces the list; the ids follow the first id, also past 64.
    Deliver(main, Sub(27).u16(1).u32(0x40000009).u16(0x0EFA).u16(60).u8(0xFF).zeros(7));
    EXPECT_EQ(book->spellIds, (std::vector<int32_t>{60, 61, 62, 63, 64, 65, 66, 67}));
    // The test made both objects with new and gives up its own references here.
    book->Release();
    mobile->Release();
}

// A gump that answers one type query, for the close-by-kind request.
class KindGump : public gumptest::TestGump {
public:
    KindGump(bool status, CObj* shows) : TestGump(0, 0, 10, 10) {
        // The owner links the gump to an object, so a close request can pick it out by that
        // object's serial.
        owner = shows;
        AnswerAs(status ? GumpKind::Status : GumpKind::Paperdoll);
    }
};

int CountGumps() {
    int n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) ++n;
    return n;
}

TEST_F(GeneralInfoHandler, CloseGumpsByKindClosesEveryOneOrOnlyThoseOfASerial) {
    // Declared first, so the gump layer is there before any gump is added and goes away after the
    // rest of the test is done.
    gumptest::GumpLayer layer;
    MakePlayer();
    auto* mobile = new CMobile(0x2002, 400, 0);
    // Two gumps share the status kind and two share the mobile, so matching by kind alone or by
    // serial alone would close a wrong one.
    CGumpManager::AddGump(new KindGump(true, player), nullptr, 0);
    CGumpManager::AddGump(new KindGump(true, mobile), nullptr, 0);
    CGumpManager::AddGump(new KindGump(false, mobile), nullptr, 0);
    ASSERT_EQ(CountGumps(), 3);
    Deliver(main, Sub(22).u32(13).u32(0));  // no such kind
    EXPECT_EQ(CountGumps(), 3);
    // Closes one gump of three: the player's status bar has another owner, and the mobile's
    // paperdoll is another kind.
    Deliver(main, Sub(22).u32(2).u32(0x2002));  // the mobile's status bar only
    EXPECT_EQ(CountGumps(), 2);
    // Serial 0 stands for any owner, so the player's status bar goes now.
    Deliver(main, Sub(22).u32(2).u32(0));  // every status bar
    EXPECT_EQ(CountGumps(), 1);
    EXPECT_TRUE(CGumpManager::GetFrontGump()->IsPaperdollGump());
    Deliver(main, Sub(22).u32(1).u32(0));
    EXPECT_EQ(CountGumps(), 0);
    // Released last, when no gump has it as owner any more.
    mobile->Release();
}

TEST(GeneralInfoDecode, LocalizedTextArgumentsBeyondWhatTheTextHoldsAreReadButNotKept) {
    GeneralInfo::Record r;
    Bytes body = Sub(16).u32(1).u32(500000);
    // Fourteen arguments numbered 100 to 113. Reading has to go on past the last one kept, or the
    // end marker would not be found and the message would count as malformed.
    for (uint32_t i = 0; i < 14; ++i) body.u32(100 + i).u16(i);
    body.u32(0xFFFFFFFF);
    ASSERT_EQ(DecodeBody(body, r), DecodeResult::Ok);
    ASSERT_EQ(r.arguments.size(), GeneralInfo::kClilocArgumentsKept);
    // The first arguments are the ones kept: number 109 at the back is the tenth.
    EXPECT_EQ(r.arguments.back().number, 109u);
}

TEST_F(GeneralInfoHandler, AHelpMailFromTheServerIsReportedAndNeverSent) {
    MakePlayer();
    qxtest::ReportCapture reports;
    // The subject ends in a line break on purpose. The report must show it as a question mark, so
    // that text from the server cannot break up the line.
    Deliver(main, Sub(3).text("someone@example.test", 32).text("Someone", 32).text("Subject\n", 32).text("body", 128));
    EXPECT_TRUE(reports.contains("help mail to 'someone@example.test' ('Subject?'); not sent"));
    // An empty queue proves that nothing was prepared for sending, beyond what the report claims.
    EXPECT_TRUE(qxtest::QueuedMainConnectionMessages().empty());
}

TEST_F(GeneralInfoHandler, StatLocksReachTheStatusBarUnlessOneIsThree) {
    gumptest::GumpLayer layer;
    MakePlayer();
    auto* bar = new CStatusGump(player, false);
    CGumpManager::AddGump(bar, nullptr, 0);
    // Each stat has two bits, strength the highest pair: 0x24 is 10 01 00 in binary and gives 2,
    // 1, 0, and 0x06 is 00 01 10 and gives 0, 1, 2. The order of the rows matters, because the two
    // rows holding a 3 expect the values set by the first.
    struct Case {
        uint8_t locks;
        uint8_t expected[3];
    };
    const Case cases[] = {
        {0x24, {2, 1, 0}},  // strength locked, dexterity down, intelligence up
        {0x3F, {2, 1, 0}},  // all three 3: no state, the bar keeps what it had
        {0x0C, {2, 1, 0}},  // dexterity 3 alone is enough to leave the bar
        {0x06, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Form 2 sent for the player's own serial, since the status bar shows the player.
        Deliver(main, Sub(25).u8(2).u32(kPlayer).u8(0).u8(c.locks));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->locks[i], c.expected[i]) << int(c.locks) << " stat " << i;
    }
}

TEST_F(GeneralInfoHandler, WrestlingRequestsCarryOnlyTheirSubCommand) {
    SendWrestlingDisarmRequest();
    SendWrestlingStunRequest();
    const auto sent = qxtest::QueuedMainConnectionMessages();
    ASSERT_EQ(sent.size(), 2u);
    // The length 5 covers the id, the two length bytes and the sub-command. It stands high byte
    // first here, as it goes out, whereas a handler gets an incoming length in host order.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0xBF, 0, 5, 0, 9}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xBF, 0, 5, 0, 10}));
}

}  // namespace
