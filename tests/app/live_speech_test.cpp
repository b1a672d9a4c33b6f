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

#include "../graphics/golden_image.h"
#include "chat/input_window.h"
#include "chat/text_manager.h"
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
#include "platform/events.h"
#include "platform/keys.h"
#include "support/journal_lines.h"
#include "support/running_client.h"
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
                if (CMapGump::World().ObjectAt(px, py) == o) {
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

// Shots of the back buffer as it is presented (gumps included; after the frame the buffer holds
// the world alone again): each armed part is taken from the next presented frame.
struct PresentedShot {
    ScreenRect part{};
    bool armed = false;
    std::vector<uint8_t> rgb;
};
PresentedShot g_shots[2];

void CaptureOnPresent(const ScreenRect&) {
    for (PresentedShot& s : g_shots) {
        if (!s.armed) continue;
        s.rgb = qxgfxtest::CaptureRgb(s.part);
        s.armed = false;
    }
    ::PresentBackBuffer();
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
    qxtest::ScopedEnv video("QX_VIDEO", "sdl");
    qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    Seen seen;
    qxtest::LoginChoices choices;
    enum class Phase {
        TypeLogin,
        WaitWorld,
        ShootSystem,
        Speak,
        WaitEcho,
        ClickItem,
        WaitLabel,
        DoubleClick,
        SecondClick,
        WaitGuard,
        ClickGuardText,
        SecondTextClick,
        WaitSecondAnswer,
        Done
    };
    Phase phase = Phase::TypeLogin;
    int pass = 0, waitUntil = 0, echoPass = 0, guardX = 0, guardY = 0, itemClickX = 0, itemClickY = 0;
    // The system lines at the bottom left, below where the guard's name label may hang.
    const ScreenRect systemPart{0, 380, 300, 440};
    const ScreenRect echoPart{240, 110, 395, 205};
    g_shots[0] = PresentedShot{systemPart};
    g_shots[1] = PresentedShot{echoPart};
    const auto deadline = std::chrono::steady_clock::now() + kLimit;

    MainLoop::SetPassObserver([&] {
        clock.advance(50);
        ++pass;
        BackBufferPresentHook() = &CaptureOnPresent;
        if (std::chrono::steady_clock::now() > deadline) {
            seen.timedOut = true;
            qxp::PostQuitMessage(1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the shard's answers
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            PressEnter();
            phase = Phase::WaitWorld;
            return;
        case Phase::WaitWorld:
            if (choices.Drive()) return;
            if (!CApp::state().inWorld || !CObjectManager::FindObject(kCoins)) return;
            if (!qxtest::JournalHas("Welcome, Tessa, to Lakeshire!")) return;
            seen.entered = true;
            seen.greeted = qxtest::JournalHas(testshard::kWelcomeLine);
            waitUntil = pass + 3;  // frames drawn with the lines
            phase = Phase::ShootSystem;
            return;
        case Phase::ShootSystem:
            if (pass < waitUntil) return;
            g_shots[0].armed = true;
            phase = Phase::Speak;
            return;
        case Phase::Speak:
            TypeChars("hello there");
            PressEnter();
            TypeChars(": waves");
            PressEnter();
            TypeChars("! bank");
            PressEnter();
            phase = Phase::WaitEcho;
            return;
        case Phase::WaitEcho: {
            if (!qxtest::JournalHas("Tessa: bank")) return;
            if (echoPass == 0) echoPass = pass;
            if (pass < echoPass + 3) return;  // frames drawn with the echo
            g_shots[1].armed = true;
            for (const CBarkGump* g = CObjectManager::GetPlayer()->overheadTexts; g; g = g->older) {
                std::string t;
                for (const char16_t* p = g->wideText.GetText(); p && *p; ++p) t += static_cast<char>(*p & 0x7F);
                seen.overPlayer.push_back(t);
            }
            phase = Phase::ClickItem;
            return;
        }
        case Phase::ClickItem: {
            int x = 0, y = 0;
            if (!ObjectPoint(kCoins, x, y)) return;
            // A name label hanging over the pile takes the click (its outline is opaque):
            // click once it has faded.
            if (CGump* over = CGumpManager::GetGumpAt(x, y, nullptr, false); over && over->IsBarkGump()) return;
            Click(x, y);
            itemClickX = x;
            itemClickY = y;
            phase = Phase::WaitLabel;
            return;
        }
        case Phase::WaitLabel:
            if (!qxtest::JournalHas("You see: a pile of coins")) return;
            seen.labelled = CObjectManager::FindObject(kCoins)->overheadTexts != nullptr;
            // A label on an item hangs where the player pressed in the game area.
            if (const CBarkGump* label = CObjectManager::FindObject(kCoins)->overheadTexts)
                seen.labelAtClick = label->label && label->anchorX == itemClickX - GameAreaOffsetX() &&
                                    label->anchorY == itemClickY - GameAreaOffsetY();
            phase = Phase::DoubleClick;
            return;
        case Phase::DoubleClick: {
            int x = 0, y = 0;
            if (!ObjectPoint(kGuard, x, y)) return;
            Click(x, y);
            guardX = x;
            guardY = y;
            phase = Phase::SecondClick;
            return;
        }
        case Phase::SecondClick: {
            Click(guardX, guardY);  // within the double-click time: a pass is 50 ms
            phase = Phase::WaitGuard;
            return;
        }
        case Phase::WaitGuard:
            if (!qxtest::JournalHas("Oren the Guard: Mind the gate, Tessa (sternly)")) return;
            seen.guardAnswered = qxtest::JournalHas("Oren the Guard: Halt! Who goes there?");
            for (CDamageNumbersGump* n = FirstDamageNumber(); n; n = n->nextNumber)
                seen.damageShown |= n->serial == kGuard && n->text == std::to_string(testshard::kGuardDamage);
            phase = Phase::ClickGuardText;
            return;
        case Phase::ClickGuardText: {
            // A double click on the guard's words uses the guard again.
            CDynamicObj* guard = CObjectManager::FindObject(kGuard);
            if (!guard || !TextPoint(guard->overheadTexts, guardX, guardY)) return;
            Click(guardX, guardY);
            phase = Phase::SecondTextClick;
            return;
        }
        case Phase::SecondTextClick: {
            // A line that arrived since (a late answer, a number floating up) may have moved or
            // covered the words: aim again from the start rather than click beside them.
            CDynamicObj* guard = CObjectManager::FindObject(kGuard);
            int x = 0, y = 0;
            if (!guard || !TextPoint(guard->overheadTexts, x, y) || x != guardX || y != guardY) {
                phase = Phase::ClickGuardText;
                return;
            }
            Click(guardX, guardY);
            phase = Phase::WaitSecondAnswer;
            return;
        }
        case Phase::WaitSecondAnswer: {
            int answers = 0;
            for (const std::string& line : qxtest::JournalLines())
                answers += line == "Oren the Guard: Mind the gate, Tessa (sternly)" ? 1 : 0;
            if (answers < 2) return;
            seen.guardUsedFromText = true;
            qxp::PostMessage(qxp::WM_CLOSE);
            phase = Phase::Done;
            return;
        }
        case Phase::Done: return;
        }
    });
    // The journal outlives the program's run (its lines are read below).
    const int exitCode = WinMain();
    MainLoop::SetPassObserver(nullptr);

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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
    qxgfxtest::ExpectGoldenRgb("live_speech_system.png", systemPart.Width(), systemPart.Height(), g_shots[0].rgb);
    qxgfxtest::ExpectGoldenRgb("live_speech_echo.png", echoPart.Width(), echoPart.Height(), g_shots[1].rgb);
}

}  // namespace
