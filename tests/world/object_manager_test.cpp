// The object manager driven through its entry points: creation, moves, the class chosen at
// creation, deletion, the facet wrap, out-of-range items, pick-up and drop with the messages
// they send, clearing the world, and the server messages it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/journal_lines.h"
#include "app/app.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "world/static_draw.h"
#include "gumps/bark_gump.h"
#include "mkdata/write_language.h"
#include "world/anim_lists.h"
#include "support/report_capture.h"
#include "support/objmgr_fixture.h"
#include "net/network.h"
#include "support/queued_messages.h"
#include "world/path_finding.h"
#include "support/fake_clock.h"
#include "support/flat_ground.h"
#include "world/anim_data.h"
#include "world/mobile_motion.h"
#include "world/obj_pools.h"
#include "gumps/overhead_text.h"
#include "gumps/window_handles.h"
#include "world/targeting.h"

namespace {

using namespace objmgrtest;

// The fixture's Item takes serial, graphic, x, y, z, amount and hue, in that order. Later tests
// leave off the trailing ones and rely on the fixture's defaults.
TEST_F(ObjMgrTest, AWorldItemIsCreatedPlacedAndFoundBySerial) {
    CDynamicObj* o = Item(0x40000001, kPlain, kCentre + 2, kCentre - 1, 5, 1, 33);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->IsContainer());
    EXPECT_EQ(o->x, kCentre + 2);
    EXPECT_EQ(o->y, kCentre - 1);
    EXPECT_EQ(o->z, 5);
    EXPECT_EQ(o->hue, 33);
    EXPECT_EQ(o->drawHue, 33);
    EXPECT_FALSE(o->detached);
    EXPECT_TRUE(o->inList);
    // A newly placed object goes to the end of the placed list, behind the player that the fixture
    // put there first.
    EXPECT_EQ(WorldLists::placed.tail, o);
    // An object covers the levels from its z up to, but not including, z plus height. At z 5 with
    // height 2 a lookup at 6 still hits and one at 7 misses.
    EXPECT_EQ(CObjectManager::FindObjectAt(kCentre + 2, kCentre - 1, 6), o);
    EXPECT_EQ(CObjectManager::FindObjectAt(kCentre + 2, kCentre - 1, 7), nullptr) << "height 2: z 5 and 6";
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
}

// GroundDropZ begins with the object it is given and follows the cell's draw order downward. The
// first object that is a surface gives its top, one that blocks refuses the drop, and one that is
// neither is passed over. With nothing left below, the ground's z is the answer.
TEST_F(ObjMgrTest, AGroundDropFallsThroughWhatHoldsNothingToTheFirstSurfaceBelow) {
    // A cup standing on a table (a surface 3 high at z 5); a candle on a wall; a lone cup.
    CDynamicObj* table = Item(0x40000301, kRoof, kCentre + 1, kCentre, 5);
    CDynamicObj* cup = Item(0x40000302, kPlain, kCentre + 1, kCentre, 8);
    CDynamicObj* wall = Item(0x40000303, kWall, kCentre + 2, kCentre, 0);
    CDynamicObj* candle = Item(0x40000304, kPlain, kCentre + 2, kCentre, 20);
    CDynamicObj* lone = Item(0x40000305, kPlain, kCentre + 3, kCentre, 7);
    for (CDynamicObj* o : {table, cup, wall, candle, lone}) ASSERT_TRUE(o != nullptr && o->inList);
    // The drop search depends on this order within the cell, so the links are checked first. If
    // they were wrong, the z checks below would fail for a misleading reason.
    ASSERT_EQ(cup->prev, table) << "the table is drawn just below the cup in their cell";
    ASSERT_EQ(candle->prev, wall);

    int32_t z = -1;
    EXPECT_TRUE(GroundDropZ(cup, z));
    EXPECT_EQ(z, 8) << "on the table's top, not on the ground under it";
    // The starting object counts too: asked about the table itself, the search answers the table's
    // own top, 5 + 3 = 8, and not the ground at 0.
    EXPECT_TRUE(GroundDropZ(table, z));
    EXPECT_EQ(z, 8);
    EXPECT_FALSE(GroundDropZ(candle, z)) << "the wall under the candle refuses the drop";
    EXPECT_FALSE(GroundDropZ(wall, z));
    EXPECT_TRUE(GroundDropZ(lone, z));
    EXPECT_EQ(z, 0) << "nothing below holds it";
}

TEST_F(ObjMgrTest, TheClassFollowsGraphicAndTileDataAtCreationOnly) {
    struct Case {
        uint16_t graphic;
        bool container, corpse, map, spellbook;
    };
    // The flags are not exclusive. A corpse is also a container, and so is a spellbook, while a
    // map is not a container.
    const Case cases[] = {
        {kPlain, false, false, false, false},  {kChest, true, false, false, false}, {8198, true, true, false, false},
        {kMapItem, false, false, true, false}, {3834, true, false, false, true},    {3643, true, false, false, true},
    };
    // Each case needs a serial of its own. With a repeated serial the second Item call would
    // update the first object, and that object would keep the class of the first case.
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        CDynamicObj* o = Item(++serial, c.graphic);
        ASSERT_NE(o, nullptr) << c.graphic;
        EXPECT_EQ(o->IsContainer(), c.container) << c.graphic;
        EXPECT_EQ(o->IsCorpse(), c.corpse) << c.graphic;
        EXPECT_EQ(o->IsMap(), c.map) << c.graphic;
        EXPECT_EQ(o->IsSpellbook(), c.spellbook) << c.graphic;
    }
    // A plain item that now names a container graphic keeps its class.
    CDynamicObj* plain = Item(0x40000200, kPlain);
    // The serial is already known, so this call takes the update path: the same object comes back
    // with a new graphic, and its class is not chosen again.
    CDynamicObj* again = Item(0x40000200, kChest);
    EXPECT_EQ(again, plain);
    EXPECT_FALSE(again->IsContainer());
    EXPECT_EQ(again->graphic, kChest);
}

TEST_F(ObjMgrTest, AnItemUpdateMovesTheItem) {
    CDynamicObj* o = Item(0x40000001, kPlain, kCentre + 1, kCentre);
    // HandleMove serves items and mobiles alike. Here the fourth argument ends up as the amount
    // and the last as the server flags; for a mobile the eighth carries the direction and the
    // running bit.
    CObjectManager::HandleMove(0x40000001, kPlain, 0, 4, kCentre - 3, kCentre + 2, 7, 0, 0, 0x20);
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), o);
    EXPECT_EQ(o->x, kCentre - 3);
    EXPECT_EQ(o->y, kCentre + 2);
    EXPECT_EQ(o->z, 7);
    EXPECT_EQ(o->amount, 4);
    EXPECT_EQ(o->serverFlags, 0x20);
    // Moving an item takes it out of the placed list and links it in again. A count of 3 would
    // mean that the old link had stayed behind.
    EXPECT_EQ(WorldLists::placed.count, 2) << "the player and the item, each once";
}

