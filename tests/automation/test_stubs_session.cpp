// The session entries: the message length table, messages built into and sent from blocks of
// entry 13 (their size checks, the ended value list), the raw encoded command, the server list
// and account login screens, walking and casting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "core/file_manager.h"
#include "gumps/gump_input.h"
#include "app/app.h"
#include "login/acct_login_gump.h"
#include "login/creation_gumps.h"
#include "login/login_gumps.h"
#include "gumps/login_lists.h"
#include "login/login_state.h"
#include "login/ping_monitor.h"
#include "login/server_list_gump.h"
#include "net/message_length_table.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "test_stubs_gumps_request.h"
#include "world/movement.h"
#include "world/spell_table.h"

namespace {

using stubtest::Call;
using stubtest::kDone;
using stubtest::kRefused;
using stubtest::Request;
using stubtest::Word;
using stubtest::Words;

using Bytes = std::vector<uint8_t>;

// Sends requests to the session entries and checks both the reply and its effect: bytes in a
// block, messages in the capture, or calls noted by a recorder. Builder entries write a message
// into a block named by its handle, and entry 55 then sends that block, so the length lies in host
// order in memory and is big-endian once queued. The login tests extend this fixture with files,
// gumps and a server list. Handles, blocks and login lists are shared by the whole process, so
// they are reset on both sides of each test.
class SessionStubs : public ::testing::Test {
protected:
    void SetUp() override {
        HiveHandles::Reset();
        HiveBlocks::Reset();
        ResetLoginLists();
    }
    void TearDown() override {
        HiveHandles::Reset();
        HiveBlocks::Reset();
        ResetLoginLists();
    }
    // A block of entry 13 holding `bytes`, `size` bytes long in all.
    static uint32_t Block(const Bytes& bytes, uint32_t size) {
        const uint32_t h = HiveBlocks::Allocate(size);
        EXPECT_NE(h, 0u);
        // The smaller size wins, so a test can hand over a message cut off by its block. The empty
        // case is skipped because memcpy may not be given the null data an empty vector can have.
        if (!bytes.empty()) std::memcpy(HiveBlocks::Find(h, size), bytes.data(), std::min<size_t>(bytes.size(), size));
        return h;
    }
    static Bytes BlockBytes(uint32_t h, uint32_t n) {
        const auto* p = static_cast<const uint8_t*>(HiveBlocks::Find(h, n));
        return p ? Bytes(p, p + n) : Bytes{};
    }
    // A variable-length message as it lies in memory: the length in bytes 1-2 in host order.
    static Bytes Variable(uint8_t id, Bytes payload) {
        Bytes m = {id, 0, 0};
        m.insert(m.end(), payload.begin(), payload.end());
        // The length counts the three header bytes too: seven bytes of payload make 10. It is
        // copied with memcpy since byte 1 need not be aligned for a 16-bit write.
        const uint16_t n = static_cast<uint16_t>(m.size());
        std::memcpy(&m[1], &n, 2);
        return m;
    }
    // The same message as the connection queues it: the length word big-endian.
    static Bytes Wire(Bytes m) {
        // Fixed messages carry no length and pass unchanged. A length of 10 becomes 00 0A.
        if (m.size() >= 3 && IsVariableLengthId(m[0])) {
            uint16_t n = 0;
            std::memcpy(&n, &m[1], 2);
            m[1] = uint8_t(n >> 8);
            m[2] = uint8_t(n);
        }
        return m;
    }
    Bytes LastSent() const {
        const auto all = sent.All();
        return all.empty() ? Bytes{} : all.back();
    }

