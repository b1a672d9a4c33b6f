// World object classes and their pools: hue normalisation, reuse of pooled objects, the
// world lists an object joins when placed, heights, movability, map pins, containers and
// server flags.
#include <gtest/gtest.h>

#include "core/option_tables.h"

#include <tuple>
#include <vector>

#include "world/draw_map.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "windows/world_windows_client.h"
#include "world/obj_pools.h"
#include "world/world_windows.h"
#include "world/season_remap.h"
#include "support/report_capture.h"
#include "support/world_objects_fixture.h"

namespace {

using worldtest::ObjectWorld;

constexpr int kPlain = 0x0e00;
constexpr int kLamp = 0x0e10;
constexpr int kBush = 0x0e11;
constexpr int kFountain = 0x0e12;

TEST(MakeHue, NormalisesServerHues) {
    struct Case {
        uint16_t in, out;
    };
    // The low 14 bits carry the hue number and 3000 is the first one out of range. 3500 becomes 1
    // while both top bits stay, so 0xC000 + 3500 gives 0xC001. With a hue number of 0 the 0x4000
    // bit is dropped, but 0x8000 survives.
    const Case cases[] = {
        {0x8000, 0x8000},        {0x4000, 0}, {0, 0}, {2999, 2999}, {3000, 1}, {0xC000 + 3500, 0xC001},
        {0x8000 | 5, 0x8000 | 5}};
    for (const Case& c : cases) EXPECT_EQ(MakeHue(c.in), c.out) << std::hex << c.in;
}

TEST(ObjectPools, TheStaticPoolGrowsByWholeBlocksAndNeverShrinks) {
    ObjectWorld world;
    // The expectations below are relative to these counts, so the test holds whatever blocks the
    // pool already has.
    const ObjPools::Counts before = ObjPools::Statics();
    // Take every free slot, then one more: exactly one new block of 512 is made.
    const int32_t take = before.allocated - before.live + 1;
    // Keeps the pointers so that the slots stay live until the release loop. With 512 allocated
    // and 500 live, for example, 13 objects are taken: 12 fill the block and the 13th forces a new
    // one.
    std::vector<CObj*> taken;
    for (int32_t i = 0; i < take; ++i) taken.push_back(NewStaticObj(kPlain));
    EXPECT_EQ(ObjPools::Statics().allocated, before.allocated + ObjPools::kStaticsPerBlock);
    EXPECT_EQ(ObjPools::Statics().live, before.live + take);
    // The rest of the new block is handed out without growing.
    const int32_t rest = ObjPools::Statics().allocated - ObjPools::Statics().live;
    // One object of the new block is already out, so this takes the other kStaticsPerBlock - 1 and
    // ends with the pool exactly full, one short of growing again.
    for (int32_t i = 0; i < rest; ++i) taken.push_back(NewStaticObj(kPlain));
    EXPECT_EQ(ObjPools::Statics().allocated, before.allocated + ObjPools::kStaticsPerBlock);
    // Releasing gives slots back to the pool, not memory to the system: live falls to its old
    // value while allocated stays one block higher.
    for (CObj* obj : taken) obj->Release();
    EXPECT_EQ(ObjPools::Statics().live, before.live);
    EXPECT_EQ(ObjPools::Statics().allocated, before.allocated + ObjPools::kStaticsPerBlock);
}

TEST(ObjectPools, AReusedServerItemStartsWithEveryFieldReset) {
    ObjectWorld world;
    // The 0x4000 bit is passed in on purpose: it must not end up in the stored graphic, which is
    // compared with plain kPlain next.
    CDynamicObj* first = NewDynamicObj(0x40000001, 0x4000 | kPlain, 3);
    EXPECT_EQ(first->graphic, kPlain);
    // Each field gets a value that differs from its reset value, so one that the pool forgets to
    // reset shows up in the checks on the second item. A new field of the item belongs in both
    // lists.
    first->amount = 7;
    first->hue = first->drawHue = 33;
    first->direction = 5;
    first->serverFlags = 0xa0;
    first->layer = 9;
    first->personalLight = 4;
    first->shopDescription = "a fine thing";
    first->shopPrice = 99;
    first->drawMode = 4;
    first->underRoof = 1;
    first->lightId = 3;
    // Placed before the release so that Release also has to take the item out of the world lists;
    // a slot reused while still linked would corrupt them.
    first->PlaceInWorld(100, 101, 5);
    ASSERT_TRUE(first->inList);
    const int32_t live = ObjPools::Items().live;
    first->Release();
    EXPECT_EQ(ObjPools::Items().live, live - 1);
    EXPECT_EQ(WorldLists::placed.count, 0);
    EXPECT_EQ(WorldLists::dynamic.count, 0);

    CDynamicObj* again = NewDynamicObj(0x40000002, kPlain + 1, 0);
    // An assertion rather than an expectation: if another slot came back, the field checks below
    // would look at memory that was never dirtied and prove nothing.
    ASSERT_EQ(again, first) << "the released slot is taken next";
    EXPECT_EQ(again->serial, 0x40000002u);
    EXPECT_EQ(again->graphic, kPlain + 1);
    EXPECT_EQ(again->drawGraphic, kPlain + 1);
    EXPECT_EQ(again->graphicIncrement, 0);
    EXPECT_EQ(again->amount, 0);
    EXPECT_EQ(again->hue, 0);
    EXPECT_EQ(again->drawHue, 0);
    EXPECT_EQ(again->direction, 0);
    EXPECT_EQ(again->serverFlags, 0);
    EXPECT_EQ(again->layer, 0);
    EXPECT_EQ(again->personalLight, 0);
    EXPECT_TRUE(again->shopDescription.empty());
    EXPECT_EQ(again->shopPrice, 0u);
    EXPECT_EQ(again->drawMode, 0);
    EXPECT_EQ(again->underRoof, 0);
    EXPECT_EQ(again->lightId, 0);
    EXPECT_EQ(again->detached, 1);
    EXPECT_EQ(again->drawable, 1);
    // A position of -1, -1 together with detached set and inList clear is the state of an object
    // that has not been placed.
    EXPECT_EQ(again->x, -1);
    EXPECT_EQ(again->y, -1);
    EXPECT_EQ(again->z, 0);
    EXPECT_FALSE(again->inList);
    EXPECT_EQ(again->container, nullptr);
    EXPECT_TRUE(again->IsValid());
    // The item is on the dynamic list as soon as it is made, before any PlaceInWorld.
    EXPECT_EQ(WorldLists::dynamic.head, again);
    again->Release();
}

TEST(ObjectPools, AStaticTakesAmountAndHueFromItsTileData) {
    ObjectWorld world;
    TileDataItem r;
    // The quantity has a bit set above the low 16, and the amount is expected to be 5, so the high
    // part must be cut off.
    r.quantity = 0x10005;
    r.hue = 77;
    TileData::SetItemRecord(kPlain, r);
    CObj* obj = NewStaticObj(kPlain);
    // Dirties the slot before giving it back, so the second object shows that hue and direction
    // are set afresh: hue from the tile record, direction to 0.
    obj->hue = 1;
    obj->direction = 4;
    obj->Release();
    CObj* again = NewStaticObj(kPlain);
    EXPECT_EQ(again, obj);
    EXPECT_EQ(again->amount, 5);
    EXPECT_EQ(again->hue, 77);
    EXPECT_EQ(again->drawHue, 77);
    EXPECT_EQ(again->drawGraphic, kPlain);
    EXPECT_EQ(again->direction, 0);
    EXPECT_FALSE(again->IsDynamic());
    again->Release();
}

TEST(WorldObjects, PlacingJoinsTheListsTheTileDataAsksForAndUnlinkingLeavesThem) {
    ObjectWorld world;
    // The arguments are graphic, tile flags, height and weight, the last two optional. Records are
    // set before placing because PlaceInWorld picks the lists from the flags.
    ObjectWorld::Item(kLamp, kTileLightSource);
    ObjectWorld::Item(kBush, kTileFoliage, 10);
    ObjectWorld::Item(kFountain, kTileAnimated, 5);
    CObj* lamp = NewStaticObj(kLamp);
    CObj* bush = NewStaticObj(kBush);
    CObj* fountain = NewStaticObj(kFountain);
    lamp->PlaceInWorld(100, 100, 0);
    bush->PlaceInWorld(101, 100, 0);
    fountain->PlaceInWorld(102, 100, 0);
    // New objects are appended to the placed list, so the first one placed is the head and the
    // last one the tail.
    EXPECT_EQ(WorldLists::placed.head, lamp);
    EXPECT_EQ(WorldLists::placed.tail, fountain);
    EXPECT_EQ(WorldLists::lights.head, lamp);
    EXPECT_TRUE(lamp->inLightList);
    EXPECT_EQ(WorldLists::foliage.head, bush);
    EXPECT_EQ(WorldLists::animated.head, fountain);
    EXPECT_TRUE(bush->inList);
    EXPECT_EQ(bush->drawKey, 1) << "height above 0 sorts one higher";

    // Unlink takes an object off the placed list and off its special list in one go. The fountain
    // stays behind, which is why one placed object is still counted below.
    bush->Unlink();
    lamp->Unlink();
    EXPECT_EQ(WorldLists::foliage.count, 0);
    EXPECT_EQ(WorldLists::lights.count, 0);
    EXPECT_FALSE(lamp->inLightList);
    EXPECT_EQ(WorldLists::placed.count, 1);
    EXPECT_TRUE(bush->detached);
    EXPECT_FALSE(bush->inList);
    // Two of these are already unlinked and the fountain is still placed; Release has to cope with
    // both states and leave the lists empty.
    for (CObj* o : {lamp, bush, fountain}) o->Release();
    EXPECT_EQ(WorldLists::placed.count, 0);
    EXPECT_EQ(WorldLists::animated.count, 0);
}

// Placing a linked object elsewhere takes it out of the cell it was drawn from, found from the
// place it had; the cell is not searched for (which reports a stray item).
TEST(WorldObjects, PlacingALinkedObjectElsewhereLeavesItsOldCell) {
    ObjectWorld world;
    qxtest::ReportCapture reports;
    auto inCell = [](int x, int y, const CDrawItem* o) {
        // The draw table has 64 by 64 cells, row first, and map coordinates wrap into it. 100 & 63
        // is 36, so (100, 100) is cell [36][36], while (103, 101) is row 37, column 39. The two
        // places used here therefore never share a cell.
        for (const CDrawItem* i = DrawMapThingie::table[y & 63][x & 63]; i; i = i->next)
            if (i == o) return true;
        return false;
    };
    CObj* item = NewStaticObj(kPlain);
    CObj* mobile = new CMobile(0x2002, 401, 0);
    // Runs the same steps for a pooled static and a mobile. Both are declared as CObj*, which lets
    // the braced list deduce one element type.
    for (CObj* o : {item, mobile}) {
        o->PlaceInWorld(100, 100, 0);
        ASSERT_TRUE(o->inList);
        ASSERT_TRUE(inCell(100, 100, o));
        // No Unlink comes first: PlaceInWorld itself must leave the old cell, and must do so while
        // the old coordinates are still known.
        o->PlaceInWorld(103, 101, 0);
        EXPECT_TRUE(o->inList);
        EXPECT_FALSE(inCell(100, 100, o));
        EXPECT_TRUE(inCell(103, 101, o));
        EXPECT_EQ(WorldLists::placed.tail, o) << "placed once";
        o->Unlink();
        EXPECT_FALSE(inCell(103, 101, o));
    }
    EXPECT_FALSE(reports.contains("would have asserted"));
    // Each object was placed twice and unlinked once, so a count of 0 also rules out a second
    // entry left over from the move.
    EXPECT_EQ(WorldLists::placed.count, 0);
    item->Release();
    mobile->Release();
}

// A mobile is where adding it again would put it until something else takes its place in the
// order of its cell, or its own place or height changes without it being added again.
TEST(WorldObjects, AMobileKnowsWhetherAddingItAgainWouldMoveIt) {
    ObjectWorld world;
    ObjectWorld::Item(kPlain, 0);
    auto* first = new CMobile(0x2002, 401, 0);
    auto* second = new CMobile(0x2003, 401, 0);
    CObj* below = NewStaticObj(kPlain);
    CObj* above = NewStaticObj(kPlain);
    auto where = [](const CMobile* m) {
        int32_t cellX = -1, cellY = -1;
        // The answer comes back as the return value and the cell through the two pointers. They
        // start at -1 so that a cell the call did not write cannot pass for a real one.
        const bool linked = m->LinkedWhereAddingWouldLink(&cellX, &cellY);
        return std::make_tuple(linked, cellX, cellY);
    };
    EXPECT_FALSE(std::get<0>(where(first))) << "not yet in the world";
    first->PlaceInWorld(100, 100, 0);
    // The reported cell is in map coordinates, not wrapped to the size of the draw table.
    EXPECT_EQ(where(first), std::make_tuple(true, 100, 100));
    below->PlaceInWorld(100, 100, 0);
    above->PlaceInWorld(100, 100, 9);
    // The lower static was placed after the mobile yet stands before it: order in a cell follows
    // the draw key, and arrival decides just between equal keys.
    ASSERT_EQ(below->next, first);
    ASSERT_EQ(first->next, above);
    EXPECT_TRUE(std::get<0>(where(first))) << "between a lower and a higher key";
    // Another mobile of the same key goes after it: adding the first again would put it last.
    second->PlaceInWorld(100, 100, 0);
    ASSERT_EQ(first->next, second);
    EXPECT_FALSE(std::get<0>(where(first)));
    EXPECT_TRUE(std::get<0>(where(second)));
    // With the second mobile gone, nothing of the same key follows the first, so adding the first
    // again would put it back where it is.
    second->Unlink();
    EXPECT_FALSE(std::get<0>(where(second))) << "unlinked";
    EXPECT_TRUE(std::get<0>(where(first)));
    // Fields are written directly, without PlaceInWorld, so the link in the cell is now out of
    // date. The query must compare current values with the linked place, and putting the old
    // values back makes it true again.
    first->z = 2;
    EXPECT_FALSE(std::get<0>(where(first))) << "its height changed";
    first->z = 0;
    first->x = 101;
    EXPECT_FALSE(std::get<0>(where(first))) << "its place changed";
    first->x = 100;
    EXPECT_TRUE(std::get<0>(where(first)));
    // The element type is spelled out because the pointers have different static types, which a
    // plain braced list cannot deduce.
    for (CObj* o : std::initializer_list<CObj*>{first, second, below, above}) {
        // The second mobile was unlinked above and is already detached, so it skips this step.
        if (!o->detached) o->Unlink();
        o->Release();
    }
}

TEST(WorldObjects, FoliageIsBareInTheWinterSeasonsUnlessCanopiesAreOn) {
    ObjectWorld world;
    ObjectWorld::Item(kBush, kTileFoliage, 10);
    SetSeason(4);
    CObj* bare = NewStaticObj(kBush);
    bare->PlaceInWorld(100, 100, 0);
    // A bare bush is kept out of the drawn cell but stays on the foliage list, so inList alone
    // does not tell whether an object is in the world.
    EXPECT_FALSE(bare->inList);
    EXPECT_EQ(WorldLists::foliage.head, bare);
    // The option is changed between the two placements, so the second bush is the one placed under
    // the new setting.
    Options().treeCanopies = 1;
    CObj* leafy = NewStaticObj(kBush);
    leafy->PlaceInWorld(101, 100, 0);
    EXPECT_TRUE(leafy->inList);
    // The options are shared state, so the setting is put back before the test ends.
    Options().treeCanopies = 0;
    bare->Release();
    leafy->Release();
}

TEST(WorldObjects, HeightsTopsAndDrawKeys) {
    ObjectWorld world;
    // Half height counts half of the 10 towards the top: 4 + 10 / 2 = 9, while GetHeight still
    // gives the full 10. The draw key is 4 - 1 + 1 = 4.
    ObjectWorld::Item(kPlain, kTileHalfHeight | kTileSortLower, 10);
    CObj* stairs = NewStaticObj(kPlain);
    stairs->PlaceInWorld(100, 100, 4);
    EXPECT_EQ(stairs->GetHeight(), 10);
    EXPECT_EQ(stairs->GetTopZ(), 9) << "half height";
    EXPECT_EQ(stairs->drawKey, 4) << "- 1 for the sort flag, + 1 for the height";
    stairs->Release();

    // A corpse is 6 high and a mobile 15, whatever their graphic's tile data says.
    ObjectWorld::Item(8198, 0, 40);
    auto* corpse = new CCorpse(0x40000010, 8198);
    auto* mobile = new CMobile(0x10, 8198, 0);
    EXPECT_EQ(corpse->GetHeight(), 6);
    EXPECT_EQ(mobile->GetHeight(), 15);
    EXPECT_EQ(corpse->GetTileFlags(), 0u);
    EXPECT_TRUE(corpse->IsCorpse());
    EXPECT_TRUE(mobile->IsContainer());
    EXPECT_EQ(mobile->stamina, 10u);
    EXPECT_EQ(mobile->animationSlot, -1);
    // A mobile joins the mobiles list on construction; this one is never placed, and Release still
    // has to remove it.
    EXPECT_EQ(WorldLists::mobiles.head, mobile);
    corpse->Release();
    mobile->Release();
    EXPECT_EQ(WorldLists::mobiles.count, 0);
    EXPECT_EQ(WorldLists::dynamic.count, 0);
}

TEST(WorldObjects, MovableByServerFlagOrLightWeight) {
    ObjectWorld world;
    struct Case {
        uint8_t weight, flags;
        bool movable;
    };
    // 90 is the heaviest weight that can be moved without the flag, and 91 the first that cannot.
    // Flag 0x20 overrides weight, even at 255.
    const Case cases[] = {{255, 0x20, true}, {90, 0, true}, {91, 0, false}, {255, 0, false}, {0, 0, true}};
    for (const Case& c : cases) {
        ObjectWorld::Item(kPlain, 0, 0, c.weight);
        CDynamicObj* item = NewDynamicObj(1, kPlain, 0);
        item->serverFlags = c.flags;
        EXPECT_EQ(item->IsMovable(), c.movable) << int(c.weight) << " " << int(c.flags);
        item->Release();
    }
    // The last case left kPlain with weight 0, which made a server item movable. A static with the
    // same tile data must still refuse.
    CObj* statik = NewStaticObj(kPlain);
    EXPECT_FALSE(statik->IsMovable());
    statik->Release();
}

TEST(WorldObjects, MapPinsKeepListOrder) {
    ObjectWorld world;
    // Built on the stack after the fixture, so it is destroyed before the fixture is.
    CMapObj map(0x40000020, 0x14eb, 0);
    // EditPins takes an action, an index and a position, and returns the number of pins
    // afterwards. The index is not used for appending, as the second call with index 0 shows by
    // leaving its pin behind the first.
    EXPECT_EQ(map.EditPins(CMapObj::kAppend, 0, 10, 10), 1);
    EXPECT_EQ(map.EditPins(CMapObj::kAppend, 0, 20, 20), 2);
    EXPECT_EQ(map.EditPins(CMapObj::kInsert, 0, 5, 5), 3);
    ASSERT_NE(map.pins, nullptr);
    EXPECT_EQ(map.pins->x, 5) << "inserted at index 0 is first";
    // The x values now run 5, 10, 20. Changing index 2 makes them 5, 10, 30, and removing index 1
    // leaves 5, 30.
    EXPECT_EQ(map.EditPins(CMapObj::kChange, 2, 30, 31), 3);
    EXPECT_EQ(map.pins->next->next->y, 31);
    EXPECT_EQ(map.EditPins(CMapObj::kRemove, 1, 0, 0), 2);
    EXPECT_EQ(map.pins->next->x, 30);
    // An index outside the list or an unknown action changes nothing and returns the current
    // count, here 2.
    EXPECT_EQ(map.EditPins(CMapObj::kInsert, 9, 1, 1), 2) << "index past the end";
    EXPECT_EQ(map.EditPins(CMapObj::kRemove, -1, 0, 0), 2);
    EXPECT_EQ(map.EditPins(7, 0, 0, 0), 2);
    EXPECT_EQ(map.EditPins(CMapObj::kRemoveAll, 0, 0, 0), 0);
    EXPECT_EQ(map.pins, nullptr);

    CMapObj single(0x40000021, 0x14eb, 0);
    single.EditPins(CMapObj::kAppend, 0, 1, 2);
    // Removing the sole pin must also clear the head pointer, or it would be left pointing at a
    // deleted pin.
    EXPECT_EQ(single.EditPins(CMapObj::kRemove, 0, 0, 0), 0);
    EXPECT_EQ(single.pins, nullptr);
}

TEST(WorldObjects, ReleasingAContainerReleasesItsContents) {
    ObjectWorld world;
    auto* box = new CContainerObj(0x40000030, 0x0e75, 0);
    box->PlaceInWorld(100, 100, 0);
    // Taken after the box is made and before its contents. The same count is expected once the box
    // is gone, so the box itself is not counted in this pool.
    const int32_t live = ObjPools::Items().live;
    CObj* last = nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
        CDynamicObj* item = NewDynamicObj(0x40000031 + i, kPlain, 0);
        item->container = box;
        item->detached = 0;
        // Links each item in at the front by hand, with pointers in both directions, so the last
        // one made is the head. The item is also marked as not detached, because it now sits in a
        // container.
        item->contentsNext = box->contents;
        if (box->contents) box->contents->contentsPrev = item;
        box->contents = item;
        last = item;
    }
    EXPECT_EQ(box->CountContents(), 3);
    EXPECT_TRUE(static_cast<CDynamicObj*>(last)->IsInside(box));
    EXPECT_EQ(last->GetOutermost(), box);
    box->Release();
    EXPECT_EQ(ObjPools::Items().live, live);
    EXPECT_EQ(WorldLists::dynamic.count, 0);
    EXPECT_EQ(WorldLists::placed.count, 0);
}