TEST_F(ObjMgrTest, MobileUpdatesQueueStepsAndAFifthJumps) {
    // 0x82 is the running bit 0x80 plus direction 2. The two parts are stored in separate fields.
    CMobile* m = Mobile(0x00000200, 400, kCentre + 1, kCentre, 0, 0x82);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->direction, 2) << "running bit taken off the direction";
    EXPECT_EQ(m->running, 1);
    EXPECT_EQ(m->queuedSteps, 0) << "the creating update matches the state";

    // The same update again queues nothing; a step does.
    CObjectManager::HandleMove(0x200, 400, 0, 0, kCentre + 1, kCentre, 0, 0x82, 0, 0);
    EXPECT_EQ(m->queuedSteps, 0);
    // The loop sends x kCentre + 2 and then kCentre + 3. Each differs from the last known step, so
    // each takes one place in the queue.
    for (int i = 1; i <= 2; ++i) CObjectManager::HandleMove(0x200, 400, 0, 0, kCentre + 1 + i, kCentre, 0, 2, 0, 0);
    EXPECT_EQ(m->queuedSteps, 2);
    // An update equal to the last queued step queues nothing.
    CObjectManager::HandleMove(0x200, 400, 0, 0, kCentre + 3, kCentre, 0, 2, 0, 0);
    EXPECT_EQ(m->queuedSteps, 2);
    for (int i = 3; i <= 4; ++i) CObjectManager::HandleMove(0x200, 400, 0, 0, kCentre + 1 + i, kCentre, 0, 2, 0, 0);
    EXPECT_EQ(m->queuedSteps, 4);
    // Queued steps leave the position alone. The mobile stays on its first tile until the movement
    // pass takes the steps, and no such pass runs in this test.
    EXPECT_EQ(m->x, kCentre + 1);

    // A fifth update: the mobile jumps there and the queue empties.
    CObjectManager::HandleMove(0x200, 400, 0, 0, kCentre + 7, kCentre + 1, 3, 4, 0, 0);
    // The queue holds four steps. One more means that the mobile has fallen too far behind, so the
    // waiting steps are thrown away and the fifth position is applied directly.
    EXPECT_EQ(m->queuedSteps, 0);
    EXPECT_EQ(m->x, kCentre + 7);
    EXPECT_EQ(m->y, kCentre + 1);
    EXPECT_EQ(m->z, 3);
    EXPECT_EQ(m->direction, 4);
    EXPECT_EQ(m->stepsLeft, 1);
}

TEST_F(ObjMgrTest, PositionsAcrossTheWrapSeamComeNextToTheCentre) {
    // Facet 0 is 6144 tiles wide; with the centre at x 5 an item at x 6140 lies at x -4.
    world.view.CenterOn(5, 100);
    // The player moves along with the view, since objects are kept or dropped by their distance
    // from the player. After the wrap the item is 5 - (-4) = 9 tiles away and stays; unwrapped it
    // would be thousands of tiles off.
    player->MoveTo(5, 100, 0);
    CDynamicObj* o = Item(0x40000001, kPlain, 6140, 100);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x, -4);
}

TEST_F(ObjMgrTest, ANewItemOutsideTheUpdateRangeIsReleasedAgain) {
    // The live count is compared as well as the returned pointer, because an object that was
    // refused but never given back to the pool would still return null.
    const int32_t live = ObjPools::Items().live;
    EXPECT_EQ(Item(0x40000001, kPlain, kCentre + 19, kCentre), nullptr);
    EXPECT_EQ(ObjPools::Items().live, live);
    // The limit is inclusive: 18 tiles away is kept, 19 is not.
    EXPECT_NE(Item(0x40000002, kPlain, kCentre + 18, kCentre), nullptr);
}

TEST_F(ObjMgrTest, ShrinkingTheRangeDropsWhatLiesOutside) {
    CDynamicObj* near = Item(0x40000001, kChest, kCentre + 3, kCentre);
    Item(0x40000002, kChest, kCentre + 10, kCentre);
    ASSERT_NE(CObjectManager::AddToContainer(0x40000003, kPlain, 0, 1, 5, 5, 0x40000002, 0), nullptr);
    // The new range lies between the two chests, at 3 and 10 tiles. The objects outside are gone
    // when this call returns, with no movement pass in between.
    SetUpdateRangeFromServer(6);
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), near);
    EXPECT_EQ(CObjectManager::FindObject(0x40000002), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000003), nullptr) << "contents go with their container";
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
}

TEST_F(ObjMgrTest, AnObjectFailingValidationIsSkippedAndReportedNeverReleased) {
    CDynamicObj* far = Item(0x40000001, kPlain, kCentre + 12, kCentre);
    ASSERT_NE(far, nullptr);
    // SetViewRange only stores the number and releases nothing by itself. That leaves the far item
    // in the list, out of range, for the test to break.
    player->SetViewRange(5);
    far->validity = 0;  // a broken object in the list
    const int32_t live = ObjPools::Items().live;
    qxtest::ReportCapture reports;
    CObjectManager::DropOutOfRangeObjects();
    EXPECT_TRUE(reports.contains("UpdateMovement: either pointer 'pObj' is not valid"));
    EXPECT_EQ(ObjPools::Items().live, live);
    // Making the same object valid again shows that the skip left it linked: the next sweep finds
    // it in the list and releases it as usual.
    far->validity = CDrawItem::kValid;
    CObjectManager::DropOutOfRangeObjects();
    EXPECT_EQ(ObjPools::Items().live, live - 1);
}

TEST_F(ObjMgrTest, DeleteReleasesAnItemButNeverThePlayer) {
    Item(0x40000001, kPlain);
    EXPECT_TRUE(CObjectManager::DeleteObject(0x40000001));
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), nullptr);
    // A serial that is no longer known gives false, so a repeated delete does no harm.
    EXPECT_FALSE(CObjectManager::DeleteObject(0x40000001));

    qxtest::ReportCapture reports;
    // The player is refused with a report and stays usable. Other code holds on to the player
    // pointer, as this fixture does, so releasing it would leave those pointers dangling.
    EXPECT_FALSE(CObjectManager::DeleteObject(kPlayerSerial));
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_TRUE(player->IsValid());
    EXPECT_TRUE(reports.contains("delete the player"));
}

