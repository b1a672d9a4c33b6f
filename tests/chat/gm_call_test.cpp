// The GM call tools: the queue count (0xCB) and the call (0xC3) checked to the last byte, the
// call window's HTML with the server's texts kept from being markup, the tool menu (a menu gump
// of ours) and what each of its commands sends, and the escalation window.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/app.h"
#include "chat/gm_call.h"
#include "chat_fixture_system.h"
#include "gumps/gump_buttons.h"
#include "gumps/resize_gump.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/html_box.h"
#include "core/random.h"
#include "net/network.h"
#include "support/window_as.h"
#include "world/facet_table.h"
#include "support/report_capture.h"

namespace {

using chattest::SpeechWorld;
using chattest::Wire;

// Plays the server's side of a GM call and checks what the call tools show and send. CallFields
// holds the values of one call, CallMessage packs them into 0xC3 bytes, and the GMCalls fixture
// hands those to the handler, which opens or refills the call window. Commands run from the menu
// come back as speech lines or 0x12 text commands. The call record is global and is reset on both
// sides of each fixture test. The defaults here describe a caller on this server, so a test
// changes only the fields it is about.
struct CallFields {
    uint32_t callId = 4242;
    uint32_t queueNumber = 12, customer = 77, serial = 0x2002;
    std::string name = "Wren", server = "QX Test Shard";
    uint32_t seconds = 3725;
    uint16_t facet = 0;
    int32_t x = 100, y = 200, z = -5, volume = 2, rank = 5, type = 0;
    uint8_t here = 1;
    std::string code = "GEN";
    std::u16string text = u"I am stuck";
};

// Lengths go out as one byte for the two names and as a 16-bit count of units for the text, whose
// units are little-endian. `textCountDelta` falsifies that count alone, leaving the bytes
// themselves as they were.
std::vector<uint8_t> CallMessage(const CallFields& f, int32_t textCountDelta = 0) {
    Wire w(0xC3);
    w.u32(0).u32(f.callId).u32(f.queueNumber).u32(f.customer).u32(f.serial);
    w.u8(uint32_t(f.name.size())).chars(f.name).u16(0);
    w.u8(uint32_t(f.server.size())).chars(f.server);
    w.u32(f.seconds).u16(f.facet);
    // The cast to unsigned keeps the bit pattern of negative values: z of -5 travels as
    // 0xFFFFFFFB. The 0 between rank and type is a field the tests do not set.
    for (int32_t v : {f.x, f.y, f.z, f.volume, f.rank, 0, f.type}) w.u32(uint32_t(v));
    w.u8(f.here).chars(f.code);
    w.u16(uint32_t(int32_t(f.text.size()) + textCountDelta)).wideLE(f.text);
    return w.done();
}

// Cuts each unit to one byte, so it suits failure messages and not comparisons.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Adds the call record to the speech world. It is reset before the base teardown, while the gump
// manager that holds its windows is still running.
class GMCalls : public SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        ResetGMCall();
    }
    void TearDown() override {
        ResetGMCall();
        SpeechWorld::TearDown();
    }
    void Call(const CallFields& f) {
        const std::vector<uint8_t> m = CallMessage(f);
        HandleGlobalQueueCall(m.data());
    }
    // The bark list begins with the newest line, so the front element is the last thing the player
    // was told.
    std::string NewestSystemLine() const {
        const std::vector<std::string> lines = BarkTexts(nullptr);
        return lines.empty() ? std::string() : lines.front();
    }
    // Joins the text of the laid-out runs, which is what the user reads once tags and guarding
    // backslashes are gone. It is empty when there is no call window or no document.
    std::u16string WindowText() const {
        HTMLBox* w = GMCallWindow();
        std::u16string out;
        if (w != nullptr && w->document)
            for (const auto& run : w->document->runs) out += run->text;
        return out;
    }
    // Text commands (0x12): type and text.
    std::vector<std::pair<int, std::string>> TextCommands() const {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& m : server.WithId(0x12)) {
            std::string t;
            // The type is in byte 3 and the text runs from byte 4 to its zero. Anything after that
            // zero, such as the escalation text, is not read here.
            for (size_t i = 4; i < m.size() && m[i]; ++i) t.push_back(char(m[i]));
            out.emplace_back(m[3], t);
        }
        return out;
    }
    std::vector<std::string> Said() const {
        std::vector<std::string> out;
        for (const auto& s : SaidLines()) out.push_back(s.text);
        return out;
    }
};

