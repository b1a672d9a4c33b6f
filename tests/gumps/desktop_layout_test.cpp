// The desktop layout file: each record read and written back, what reading does besides
// opening windows (placements, the reopen list, remembered geometry), files that are cut
// short, belong to someone else or carry numbers out of range, and a save that cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/control_fixture.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"
#include "core/app_tick.h"
#include "core/file_manager.h"
#include "core/macros.h"
#include "windows/desktop_layout.h"
#include "gumps/journal_gump.h"
#include "gumps/radar_gump.h"
#include "mkdata/window_art.h"
#include "net/network.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "support/unreadable_file.h"
#include "world/spell_table.h"

using gumptest::ControlLayer;

namespace {

namespace fs = std::filesystem;
// The fixture's player carries this serial and File writes it as the default header, so layouts
// built here count as the player's own; the foreign-file case uses kPlayer + 1.
constexpr uint32_t kPlayer = 0x1000;

// Builds the bytes of a layout by hand, independently of the code under test. Every append returns
// the same object, so a whole record reads as one chain: tag first, then its payload with no
// padding.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Low byte first, so 0x40000200 becomes 00 02 00 40.
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // The cast keeps the bit pattern, so -1 is stored as FF FF FF FF.
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
};

// The records of a layout after its header, as tag -> payloads.
std::multimap<uint8_t, std::vector<uint8_t>> Records(const std::vector<uint8_t>& file) {
    // Payload sizes without the tag byte: the journal, tag 2, is two i32, one u8 and two u16,
    // which makes 13. Records carry no length of their own, so a wrong size here would throw off
    // every later record. A tag that is not listed makes at() throw and fails the test.
    static const std::map<uint8_t, size_t> kSizes = {{0, 9},  {1, 9},   {2, 13}, {3, 13},  {4, 13},  {5, 14},  {6, 9},
                                                     {7, 9},  {8, 9},   {9, 8},  {10, 32}, {12, 24}, {13, 24}, {14, 24},
                                                     {15, 9}, {16, 25}, {20, 9}, {21, 9},  {22, 10}, {23, 8}};
    std::multimap<uint8_t, std::vector<uint8_t>> out;
    // Steps over the four-byte player serial that File and BuildDesktop put in front of the
    // records.
    size_t at = 4;
    while (at < file.size()) {
        const uint8_t tag = file[at++];
        const size_t n = kSizes.at(tag);
        EXPECT_LE(at + n, file.size());
        out.emplace(tag,
                    std::vector<uint8_t>(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + n)));
        at += n;
    }
    return out;
}

// Gives each test an empty desktop with a player in the world. The layout state, the session flags
// and the open windows live outside the fixture and outlast a test, which is why both SetUp and
// TearDown reset the layout.
class DesktopLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        install.write("radarcol.mul", mkdata::MakeRadarColours());
        FileManager::startup();
        gumptest::MakeBackBuffer(800, 600, 0);
        SpellTable::startup();
        DesktopLayout::Reset();
        CApp::session().inWorld = true;
    }
    void TearDown() override {
        CRadarGump::CloseOpen();
        DesktopLayout::Reset();
        FileManager::shutdown();
        CApp::session().inWorld = false;
    }

    // Puts the owner's serial in front of the records; passing another serial makes a layout that
    // belongs to someone else.
    static std::vector<uint8_t> File(const Bytes& records, uint32_t serial = kPlayer) {
        Bytes out;
        out.u32(serial);
        out.b.insert(out.b.end(), records.b.begin(), records.b.end());
        return out.b;
    }

    // Members are built in this order and destroyed in reverse, so the temporary install is there
    // before the controls and the player and outlives them.
    qxtest::TempInstall install;
    ControlLayer controls;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player{kPlayer};
};