// Lookups by serial go through an index that must always answer what a walk of the object
// list from its front answers, whatever comes, goes, is reused from the pool or changes serial,
// including two objects that share a serial.
TEST_F(ObjMgrTest, FindingBySerialAnswersAsAWalkOfTheListWould) {
    // This is the reference answer: the first match from the front of the list. When several
    // objects share a serial, the one nearest the front wins, and the index has to agree with
    // that.
    auto walk = [](uint32_t serial) -> CDynamicObj* {
        for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext)
            if (o->serial == serial) return o;
        return nullptr;
    };
    // With only five serials for all objects, duplicates are the normal case here and not a rare
    // one.
    const uint32_t serials[] = {0x40000001, 0x40000002, 0x40000003, 0x40000004, 0x40000005};
    std::vector<CDynamicObj*> alive;
    // The fixed seed makes each run take the same steps, so a failure at a given step number can
    // be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper half of the seed is used because the low bits of such a generator repeat after
        // very short cycles.
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        // Of ten values, 0 to 3 create, 4 to 6 release and 7 to 9 change a serial. Creation
        // outweighs release by about one object in ten steps, so the population grows to roughly
        // 200. An empty list forces a creation, which also keeps the modulo below from dividing by
        // zero.
        const uint32_t what = next(10);
        if (what < 4 || alive.empty()) {
            // New objects come from the item pool, so freed slots are reused.
            alive.push_back(NewDynamicObj(serials[next(5)], kPlain, 0));
        } else if (what < 7) {
            const size_t i = next(static_cast<uint32_t>(alive.size()));
            alive[i]->Release();
            // The pointer has to leave the vector with the release, because the pool may hand the
            // same slot to a later object.
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            CDynamicObj* o = alive[next(static_cast<uint32_t>(alive.size()))];
            // The object passes its own graphic back in, so only the serial changes. The index
            // must drop the old serial and may have to uncover another object that shares it.
            o->SetIdentity(serials[next(5)], o->graphic, 0);
        }
        // All five serials are checked after every step, not just the one that changed, because an
        // operation on one serial must not disturb the answer for another.
        for (uint32_t s : serials)
            ASSERT_EQ(CObjectManager::FindObject(s), walk(s)) << "step " << step << ", serial " << std::hex << s;
    }
    for (CDynamicObj* o : alive) o->Release();
    for (uint32_t s : serials) EXPECT_EQ(CObjectManager::FindObject(s), nullptr);
}

TEST_F(ObjMgrTest, DeathHandsTheMobileOverToItsCorpse) {
    CMobile* m = Mobile(0x00000300, 400, kCentre + 2, kCentre, 0, 3);
    ASSERT_NE(m, nullptr);
    PlayDeath(m, 0x40000300, true);
    // The dying mobile keeps its number with the top bit set: 0x300 becomes 0x80000300. That frees
    // the old serial, so a delete from the server cannot cut the death action short.
    EXPECT_EQ(m->serial, 0x80000300u);
    EXPECT_EQ(m->dying, 1);
    EXPECT_EQ(m->action.id, 21) << "a human falls with action 21";
    EXPECT_EQ(m->actionActive, 1);
    EXPECT_EQ(CObjectManager::FindObject(0x300), nullptr) << "no longer found by its old serial";
    EXPECT_FALSE(CObjectManager::DeleteObject(0x300));
    // The link is stored by corpse serial, before any such object exists. Zero as the second
    // argument leaves the mobile out of the search.
    EXPECT_TRUE(HasCorpseLink(0x40000300, 0));
    EXPECT_EQ(FindLinkedCorpse(0x80000300), nullptr) << "the corpse has not arrived";

    CDynamicObj* corpse = Item(0x40000300, 8198, kCentre + 2, kCentre);
    ASSERT_NE(corpse, nullptr);
    // Nothing but the serial ties the two together: as soon as an object with the announced corpse
    // serial exists, the link leads to it.
    EXPECT_EQ(FindLinkedCorpse(0x80000300), corpse);

    // The death action plays frame by frame on the animation list; when it ends the link
    // resolves and the mobile goes.
    ASSERT_TRUE(AnimationLists::IsOnList(m));
    // The bound of 100 frames turns a death that never ends into a failed check below instead of
    // an endless loop.
    for (int frame = 0; frame < 100 && CorpseLinks::Count() != 0; ++frame) AnimationLists::StepAnimations();
    EXPECT_EQ(CorpseLinks::Count(), 0);
    EXPECT_EQ(AnimationLists::Count(), 0);
    EXPECT_EQ(CObjectManager::FindObject(0x80000300), nullptr);
    // The corpse takes over the direction the mobile had, 3. PlayDeath was called with true here;
    // with false, bit 7 is set as well, as the next test shows with 0x80 | 3.
    EXPECT_EQ(corpse->direction, 3) << "fall variant keeps bit 7 clear";
}