// The comparisons are strict. 3600 is not above an hour and shows as 60 minutes, and 60 is not
// above a minute and shows as 60 seconds. 3601 passes the hour and leaves 1 second, so the minutes
// are left out: "1h 1s".
TEST(GMCallTimes, HoursOnlyAboveAnHourAndMinutesOnlyAboveAMinute) {
    const struct {
        uint32_t seconds;
        const char* shown;
    } cases[] = {{3725, "1h 2m 5s"}, {45, "45s"}, {3600, "60m 0s"}, {60, "60s"},
                 {61, "1m 1s"},      {0, "0s"},   {3601, "1h 1s"}};
    for (const auto& c : cases) EXPECT_EQ(CallTimeText(c.seconds), c.shown) << c.seconds;
}

// Starts from one good message and damages a single length at a time; the record must be refused,
// not filled with shifted fields.
TEST(GMCallMessages, DecodingChecksEveryLength) {
    GlobalQueueCallRecord r;
    CallFields f;
    std::vector<uint8_t> good = CallMessage(f);
    ASSERT_TRUE(DecodeGlobalQueueCall(good.data(), r));
    EXPECT_EQ(r.customerName, "Wren");
    EXPECT_EQ(r.serverName, "QX Test Shard");
    EXPECT_EQ(r.z, -5);
    EXPECT_EQ(r.text, u"I am stuck");
    EXPECT_STREQ(r.code, "GEN");

    // The text has 10 units and the count says 11.
    EXPECT_FALSE(DecodeGlobalQueueCall(CallMessage(f, +1).data(), r)) << "more text announced than sent";
    // Thirty bytes reach just past the customer's name and the zero word after it, so the server
    // name's length byte is already gone.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
    // The stated length is corrected to the cut size, so the refusal has to come from reading the
    // fields.
    WriteHostWord(cut.data() + 1, uint16_t(cut.size()));
    EXPECT_FALSE(DecodeGlobalQueueCall(cut.data(), r)) << "cut inside the names";
    CallFields longName = f;
    longName.name = std::string(200, 'n');
    std::vector<uint8_t> m = CallMessage(longName);
    // The header takes 3 bytes and the five 32-bit fields 20, which puts the length of the
    // customer's name at byte 23.
    m[3 + 20] = 255;  // L1 beyond the message
    EXPECT_FALSE(DecodeGlobalQueueCall(m.data(), r));
    // No call: the id is all it needs.
    const std::vector<uint8_t> none = Wire(0xC3).u32(0).u32(kNoCall).done();
    ASSERT_TRUE(DecodeGlobalQueueCall(none.data(), r));
    EXPECT_EQ(r.callId, kNoCall);

    uint32_t calls = 0;
    const std::vector<uint8_t> count = Wire(0xCB).u16(0).u32(5).done();
    std::vector<uint8_t> fixed(count.begin(), count.end());
    fixed.erase(fixed.begin() + 1, fixed.begin() + 3);  // 0xCB is fixed: no length bytes
    // Seven bytes remain: the id, a zero word and the count as 32 bits.
    EXPECT_TRUE(DecodeGlobalQueueCount(fixed.data(), calls));
    EXPECT_EQ(calls, 5u);
}

// Only the count of 1 takes the singular wording; 0 goes with the plural.
TEST_F(GMCalls, QueueCountLines) {
    const struct {
        uint32_t n;
        const char* line;
    } cases[] = {
        {0, "There are currently 0 calls in the global queue that you can answer."},
        {1, "There is currently 1 call in the global queue that you can answer."},
        {7, "There are currently 7 calls in the global queue that you can answer."},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> m = {0xCB,        0, 0, uint8_t(c.n >> 24), uint8_t(c.n >> 16), uint8_t(c.n >> 8),
                                        uint8_t(c.n)};
        HandleGlobalQueueCount(m.data());
        EXPECT_EQ(NewestSystemLine(), c.line);
    }
}