// Loads one record, builds a new layout from the result and compares the payload of the same tag
// byte for byte. The comparison goes by tag because BuildDesktop also writes the chat, window and
// popup records when nothing asked for them.
TEST_F(DesktopLayoutTest, WindowRecordsComeBackAsTheyWereWritten) {
    struct Case {
        const char* name;
        Bytes record;  // tag and payload
    };
    // The values lie within the limits that reading enforces, otherwise they could not come back
    // unchanged: a journal of 320 x 240, for instance, is below the 640 x 2048 bound. Where a
    // window has two forms, such as the radar, each form has its own row.
    const Case cases[] = {
        {"status bar", Bytes().u8(1).i32(40).i32(50).u8(0)},
        {"small status bar", Bytes().u8(1).i32(40).i32(50).u8(1)},
        {"journal", Bytes().u8(2).i32(100).i32(120).u8(0).u16(320).u16(240)},
        {"fighting style", Bytes().u8(7).i32(200).i32(100).u8(0)},
        {"spell icon of spell 1", Bytes().u8(8).i32(10).i32(20).u8(0)},
        {"skill icon", Bytes().u8(20).i32(30).i32(40).u8(12)},
        {"ability icon", Bytes().u8(21).i32(50).i32(60).u8(2)},
        {"small radar", Bytes().u8(15).i32(500).i32(10).u8(1)},
        {"large radar", Bytes().u8(15).i32(300).i32(20).u8(0)},
        {"help popup", Bytes().u8(9).i32(70).i32(80)},
        {"chat geometry", Bytes().u8(10).i32(5).i32(6).i32(400).i32(300).i32(100).i32(40).i32(1).i32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows may share a tag, as both status bars do, so a window or state left from the row
        // before could be written as well and spoil the count of one.
        CGumpManager::CloseAllGumps();
        DesktopLayout::Reset();
        DesktopLayout::LoadDesktop(File(c.record));
        const auto out = Records(DesktopLayout::BuildDesktop());
        const uint8_t tag = c.record.b[0];
        const std::vector<uint8_t> payload(c.record.b.begin() + 1, c.record.b.end());
        // Has to be fatal, since the next line dereferences what find returns.
        ASSERT_EQ(out.count(tag), 1u);
        EXPECT_EQ(out.find(tag)->second, payload);
    }
}

// With no window open the layout is still a header and three records: 10 for the chat, 16 for the
// main window and 9 for the help popup.
TEST_F(DesktopLayoutTest, EveryLayoutEndsWithTheChatTheWindowAndThePopup) {
    const std::vector<uint8_t> file = DesktopLayout::BuildDesktop();
    ASSERT_GE(file.size(), 4u);
    // The serial is put together low byte first, so 00 10 00 00 gives 0x1000. The last byte is
    // widened to unsigned before the shift, because shifting it as an int could reach the sign
    // bit.
    EXPECT_EQ(file[0] | (file[1] << 8) | (file[2] << 16) | (uint32_t(file[3]) << 24), kPlayer);
    const auto out = Records(file);
    EXPECT_EQ(out.size(), 3u);
    ASSERT_EQ(out.count(10), 1u);
    // Chat geometry that was never set is written as -1 followed by seven zeros, still the full 32
    // bytes.
    EXPECT_EQ(out.find(10)->second, Bytes().i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).b);
    EXPECT_EQ(out.count(16), 1u);
    EXPECT_EQ(out.count(9), 1u);
}

