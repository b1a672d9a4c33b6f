// Item properties and spells in the running client: the whole program starts on a generated
// install against the loopback test shard, logs in, and has the shard lay a spellbook beside the
// player with its property list and its spells. The tooltip and property texts are built from
// the real cache, the book's spells read from the object the object manager made; the book
// request goes through the window procedure's command, and a cast reaches the shard.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "core/wide_string.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/shard_props.h"
#include "testshard/test_shard.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(40);

std::string Narrow(const CWideString& w) {
    std::string s;
    for (int32_t i = 0; i < w.GetLength(); ++i) s += static_cast<char>(*w.at(i));
    return s;
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool isSpellbook = false;
    std::string tooltip, properties;
    std::vector<int32_t> spells;
    std::string spellName;
};

class LiveProps : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }
    bool ShardNoted(const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.note == note) return true;
        return false;
    }
};

TEST_F(LiveProps, APropertyListBecomesTooltipTextAndCastsReachTheShard) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::LoginChoices choices;
    enum class Phase { TypeLogin, WaitWorld, WaitBook, WaitRequests, Done };
    Phase phase = Phase::TypeLogin;
    int pass = 0;
    const std::string bookSerial = std::to_string(testshard::kPropsBook);

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxp::TranslateMouseMove(630, 470);
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitWorld;
            return;
        case Phase::WaitWorld:
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (!CApp::state().inWorld || !CObjectManager::GetPlayer()) return;
            seen.entered = true;
            shard->RequestProps();
            phase = Phase::WaitBook;
            return;
        case Phase::WaitBook: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CDynamicObj* book = CObjectManager::FindObject(testshard::kPropsBook);
            if (!book || CItemPropertyCache::CountProperties(testshard::kPropsBook) == 0) return;
            seen.isSpellbook = book->IsSpellbook();
            if (!seen.isSpellbook || static_cast<CSpellbookObj*>(book)->spellIds.empty()) return;
            seen.spells = static_cast<CSpellbookObj*>(book)->spellIds;
            CWideString text;
            CItemPropertyCache::BuildTooltip(testshard::kPropsBook, text, true, false);
            seen.tooltip = Narrow(text);
            CItemPropertyCache::BuildPropertyList(testshard::kPropsBook, text, false, false);
            seen.properties = Narrow(text);
            seen.spellName = GetSpellName(seen.spells.back());
            // The book command as the menu or its key gives it, then a cast from the book.
            qxp::PostMessage(qxp::WM_COMMAND, kCmdOpenSpellbook);
            CastSpell(seen.spells.back(), testshard::kPropsBook, 1);
            phase = Phase::WaitRequests;
            return;
        }
        case Phase::WaitRequests:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!ShardNoted("open spellbook 1") || !ShardNoted("cast spell 29 from book " + bookSerial)) return;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.isSpellbook);
    EXPECT_EQ(seen.tooltip, "<CENTER>Spellbook</CENTER>");
    EXPECT_NE(seen.properties.find("Weight: 3 Stones<BR>"), std::string::npos) << seen.properties;
    EXPECT_NE(seen.properties.find("Strength Requirement 60"), std::string::npos) << seen.properties;
    EXPECT_EQ(seen.spells, (std::vector<int32_t>{1, 3, 4, 29}));
    EXPECT_EQ(seen.spellName, "Greater Heal");
    EXPECT_TRUE(ShardNoted("open spellbook 1"));
    EXPECT_TRUE(ShardNoted("cast spell 29 from book " + bookSerial));
}

}  // namespace