    gumptest::SentMessages sent;
};

TEST_F(SessionStubs, TheMessageLengthTableThroughTheStubs) {
    // The 217 ids run from 0 to 0xD8, so 0xD9 is the first one past the table and has length 0
    // below.
    EXPECT_EQ(Word(113, 0), 217u);
    const uint32_t count = Word(113, 0);
    // The counter is wider than a byte, as a uint8_t would wrap to 0 and never reach 256. The ids
    // past the table are compared as well.
    for (uint32_t id = 0; id < 256; ++id) {
        SCOPED_TRACE(id);
        // The id is a byte argument: as a word or as one raw byte.
        EXPECT_EQ(Word(112, 0, id), uint32_t(GetMessageLength(uint8_t(id))));
        const uint8_t raw = uint8_t(id);
        EXPECT_EQ(stubtest::WordResult(Request(0).Raw(&raw, 1).Serve(112)), uint32_t(GetMessageLength(raw)));
        if (id < count) {
            EXPECT_NE(Word(112, 0, id), 0u) << "every id of the table has a length";
        }
    }
    EXPECT_EQ(Word(112, 0, 0x72), 5u);
    EXPECT_EQ(Word(112, 0, 0xD7), uint32_t(kVariableLengthMark));
    EXPECT_EQ(Word(112, 0, 0xD9), 0u);
}

TEST_F(SessionStubs, WarModeIsBuiltIntoABlockLargeEnough) {
    struct Case {
        uint32_t size;
        bool built;
    } cases[] = {{4, false}, {5, true}, {64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The block starts full of 0xEE, so a refused build that wrote into it would show. The
        // message needs 5 bytes, which makes 4 and 5 the two sides of the limit.
        const uint32_t h = Block(Bytes(c.size, 0xEE), c.size);
        const auto reply = Call(114, 0, h, 1, 2, 3, 4);
        if (c.built) {
            EXPECT_EQ(Words(reply), kDone);
            EXPECT_EQ(BlockBytes(h, 5), (Bytes{0x72, 1, 2, 3, 4}));
        } else {
            EXPECT_EQ(Words(reply), kRefused);
            EXPECT_EQ(BlockBytes(h, c.size), Bytes(c.size, 0xEE)) << "nothing written";
        }
    }
    // Handles that name no block: none, a freed one, and a gump's.
    const uint32_t freed = HiveBlocks::Allocate(16);
    HiveBlocks::Free(freed);
    // Zero, a handle already freed and a number no allocation here returned are each offered as
    // the block.
    for (uint32_t bad : {0u, freed, 0x12345678u}) EXPECT_EQ(Words(Call(114, 0, bad, 1, 0, 0, 0)), kRefused);
}

TEST_F(SessionStubs, TheEncodedCommandEndsItsListAfterTheOnePair) {
    const Bytes head = {0x01, 0x02, 0x03, 0x04, 0x00, 0x11};  // serial, command 17
    // Type -1 means no pair, so its 99 must not appear. Type 0 writes the type byte and then the
    // value, high byte first, which makes 3 + 6 + 5 + 1 = 15 bytes in all.
    struct Case {
        int32_t type, value;
        Bytes values;  // between the command and the end byte
    } cases[] = {
        {-1, 99, {}},
        {0, 0x0A0B0C0D, {0x00, 0x0A, 0x0B, 0x0C, 0x0D}},
        {0, -1, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {9, 5, {}},  // a type the builder writes nothing for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const uint32_t h = Block({}, 64);
        EXPECT_EQ(Words(Request(0).Handle(h).Int(0x01020304).Int(17).Int(c.type).Int(c.value).Serve(115)), kDone);
        Bytes body = head;
        body.insert(body.end(), c.values.begin(), c.values.end());
        body.push_back(0x07);
        const Bytes expected = Variable(0xD7, body);
        EXPECT_EQ(BlockBytes(h, uint32_t(expected.size())), expected);
        // The block was allocated without contents and is expected to read as zeros, so a nonzero
        // byte added right after the end byte would show.
        EXPECT_EQ(BlockBytes(h, 64)[expected.size()], 0) << "nothing after the end byte";
    }
}

TEST_F(SessionStubs, TheEncodedCommandRefusesSmallBlocksAndValuesItCannotCarry) {
    struct Case {
        uint32_t size;
        int32_t type;
        bool built;
    } cases[] = {
        {9, -1, false}, {10, -1, true},  // header 3, serial 4, command 2, end 1
        {14, 0, false}, {15, 0, true},   // and the number pair, 5
        {64, 2, false}, {64, 3, false},  // a text or a triple cannot come from one number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, type " << c.type);
        const uint32_t h = Block(Bytes(c.size, 0xEE), c.size);
        const auto reply = Request(0).Handle(h).Int(1).Int(2).Int(c.type).Int(3).Serve(115);
        EXPECT_EQ(Words(reply), c.built ? kDone : kRefused);
        if (!c.built) {
            // The whole block is compared, so a refusal has to be settled before the first byte is
            // written.
            EXPECT_EQ(BlockBytes(h, c.size), Bytes(c.size, 0xEE));
        }
    }
}

TEST_F(SessionStubs, BlocksGoOutOnlyAsWholeMessages) {
    const Bytes war = {0x72, 1, 0, 0x20, 0};
    // Seven payload bytes after the three of the header give a stored length of 10, so cutting the
    // block to 9 leaves the length pointing past its end.
    const Bytes command = Variable(0xD7, {0, 0, 0, 5, 0, 0x11, 0x07});
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t size;
        Bytes sent;  // empty: refused
    } cases[] = {
        {"a fixed message", war, 5, war},
        {"a fixed message in a larger block", war, 32, war},
        {"a fixed message cut by its block", war, 4, {}},
        {"a variable message", command, uint32_t(command.size()), command},
        {"a variable message in a larger block", command, 40, command},
        {"a variable length past the block", command, uint32_t(command.size() - 1), {}},
        {"a variable length below its header", {0xD7, 2, 0}, 8, {}},
        {"a variable message without its length", {0xD7, 9}, 2, {}},
        {"an id without a length", {0xD9, 1, 2, 3}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = sent.All().size();
        const uint32_t h = Block(c.bytes, c.size);
        const auto reply = Call(55, 0, h);
        if (c.sent.empty()) {
            EXPECT_EQ(Words(reply), kRefused);
            EXPECT_EQ(sent.All().size(), before);
        } else {
            EXPECT_EQ(Words(reply), kDone);
            ASSERT_EQ(sent.All().size(), before + 1);
            // Only the message's own length goes out: the war mode message in a 32-byte block
            // still arrives as 5 bytes.
            EXPECT_EQ(LastSent(), Wire(c.sent));
        }
    }
    EXPECT_EQ(Words(Call(55, 0, 0)), kRefused) << "no block";
}

TEST_F(SessionStubs, BuiltMessagesGoOutThroughTheSendEntry) {
    // One block carries both messages. The second is built over the first after that was sent, so
    // the queue must hold its own copy, and what remains of the 15 older bytes must not go out
    // with the 5 new ones.
    const uint32_t h = Block({}, 64);
    ASSERT_EQ(Words(Request(0).Handle(h).Int(0x40000001).Int(0x1E).Int(0).Int(42).Serve(115)), kDone);
    ASSERT_EQ(Words(Call(55, 0, h)), kDone);
    ASSERT_EQ(Words(Call(114, 0, h, 1, 0, 0x20, 0)), kDone);
    ASSERT_EQ(Words(Call(55, 0, h)), kDone);
    const auto all = sent.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], Wire(Variable(0xD7, {0x40, 0, 0, 1, 0, 0x1E, 0, 0, 0, 0, 42, 0x07})));
    EXPECT_EQ(all[1], (Bytes{0x72, 1, 0, 0x20, 0}));
}

TEST_F(SessionStubs, TheRawCommandSendsNoMoreThanItsText) {
    // The text has 6 characters, so 6 is the largest count accepted. 7 and 0x7FFFFFFF would read
    // past it, and -1 would become huge if taken as unsigned.
    struct Case {
        int32_t length;
        bool sent;
    } cases[] = {{0, true}, {3, true}, {6, true}, {7, false}, {-1, false}, {0x7FFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const size_t before = sent.All().size();
        const auto reply = Request(0).Int(0x01020304).Int(0x11).Text("abcdef").Int(c.length).Serve(130);
        if (!c.sent) {
            EXPECT_EQ(Words(reply), kRefused);
            EXPECT_EQ(sent.All().size(), before);
            continue;
        }
        EXPECT_EQ(Words(reply), kDone);
        Bytes body = {1, 2, 3, 4, 0, 0x11};
        // Reached only by accepted lengths, so the cast never sees -1. A length of 3 gives the
        // body 01 02 03 04 00 11 61 62 63 07 and a message of 13 bytes.
        const std::string text = std::string("abcdef").substr(0, size_t(c.length));
        body.insert(body.end(), text.begin(), text.end());
        body.push_back(0x07);
        EXPECT_EQ(LastSent(), Wire(Variable(0xD7, body)));
    }
}

TEST_F(SessionStubs, ShardNamesByIndex) {
    ServerList().entries.resize(2);
    ServerList().entries[0] = {true, 10, "Alpha"};
    ServerList().entries[1] = {true, 20, "Beta"};
    struct Case {
        int32_t index;
        const char* name;
    } cases[] = {{0, "Alpha"}, {1, "Beta"}, {2, "shard number out of range"}, {-1, "shard number out of range"}};
    // An index outside the list is answered with a text and not refused, so the caller gets an
    // ordinary text reply for 2 and -1 too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(stubtest::TextResult(Request(0, kHiveModeText).Int(c.index).Serve(56)), c.name);
    }
}

TEST_F(SessionStubs, NetworkRowsRefuseATarget) {
    // A live block holding a full message serves as the target, so the refusals do not come from a
    // bad handle or bad arguments; the presence of a target is what is refused.
    const uint32_t h = Block({0x72, 0, 0, 0, 0}, 16);
    struct Row {
        int32_t entry;
        std::function<void(Request&)> args;
    } rows[] = {
        {55, [h](Request& r) { r.Handle(h); }},
        {56, [](Request& r) { r.Int(0); }},
        {112, [](Request& r) { r.Int(0x72); }},
        {113, [](Request&) {}},
        {114, [h](Request& r) { r.Handle(h).Int(0).Int(0).Int(0).Int(0); }},
        {115, [h](Request& r) { r.Handle(h).Int(0).Int(0).Int(-1).Int(0); }},
        {130, [](Request& r) { r.Int(0).Int(0).Text("x").Int(1); }},
        {144, [](Request&) {}},
        {145, [](Request& r) { r.Int(1).Int(0); }},
        {150, [](Request& r) { r.Int(1).Int(0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        Request r(h);  // any handle: a global row takes none
        row.args(r);
        EXPECT_EQ(Words(r.Serve(row.entry)), kRefused);
    }
    EXPECT_TRUE(sent.All().empty());
}

// ---- walking and casting ---------------------------------------------------------------------

class StepRecorder : public Movement::PlayerObject, public Movement::StepRules, public Movement::Wire {
public:
    // One object plays the player, the step rules and the connection. It is installed by
    // reference, so UninstallWorld has to run before it goes out of scope.
    void Install() {
        Movement::PlayerObject::Install(*this);
        Movement::StepRules::Install(*this);
        Movement::Wire::Install(*this);
    }
    // This question and the next are answered yes, so that a step is not dropped for want of a
    // player or a connection.
    bool HavePlayer() override { return true; }
    bool HaveGameConnection() override { return true; }
    bool CheckStep(int32_t* direction, int32_t*, Movement::StepKind kind) override {
        checked.push_back(*direction);
        kinds.push_back(kind);
        return true;
    }
    void SendWalkRequest(uint8_t directionAndRun, uint8_t, uint32_t) override { requests.push_back(directionAndRun); }
    std::vector<int32_t> checked;
    std::vector<Movement::StepKind> kinds;
    std::vector<uint8_t> requests;
};

TEST_F(SessionStubs, StepsAreRequestedWithTheDirectionAndTheRunValue) {
    // Directions count from 1 in the call to the stub and from 0 in the walk request, with 0x80
    // added for running: 8 with run gives 7 + 0x80 = 0x87.
    struct Case {
        int32_t direction, run;
        uint8_t request;
    } cases[] = {{3, 0, 0x02}, {3, 1, 0x82}, {1, 0, 0x00}, {8, 1, 0x87}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.run);
        StepRecorder world;
        Movement::ResetWalkQueue();
        world.Install();
        EXPECT_EQ(Words(Call(145, 0, c.direction, c.run)), kDone);
        // Uninstalled before the assertions, because a failed ASSERT returns at once and world is
        // a local the movement code could still refer to.
        Movement::UninstallWorld();
        Movement::ResetWalkQueue();
        ASSERT_EQ(world.kinds.size(), 1u);
        EXPECT_EQ(world.kinds[0], Movement::StepKind::MayMove) << "the step may move";
        EXPECT_EQ(world.requests, std::vector<uint8_t>{c.request});
    }
    // No direction: nothing is asked.
    StepRecorder world;
    world.Install();
    // Direction -1 still reports done, but the step must stop before the rules are asked.
    EXPECT_EQ(Words(Call(145, 0, -1, 0)), kDone);
    Movement::UninstallWorld();
    Movement::ResetWalkQueue();
    EXPECT_TRUE(world.checked.empty());
}

TEST_F(SessionStubs, CastingSendsWhatTheSpellTableSendsAndIsNotRemembered) {
    SpellTable::startup();
    // Starts from no remembered spell, so the -1 expected below shows that neither the entry nor
    // the direct CastSpell call stored one.
    ResetLastSpell();
    struct Case {
        int32_t spell;
        uint32_t book;
    } cases[] = {{5, 0}, {18, 0x40000123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spell);
        const size_t before = sent.All().size();
        EXPECT_EQ(Words(Call(150, 0, c.spell, c.book)), kDone);
        ASSERT_EQ(sent.All().size(), before + 1);
        const Bytes fromStub = LastSent();
        // The same cast is made directly and its message taken as the expected one. With spell 18
        // and book 0x40000123, arguments passed in the wrong order would show up as a difference.
        CastSpell(c.spell, c.book, 0);
        EXPECT_EQ(fromStub, LastSent()) << "the spell first, then the book";
        EXPECT_EQ(GetLastSpell(), -1);
    }
    SpellTable::shutdown();
}

// ---- the login screens -------------------------------------------------------------------------

std::vector<uint16_t> g_chosen;
// A plain function has no fixture to write to, so the choice goes into a global list that SetUp
// empties.
void NoteChosen(uint16_t id) { g_chosen.push_back(id); }
void NoteLeft() {}

class LoginStubs : public SessionStubs {
protected:
    // The base resets come first, since OpenServerList adds to the login lists and relies on them
    // being empty. The ping options are set before any ping targets are started.
    void SetUp() override {
        SessionStubs::SetUp();
        gumptest::MakeBackBuffer(640, 480, 0);
        g_chosen.clear();
        ServerListScreenActions() = {&NoteChosen, &NoteLeft};
        PingMonitorOptions o;
        o.rounds = PingMonitorOptions::Rounds::CallerPolls;
        SetPingMonitorOptions(o);
        FileManager::startup();
    }
    void TearDown() override {
        // The gumps close first, while the files, the actions and the ping state are still in
        // place.
        CGumpManager::CloseAllGumps();
        FileManager::shutdown();
        ServerListScreenActions() = {};
        StopPingMonitor();
        SetPingMonitorOptions({});
        ServerListPingTargets().Clear();
        SessionStubs::TearDown();
    }
    // The server list as the login server sent it, and its screen.
    CServerListGump* OpenServerList() {
        // The middle entry is absent but keeps its place, so indices 0, 1 and 2 mean the same
        // server in the list and in the columns.
        const ServerListEntry entries[] = {{true, 10, "Alpha"}, {false, 0, ""}, {true, 30, "Gamma"}};
        std::vector<ServerColumns> columns;
        for (const ServerListEntry& e : entries) {
            ServerList().entries.push_back(e);
            ServerColumns s;
            s.present = e.present;
            s.id = e.id;
            s.name = e.name;
            s.address = 0x7F000001;
            columns.push_back(s);
        }
        ServerListPingTargets().Start(columns);
        auto* w = new CServerListGump(columns, -1);
        CGumpManager::AddGump(w, nullptr, 0);
        return w;
    }

    qxtest::FakeClock clock{50000};
    gumptest::ControlLayer layer;
    qxtest::TempInstall install;
};

TEST_F(LoginStubs, TheServerListGivesIdsByIndexAndChoosesById) {
    CServerListGump* w = OpenServerList();
    const uint32_t h = HiveHandleOf(w);
    EXPECT_EQ(Word(121, 0), h) << "the server list gump as the login road keeps it";
    struct Case {
        int32_t index;
        bool valid;
        uint32_t id;
    } cases[] = {{0, true, 10}, {1, true, 0}, {2, true, 30}, {3, false, 0}, {-1, false, 0}};
    // Index 1 is the absent server: it is within range, so its id of 0 is a result. Only 3 and -1
    // fall outside the list and are refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto reply = Call(117, h, c.index);
        if (c.valid)
            EXPECT_EQ(stubtest::WordResult(reply), c.id);
        else
            EXPECT_EQ(Words(reply), kRefused);
    }
    // Entry 116 takes the id and not the index: 30 belongs to the server at index 2.
    EXPECT_EQ(Words(Request(h).Int(30).Text("not used").Serve(116)), kDone);
    EXPECT_EQ(g_chosen, std::vector<uint16_t>{30});
    EXPECT_EQ(CServerListGump::Current(), nullptr) << "the screen goes once a server is chosen";
    EXPECT_EQ(Word(121, 0), 0u);
    EXPECT_EQ(Words(Request(h).Int(10).Text("").Serve(116)), kRefused) << "its handle went with it";
    EXPECT_EQ(g_chosen.size(), 1u);
}

TEST_F(LoginStubs, CredentialsFillTheLoginPanelAndThePasswordIsNeverReported) {
    // The panel as the login road makes it, found through its entry.
    EXPECT_EQ(Word(122, 0), 0u);
    LoginGumps::Install();
    LoginScreens::CreateMainMenu();
    CAcctLoginGump* panel = LoginGumps::AcctLogin();
    ASSERT_NE(panel, nullptr);
    const uint32_t h = Word(122, 0);
    EXPECT_EQ(h, HiveHandleOf(panel));
    // Started before the accepted request too, so the later check covers the reports of both.
    qxtest::ReportCapture reports;
    EXPECT_EQ(Words(Request(h).Text("account7").Text("Secret#Word").Serve(119)), kDone);
    ASSERT_NE(panel->accountField, nullptr);
    ASSERT_NE(panel->passwordField, nullptr);
    EXPECT_STREQ(panel->accountField->GetText(), "account7");
    EXPECT_STREQ(panel->passwordField->GetText(), "Secret#Word");
    // A refused request (a number for the password) reports what it refused, never the texts.
    EXPECT_EQ(Words(Request(h).Text("Secret#Word").Int(5).Serve(119)), kRefused);
    EXPECT_FALSE(reports.contains("Secret#Word"));
    EXPECT_EQ(Words(Request(0).Text("a").Text("b").Serve(119)), kRefused);
    EXPECT_EQ(Word(123, 0), 0u) << "no profession screen";
    LoginGumps::Uninstall();
    CGumpManager::CloseAllGumps();
    ResetLoginScreenState();
}

TEST_F(LoginStubs, TheCityChoiceCreatesTheCharacter) {
    auto* map = new CCaldMapGump(nullptr, 5528);
    CGumpManager::AddGump(map, nullptr, 0);
    // The name comes from the shared application state and not from the request, which carries no
    // arguments. It is cleared again at the end so that it does not reach later tests.
    std::snprintf(CApp::state().characterName, sizeof CApp::state().characterName, "%s", "Odo");
    EXPECT_EQ(Words(Call(97, HiveHandleOf(map))), kDone);
    const auto all = sent.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0][0], 0x00) << "the create-character request";
    // The name starts at byte 10 of this message, and three bytes are compared, the length of the
    // name set above.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all[0].data()) + 10, 3), "Odo");
    LoginScreens::DeleteWaitingBox();
    CGumpManager::CloseAllGumps();
    ResetLoginScreenState();
    CApp::state().characterName[0] = 0;
}

}  // namespace
