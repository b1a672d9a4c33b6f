// The speech tests' world: the gump and mouse managers, the generated fonts and hues, the
// journal, a player object in the world, a fresh unconnected game connection that keeps what
// the client sends, and the session values the speech code reads, all reset at the end.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chat/input_window.h"
#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "core/speech_budget.h"
#include "core/word_lists.h"
#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"
#include "app/client_gump_host.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_manager.h"
#include "support/graphics_seams.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "mkdata/graphics_encode.h"
#include "support/fake_clock.h"
#include "support/journal_lines.h"
#include "support/window_art.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace chattest {

// Gives speech tests a small in-memory world to type into and read back from. SetUp clears the
// process-wide state, then builds the managers, a player object and the input window; TearDown
// takes them down and clears that state again. A test feeds characters to the input window through
// Type, then looks at the result either as packets kept by `server` or as bark gumps. A derived
// fixture runs the base SetUp before its own work and the base TearDown after it.
constexpr uint32_t kPlayer = 0x1000;

class SpeechWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOptionValues();
        // This reset comes before the player's serial and the in-world flag are stored below, or
        // it would wipe them.
        CApp::resetState();
        WordLists() = WordListState{};
        SpeechBudget() = SpeechBudgetState{};
        // The fake clock already reads 100000 here, so the budget starts at the present tick and
        // not with a long stretch of time behind it.
        SpeechBudget().lastDecayTick = clock.tickMillis();
        Party::Clear();
        Party::Get() = Party{};
        art.emplace(qxtest::WindowArtRequest{.serveArt = false, .installGumpArt = false, .fonts = false});
        qxtest::ResetGraphicsSeams();
        InstallClientGumpHost();  // the windows reach the program as in the running client
        MouseManager::startup();
        CGumpManager::startup();
        CObjectManager::startup();
        player = new CPlayerMobile(kPlayer, 400, 0);
        CObjectManager::SetPlayer(player);
        CApp::state().playerSerial = kPlayer;
        CApp::session().inWorld = true;
        input = new CInputWindow;
        SetInputWindow(input);
    }
    void TearDown() override {
        // The fixture owns the window and the player through raw pointers, and frees both before
        // their managers shut down.
        delete input;
        SetInputWindow(nullptr);
        CGumpManager::shutdown();
        MouseManager::shutdown();
        CObjectManager::SetPlayer(nullptr);
        player->Unlink();
        delete player;
        CObjectManager::shutdown();
        art.reset();
        qxtest::ResetGraphicsSeams();
        UninstallClientGumpHost();
        CApp::resetState();
        ResetOptionValues();
        WordLists() = WordListState{};
        SpeechBudget() = SpeechBudgetState{};
        Party::Get() = Party{};
    }

    // The 0xAD messages sent, as (type byte, text): plain form UTF-16, keyword form UTF-8.
    struct Said {
        uint8_t typeByte;
        std::string text;
    };
    // The keyword form packs 12-bit values, the keyword count first. They fill (12 * (count + 1) +
    // 4) / 8 bytes, rounded up: one keyword takes 3, so the text starts at byte 15; two take 5, so
    // it starts at 17.
    std::vector<Said> SaidLines() const {
        std::vector<Said> out;
        for (const auto& m : server.WithId(0xAD)) {
            Said s{m[3], {}};
            if (m[3] & 0xC0) {
                const size_t count = ((m[12] << 8) | m[13]) >> 4;
                for (size_t i = 12 + (12 * (count + 1) + 4) / 8; i < m.size() && m[i]; ++i) s.text += char(m[i]);
            } else {
                for (size_t i = 12; i + 1 < m.size() && (m[i] || m[i + 1]); i += 2) s.text += char(m[i + 1]);
            }
            out.push_back(s);
        }
        return out;
    }
    // Newest first, as the list is followed through `older`; a null speaker selects the system
    // lines.
    std::vector<std::string> BarkTexts(const CObj* speaker) const {
        std::vector<std::string> out;
        for (const CBarkGump* g = speaker ? NewestTextOver(speaker) : SystemBarkList(); g; g = g->older) {
            if (g->IsEightBit()) {
                out.push_back(g->text);
            } else {
                std::string t;
                for (const char16_t* p = g->wideText.GetText(); p && *p; ++p) t += static_cast<char>(*p & 0x7F);
                out.push_back(t);
            }
        }
        return out;
    }
    void Type(const std::string& text) {
        // The cast keeps bytes above 127 from turning into negative key codes.
        for (char c : text) input->OnChar(static_cast<unsigned char>(c));
    }

    qxtest::FakeClock clock{100000};
    qxtest::SentToServer server;
    qxtest::ScopedJournalFonts fonts;
    std::optional<qxtest::WindowArt> art;
    CPlayerMobile* player = nullptr;
    CInputWindow* input = nullptr;
};

}  // namespace chattest