// War mode asked for just after a kill (Tab released) frees the pending deaths while the dying
// mobile still falls: each corpse is shown at once, and the mobile still goes when its action
// ends instead of standing up again beside its corpse where no later message can reach it.
TEST_F(ObjMgrTest, AWarModeRequestDuringADeathStillEndsTheMobile) {
    enum class Corpse { BeforeTheRequest, AfterTheRequest, None };
    struct Case {
        const char* what;
        Corpse corpse;
    };
    const Case cases[] = {{"corpse before the request", Corpse::BeforeTheRequest},
                          {"corpse after the request", Corpse::AfterTheRequest},
                          {"no corpse announced", Corpse::None}};
    uint32_t serial = 0x700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++serial;
        // The conditional binds more loosely than the bitwise or, so this reads as 0, or else
        // 0x40000000 with the serial added: 0x701 gives corpse serial 0x40000701. Zero stands for
        // no announced corpse.
        const uint32_t corpseSerial = c.corpse == Corpse::None ? 0 : 0x40000000u | serial;
        // This is the serial the mobile carries once PlayDeath has marked it, and the only one by
        // which it can still be found.
        const uint32_t marked = serial | CObjectManager::kDeadMarkBit;
        CMobile* m = Mobile(serial, 400, kCentre + 2, kCentre, 0, 3);
        ASSERT_NE(m, nullptr);
        PlayDeath(m, corpseSerial, false);
        CDynamicObj* corpse = nullptr;
        if (c.corpse == Corpse::BeforeTheRequest) corpse = Item(corpseSerial, 8198, kCentre + 2, kCentre);

        // Freeing drops the links at once but must not release the mobile. The animation still has
        // to play, and its end is now what removes the mobile.
        FreeMarkedMobiles();
        EXPECT_EQ(CorpseLinks::Count(), 0);
        if (corpse != nullptr) {
            EXPECT_EQ(corpse->direction, 0x80 | 3) << "the corpse lies as the mobile fell";
        }
        // The death plays on.
        EXPECT_EQ(CObjectManager::FindObject(marked), m);
        EXPECT_TRUE(AnimationLists::IsOnList(m));
        if (c.corpse == Corpse::AfterTheRequest) corpse = Item(corpseSerial, 8198, kCentre + 2, kCentre);
        if (corpse != nullptr) {
            // The corpse arrives after its link was dropped. If it were linked again, it would
            // wait for a death that nothing resolves any more.
            EXPECT_FALSE(HasCorpseLink(corpseSerial, 0)) << "nothing hides the corpse";
        }

        // The loop watches the animation list and not the link count, as the earlier test does,
        // because the links are already gone at this point.
        for (int frame = 0; frame < 100 && AnimationLists::Count() != 0; ++frame) AnimationLists::StepAnimations();
        EXPECT_EQ(AnimationLists::Count(), 0);
        EXPECT_EQ(CObjectManager::FindObject(marked), nullptr) << "the mobile went with its death action";
        // The server's delete of the dead mobile finds nothing left to remove.
        EXPECT_FALSE(CObjectManager::DeleteObject(serial));
        if (corpse != nullptr) {
            EXPECT_EQ(CObjectManager::FindObject(corpseSerial), corpse);
        }
    }
}

// The body selects the kind of creature and the last PlayDeath argument selects one of its two
// death actions. Human body 400 gets 22 with false here and 21 with true in the test of the corpse
// handover.
TEST_F(ObjMgrTest, DeathActionsByBodyType) {
    struct Case {
        uint16_t body;
        bool fall;
        int32_t action, frames;
    };
    // 1: monster, 150: sea creature, 200: animal, 400: human.
    const Case cases[] = {{1, true, 2, 5},   {1, false, 3, 5},    {150, true, 8, 15},
                          {200, true, 8, 5}, {200, false, 12, 5}, {400, false, 22, 5}};
    // Each case creates its own mobile under a new serial. PlayDeath marks the serial it is given,
    // so a mobile cannot serve for two cases.
    uint32_t serial = 0x500;
    for (const Case& c : cases) {
        CMobile* m = Mobile(++serial, c.body, kCentre + 1, kCentre);
        ASSERT_NE(m, nullptr);
        PlayDeath(m, 0, c.fall);
        EXPECT_EQ(m->action.id, c.action) << c.body;
        EXPECT_EQ(m->action.frameCount, c.frames) << c.body;
    }
    EXPECT_EQ(CorpseLinks::Count(), 0) << "no corpse serial, no link";
}

TEST_F(ObjMgrTest, TheServerCannotKillThePlayerAsAMobile) {
    qxtest::ReportCapture reports;
    PlayDeath(player, 0x40000900, false);
    // PlayDeath turns the player down before it marks the serial or adds a link, so neither trace
    // is left.
    EXPECT_EQ(player->serial, kPlayerSerial);
    EXPECT_EQ(CorpseLinks::Count(), 0);
    // Even a link naming the player's marked serial never releases it.
    AddCorpseLink(0x40000901, kPlayerSerial, 0, 0);
    // Resolving a link normally ends with the release of the mobile it names. This one names the
    // player, so that release must not happen.
    ResolveCorpseLinks(0x40000901, 0, false);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
}

TEST_F(ObjMgrTest, CorpseLinksAreBounded) {
    qxtest::ReportCapture reports;
    // Ten more links than fit are added. Corpse serials 0x40001000 to 0x40001009 are pushed out
    // again, which leaves 0x4000100a at index 0.
    for (uint32_t i = 0; i < CorpseLinks::kMaxLinks + 10; ++i) AddCorpseLink(0x40001000 + i, 0x80000000 | i, 0, 0);
    EXPECT_EQ(CorpseLinks::Count(), CorpseLinks::kMaxLinks);
    EXPECT_EQ(CorpseLinks::At(0)->corpseSerial, 0x40001000u + 10) << "the oldest went first";
    EXPECT_TRUE(reports.contains("the oldest is forgotten"));
    // An existing corpse serial answers its index and adds nothing.
    EXPECT_EQ(AddCorpseLink(0x40001000 + 11, 1, 0, 0), 1);
    // Since ten links were dropped, corpse serial 0x40001000 + 11 sits at index 11 - 10 = 1, and
    // that is the index the repeated call returned.
    EXPECT_EQ(CorpseLinks::Count(), CorpseLinks::kMaxLinks);
}

TEST_F(ObjMgrTest, PickingUpAPileAsksForTheAmountFirst) {
    CDynamicObj* coins = Item(0x40000001, kCoins, kCentre + 1, kCentre, 0, 10);
    ASSERT_NE(coins, nullptr);
    // An amount of 0 means that none has been chosen. For a pile of 10 this opens the amount gump;
    // for a single item, as in the tests further down, it picks the item up at once.
    CObjectManager::GetObject(coins, 0);
    // The pile stores a handle and not a pointer to the gump, so the window has to be looked up
    // through WindowHandles each time it is needed.
    ASSERT_NE(coins->amountGump, nullptr);
    EXPECT_TRUE(WindowHandles::Find(coins->amountGump)->IsStackGump());
    EXPECT_EQ(MouseManager::GetCapture(), WindowHandles::Find(coins->amountGump))
        << "it follows the mouse until the release";
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), coins);
    // Closing the window must also clear the handle kept in the pile, which the next check
    // confirms. The pile is then ready to ask again.
    delete WindowHandles::Find(coins->amountGump);
    EXPECT_EQ(coins->amountGump, nullptr);

    // The amount gump could not be made (no gump layer): reported, nothing else happens.
    CGumpManager::shutdown();
    qxtest::ReportCapture reports;
    CObjectManager::GetObject(coins, 0);
    EXPECT_TRUE(reports.contains("Prevented client crash"));
    EXPECT_TRUE(sent.empty());
    // The gump layer has to be back before the next pick-up, which creates a drag gump.
    CGumpManager::startup();

    // With an amount: the pick-up message goes and the object leaves at once.
    SetGameAreaHighlight(0x40000001);
    CObjectManager::GetObject(coins, 3);
    ASSERT_EQ(sent.size(), 1u);
    // The seven bytes are the id, four for the serial and two for the amount, both with the high
    // byte first.
    ASSERT_EQ(sent[0].size(), 7u);
    EXPECT_EQ(sent[0][0], 0x07);
    EXPECT_EQ(Be32(sent[0], 1), 0x40000001u);
    EXPECT_EQ(Be16(sent[0], 5), 3);
    // The object goes as a whole, although only 3 of its 10 coins were asked for. What is being
    // carried is from now on described by the drag state alone.
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), nullptr);
    const DragState& d = CObjectManager::GetDragState();
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.serial, 0x40000001u);
    EXPECT_EQ(d.amount, 3);
    EXPECT_EQ(d.graphic, kCoins);
    // The drag state also keeps the place the object was lifted from.
    EXPECT_EQ(d.x, kCentre + 1);
    ASSERT_NE(CDragGump::Current(), nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), CDragGump::Current());
    EXPECT_EQ(GameAreaHighlightSerial(), 0u) << "the game area's highlight goes with the picked-up pile";
}

