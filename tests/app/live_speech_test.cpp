// Speech in the running client: the whole program starts on a generated install (SDL's dummy
// video driver) with a journal file configured, logs in to the loopback test shard, and then
// everything goes through the window procedure: lines typed into the chat input line (plain,
// an emote, a yell that is a speech keyword), a click on an item whose name comes back as a
// label, and a double click on the guard, who answers in UTF-16 speech, with a localized text
// with an affix and a damage number, and then a double click on the guard's words, which uses the
// guard again. What the player saw is read from the journal, its file,
// the speech gumps and the back buffer; what the client said from the shard's log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_image.h"
#include "chat/input_window.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "app/main_loop.h"
#include "app/win_main.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/journal_lines.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_speech.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(40);
constexpr uint32_t kCoins = 0x40000101;
constexpr uint32_t kGuard = testshard::ShardWorld::kGuard;

// Characters straight to the window procedure (no key-down: "!" shares its code with Page Up).
void TypeChars(const char* text) {
    for (const char* c = text; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
}
void PressEnter() { qxtest::PostKey(qxp::VK_RETURN, u'\r'); }

// A window point on the object: an opaque pixel of an item's art, the middle of a mobile.
bool ObjectPoint(uint32_t serial, int& x, int& y) {
    const CDynamicObj* o = CObjectManager::FindObject(serial);
    if (!o || o->detached) return false;
    const ScreenRect r = o->ScreenRectOf();
    if (r.right <= r.left) return false;
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
    if (o->IsMobile()) {
        // A point where the game area's picking finds the mobile itself.
        bool found = false;
        for (int32_t py = (r.top + r.bottom) / 2; py < r.bottom && !found; ++py)
            for (int32_t px = r.left; px < r.right && !found; ++px)
                if (GameAreaObjects::Current().ObjectAt(px, py) == o) {
                    x = px;
                    y = py;
                    found = true;
                }
        if (!found) return false;
    } else {
        const RleImage* art = GetArtImage(0x4000 + o->graphic);
        if (!art) return false;
        bool found = false;
        for (int32_t py = art->Height() / 2; py < art->Height() && !found; ++py)
            for (int32_t px = 0; px < art->Width() && !found; ++px)
                if (RleGetPixel(art, px, py)) {
                    x = r.left + px;
                    y = r.top + py;
                    found = true;
                }
        if (!found) return false;
    }
    x += GameAreaOffsetX();
    y += GameAreaOffsetY();
    return true;
}

// A screen point on a lit pixel of a speech text where the mouse finds that text first.
bool TextPoint(CBarkGump* text, int& x, int& y) {
    if (!text || !text->visible) return false;
    for (int32_t py = 0; py < text->height; ++py)
        for (int32_t px = 0; px < text->width; ++px) {
            if (!text->HitTest(px, py)) continue;
            int32_t sx = px, sy = py;
            text->GumpToScreenCoords(sx, sy);
            if (CGumpManager::GetGumpAt(sx, sy, nullptr, true) != text) continue;
            x = sx;
            y = sy;
            return true;
        }
    return false;
}

// The pointer rests on the point (the mouse timer's report), then the left button goes down
// and up through the window procedure.
void Click(int x, int y) {
    MouseManager::SetPosition(x, y);
    MouseManager::Update();
    qxp::PostMessage(qxp::WM_LBUTTONDOWN, 0, qxp::MakeLParam(x, y));
    qxp::PostMessage(qxp::WM_LBUTTONUP, 0, qxp::MakeLParam(x, y));
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool greeted = false;
    std::vector<std::string> overPlayer;
    bool labelled = false;
    bool labelAtClick = false;
    bool guardAnswered = false;
    bool damageShown = false;
    bool guardUsedFromText = false;
};

class LiveSpeech : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        journalFile = install.path() / "journal.txt";
        std::ofstream cfg(install.path() / "qx.cfg", std::ios::binary | std::ios::app);
        cfg << "JournalSaveFile=" << journalFile.string() << "\r\n";
        // Its pictures take the world around the player: nobody walks through them.
        testshard::ShardOptions options = TesterShard();
        options.stillTown = true;
        StartShard(options, 90000);
    }

    // The speech requests the shard logged, as its notes.
    std::vector<std::string> SpeechNotes() const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == 0xAD) out.push_back(m.note);
        return out;
    }
    bool ShardLogged(uint8_t id, const std::string& part) const {
        for (const auto& m : shard->Log())
            if (m.id == id && m.note.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path journalFile;
};

TEST_F(LiveSpeech, TypedLinesLabelsAndAnswersReachTheScreenTheJournalAndTheShard) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    int guardX = 0, guardY = 0, itemClickX = 0, itemClickY = 0, textClicks = 0;
    // The system lines at the bottom left, below where the guard's name label may hang.
    const ScreenRect systemPart{0, 380, 300, 440};
    const ScreenRect echoPart{240, 110, 395, 205};
    // Shots of the back buffer as it is presented (gumps included; after the frame the buffer
    // holds the world alone again), each from the frame presented after it was asked for.
    std::vector<uint8_t> systemShot, echoShot;
    std::vector<uint8_t>* shotWanted = nullptr;
    size_t shotAskedAt = 0;
    auto shoot = [&](const ScreenRect& part, std::vector<uint8_t>& into) {
        qxtest::Presented().part = part;
        shotWanted = &into;
        shotAskedAt = qxtest::Presented().count;
    };

    s.CaptureFrames();
    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // the shard's answers
    s.EachPass([&] {
        // The first frame presented since the shot was asked for.
        if (shotWanted == nullptr || qxtest::Presented().count <= shotAskedAt) return;
        *shotWanted = qxtest::Presented().rgb;
        qxtest::Presented().part = ScreenRect{};
        shotWanted = nullptr;
    });
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the coins and the greeting",
                              [] {
                                  return CObjectManager::FindObject(kCoins) != nullptr &&
                                         qxtest::JournalHas("Welcome, Tessa, to Lakeshire!");
                              }),
           [&] {
               seen.entered = true;
               seen.greeted = qxtest::JournalHas(testshard::kWelcomeLine);
           });
    s.Step("shoot the system lines", qxtest::Passes(3),  // frames drawn with the lines
           [&] { shoot(systemPart, systemShot); });
    s.Step("speak", qxtest::Now(), [&] {
        TypeChars("hello there");
        PressEnter();
        TypeChars(": waves");
        PressEnter();
        TypeChars("! bank");
        PressEnter();
    });
    s.Step("the echo", qxtest::Until("the yell in the journal", [] { return qxtest::JournalHas("Tessa: bank"); }));
    s.Step("shoot the echo", qxtest::Passes(3), [&] {  // frames drawn with the echo
        shoot(echoPart, echoShot);
        for (const CBarkGump* g = NewestTextOver(CObjectManager::GetPlayer()); g; g = g->older) {
            std::string t;
            for (const char16_t* p = g->wideText.GetText(); p && *p; ++p) t += static_cast<char>(*p & 0x7F);
            seen.overPlayer.push_back(t);
        }
    });
    s.Step("click the coins",
           qxtest::Until("the coins free of labels",
                         [&] {
                             int x = 0, y = 0;
                             if (!ObjectPoint(kCoins, x, y)) return false;
                             // A name label hanging over the pile takes the click (its outline is opaque):
                             // click once it has faded.
                             CGump* over = CGumpManager::GetGumpAt(x, y, nullptr, false);
                             return !(over && over->IsBarkGump());
                         }),
           [&] {
               int x = 0, y = 0;
               ObjectPoint(kCoins, x, y);
               Click(x, y);
               itemClickX = x;
               itemClickY = y;
           });
    s.Step(
        "the label",
        qxtest::Until("the coins' name in the journal", [] { return qxtest::JournalHas("You see: a pile of coins"); }),
        [&] {
            seen.labelled = CObjectManager::FindObject(kCoins)->overheadTexts != nullptr;
            // A label on an item hangs where the player pressed in the game area.
            if (const CBarkGump* label = NewestTextOver(CObjectManager::FindObject(kCoins)))
                seen.labelAtClick = label->label && label->anchorX == itemClickX - GameAreaOffsetX() &&
                                    label->anchorY == itemClickY - GameAreaOffsetY();
        });
    // The double click goes in as one pair: a label or a line the shard sends between two passes
    // could come to lie under the pointer between the clicks and take the second, which is what
    // a user's double click meeting the same label does, not what this test is about.
    s.Step("double click the guard",
           qxtest::Until("a point on the guard free of labels",
                         [&] {
                             if (!ObjectPoint(kGuard, guardX, guardY)) return false;
                             CGump* over = CGumpManager::GetGumpAt(guardX, guardY, nullptr, false);
                             return !(over && over->IsBarkGump());
                         }),
           [&] {
               Click(guardX, guardY);
               Click(guardX, guardY);
           });
    s.Step("the guard's answer",
           qxtest::Until(
               "the guard's answer in the journal and his damage number",
               [&] {
                   // The number floats up and goes: it is looked for on every pass of the
                   // wait, not only when the answer has come. It comes in the message after
                   // the answer's last line, which a pass may read apart from it.
                   for (CDamageNumbersGump* n = FirstDamageNumber(); n; n = n->nextNumber)
                       seen.damageShown |= n->serial == kGuard && n->text == std::to_string(testshard::kGuardDamage);
                   return qxtest::JournalHas("Oren the Guard: Mind the gate, Tessa (sternly)") && seen.damageShown;
               }),
           [&] {
               seen.guardAnswered = qxtest::JournalHas("Oren the Guard: Halt! Who goes there?");
               for (CDamageNumbersGump* n = FirstDamageNumber(); n; n = n->nextNumber)
                   seen.damageShown |= n->serial == kGuard && n->text == std::to_string(testshard::kGuardDamage);
           });
    // A double click on the guard's words uses the guard again.
    s.Step("double click the guard's words", qxtest::Until("two clicks on the same point of the words", [&] {
               CDynamicObj* guard = CObjectManager::FindObject(kGuard);
               if (textClicks == 0) {
                   if (!guard || !TextPoint(NewestTextOver(guard), guardX, guardY)) return false;
                   Click(guardX, guardY);
                   textClicks = 1;
                   return false;
               }
               // A line that arrived since (a late answer, a number floating up) may have moved or
               // covered the words: aim again from the start rather than click beside them.
               int x = 0, y = 0;
               if (!guard || !TextPoint(NewestTextOver(guard), x, y) || x != guardX || y != guardY) {
                   textClicks = 0;
                   return false;
               }
               Click(guardX, guardY);
               return true;
           }));
    s.Step("the second answer",
           qxtest::Until("the guard's answer twice",
                         [] {
                             int answers = 0;
                             for (const std::string& line : qxtest::JournalLines())
                                 answers += line == "Oren the Guard: Mind the gate, Tessa (sternly)" ? 1 : 0;
                             return answers >= 2;
                         }),
           [&] {
               seen.guardUsedFromText = true;
               qxp::PostMessage(qxp::WM_CLOSE);
           });
    s.QuitWhenDone(false);
    // The journal outlives the program's run (its lines are read below).
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.greeted);

    // What the client said: the emote plain and wrapped in stars, the yell as a keyword line.
    const std::vector<std::string> notes = SpeechNotes();
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[0], "type 0 plain says 'hello there'");
    EXPECT_EQ(notes[1], "type 2 plain says '*waves*'");
    EXPECT_EQ(notes[2], "type 9 keywords 0 says 'bank'");
    EXPECT_TRUE(ShardLogged(0x09, "look " + std::to_string(kCoins)));
    EXPECT_TRUE(ShardLogged(0x06, "use "));

    // The echoes stand over the player, newest first (at most three texts).
    EXPECT_EQ(seen.overPlayer, (std::vector<std::string>{"bank", "*waves*", "hello there"}));
    EXPECT_TRUE(seen.labelled);
    EXPECT_TRUE(seen.labelAtClick);
    EXPECT_TRUE(seen.guardAnswered);
    EXPECT_TRUE(seen.damageShown);
    EXPECT_TRUE(seen.guardUsedFromText);
    int guardUses = 0;
    for (const auto& m : shard->Log()) guardUses += m.id == 0x06 && m.note == "use " + std::to_string(kGuard) ? 1 : 0;
    EXPECT_EQ(guardUses, 2) << "once from the guard, once from the guard's words";

    // The journal file holds each line with its prefix, one per CR LF line.
    const std::string file = ReadFile(journalFile);
    for (const char* line : {"Welcome to the test shard.\r\n", "Welcome, Tessa, to Lakeshire!\r\n",
                             "Tessa: hello there\r\n", "Tessa: *waves*\r\n", "Tessa: bank\r\n",
                             "You see: a pile of coins\r\n", "Oren the Guard: Halt! Who goes there?\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;

    // What the player saw: the system lines at the bottom left, the echoes over the player.
    qxgfxtest::ExpectGoldenRgb("live_speech_system.png", systemPart.Width(), systemPart.Height(), systemShot);
    qxgfxtest::ExpectGoldenRgb("live_speech_echo.png", echoPart.Width(), echoPart.Height(), echoShot);
}

}  // namespace