// Checks the call window from the raw server text to the drawn words. Customer name and call text
// are free text from outside, so their markup characters have to be guarded before they are put
// into the HTML.
TEST_F(GMCalls, ACallShowsItsWindowAndASecondReplacesTheText) {
    const std::vector<uint8_t> none = Wire(0xC3).u32(0).u32(kNoCall).done();
    HandleGlobalQueueCall(none.data());
    EXPECT_EQ(NewestSystemLine(), "There is nothing in the queue available to you at this time.");
    EXPECT_EQ(GMCallWindow(), nullptr);

    CallFields f;
    // In a C++ literal the two backslashes are one, so the name ends in a single backslash.
    f.name = "<a href=\"x\">Wren</a>\\";
    f.text = u"help <b>me</b>";
    Call(f);
    HTMLBox* window = GMCallWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x, 10);
    EXPECT_EQ(window->width, 300);
    EXPECT_EQ(window->height, 170);
    const std::u16string html = CallHTML(GMCall().call);
    // A backslash goes before each "<" and before each backslash, while ">" stays bare. The
    // guarding of the final backslash matters, as it would otherwise act on the character that
    // follows the name.
    EXPECT_NE(html.find(u"Customer: \\<a href=\"x\">Wren\\</a>\\\\ 77 (12) <BR>"), std::u16string::npos);
    // Type 0 is shown as STUCK; further down type 8 gives HELPME.
    EXPECT_NE(html.find(u"Type: STUCK<BR>"), std::u16string::npos);
    EXPECT_NE(html.find(u"Call Time: 1h 2m 5s<BR>"), std::u16string::npos);
    EXPECT_NE(html.find(u"ID: 4242  Rank: 5  Volume: 2<BR>"), std::u16string::npos);
    EXPECT_NE(html.find(u"<BR>[GEN] help \\<b>me\\</b>"), std::u16string::npos);
    // The server's markup is text, shown as the server wrote it: no tags, no links, and the
    // backslashes that guard it do not show.
    const std::u16string shown = WindowText();
    EXPECT_NE(shown.find(u"<a href=\"x\">Wren</a>\\ 77"), std::u16string::npos) << Narrow(shown);
    EXPECT_NE(shown.find(u"help <b>me</b>"), std::u16string::npos);
    // The name carries a whole link tag, so a link count of zero shows that it stayed text.
    EXPECT_EQ(window->document->LinkCount(), 0);
    // The mark holds the customer's serial, not the customer number 77.
    EXPECT_EQ(GMCallMarkedCustomer(), 0x2002u);

    // This serial stands for a customer who is not online.
    f.serial = 0xFFFFFFFF;
    f.type = 8;
    Call(f);
    // The same pointer: a second call fills the window that is open and does not stack another
    // one.
    EXPECT_EQ(GMCallWindow(), window);
    EXPECT_NE(WindowText().find(u"Offline"), std::u16string::npos);
    EXPECT_NE(WindowText().find(u"HELPME"), std::u16string::npos);
}

// A stored window pointer can match a live window of another kind once the memory is used again,
// so comparing addresses or looking for a live gump there is not enough to recognise the call
// window.
TEST_F(GMCalls, AnotherWindowBuiltWhereTheClosedCallWindowWasIsNotTakenForIt) {
    Call(CallFields{});
    HTMLBox* window = GMCallWindow();
    ASSERT_NE(window, nullptr);
    // Kept only to compare addresses after the window is gone; it is not followed.
    const CGump* old = window;
    // Closed by the user: the window goes, the call's record keeps its pointer.
    delete window;
    // The next window built takes the freed block; it is alive, and it is not the call window.
    auto* other = new HTMLBox(nullptr, 0, 0, 0, false);
    CGumpManager::AddGump(other, nullptr, 0);
    ASSERT_EQ(static_cast<const CGump*>(other), old) << "the window pool hands the same block back";
    EXPECT_EQ(GMCallWindow(), nullptr);
    // A new call opens a window of its own.
    Call(CallFields{});
    EXPECT_NE(GMCallWindow(), nullptr);
    EXPECT_NE(GMCallWindow(), other);
    delete other;
}

// With `here` at 0 the call is on another server. No connection of that name exists, so the user
// gets a line about it and the call is still shown.
TEST_F(GMCalls, ACallOnAnotherServerWithoutAConnectionSaysSo) {
    CApp::state().shardName = "QX Test Shard";
    CallFields f;
    f.here = 0;
    f.server = "Elsewhere";
    Call(f);
    EXPECT_EQ(NewestSystemLine(), "You are not connected to Elsewhere!");
    EXPECT_NE(GMCallWindow(), nullptr);
    // The same server's name in other letters is this server.
    f.server = "qx test SHARD";
    Call(f);
    // The newest line is the old one, which means the second call added no message of its own.
    EXPECT_EQ(NewestSystemLine(), "You are not connected to Elsewhere!");
    EXPECT_TRUE(Said().empty());
}