// These records cannot open their windows at once, so loading keeps where each one belongs until
// it arrives. In file order they are a paperdoll, the skill list, a container and a spellbook,
// followed by the six numbers of record 12 and three tags without payload.
TEST_F(DesktopLayoutTest, ContainersSpellbooksAndRequestedWindowsWaitAsPlacements) {
    DesktopLayout::LoadDesktop(File(Bytes()
                                        .u8(0)
                                        .i32(11)
                                        .i32(12)
                                        .u8(1)
                                        .u8(4)
                                        .i32(21)
                                        .i32(22)
                                        .u8(0)
                                        .u16(320)
                                        .u16(400)
                                        .u8(3)
                                        .i32(31)
                                        .i32(32)
                                        .u32(0x40000200)
                                        .u8(0)
                                        .u8(5)
                                        .i32(0x10041)
                                        .i32(42)
                                        .u8(1)
                                        .u8(7)
                                        .u32(0x40000300)
                                        .u8(12)
                                        .i32(1)
                                        .i32(2)
                                        .i32(3)
                                        .i32(4)
                                        .i32(1)
                                        .i32(1)
                                        .u8(17)
                                        .u8(19)
                                        .u8(200)));
    const DesktopLayout::State& s = DesktopLayout::Get();
    // Fatal because the checks below index the fourth placement. Only the first four records leave
    // one; record 12 goes into gmChat instead.
    ASSERT_EQ(s.placements.size(), 4u);
    EXPECT_TRUE(s.placementPending);
    // The container and the spellbook are reopened by serial, in file order. The paperdoll and the
    // skill list have no serial in their records and are asked for during the load itself.
    EXPECT_EQ(s.reopen, (std::vector<uint32_t>{0x40000200, 0x40000300}));
    EXPECT_FALSE(s.reopenDone);
    EXPECT_EQ(s.placements[3].x, 0x41);  // only the low 16 bits of a spellbook's position
    EXPECT_EQ(s.placements[3].openPage, 7);
    // The third of the six numbers in record 12.
    EXPECT_EQ(s.gmChat.width, 3);
    // The paperdoll request (0x06 with bit 31) and the skill list request (0x34 type 5).
    const auto ids = sent.Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x06), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x34), ids.end());

    DesktopLayout::Placement p;
    // A placement is found by its kind and not by its turn: the skill list was second in the file
    // and is taken first.
    EXPECT_TRUE(DesktopLayout::TakePlacement(DesktopLayout::kSkills, p));
    EXPECT_EQ(p.width, 320);
    EXPECT_TRUE(DesktopLayout::TakePlacement(DesktopLayout::kPaperdoll, p));
    EXPECT_TRUE(p.minimized);
    // Taking a placement removes it, so a second paperdoll would not inherit the first one's
    // place.
    EXPECT_FALSE(DesktopLayout::TakePlacement(DesktopLayout::kPaperdoll, p));

    // A second load starts its placements afresh.
    DesktopLayout::LoadDesktop(File(Bytes().u8(9).i32(0).i32(0)));
    // The container and the spellbook had not been taken yet, so an empty list shows that loading
    // dropped them.
    EXPECT_TRUE(DesktopLayout::Get().placements.empty());
    EXPECT_FALSE(DesktopLayout::Get().placementPending);
}

// A window is matched to its record by serial. The unlisted 0x40000999 is refused, and the listed
// one moves the window from (0, 0) to (31, 32). As it was the last one waiting, the list empties
// and reopenDone turns true.
TEST_F(DesktopLayoutTest, ReopenedContainerIsPlacedAndLeavesTheList) {
    DesktopLayout::LoadDesktop(File(Bytes().u8(3).i32(31).i32(32).u32(0x40000200).u8(0)));
    auto* window = gumptest::AddTestGump(0, 0, 50, 50);
    EXPECT_FALSE(DesktopLayout::PlaceReopenedContainer(0x40000999, window, nullptr));
    EXPECT_TRUE(DesktopLayout::PlaceReopenedContainer(0x40000200, window, nullptr));
    EXPECT_EQ(window->x, 31);
    EXPECT_EQ(window->y, 32);
    EXPECT_TRUE(DesktopLayout::Get().reopen.empty());
    EXPECT_TRUE(DesktopLayout::Get().reopenDone);
}