TEST(WorldObjects, EquippedItemsLeaveTheirSlotWhenUnlinked) {
    ObjectWorld world;
    auto* mobile = new CMobile(0x20, 400, 0);
    CDynamicObj* sword = NewDynamicObj(0x40000040, kPlain, 0);
    // Equipment is linked both ways: the item names its wearer and layer, and the wearer's slot
    // names the item. Both sides are set by hand here and must agree for Unlink to find the slot.
    sword->container = mobile;
    sword->detached = 0;
    sword->layer = 1;
    mobile->layers[1] = sword;
    EXPECT_TRUE(sword->IsEquipped());
    EXPECT_EQ(GetLayerItem(mobile, 1), sword);
    EXPECT_EQ(GetLayerItem(mobile, 30), nullptr);
    // Must clear the wearer's slot as well, otherwise the mobile would keep a pointer to an item
    // that is about to be released.
    sword->Unlink();
    EXPECT_FALSE(sword->IsEquipped());
    EXPECT_EQ(mobile->layers[1], nullptr);
    sword->Release();
    mobile->Release();
}

TEST(WorldObjects, ServerFlagsOfMobiles) {
    ObjectWorld world;
    MouseManager::startup();
    CGumpManager::startup();
    InstallClientWorldWindows();
    auto* mobile = new CMobile(0x30, 400, 0);
    auto* player = new CPlayerMobile(0x31, 400, 0);
    // Two windows show the mobile, one shows the player, one shows nothing.
    auto windowOf = [](CObj* owner) {
        // The owner pointer is what ties a window to an object; dropping windows and counting them
        // both go by it.
        auto* g = new CGump(0, 0, nullptr, owner, 1, 8, 8);
        CGumpManager::AddGump(g, nullptr, 1);
        return g;
    };
    windowOf(mobile);
    windowOf(mobile);
    CGump* players = windowOf(player);
    CGump* nobodys = windowOf(nullptr);
    auto windowsOf = [](const CObj* owner) {
        int n = 0;
        // Walks the windows from the front through nextSibling and compares owners, so it also
        // works for a null owner.
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) n += g->owner == owner;
        return n;
    };

    SetServerFlags(mobile, ServerFlags::kWarMode);
    EXPECT_EQ(mobile->warMode, 1);
    EXPECT_EQ(windowsOf(mobile), 2) << "war mode leaves its windows";
    // The call passes the whole new set of flags, not a change to it: sending hidden alone also
    // ends war mode.
    SetServerFlags(mobile, ServerFlags::kHidden);
    EXPECT_EQ(mobile->warMode, 0);
    EXPECT_EQ(windowsOf(mobile), 0) << "becoming hidden drops its windows";
    // The window without an owner was added last, so it is in front, and it must survive the
    // removal of the others.
    EXPECT_EQ(CGumpManager::GetFrontGump(), nobodys);
    windowOf(mobile);
    // The mobile is hidden already, so this is no transition and the window opened since then
    // stays.
    SetServerFlags(mobile, ServerFlags::kHidden);
    EXPECT_EQ(windowsOf(mobile), 1) << "only on the change";
    mobile->SetDeadFlag(1);
    SetServerFlags(mobile, ServerFlags::kWarMode);
    EXPECT_EQ(mobile->warMode, 0) << "no war mode while dead";

    EXPECT_EQ(player->strength, -1);
    EXPECT_EQ(player->GetViewRange(), 18);
    SetServerFlags(player, ServerFlags::kHidden);
    EXPECT_EQ(windowsOf(player), 1) << "the player keeps its windows";
    EXPECT_EQ(players->owner, player);
    // The windows go first, while the objects they point to as owners still exist.
    CGumpManager::shutdown();
    MouseManager::shutdown();
    UninstallWorldWindows();
    mobile->Release();
    player->Release();
}