// When the other server has an open connection, the tools speak a teleport command, with a small
// random offset so the arrival place varies.
TEST_F(GMCalls, ACallOnAnotherOpenServerTeleportsThere) {
    CApp::state().shardName = "QX Test Shard";
    // The lookup goes by name, so an entry without a real connection behind it is enough for this
    // test.
    Net().connections.Add("Elsewhere", nullptr);
    SeedRandom(7);
    // A second generator with the same seed foretells the two draws. They are taken in the order
    // x, then y, and a draw added before them in the code would shift both.
    LinearRandom expected(7);
    const int rx = expected.Next() % 15, ry = expected.Next() % 15;
    CallFields f;
    f.here = 0;
    f.server = "ELSEWHERE";
    Call(f);
    ASSERT_FALSE(Said().empty());
    // Each offset lies between 0 and 14, so the target is within 6000 to 6014 and 2000 to 2014.
    EXPECT_EQ(Said().back(), "=tp (" + std::to_string(6000 + rx) + " " + std::to_string(2000 + ry) + ") f");
    EXPECT_NE(GMCallWindow(), nullptr) << "the call still shows";
    EXPECT_EQ(GMCallMarkedCustomer(), 0u) << "the customer is on the other server";
    // The connection list is global and the fixture does not clear it, so the entry has to be
    // taken out here.
    Net().connections.Clear();
}

// Each command is built from the fields of the current call, so a call must be open before
// RunGMCommand is used.
TEST_F(GMCalls, MenuCommandsSendTheirLines) {
    CallFields f;
    Call(f);
    const std::string self = std::to_string(chattest::kPlayer);
    // The teleport line ends in the small first letter of the facet's name, taken here from the
    // table for facet 0.
    const std::string facetLetter(1, char(std::tolower(static_cast<unsigned char>(GetFacetName(0)[0]))));
    const struct {
        // Most commands name the customer as "#77", but the skills command takes the bare number.
        // Following stops by following oneself, so that line has the player's own serial.
        GMCommand command;
        std::string said;
    } cases[] = {
        {GMCommand::FindPlayer, "=go #77"},      {GMCommand::GotoScene, "=tp (100 200 -5) " + facetLetter},
        {GMCommand::Transfer, "=tr #77"},        {GMCommand::Jail, "=ip #77"},
        {GMCommand::SeeSkills, "=ss 77"},        {GMCommand::Follow, "=fl #77"},
        {GMCommand::StopFollow, "=fl #" + self},
    };
    for (const auto& c : cases) {
        RunGMCommand(int32_t(c.command));
        ASSERT_FALSE(Said().empty());
        EXPECT_EQ(Said().back(), c.said);
    }
    // Follow with customer number 0 follows the player.
    f.customer = 0;
    Call(f);
    RunGMCommand(int32_t(GMCommand::Follow));
    EXPECT_EQ(Said().back(), "=fl #" + self);
}

// The codes take the first, a middle and the last of the thirteen resolutions. A new call is
// opened in each round because resolving closes the window and clears the mark.
TEST_F(GMCalls, AResolutionStopsFollowingHidesAndCloses) {
    for (int32_t code : {0, 7, 12}) {
        Call(CallFields{});
        ASSERT_NE(GMCallWindow(), nullptr);
        const size_t saidBefore = Said().size();
        const size_t sentBefore = TextCommands().size();
        // A resolution is a command number above a base, so one branch can serve all of them: code
        // 7 is sent as ResolutionBase + 7.
        RunGMCommand(int32_t(GMCommand::ResolutionBase) + code);
        ASSERT_EQ(Said().size(), saidBefore + 1);
        EXPECT_EQ(Said().back(), "=fl #" + std::to_string(chattest::kPlayer));
        const auto sent = TextCommands();
        ASSERT_EQ(sent.size(), sentBefore + 2);
        // The order counts: the visibility list goes first, then the resolution with its code as
        // decimal text.
        EXPECT_EQ(sent[sentBefore], (std::pair<int, std::string>{107, "vislist 0"}));
        EXPECT_EQ(sent[sentBefore + 1], (std::pair<int, std::string>{219, std::to_string(code)}));
        EXPECT_EQ(GMCallWindow(), nullptr);
        EXPECT_EQ(GMCallMarkedCustomer(), 0u);
    }
}