// The windows the layout asks the server for arrive late; they belong to the desktop the player
// left, so a window that opened since the layout was read (the tip of the day) stays in front.
TEST_F(DesktopLayoutTest, ReopenedWindowsTakeTheirPlaceBehindWindowsOpenedSinceTheLayoutWasRead) {
    // Open before the load, so it counts as older than the layout and has to end up behind the
    // reopened windows.
    auto* before = gumptest::AddTestGump(0, 0, 50, 50);
    DesktopLayout::LoadDesktop(
        File(Bytes().u8(3).i32(31).i32(32).u32(0x40000200).u8(0).u8(3).i32(61).i32(62).u32(0x40000300).u8(0)));
    auto* tip = gumptest::AddTestGump(20, 20, 50, 50);
    auto* backpack = gumptest::AddTestGump(0, 0, 50, 50);
    EXPECT_TRUE(DesktopLayout::PlaceReopenedContainer(0x40000200, backpack, nullptr));
    // TopLevel lists the front window first. The backpack was added last and would stand in front
    // of the tip had placing it not moved it back.
    EXPECT_EQ(gumptest::TopLevel(), (std::vector<CGump*>{tip, backpack, before}));

    // A bag of the layout that comes later goes behind the tip as well, in front of the
    // backpack it came from; a window the player opens afterwards is the newest of all.
    auto* bag = gumptest::AddTestGump(0, 0, 50, 50);
    EXPECT_TRUE(DesktopLayout::PlaceReopenedContainer(0x40000300, bag, nullptr));
    EXPECT_EQ(gumptest::TopLevel(), (std::vector<CGump*>{tip, bag, backpack, before}));
    auto* opened = gumptest::AddTestGump(0, 0, 50, 50);
    // This serial is not in the layout, so the window is not placed and keeps the front position
    // it got when it was added.
    EXPECT_FALSE(DesktopLayout::PlaceReopenedContainer(0x40000400, opened, nullptr));
    EXPECT_EQ(gumptest::TopLevel(), (std::vector<CGump*>{opened, tip, bag, backpack, before}));
}

// With nothing opened since the layout was read, a reopened window simply comes to the front.
TEST_F(DesktopLayoutTest, AReopenedWindowWithNothingNewerStaysInFront) {
    // The only other window predates the load, so nothing stands between the backpack and the
    // front.
    auto* before = gumptest::AddTestGump(0, 0, 50, 50);
    DesktopLayout::LoadDesktop(File(Bytes().u8(3).i32(31).i32(32).u32(0x40000200).u8(0)));
    auto* backpack = gumptest::AddTestGump(0, 0, 50, 50);
    EXPECT_TRUE(DesktopLayout::PlaceReopenedContainer(0x40000200, backpack, nullptr));
    EXPECT_EQ(gumptest::TopLevel(), (std::vector<CGump*>{backpack, before}));
}

TEST_F(DesktopLayoutTest, UnknownContainersAreDroppedWithoutARequest) {
    DesktopLayout::LoadDesktop(File(Bytes().u8(3).i32(1).i32(2).u32(0x40000777).u8(0)));
    // Counted after the load, so the comparison covers only what the reopening pass sends.
    const size_t before = sent.All().size();
    // Moves the last request one full interval into the past, so the pass is due now and the test
    // need not wait. No object with serial 0x40000777 exists here, so the entry is dropped.
    DesktopLayout::Get().lastReopenRequest = GetCurrentSeconds() - DesktopLayout::kReopenInterval;
    DesktopLayout::ReopenSavedContainers();
    EXPECT_TRUE(DesktopLayout::Get().reopen.empty());
    EXPECT_EQ(sent.All().size(), before);
}