TEST_F(ObjMgrTest, PickUpRemembersWhereTheObjectCameFrom) {
    // Worn on the player: mobile and layer.
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000010, kPlain, 5, kPlayerSerial, 0));
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000010), 0);
    EXPECT_EQ(CObjectManager::GetDragState().previousMobile, kPlayerSerial);
    EXPECT_EQ(CObjectManager::GetDragState().previousLayer, 5);
    // The layer slot has to be emptied with the pick-up, or it would go on pointing at a released
    // object.
    EXPECT_EQ(player->layers[5], nullptr);

    // In the player's backpack: the container, and the distance is the player's.
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000020, kBackpackG, 21, kPlayerSerial, 0));
    CObj* inPack = CObjectManager::AddToContainer(0x40000021, kPlain, 0, 1, 50, 60, 0x40000020, 0);
    ASSERT_NE(inPack, nullptr);
    // The item's own 50 and 60 are a place inside the container, not tiles. Range is therefore
    // judged by whoever wears the backpack, here the player, at distance 0.
    EXPECT_TRUE(IsInRange(inPack));
    CObjectManager::GetObject(inPack, 0);
    // Only the direct holder is remembered. The backpack is worn by the player, yet previousMobile
    // stays 0, because the item itself was not worn.
    EXPECT_EQ(CObjectManager::GetDragState().previousContainer, 0x40000020u);
    EXPECT_EQ(CObjectManager::GetDragState().previousMobile, 0u);
    EXPECT_EQ(SentIds(), (std::vector<uint8_t>{0x07, 0x07}));
}

TEST_F(ObjMgrTest, OnlyObjectsWithinReachArePickedUp) {
    // Four tiles are out of reach. The item used below lies two tiles away, so there only the wall
    // can stop the pick-up.
    CDynamicObj* far = Item(0x40000001, kPlain, kCentre + 4, kCentre);
    CObjectManager::GetObject(far, 0);
    EXPECT_TRUE(sent.empty());
    // A wall between the item and the player's eyes.
    CDynamicObj* behind = Item(0x40000002, kPlain, kCentre + 2, kCentre);
    CObj* wall = NewStaticObj(kWall);
    wall->PlaceInWorld(kCentre + 1, kCentre, 0);
    CObjectManager::GetObject(behind, 0);
    EXPECT_TRUE(sent.empty());
    // A static made with NewStaticObj belongs to the test, which unlinks it from the world before
    // releasing it. The pick-up that follows succeeds, which shows that the wall alone had refused
    // it.
    wall->Unlink();
    wall->Release();
    CObjectManager::GetObject(behind, 0);
    EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x07});
    // The player itself is never picked up.
    CObjectManager::GetObject(player, 0);
    // The count is still that of the one successful pick-up, so the attempt on the player sent
    // nothing.
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ObjMgrTest, DroppingIntoAContainerSendsTheDropMessage) {
    Item(0x40000001, kPlain);
    CDynamicObj* chest = Item(0x40000002, kChest, kCentre, kCentre + 1);
    ASSERT_NE(chest, nullptr);
    EXPECT_FALSE(CObjectManager::DropIntoObject(0x40000002)) << "nothing dragged";
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000001), 0);
    EXPECT_FALSE(CObjectManager::DropIntoObject(0x40000099)) << "unknown target";
    // This serial belongs to no object. Failed attempts keep the drag alive, or the valid drop on
    // the next line could not succeed.
    EXPECT_FALSE(CObjectManager::DropIntoObject(kPlayerSerial + 1));
    ASSERT_TRUE(CObjectManager::DropIntoObject(0x40000002));
    ASSERT_EQ(sent.size(), 2u);
    const auto& drop = sent[1];
    // The 14 bytes are the id, four for the serial, two each for x and y, one for z and four for
    // the container.
    ASSERT_EQ(drop.size(), 14u);
    EXPECT_EQ(drop[0], 0x08);
    EXPECT_EQ(Be32(drop, 1), 0x40000001u);
    // A drop into a container gives no position: x and y have all bits set, and so does the single
    // byte of z.
    EXPECT_EQ(Be16(drop, 5), 0xffff);
    EXPECT_EQ(Be16(drop, 7), 0xffff);
    EXPECT_EQ(drop[9], 255);
    EXPECT_EQ(Be32(drop, 10), 0x40000002u);
    EXPECT_EQ(CDragGump::Current(), nullptr);
}

TEST_F(ObjMgrTest, DroppingOnTheGroundSendsThePlace) {
    Item(0x40000001, kPlain);
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000001), 0);
    // The last argument names the container, and 0xffffffff means none, so the item goes on the
    // ground at the given tile.
    ASSERT_TRUE(CObjectManager::DropAt(kCentre + 1, kCentre + 1, 4, 0xffffffff));
    const auto& drop = sent.back();
    EXPECT_EQ(drop[0], 0x08);
    EXPECT_EQ(Be16(drop, 5), kCentre + 1);
    EXPECT_EQ(drop[9], 4);
    // The successful drop ended the drag, so a second one has nothing to place and returns false.
    EXPECT_FALSE(CObjectManager::DropAt(0, 0, 0, 0)) << "dropped already";
}

