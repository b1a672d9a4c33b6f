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
#include "support/scenario.h"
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
    qxtest::Scenario s;
    const std::string bookSerial = std::to_string(testshard::kPropsBook);
    auto book = [] { return CObjectManager::FindObject(testshard::kPropsBook); };

    s.LogIn({630, 470});
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] {
               seen.entered = true;
               shard->RequestProps();
           });
    s.Step("the book's properties",
           qxtest::Network("the spellbook with its properties and spells",
                           [&] {
                               CDynamicObj* b = book();
                               if (!b || CItemPropertyCache::CountProperties(testshard::kPropsBook) == 0) return false;
                               seen.isSpellbook = b->IsSpellbook();
                               return seen.isSpellbook && !static_cast<CSpellbookObj*>(b)->spellIds.empty();
                           }),
           [&] {
               seen.spells = static_cast<CSpellbookObj*>(book())->spellIds;
               CWideString text;
               CItemPropertyCache::BuildTooltip(testshard::kPropsBook, text, true, false);
               seen.tooltip = Narrow(text);
               CItemPropertyCache::BuildPropertyList(testshard::kPropsBook, text, false, false);
               seen.properties = Narrow(text);
               seen.spellName = GetSpellName(seen.spells.back());
               // The book command as the menu or its key gives it, then a cast from the book.
               qxp::PostMessage(qxp::WM_COMMAND, kCmdOpenSpellbook);
               CastSpell(seen.spells.back(), testshard::kPropsBook, 1);
           });
    s.Step("the requests", qxtest::Network("the shard noting the book opened and the cast", [&] {
               return ShardNoted("open spellbook 1") && ShardNoted("cast spell 29 from book " + bookSerial);
           }));
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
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