TEST_F(DesktopLayoutTest, ForeignCutAndOutOfRangeFilesAreReadSafely) {
    // Another player's layout is ignored.
    DesktopLayout::LoadDesktop(File(Bytes().u8(9).i32(5).i32(6), kPlayer + 1));
    // Still the reset value and not the 5 in the file: the header is checked before any record
    // takes effect.
    EXPECT_EQ(DesktopLayout::Get().helpPopupX, 0);

    // A record cut short ends the reading; the records before it stand.
    qxtest::ReportCapture reports;
    // The journal record needs 13 bytes after its tag and has 4. The popup record before it is
    // complete and therefore applies.
    DesktopLayout::LoadDesktop(File(Bytes().u8(9).i32(5).i32(6).u8(2).i32(1)));
    EXPECT_EQ(DesktopLayout::Get().helpPopupX, 5);
    EXPECT_EQ(CTextGump::Open(), nullptr);
    EXPECT_TRUE(reports.contains("cut short"));

    // Out-of-range numbers: no icon for a spell or skill that does not exist, a window record
    // of an impossible size changes nothing, positions are brought into range.
    CGumpManager::CloseAllGumps();
    // Every record here has its full length, so only the values are wrong: spell 250, skill 200,
    // ability 9 and a window size of -5 by 100000. Reading must get past all of them to reach the
    // popup record at the end.
    DesktopLayout::LoadDesktop(File(Bytes()
                                        .u8(8)
                                        .i32(1)
                                        .i32(1)
                                        .u8(250)
                                        .u8(20)
                                        .i32(1)
                                        .i32(1)
                                        .u8(200)
                                        .u8(21)
                                        .i32(1)
                                        .i32(1)
                                        .u8(9)
                                        .u8(16)
                                        .i32(0)
                                        .i32(0)
                                        .i32(0)
                                        .i32(0)
                                        .i32(-5)
                                        .i32(100000)
                                        .u8(1)
                                        .u8(9)
                                        .i32(INT32_MIN)
                                        .i32(INT32_MAX)));
    // The windows were closed just before the load, so an empty desktop means that none of the
    // three icon records opened one.
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_FALSE(DesktopLayout::Get().windowPlaced);
    EXPECT_GE(DesktopLayout::Get().helpPopupX, -16384);
    EXPECT_LE(DesktopLayout::Get().helpPopupY, 16384);

    // Header only, and nothing at all.
    DesktopLayout::LoadDesktop(File(Bytes()));
    // Neither load has a check after it; the test is that they return. The second file has two
    // bytes, less than the serial alone needs.
    DesktopLayout::LoadDesktop(std::vector<uint8_t>{1, 2});
}

// Each side is limited on its own, so 648 x 300 becomes 640 x 300 and keeps its height.
TEST_F(DesktopLayoutTest, AJournalRecordOfAnyWidthAndHeightMakesAJournalOfBoundedSize) {
    // The journal keeps two pixel blocks of its size: a record cannot make them wider than
    // 640 pixels or taller than 2048, whatever it says.
    struct Case {
        uint16_t width, height;
        int32_t wantWidth, wantHeight;
    };
    // The second row sits exactly on both limits and must pass unchanged; the last holds the
    // largest numbers a 16-bit field can carry.
    const Case cases[] = {
        {320, 240, 320, 240},    {640, 2048, 640, 2048},    {648, 300, 640, 300},
        {2048, 2048, 640, 2048}, {65535, 65535, 640, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CGumpManager::CloseAllGumps();
        DesktopLayout::Reset();
        DesktopLayout::LoadDesktop(File(Bytes().u8(2).i32(10).i32(10).u8(0).u16(c.width).u16(c.height)));
        CTextGump* journal = CTextGump::Open();
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->width, c.wantWidth);
        EXPECT_EQ(journal->height, c.wantHeight);
        // The blocks are as large as the window, not as the record.
        ASSERT_NE(journal->frames, nullptr);
        ASSERT_NE(journal->PaintedBlock(), nullptr);
        EXPECT_EQ(PixelBlockWidth(journal->frames[0]), c.wantWidth);
        EXPECT_EQ(PixelBlockHeight(journal->frames[0]), c.wantHeight);
    }
}

// Saving must not clear or rebuild what the messenger windows show: the message, the address and
// the list state set here are all checked again after the save.
TEST_F(DesktopLayoutTest, SavingLeavesTheMessengerListsToTheirWindows) {
    MessageStore::ParseMessageList(u"5\r\nTo: <a> \"Ann\"\r\nSubject: Hi\r\n");
    MessageStore::ParseAddressList(u"<a> \"Ann\" (Friend)\r\n");
    SetMessageListState(2);
    // Net() is shared between tests, so each test that sets this flag turns it off again at its
    // end.
    Net().keepAliveForced = true;
    CApp::state().currentSlot = 0;
    ASSERT_TRUE(DesktopLayout::SaveDesktop());
    EXPECT_EQ(MessageStore::FindMessage(5), 0);
    EXPECT_EQ(MessageStore::AddressCount(), 1);
    EXPECT_EQ(MessageListState(), 2);
    Net().keepAliveForced = false;
    ResetGMChatModule();
}