TEST_F(ObjMgrTest, ClearWorldKeepsThePlayerAndItsLayers26To29) {
    // The serial is built from the layer number, so layer 26 holds 0x4000001a. The checks after
    // the clear can then work out each serial again. The layers lie on both sides of the kept
    // range.
    for (uint8_t layer : {1, 5, 21, 25, 26, 29})
        ASSERT_TRUE(CObjectManager::HandleEquip(0x40000000u + layer, kPlain, layer, kPlayerSerial, 0)) << int(layer);
    Item(0x40000100, kChest);
    CObjectManager::AddToContainer(0x40000101, kPlain, 0, 1, 1, 1, 0x40000100, 0);
    Mobile(0x700, 400, kCentre + 2, kCentre);
    CObj* wall = NewStaticObj(kWall);
    wall->PlaceInWorld(kCentre - 2, kCentre, 0);

    CObjectManager::ClearWorld();
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    for (uint8_t layer : {1, 5, 21, 25}) {
        EXPECT_EQ(player->layers[layer], nullptr) << int(layer);
        EXPECT_EQ(CObjectManager::FindObject(0x40000000u + layer), nullptr) << int(layer);
    }
    for (uint8_t layer : {26, 29}) {
        ASSERT_NE(player->layers[layer], nullptr) << int(layer);
        EXPECT_EQ(CObjectManager::FindObject(0x40000000u + layer), player->layers[layer]);
    }
    EXPECT_EQ(CObjectManager::FindObject(0x40000100), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000101), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x700), nullptr);
    EXPECT_EQ(WorldLists::placed.count, 0) << "the player was unlinked, the static released";
    // The player leaves the placed list but stays in the dynamic one. With the items on layers 26
    // and 29 that makes three.
    EXPECT_EQ(WorldLists::dynamic.count, 3) << "the player and its two kept items";
}

TEST_F(ObjMgrTest, TheClearsLastStepForgetsTheDragAndCorpseLinksAndLeavesTheObjects) {
    CDynamicObj* item = Item(0x40000001, kPlain, kCentre + 1, kCentre, 0, 1);
    ASSERT_NE(item, nullptr);
    CObjectManager::GetObject(item, 0);
    ASSERT_TRUE(CObjectManager::GetDragState().active);
    AddCorpseLink(0x40000050, 0x80000700, 0, 0);
    ASSERT_EQ(CorpseLinks::Count(), 1);
    // The counts are taken after the pick-up, which has already removed the item. Any difference
    // further down can therefore come only from the bookkeeping step.
    const int32_t dynamic = WorldLists::dynamic.count, placed = WorldLists::placed.count;

    CObjectManager::ClearWorldBookkeeping();
    EXPECT_FALSE(CObjectManager::GetDragState().active);
    EXPECT_EQ(CObjectManager::GetDragState().serial, 0u);
    EXPECT_EQ(CorpseLinks::Count(), 0);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_EQ(WorldLists::dynamic.count, dynamic);
    EXPECT_EQ(WorldLists::placed.count, placed);
}

TEST_F(ObjMgrTest, UsingAnObjectSendsItsSerial) {
    CDynamicObj* o = Item(0x40000001, kPlain);
    CObjectManager::SendUse(o);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 0x06);
    EXPECT_EQ(Be32(sent[0], 1), 0x40000001u);
}

TEST_F(ObjMgrTest, FollowingAMobileThatMovedAwayWalksAPathToIt) {
    qxtest::ScopedJournalFonts journal;
    // The path search needs its manager running, and the matching shutdown at the end keeps it
    // from reaching later tests.
    PathManager::startup();
    // Open ground east of the centre; a wall column at x = kCentre + 8 closes everything beyond.
    qxtest::FlatGround ground([](int32_t x, int32_t) { return x < kCentre + 8; });
    CMobile* m = Mobile(0x800, 400, kCentre + 2, kCentre);
    // Both fields are set by hand: the mode switches following on and the serial says which
    // mobile's updates should start a walk.
    player->followMode = 1;
    player->followedSerial = 0x800;
    CObjectManager::HandleMove(0x800, 400, 0, 0, kCentre + 3, kCentre, 0, 2, 0, 0);
    EXPECT_FALSE(PathWalk().active) << "within 3 tiles no path is searched";

    // The distance is measured to the newest queued step, 5 tiles away. The mobile's own position
    // is still kCentre + 2, which would count as near enough.
    CObjectManager::HandleMove(0x800, 400, 0, 0, kCentre + 5, kCentre, 0, 2, 0, 0);
    ASSERT_TRUE(PathWalk().active);
    // The path is a linked list from the player's side, so its end is found by walking to the last
    // node.
    PathNode* last = PathWalk().start;
    while (last && last->next) last = last->next;
    ASSERT_NE(last, nullptr);
    EXPECT_LE(std::abs(last->x - (kCentre + 5)), 1) << "the walk ends next to the mobile's newest step";
    EXPECT_EQ(last->y, kCentre);

    // Behind the wall there is no way: the walk stops and the update ends early.
    CObjectManager::HandleMove(0x800, 400, 0, 0, kCentre + 10, kCentre, 0, 2, 0, 0);
    EXPECT_TRUE(qxtest::JournalHas("Can't get there (follow)"));
    EXPECT_FALSE(PathWalk().active);
    // Steps to +3, +5 and +10 are waiting. The one that could not be followed was queued as well,
    // so a failed path search does not hold back the mobile's own movement.
    EXPECT_EQ(m->queuedSteps, 3);
    PathManager::shutdown();
}

}  // namespace