// A menu must not hold on to keys it has no use for, or a user who starts typing would lose
// letters to it.
TEST_F(GMCalls, ALetterThatIsNoneOfTheMenusClosesItAndLeavesTheCallOpen) {
    Call(CallFields{});
    HTMLBox* window = GMCallWindow();
    ASSERT_NE(window, nullptr);
    window->OnRButtonDown(5, 5);
    ASSERT_NE(CMenuGump::Root(), nullptr);
    CMenuGump::Root()->HandleKey(0xE028);  // Down: the menu stays
    ASSERT_NE(CMenuGump::Root(), nullptr);
    CMenuGump::Root()->HandleKey('g');  // no item has it: the menu goes, the letter goes on
    EXPECT_EQ(CMenuGump::Root(), nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr) << "the keyboard is free for the chat line";
    EXPECT_EQ(GMCallWindow(), window) << "nothing was chosen";
}

// Walks from the right click on the call window through the menu and its submenu into the
// escalation window, using keys alone, and ends with the bytes that are sent.
TEST_F(GMCalls, TheMenuGumpHasSubmenusSeparatorsAndKeys) {
    Call(CallFields{});
    HTMLBox* window = GMCallWindow();
    ASSERT_NE(window, nullptr);
    window->OnRButtonDown(5, 5);
    CMenuGump* root = CMenuGump::Root();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Items().size(), 3u);
    EXPECT_EQ(CMenuGump::Shown(root->Items()[0].label), u"Player");
    // The character after "&" is the key, returned as a small letter; a label without "&" has none
    // and gives 0.
    EXPECT_EQ(CMenuGump::KeyOf(u"Macroer - &Not Macroing"), u'n');
    EXPECT_EQ(CMenuGump::KeyOf(u"Goto Scene"), 0);
    // "d" opens Done: thirteen resolutions, a separator, Escalate.
    root->HandleKey('d');
    CMenuGump* done = root->OpenSubmenu();
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->Items().size(), 15u);
    // Thirteen resolutions fill rows 0 to 12, so the separator is row 13 and Escalate row 14.
    EXPECT_TRUE(done->Items()[13].separator);
    // The rows begin 2 pixels down; the added 1 puts the point inside row 13 and not on its edge.
    EXPECT_EQ(done->RowAt(2 + 13 * CMenuGump::kRowHeight + 1), -1) << "the separator is not a choice";
    // "e" escalates: the menus close and the escalation window opens.
    done->HandleKey('E');
    // Choosing in the submenu closes the root as well, so the pointers `root` and `done` must not
    // be used from here on.
    EXPECT_EQ(CMenuGump::Root(), nullptr);
    CGump* front = CGumpManager::FindGumpByName("EscalateGump");
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(front->IsEscalateGump());
    auto* escalate = qxtest::WindowAs<CEscalateGump>(front);
    EXPECT_EQ(escalate->code, kEscalateCode);
    EXPECT_EQ(escalate->x, 170);
    EXPECT_EQ(escalate->y, 90);

    // Typed text, a line break, editing keys, then Send.
    for (char c : std::string("Help")) escalate->HandleKey(uint32_t(c));
    // Enter is a line break in this window and does not send; only the button does.
    escalate->HandleKey(13);
    escalate->HandleKey('x');
    // Key 8 removes the "x" just typed. After Home the caret is in front, so "!" lands before
    // "Help".
    escalate->HandleKey(8);
    escalate->HandleKey(0xE024);  // Home
    escalate->HandleKey('!');
    EXPECT_EQ(escalate->text, u"!Help\n");
    // Button 21 sends the text and button 20 cancels.
    escalate->HandleButtonPress(21);
    const auto sent = server.WithId(0x12);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& m = sent[0];
    EXPECT_EQ(m[3], 239);
    EXPECT_EQ(std::string(m.begin() + 4, m.begin() + 6), "14");
    EXPECT_EQ(m[6], 0);
    // The length counts bytes, not characters: "!Help" and the line break are 6 units of 2 bytes
    // each. It comes after the zero that ends the code.
    EXPECT_EQ((m[7] << 8) | m[8], 12);
    const std::vector<uint8_t> text(m.begin() + 9, m.end());
    EXPECT_EQ(text, (std::vector<uint8_t>{'!', 0, 'H', 0, 'e', 0, 'l', 0, 'p', 0, '\n', 0}));
    // Escalating ends the call like a resolution does, so its window closes too.
    EXPECT_EQ(GMCallWindow(), nullptr);
}

