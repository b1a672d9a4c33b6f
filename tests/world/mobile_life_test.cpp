// A mobile's life as the shard tells it, the shard's own messages fed through the client's
// handlers: a fight that ends in a death and a corpse, a step that cuts an action short, the
// mobile going out of range or being deleted while its death still plays, and the windows that
// showed it (its status bar, the amount window of a pile).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "gumps/party.h"
#include "gumps/status_gump.h"
#include "net/message_length_table.h"
#include "net/packet_manager.h"
#include "support/objmgr_fixture.h"
#include "testshard/shard_world.h"
#include "world/anim_data.h"
#include "world/anim_lists.h"
#include "world/mobile_motion.h"

namespace {

using objmgrtest::kCentre;
using objmgrtest::kPlayerSerial;
using testshard::ShardWorld;
using testshard::WireMessage;

constexpr uint32_t kGuard = ShardWorld::kGuard;
constexpr uint32_t kMarkedGuard = kGuard | CObjectManager::kDeadMarkBit;
constexpr uint32_t kCorpse = ShardWorld::kFirstCorpse;

class MobileLife : public objmgrtest::ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        AnimInfoTable::SetDefaults();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        Party::Clear();
        shard = std::make_unique<ShardWorld>(kPlayerSerial, kCentre, kCentre, 0, 0);
        // The town as the shard describes it, less the player (the fixture placed it).
        for (const WireMessage& m : shard->Populate()) {
            if (m[0] == 0x20) continue;
            if (m[0] == 0x78 && Serial(m) == kPlayerSerial) continue;
            Feed(m);
        }
    }
    void TearDown() override {
        Party::Clear();
        AnimationLists::Clear();
        PacketManager::shutdown();
        ObjMgrTest::TearDown();
    }

    // The serial a message is about (0x1A marks a following amount with bit 31).
    static uint32_t Serial(const WireMessage& m) {
        const size_t at = IsVariableLengthId(m[0]) ? 3 : 1;
        const uint32_t serial =
            uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
        return m[0] == 0x1A ? serial & 0x7FFFFFFF : serial;
    }
    // One message as the dispatcher hands it to its handler (a variable id's length in host
    // order).
    static void Feed(WireMessage m) {
        if (m.size() >= 3 && IsVariableLengthId(m[0])) {
            const uint16_t n = static_cast<uint16_t>((m[1] << 8) | m[2]);
            std::memcpy(m.data() + 1, &n, 2);
        }
        const PacketManager::Entry& e = PacketManager::GetEntry(m[0]);
        if (e.handler != nullptr) e.handler(m.data());
    }
    // The shard's fight with the guard, swing by swing, up to the first message of `stopAt`
    // (not fed) or the end of the fight; the rest of the death's messages are returned.
    std::vector<WireMessage> FightUntil(uint8_t stopAt) {
        std::string note;
        for (const WireMessage& m : shard->OnAttack(kGuard, note)) Feed(m);
        std::vector<WireMessage> rest;
        for (uint64_t now = 1; now < 20000 && CObjectManager::FindObject(kGuard) != nullptr; now += 100) {
            for (const WireMessage& m : shard->Tick(now)) {
                if (!rest.empty() || m[0] == stopAt)
                    rest.push_back(m);
                else
                    Feed(m);
            }
            if (!rest.empty()) break;
        }
        return rest;
    }
    CMobile* Marked() {
        CDynamicObj* o = CObjectManager::FindObject(kMarkedGuard);
        return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    static WireMessage UpdateRange(uint8_t range) { return {0xC8, range}; }

    std::unique_ptr<ShardWorld> shard;
};