namespace {

using namespace objmgrtest;

TEST_F(ObjMgrTest, AMobilesDirectionIsMaskedToTheEightDirections) {
    CMobile* m = Mobile(0x00000201, 400, kCentre + 1, kCentre, 0, 0xfd);
    ASSERT_NE(m, nullptr);
    // 0xfd is 11111101 in binary: the top bit means running and the low three bits give 5. The
    // bits between are ignored.
    EXPECT_EQ(m->direction, 5);
    EXPECT_EQ(m->running, 1);
    CObjectManager::HandleMove(0x201, 400, 0, 0, kCentre + 2, kCentre, 0, 0x7e, 0, 0);
    ASSERT_EQ(m->queuedSteps, 1);
    // 0x7e has low bits 6 and no running bit. Steps in the queue are masked the same way as the
    // direct state, so no queued direction can go past 7.
    EXPECT_EQ(m->stepQueue[0].direction, 6);
}

TEST_F(ObjMgrTest, DoubleClicksUseReadOrRaise) {
    struct Case {
        uint16_t graphic;
        int32_t textTargetKind;  // -1: the use message
    };
    const Case cases[] = {{899, 2},  {3831, 2}, {3832, 2}, {3827, 1},   {3828, 1},
                          {3829, 0}, {3830, 0}, {3833, 0}, {kPlain, -1}};
    // The scroll's text command leaves on the game connection; the use message through the
    // object manager.
    ShutdownNetwork();
    EnsureGameConnection();
    // Reads the queued text commands back as plain strings. The text starts at byte 4 and stops
    // before the closing zero.
    auto textCommands = [] {
        std::vector<std::string> out;
        for (const std::vector<uint8_t>& m : qxtest::QueuedMainConnectionMessages()) {
            EXPECT_EQ(m[0], 0x12);
            // A failed EXPECT does not stop the test, so a wrong or too short message is skipped
            // here before its later bytes are read.
            if (m[0] != 0x12 || m.size() < 5) continue;
            EXPECT_EQ(m[3], 47) << "a command by number";
            EXPECT_EQ(m.back(), 0) << "ends in a zero";
            out.emplace_back(m.begin() + 4, m.end() - 1);
        }
        return out;
    };
    CDynamicObj* spot = Item(0x40000050, kPlain, kCentre + 2, kCentre + 3, 5);
    ASSERT_NE(spot, nullptr);
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        CDynamicObj* o = Item(++serial, c.graphic);
        ASSERT_NE(o, nullptr);
        // Each case starts from a clean session and a new connection. Otherwise a command or a
        // waiting target from the scroll before would be counted for this one.
        CApp::resetState();
        sent.clear();
        ShutdownNetwork();
        EnsureGameConnection();
        CObjectManager::DoubleClick(o);
        EXPECT_EQ(CObjectManager::LastUsedSerial(), serial);
        if (c.textTargetKind < 0) {
            EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x06}) << c.graphic;
            EXPECT_TRUE(textCommands().empty()) << c.graphic;
            continue;
        }
        // A scroll starts the session's text target: the command with the scroll's serial as
        // its number; no use message.
        EXPECT_TRUE(sent.empty()) << c.graphic;
        // The command carries the serial as a signed decimal number: the first case, 0x40000101,
        // is sent as 1073742081.
        const std::string number = std::to_string(static_cast<int32_t>(serial));
        if (c.textTargetKind == 0) {
            // Kind 0 goes at once.
            EXPECT_FALSE(Targeting::Active()) << c.graphic;
            EXPECT_EQ(textCommands(), std::vector<std::string>{number}) << c.graphic;
            continue;
        }
        // Kinds 1 and 2 wait for a pick with the target cursor; the pick completes the command.
        ASSERT_TRUE(Targeting::Active()) << c.graphic;
        ASSERT_NE(Targeting::Receiver(), nullptr) << c.graphic;
        EXPECT_TRUE(textCommands().empty()) << c.graphic;
        if (c.textTargetKind == 1) {
            // Kind 1 asks for a place, so the command goes on with the x, y and z of the picked
            // object.
            Targeting::Pick(spot);
            EXPECT_EQ(textCommands(), std::vector<std::string>{number + " " + std::to_string(kCentre + 2) + " " +
                                                               std::to_string(kCentre + 3) + " 5"})
                << c.graphic;
        } else {
            // Kind 2 asks for an object, so only the picked object's serial follows the number.
            Targeting::Pick(player);
            EXPECT_EQ(textCommands(), std::vector<std::string>{number + " " + std::to_string(kPlayerSerial)})
                << c.graphic;
        }
        EXPECT_FALSE(Targeting::Active()) << c.graphic;
    }
    ShutdownNetwork();
    CApp::resetState();
    // A map without an open window is used (its open window comes to the front instead; the
    // course map tests show that).
    CDynamicObj* map = Item(0x40000200, kMapItem);
    ASSERT_TRUE(map->IsMap());
    sent.clear();
    CObjectManager::DoubleClick(map);
    EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x06});
    sent.clear();
    // Statics are not used.
    CObj* wall = NewStaticObj(kWall);
    CObjectManager::DoubleClick(wall);
    EXPECT_TRUE(sent.empty());
    // A single click shows a static's name once; server objects show nothing here.
    wall->PlaceInWorld(kCentre + 1, kCentre, 0);
    CObjectManager::ShowNameLabel(wall);
    EXPECT_EQ(CountOverheadTexts(wall), 1);
    CObjectManager::ShowNameLabel(wall);
    // A second click while the first label is still up adds no other text, so repeated clicks do
    // not stack labels.
    EXPECT_EQ(CountOverheadTexts(wall), 1);
    CObjectManager::ShowNameLabel(map);
    EXPECT_EQ(CountOverheadTexts(map), 0);
    wall->Unlink();
    wall->Release();
}

TEST_F(ObjMgrTest, AStaticsNameLabelIsItsLocalizedNameInTheUsersLanguage) {
    // The name of a tile graphic is stored under text number 1020000 plus the graphic, so the
    // table needs just these two entries.
    const std::vector<uint8_t> cliloc =
        mkdata::BuildCliloc({{1020000 + kWall, "stone wall"}, {1020000 + kCoins, "coin"}});
    LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    CObj* wall = NewStaticObj(kWall);
    wall->PlaceInWorld(kCentre + 1, kCentre, 0);
    EXPECT_EQ(std::u16string(GetDisplayName(wall)), u"stone wall");
    CObj* coins = NewStaticObj(kCoins);
    // The amount is set after creation, and GetDisplayName adds it to the name. The wall, whose
    // amount was left alone, shows its bare name.
    coins->amount = 12;
    EXPECT_EQ(std::u16string(GetDisplayName(coins)), u"coin : 12") << "a pile adds its amount";
    CObjectManager::ShowNameLabel(wall);
    ASSERT_EQ(CountOverheadTexts(wall), 1);
    EXPECT_EQ(std::u16string(NewestTextOver(wall)->wideText.GetText()), u"stone wall");
    // The text table is shared by the whole program, so it is emptied here to keep these names out
    // of later tests.
    LanguageManager::clilocTable().clear();
    wall->Unlink();
    wall->Release();
    // The coins were never placed in the world, so there is no link to undo before the release.
    coins->Release();
}

TEST_F(ObjMgrTest, TheTopOfATileIsTheHighestVisibleObject) {
    EXPECT_EQ(CObjectManager::GetTopZAt(kCentre + 1, kCentre), 0);
    Item(0x40000001, kChest, kCentre + 1, kCentre, 3);
    EXPECT_EQ(CObjectManager::GetTopZAt(kCentre + 1, kCentre), 7) << "z 3 + height 4";
}