TEST(WorldObjects, PersonalLightCountsOnlyWhileThePlayerIsPlaced) {
    ObjectWorld world;
    auto* player = new CPlayerMobile(0x32, 400, 0);
    SetPersonalLight(player, 5);
    EXPECT_EQ(WorldLists::personalLightSum, 0);
    player->PlaceInWorld(100, 100, 0);
    // The light was set before placing and added nothing then; placing the player adds the stored
    // 5.
    EXPECT_EQ(WorldLists::personalLightSum, 5);
    // A change while placed replaces the old share instead of adding to it: 5 - 5 + 2 = 2, not 7.
    SetPersonalLight(player, 2);
    EXPECT_EQ(WorldLists::personalLightSum, 2);
    player->Release();
}

TEST(WorldObjects, NotorietyCodes) {
    ObjectWorld world;
    CMobile mobile(0x33, 400, 0);
    // The attack warning keeps its first wording until a value of 100 or more is read.
    SetAttackWarningFlag(true);
    // 6 is below 100, so reading it leaves the warning flag set.
    mobile.SetNotoriety(6);
    EXPECT_FALSE(mobile.IsNotCriminal());
    EXPECT_TRUE(AttackWarningFlag());
    mobile.SetNotoriety(101);
    EXPECT_TRUE(AttackWarningFlag()) << "storing the value reads nothing";
    // The value is stored raw and decoded on reading: 101 - 100 = 1. That read is also what clears
    // the flag, so a getter here has a side effect.
    EXPECT_EQ(mobile.GetNotoriety(), 1);
    EXPECT_FALSE(AttackWarningFlag()) << "reading 101 clears it";
    // Set again by hand, because reading 101 has cleared it and the next check needs to see it
    // cleared by 106.
    SetAttackWarningFlag(true);
    mobile.SetNotoriety(106);
    EXPECT_FALSE(mobile.IsNotCriminal()) << "106 reads as code 6";
    EXPECT_FALSE(AttackWarningFlag());
    SetAttackWarningFlag(true);
    mobile.SetNotoriety(101);
    // 101 reads as code 1, which counts as innocent; the same question about code 5 is answered
    // the other way below.
    EXPECT_FALSE(mobile.IsNotInnocent());
    mobile.SetNotoriety(5);
    EXPECT_FALSE(mobile.IsNotCriminal());
    EXPECT_TRUE(mobile.IsNotInnocent());
}

}  // namespace