// The death's messages as the shard sends them: 0xAF (the fall, naming the corpse), the corpse,
// its clothes, 0x89, the delete of the dying mobile and the end of the fight.
TEST_F(MobileLife, ADeathThatLeavesTheWorldBeforeItsEndStillShowsTheCorpseWhenItComesAgain) {
    const std::vector<WireMessage> death = FightUntil(0xAF);
    ASSERT_FALSE(death.empty()) << "the shard's fight ended in a death";
    WireMessage corpseMessage;
    for (const WireMessage& m : death) {
        Feed(m);
        if (m[0] == 0x1A && Serial(m) == kCorpse) corpseMessage = m;
    }
    ASSERT_FALSE(corpseMessage.empty());
    ASSERT_NE(Marked(), nullptr) << "the guard plays its fall";
    ASSERT_TRUE(HasCorpseLink(kCorpse, 0)) << "the corpse waits for the fall";

    // The shard shrinks the update range before the fall ends: the falling guard and its corpse
    // go out of range together.
    Feed(UpdateRange(1));
    EXPECT_EQ(Marked(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kCorpse), nullptr);
    EXPECT_EQ(CorpseLinks::Count(), 0) << "a mobile that goes takes its pending death with it";

    // Back in range, the shard sends the corpse again: it is drawn.
    Feed(UpdateRange(18));
    Feed(corpseMessage);
    CDynamicObj* corpse = CObjectManager::FindObject(kCorpse);
    ASSERT_NE(corpse, nullptr);
    EXPECT_FALSE(HasCorpseLink(kCorpse, 0)) << "nothing hides the corpse";
    EXPECT_NE(corpse->inList, 0) << "the corpse is on its draw cell";
}

TEST_F(MobileLife, ADyingMobileThatIsReleasedHandsOverToItsCorpseAsItFell) {
    for (const WireMessage& m : FightUntil(0xAF)) Feed(m);
    CMobile* falling = Marked();
    ASSERT_NE(falling, nullptr);
    const uint8_t facing = falling->direction & 7;
    CDynamicObj* corpse = CObjectManager::FindObject(kCorpse);
    ASSERT_NE(corpse, nullptr);
    // The relogin clears the world around the player while the guard still falls.
    falling->Unlink();
    falling->Release();
    EXPECT_EQ(CorpseLinks::Count(), 0);
    EXPECT_EQ(corpse->direction, facing) << "the fall variant the shard sent, facing as the guard fell";
}

TEST_F(MobileLife, AStepEndsTheActionAndTheAnimationListLetsGo) {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kLoopMobile);
    ASSERT_NE(o, nullptr);
    auto* walker = static_cast<CMobile*>(o);
    // The shard makes the walker gesture (0x6E), then walks it on (0x77) before the gesture ends.
    Feed(WireMessage{0x6E, 0, 0, 0x20, 0x01, 0, 16, 0, 7, 0, 1, 0, 0, 0});
    ASSERT_EQ(walker->actionActive, 1);
    ASSERT_TRUE(AnimationLists::IsOnList(walker));
    bool stepped = false;
    for (uint64_t now = 1; now < 5000 && !stepped; now += 100)
        for (const WireMessage& m : shard->Tick(now)) {
            Feed(m);
            stepped = stepped || (m[0] == 0x77 && Serial(m) == ShardWorld::kLoopMobile);
        }
    ASSERT_TRUE(stepped);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(walker->actionActive, 0);
    EXPECT_FALSE(AnimationLists::IsOnList(walker)) << "no frames turn for an action no longer shown";
    EXPECT_EQ(walker->GetActionAnimation(), -1);
}

TEST_F(MobileLife, AStepThatCutsADeathShortHandsTheMobileOverToItsCorpse) {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kLoopMobile);
    ASSERT_NE(o, nullptr);
    auto* walker = static_cast<CMobile*>(o);
    const uint32_t corpseSerial = 0x40001234;
    // A step still queued when the death message comes.
    CObjectManager::HandleMove(ShardWorld::kLoopMobile, walker->graphic, 0, 0, walker->x + 1, walker->y, walker->z, 2,
                               0, 0);
    ASSERT_GT(walker->queuedSteps, 0);
    Feed(WireMessage{0xAF, 0, 0, 0x20, 0x01, 0x40, 0, 0x12, 0x34, 0, 0, 0, 0});
    ASSERT_EQ(walker->dying, 1);
    Item(corpseSerial, CObjectManager::kCorpseGraphic, walker->x, walker->y);
    ASSERT_TRUE(HasCorpseLink(corpseSerial, 0));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(CObjectManager::FindObject(ShardWorld::kLoopMobile | CObjectManager::kDeadMarkBit), nullptr)
        << "the mobile went";
    EXPECT_FALSE(HasCorpseLink(corpseSerial, 0)) << "the corpse is shown";
    EXPECT_EQ(AnimationLists::Count(), 0);
}