TEST_F(ObjMgrTest, AMultiUpdateKeepsGraphicOne) {
    // 0x4000 added to the number marks a multi. The object that results reads graphic 1, neither 5
    // nor 0x4005, and is still placed on its tile like any other item.
    CObjectManager::HandleMove(0x40000001, 0x4000 + 5, 0, 1, kCentre + 2, kCentre + 2, 0, 0, 0, 0);
    CDynamicObj* o = CObjectManager::FindObject(0x40000001);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->graphic, 1);
    EXPECT_FALSE(o->detached);
    EXPECT_EQ(o->x, kCentre + 2);
}

// ---- the world step's movement pass ----

int32_t FourFrames(uint16_t, bool) { return 4; }

// Runs the movement pass under fixed conditions: every body animates with four frames, and time
// moves only when a test advances the clock. Step lengths and idle times then come out as exact
// numbers.
class MovementPass : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        // The frame source is global and not part of the fixture, so it is set after the base
        // setup and taken back before the base teardown. Otherwise later tests would go on using
        // it.
        MobileMotion::SetFrameSource(&FourFrames);
    }
    void TearDown() override {
        MobileMotion::SetFrameSource(nullptr);
        ObjMgrTest::TearDown();
    }
    // As a member, the clock exists before SetUp runs and outlives TearDown, so all times taken in
    // between come from it.
    qxtest::FakeClock clock{500000};
};

TEST_F(MovementPass, AQueuedStepIsTakenAndGlidedOverItsFrames) {
    CMobile* m = Mobile(0x900, 400, kCentre + 2, kCentre);
    ASSERT_NE(m, nullptr);
    CObjectManager::HandleMove(0x900, 400, 0, 0, kCentre + 3, kCentre, 0, 2, 0, 0);
    ASSERT_EQ(m->queuedSteps, 1);
    EXPECT_EQ(m->x, kCentre + 2) << "the step waits for the world step";

    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->x, kCentre + 3);
    EXPECT_EQ(m->queuedSteps, 0);
    // The pass that takes the step also uses up the first of its four frames.
    EXPECT_EQ(m->stepsLeft, 3) << "four frames a tile: three still to glide";
    // The position changes at once, while the picture is offset toward the old tile. The offset
    // shrinks to zero over the remaining frames.
    EXPECT_NE(m->pixelOffsetX, 0) << "drawn back toward the tile it left";
    // The counter is compared with its value after the first pass, so the test does not depend on
    // where it started. Three more passes must add exactly 3.
    const int32_t frames = m->stepFrameCounter;
    for (int i = 0; i < 3; ++i) CObjectManager::UpdateMovement();
    EXPECT_EQ(m->stepsLeft, 0);
    EXPECT_EQ(m->pixelOffsetX, 0);
    EXPECT_EQ(m->pixelOffsetY, 0);
    EXPECT_EQ(m->stepFrameCounter, frames + 3);
    EXPECT_TRUE(m->inList) << "back on its draw list";
}

TEST_F(MovementPass, AStandingMobileTurnsIdle) {
    CMobile* walker = Mobile(0x901, 400, kCentre + 2, kCentre);
    CMobile* still = Mobile(0x902, 80, kCentre - 2, kCentre);  // a body that idles at once
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(still, nullptr);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(still->idle, 1);
    EXPECT_EQ(still->stepFrameCounter, 3);
    EXPECT_EQ(walker->idle, 0) << "it moved a moment ago";
    // One millisecond past two seconds, since the limit must be exceeded and not just reached.
    clock.advance(2001);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(walker->idle, 1) << "more than two seconds without a move";
    // A movement update wakes it.
    CObjectManager::HandleMove(0x901, 400, 0, 0, kCentre + 3, kCentre, 0, 2, 0, 0);
    // The update itself clears the idle state; no movement pass has run since.
    EXPECT_EQ(walker->idle, 0);
}

TEST_F(MovementPass, ObjectsBeyondAShrunkenRangeAreReleased) {
    ASSERT_NE(Item(0x40000901, kPlain, kCentre + 5, kCentre), nullptr);
    ASSERT_NE(Item(0x40000902, kPlain, kCentre + 1, kCentre), nullptr);
    player->SetViewRange(2);
    // The range was only stored in the line above. The movement pass is what drops the item 5
    // tiles away and keeps the one at 1.
    CObjectManager::UpdateMovement();
    EXPECT_EQ(CObjectManager::FindObject(0x40000901), nullptr);
    EXPECT_NE(CObjectManager::FindObject(0x40000902), nullptr);
    EXPECT_EQ(CObjectManager::GetPlayer(), player) << "the player is always in range";
}

TEST_F(MovementPass, AnimatedTilesShowTheirGraphicsNextFrame) {
    constexpr uint16_t kFlame = 0x0e10;
    worldtest::ObjectWorld::Item(kFlame, kTileAnimated, 2);
    // Interval 1: a new frame on every tick; frames +0, +1, +2.
    std::vector<uint8_t> file(AnimDataTable::kFileSize, 0);
    // The file is made of blocks of eight entries, each block led by four bytes. For 0x0e10, which
    // is 3600, that is block 450, entry 0, so the entry begins right after those four bytes.
    uint8_t* e = file.data() + (kFlame / 8) * AnimDataTable::kBlockSize + 4 + (kFlame % 8) * AnimDataTable::kEntrySize;
    // The entry starts with one offset per frame, added to the base graphic.
    e[0] = 0;
    e[1] = 1;
    e[2] = 2;
    e[65] = 3;  // frames
    e[66] = 1;  // interval
    ASSERT_TRUE(AnimDataTable::LoadFromBytes(file.data(), file.size()));
    // The tick is shared and may have been moved by earlier tests. From zero, the first pass makes
    // it 1 and so shows frame 1.
    animCrap::ResetTick();
    CObj* a = NewStaticObj(kFlame);
    // The second object checks that the tick advances once per pass and not once per object;
    // otherwise the two would show different frames.
    CObj* b = NewStaticObj(kFlame);
    a->PlaceInWorld(kCentre + 1, kCentre, 0);
    b->PlaceInWorld(kCentre + 2, kCentre, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(a->graphicIncrement, 1);
    EXPECT_EQ(b->graphicIncrement, 1) << "one graphic, one frame";
    CObjectManager::UpdateMovement();
    CObjectManager::UpdateMovement();
    // After three passes the tick is 3, and 3 modulo 3 frames is 0, so the original graphic shows
    // again.
    EXPECT_EQ(a->graphicIncrement, 0) << "back to the first frame";
    EXPECT_EQ(animCrap::CurrentTick(), 3u);
    a->Unlink();
    a->Release();
    b->Unlink();
    b->Release();
    // The table is shared as well, so the made-up entry is removed once the test is over.
    AnimDataTable::Reset();
}

}  // namespace