// Keys past the limit are dropped, and the text typed so far stays as it was.
TEST_F(GMCalls, EscalationTextStopsAt255Characters) {
    Call(CallFields{});
    auto* escalate = new CEscalateGump(kEscalateCode, GMCallWindow());
    for (int i = 0; i < 300; ++i) escalate->HandleKey('a');
    EXPECT_EQ(escalate->text.size(), 255u);
    escalate->HandleButtonPress(20);  // cancel: nothing sent, the call stays
    EXPECT_TRUE(server.WithId(0x12).empty());
    EXPECT_NE(GMCallWindow(), nullptr);
}

// Covers the links between the text view, the thumb and the grip: typing moves the thumb, the
// thumb moves the view, and a resize moves the grip.
TEST_F(GMCalls, TheEscalationWindowScrollsByItsThumbAndResizesByItsGrip) {
    // The thumb and the grip with sizes of their own; the other pieces without art.
    GumpArtTestSeam().size = [](int32_t id, int32_t& w, int32_t& h) {
        w = id == 254 ? 14 : id == 2703 ? 10 : 0;
        h = id == 254 ? 12 : id == 2703 ? 10 : 0;
        return w > 0;
    };
    Call(CallFields{});
    auto* escalate = new CEscalateGump(kEscalateCode, GMCallWindow());
    ASSERT_NE(escalate->thumb, nullptr);
    ASSERT_NE(escalate->resizeGrip, nullptr);
    EXPECT_EQ(escalate->thumb->parent, escalate);
    EXPECT_EQ(escalate->resizeGrip->parent, escalate);
    // Enough lines to pass the view: the caret at the end keeps the view at the bottom.
    for (int line = 0; line < 40; ++line) {
        escalate->HandleKey('a');
        escalate->HandleKey(13);
    }
    ASSERT_GT(escalate->textHeight, escalate->textView);
    // The furthest the view can scroll: what is left of the text height once one view is taken
    // off.
    const int32_t bottom = escalate->textHeight - escalate->textView;
    EXPECT_EQ(escalate->scrollOffset, bottom);
    EXPECT_EQ(escalate->thumb->y, escalate->thumb->trackEndY) << "the thumb shows the view at the end";

    // The thumb dragged to the top shows the start of the text.
    CThumbGump* thumb = escalate->thumb;
    thumb->OnLButtonDown(1, 1);
    // Far more than the track is long, so the thumb has to stop at the start of its track and the
    // offset at 0.
    thumb->HandleMouseDrag(1, 1 - 2000);
    thumb->OnLButtonUp(1, 1 - 2000);
    EXPECT_EQ(thumb->y, thumb->trackStartY);
    EXPECT_EQ(escalate->scrollOffset, 0);
    // A key brings the caret back into view.
    escalate->HandleKey('b');
    // Computed again after the key, since typing can change the height of the text.
    EXPECT_EQ(escalate->scrollOffset, escalate->textHeight - escalate->textView);

    // The grip in the corner starts the resize outline; its release gives the window its size.
    EXPECT_EQ(escalate->resizeGrip->x + escalate->resizeGrip->width, escalate->width);
    EXPECT_EQ(escalate->resizeGrip->y + escalate->resizeGrip->height, escalate->height);
    // Called directly with its window, as a press on the grip would need the mouse manager.
    escalate->resizeGrip->callback(escalate);
    auto* outline = GumpCast<CResizeGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->Target(), escalate);
    // The size is set on the outline, and the release hands it to the target. Until then the
    // window keeps its old size.
    outline->SetCurrentSize(400, 360);
    outline->OnLButtonUp(0, 0);
    EXPECT_EQ(escalate->width, 400);
    EXPECT_EQ(escalate->height, 360);
    EXPECT_EQ(escalate->resizeGrip->x + escalate->resizeGrip->width, 400) << "the grip keeps to the corner";
    escalate->HandleButtonPress(20);
    GumpArtTestSeam().size = nullptr;
}

}  // namespace