// A mobile's status bar closes when the mobile leaves the world, unless it is the player's or a
// party member's (those keep showing the last numbers).
TEST_F(MobileLife, TheBarOfAMobileThatLeavesTheWorldCloses) {
    struct Case {
        const char* what;
        bool partyMember;
        bool barKept;
    };
    const Case cases[] = {{"a stranger", false, false}, {"a party member", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Party::Clear();
        if (c.partyMember) Party::Get().members[0].serial = kGuard;
        if (CObjectManager::FindObject(kGuard) == nullptr)
            for (const WireMessage& m : shard->Populate())
                if (m[0] == 0x78 && Serial(m) == kGuard) Feed(m);
        auto* guard = static_cast<CMobile*>(CObjectManager::FindObject(kGuard));
        ASSERT_NE(guard, nullptr);
        ASSERT_NE(CStatusGump::OpenFor(guard, StatusOpen::FromGumpManager), nullptr);
        CStatusGump* own = CStatusGump::OpenFor(player, StatusOpen::FromGumpManager);
        ASSERT_NE(own, nullptr);
        Feed(WireMessage{0x1D, 0, 0, 0x20, 0x02});
        EXPECT_EQ(CObjectManager::FindObject(kGuard), nullptr);
        EXPECT_EQ(CStatusGump::FindBySerial(kGuard) != nullptr, c.barKept);
        EXPECT_EQ(CStatusGump::FindBySerial(kPlayerSerial), own) << "the player's own sheet stays";
        delete CStatusGump::FindBySerial(kGuard);
        delete own;
    }
}

TEST_F(MobileLife, AMobileReleasedWhileTheBarIsOpenClosesItsBarEvenWhenDying) {
    auto* guard = static_cast<CMobile*>(CObjectManager::FindObject(kGuard));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(CStatusGump::OpenFor(guard, StatusOpen::FromGumpManager), nullptr);
    for (const WireMessage& m : FightUntil(0xAF)) Feed(m);
    ASSERT_NE(Marked(), nullptr);
    EXPECT_NE(CStatusGump::FindBySerial(kGuard), nullptr) << "the bar stays while the guard falls";
    for (int frame = 0; frame < 100 && Marked() != nullptr; ++frame) AnimationLists::StepAnimations();
    EXPECT_EQ(Marked(), nullptr) << "the fall ended";
    EXPECT_EQ(CStatusGump::FindBySerial(kGuard), nullptr) << "the bar went with the guard";
}

TEST_F(MobileLife, ThePilesAmountWindowClosesWhenThePileLeavesItsPlace) {
    worldtest::ObjectWorld::Item(objmgrtest::kCoins, kTileStackable, 1);
    CDynamicObj* pile = Item(0x40000900, objmgrtest::kCoins, kCentre + 1, kCentre, 0, 40);
    ASSERT_NE(pile, nullptr);
    ASSERT_TRUE(HandWindows::Current().OpenAmountWindow(pile));
    ASSERT_NE(pile->amountGump, nullptr);
    // The shard moves the pile (0x1A again, elsewhere): the window for the old place goes.
    Item(0x40000900, objmgrtest::kCoins, kCentre + 2, kCentre, 0, 40);
    EXPECT_EQ(pile->amountGump, nullptr);
    bool stackOpen = false;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) stackOpen |= g->IsStackGump();
    EXPECT_FALSE(stackOpen);
}

}  // namespace