// A save that fails part way must leave the earlier file whole. The first save stores 44 as the
// popup position, the second tries to store 55 and is refused, and the file must still say 44.
TEST_F(DesktopLayoutTest, SaveIntoAReadOnlyFolderKeepsTheOldLayout) {
    Net().keepAliveForced = true;
    CApp::state().currentSlot = 0;
    DesktopLayout::Get().helpPopupX = 44;
    ASSERT_TRUE(DesktopLayout::SaveDesktop());
    const fs::path file = install.path() / "desktop.qx1";
    ASSERT_TRUE(fs::exists(file));
    const uintmax_t oldSize = fs::file_size(file);

    DesktopLayout::Get().helpPopupX = 55;
    // The save writes to this name first and then renames it. A directory in its place cannot be
    // opened for writing, so the save fails even for a user whom the folder's permissions do not
    // hold back.
    fs::create_directory(install.path() / "desktop.qx1.qxnew");
    fs::permissions(install.path(), fs::perms::owner_read | fs::perms::owner_exec);
    qxtest::ReportCapture reports;
    EXPECT_FALSE(DesktopLayout::SaveDesktop());
    // Restored before the checks, so that the folder can be changed and removed again afterwards.
    fs::permissions(install.path(), fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(file), oldSize);
    std::vector<uint8_t> bytes(oldSize);
    FILE* f = std::fopen(file.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // The size alone proves little, since layouts with 44 and with 55 are equally long. Only the
    // popup record's bytes tell which save the file comes from.
    const auto kept = Records(bytes);
    ASSERT_EQ(kept.count(9), 1u);
    EXPECT_EQ(kept.find(9)->second, Bytes().i32(44).i32(0).b);
    EXPECT_TRUE(reports.contains("Could not open file for writing"));
    Net().keepAliveForced = false;
}

// If the existing file cannot be read, the save refuses to replace it. Once it can be read, the
// same call succeeds, even though the content is plain text and no layout.
TEST_F(DesktopLayoutTest, ALayoutThatCannotBeReadIsNotReplaced) {
    Net().keepAliveForced = true;
    CApp::state().currentSlot = 0;
    install.write("desktop.qx1", "the player's own layout");
    // A second name for the file: the save goes aside and is renamed, so it keeps the old bytes.
    fs::create_hard_link(install.path() / "desktop.qx1", install.path() / "desktop.qx1.old");
    {
        // Holds the file unreadable only within this block; it has to be released before the save
        // that is meant to succeed.
        qxtest::UnreadableFile locked(install.path() / "desktop.qx1");
        qxtest::ReportCapture reports;
        EXPECT_FALSE(DesktopLayout::SaveDesktop());
        EXPECT_TRUE(reports.contains("cannot be read"));
    }
    EXPECT_EQ(fs::file_size(install.path() / "desktop.qx1"), std::string("the player's own layout").size());
    // The refused save leaves no half-finished file beside the layout.
    EXPECT_FALSE(fs::exists(install.path() / "desktop.qx1.qxnew"));
    ASSERT_TRUE(DesktopLayout::SaveDesktop());
    EXPECT_NE(fs::file_size(install.path() / "desktop.qx1"), std::string("the player's own layout").size());
    // Had the save written into the existing file, this second name would show the new size as
    // well. The old size proves that the new file took over the name by a rename.
    EXPECT_EQ(fs::file_size(install.path() / "desktop.qx1.old"), std::string("the player's own layout").size());
    Net().keepAliveForced = false;
}

// With the forced flag off and the player not in the world, the save reports failure and does not
// create a file.
TEST_F(DesktopLayoutTest, NothingIsSavedBeforeTheWorldLoginIsConfirmed) {
    Net().keepAliveForced = false;
    // SetUp turned this on, so it has to be cleared here.
    CApp::session().inWorld = false;
    CApp::state().currentSlot = 0;
    EXPECT_FALSE(DesktopLayout::SaveDesktop());
    EXPECT_FALSE(fs::exists(install.path() / "desktop.qx1"));
}

}  // namespace
