// Containers, equipment and corpses: the sort orders of the special containers, equipping and
// its flags, contents chains, corpse layers, and the placements a server must not be able to
// make (a container holding itself, the player, or a cycle).
#include <gtest/gtest.h>

#include <vector>

#include "gumps/paperdoll_gump.h"
#include "support/report_capture.h"
#include "support/objmgr_fixture.h"
#include "world/obj_pools.h"

namespace {

using namespace objmgrtest;

// Collects the serials from the first content on, in chain order. The chain links CObj while the
// serial belongs to CDynamicObj, so the cast requires that what a container holds is a
// CDynamicObj.
std::vector<uint32_t> ContentSerials(const CContainerObj* box) {
    std::vector<uint32_t> out;
    for (const CObj* c = box->contents; c; c = c->contentsNext)
        out.push_back(static_cast<const CDynamicObj*>(c)->serial);
    return out;
}

TEST_F(ObjMgrTest, SpecialContainersKeepTheirContentsSorted) {
    struct Case {
        const char* what;
        uint16_t graphic;
        // Position x, position y and amount of the three arrivals, in order.
        int16_t x[3], y[3];
        uint16_t amount[3];
        std::vector<int> order;  // arrival indexes from the first content on
    };
    // The class of an object follows its graphic, so both graphics must carry the container flag
    // before the boxes are made. The cast to CContainerObj below depends on it.
    worldtest::ObjectWorld::Item(11000, kTileContainer, 1);
    worldtest::ObjectWorld::Item(4006, kTileContainer, 1);
    const Case cases[] = {
        {"vendor stock by x", 11000, {5, 1, 3}, {0, 0, 0}, {1, 1, 1}, {1, 2, 0}},
        {"4006 by y, highest first", 4006, {0, 0, 0}, {10, 30, 20}, {1, 1, 1}, {1, 2, 0}},
        {"spellbook by amount", 3834, {0, 0, 0}, {0, 0, 0}, {7, 2, 4}, {1, 2, 0}},
        {"others newest first", kChest, {5, 1, 3}, {10, 30, 20}, {7, 2, 4}, {2, 1, 0}},
    };
    uint32_t box = 0x40001000;
    for (const Case& c : cases) {
        // A fresh block of serials for each case keeps the boxes apart: the first box is
        // 0x40001100 and its contents are 0x40001101 to 0x40001103.
        box += 0x100;
        auto* container = static_cast<CContainerObj*>(Item(box, c.graphic));
        ASSERT_NE(container, nullptr) << c.what;
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(CObjectManager::AddToContainer(box + 1 + i, kPlain, 0, c.amount[i], c.x[i], c.y[i], box, 0),
                      nullptr)
                << c.what;
        std::vector<uint32_t> want;
        for (int i : c.order) want.push_back(box + 1 + i);
        // In the vendor case x arrives as 5, 1, 3, so the order 1, 2, 0 expects box + 2, box + 3,
        // box + 1. The first three cases vary one key and hold the others equal, so only that key
        // can decide. The last varies all three and still expects the newest first.
        EXPECT_EQ(ContentSerials(container), want) << c.what;
    }
}

TEST_F(ObjMgrTest, AContainedObjectIsMadeAnewAndLeavesTheWorld) {
    auto* chest = static_cast<CContainerObj*>(Item(0x40000001, kChest));
    CDynamicObj* loose = Item(0x40000002, kPlain);
    // Taken after the loose item was placed, so that its leaving the world list shows as exactly
    // one less.
    const int32_t placed = WorldLists::placed.count;
    // The serial is that of the loose item but the graphic is now a chest. The old object is
    // replaced, so the pointer in loose must not be used after this call.
    CObj* inside = CObjectManager::AddToContainer(0x40000002, kChest, 0, 2, 40, 50, 0x40000001, 0);
    ASSERT_NE(inside, nullptr);
    EXPECT_NE(CObjectManager::FindObject(0x40000002), nullptr);
    EXPECT_TRUE(inside->IsContainer()) << "made anew, so the class follows the graphic";
    (void)loose;
    EXPECT_EQ(WorldLists::placed.count, placed - 1);
    EXPECT_EQ(inside->x, 40);
    EXPECT_EQ(inside->y, 50);
    EXPECT_EQ(inside->amount, 2);
    EXPECT_EQ(static_cast<CDynamicObj*>(inside)->container, chest);
    EXPECT_FALSE(inside->inList);
    EXPECT_EQ(chest->contents, inside);
}

TEST_F(ObjMgrTest, AddToAnUnknownOrNonContainerIsRefused) {
    Item(0x40000001, kPlain);
    EXPECT_EQ(CObjectManager::AddToContainer(0x40000002, kPlain, 0, 1, 0, 0, 0x40000001, 0), nullptr);
    EXPECT_EQ(CObjectManager::AddToContainer(0x40000002, kPlain, 0, 1, 0, 0, 0x40000077, 0), nullptr);
    // A refused placement must not leave a new object behind under the serial it was asked to
    // place.
    EXPECT_EQ(CObjectManager::FindObject(0x40000002), nullptr);
}

TEST_F(ObjMgrTest, RemovingTheFirstContentLeavesTheSecondFirst) {
    auto* chest = static_cast<CContainerObj*>(Item(0x40000001, kChest));
    for (uint32_t s = 2; s <= 4; ++s) CObjectManager::AddToContainer(0x40000000 + s, kPlain, 0, 1, 0, 0, 0x40000001, 0);
    ASSERT_EQ(ContentSerials(chest), (std::vector<uint32_t>{0x40000004, 0x40000003, 0x40000002}));
    // Serial 4 arrived last and so stands first. Deleting it has to move the chest's contents
    // pointer on to serial 3, or the walk would start at an object that is gone.
    CObjectManager::DeleteObject(0x40000004);
    EXPECT_EQ(ContentSerials(chest), (std::vector<uint32_t>{0x40000003, 0x40000002}));
}

TEST_F(ObjMgrTest, HostileContainerMessagesAreRefused) {
    Item(0x40000001, kChest);
    Item(0x40000002, kChest);
    ASSERT_NE(CObjectManager::AddToContainer(0x40000002, kChest, 0, 1, 0, 0, 0x40000001, 0), nullptr);
    // The chests are now nested three deep: 1 holds 2 and 2 holds 3. The cycle case below needs
    // this depth, because chest 3 is not a direct content of chest 1.
    ASSERT_NE(CObjectManager::AddToContainer(0x40000003, kChest, 0, 1, 0, 0, 0x40000002, 0), nullptr);
    qxtest::ReportCapture reports;

    // Itself.
    EXPECT_EQ(CObjectManager::AddToContainer(0x40000001, kChest, 0, 1, 0, 0, 0x40000001, 0), nullptr);
    // A cycle: the outer chest into the innermost one.
    EXPECT_EQ(CObjectManager::AddToContainer(0x40000001, kChest, 0, 1, 0, 0, 0x40000003, 0), nullptr);
    // The player into a chest, or the player's serial as a content of itself.
    EXPECT_EQ(CObjectManager::AddToContainer(kPlayerSerial, 400, 0, 1, 0, 0, 0x40000001, 0), nullptr);
    EXPECT_EQ(CObjectManager::AddToContainer(kPlayerSerial, 400, 0, 1, 0, 0, kPlayerSerial, 0), nullptr);
    // A worn backpack cannot take its wearer.
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000010, kBackpackG, 21, kPlayerSerial, 0));
    // The backpack's container is the player, so this would close a cycle through a worn layer
    // instead of a contents chain.
    EXPECT_EQ(CObjectManager::AddToContainer(kPlayerSerial, 400, 0, 1, 0, 0, 0x40000010, 0), nullptr);

    // AddToContainer makes its object anew, so the refusal must come before the old one is given
    // up. The same pointer, still valid and attached, shows that the player was not replaced.
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_TRUE(player->IsValid());
    EXPECT_FALSE(player->detached);
    ASSERT_NE(CObjectManager::FindObject(0x40000001), nullptr);
    EXPECT_FALSE(CObjectManager::FindObject(0x40000001)->IsInside(CObjectManager::FindObject(0x40000003)));
    EXPECT_TRUE(reports.contains("cycle"));

    // The low-level placement refuses the same.
    auto* outer = static_cast<CContainerObj*>(CObjectManager::FindObject(0x40000001));
    auto* inner = static_cast<CContainerObj*>(CObjectManager::FindObject(0x40000003));
    // PlaceInContainer takes objects rather than serials and is called here without
    // AddToContainer, so it has to refuse a self placement, a cycle and the player by its own
    // checks.
    EXPECT_FALSE(PlaceInContainer(outer, outer, 0, 0, 0));
    EXPECT_FALSE(PlaceInContainer(outer, inner, 0, 0, 0));
    EXPECT_FALSE(PlaceInContainer(player, outer, 0, 0, 0));
}

TEST_F(ObjMgrTest, EquippingSetsTheMobilesFlagsByLayer) {
    CMobile* m = Mobile(0x900, 400, kCentre + 1, kCentre);
    struct Case {
        uint8_t layer;
        bool armed, mounted;
        int paperdolls;
    };
    const Case cases[] = {{1, true, false, 1}, {2, true, false, 1}, {25, false, true, 1}, {7, false, false, 1}};
    uint32_t serial = 0x40000900;
    for (const Case& c : cases) {
        // The flags are cleared for each row because the item of an earlier row stays on its
        // layer. Layers 1 and 2 arm, layer 25 mounts and layer 7 does neither.
        m->armed = 0;
        m->mounted = 0;
        // The request counter keeps running, so a row compares the difference around its own
        // equip.
        const uint32_t before = PaperdollInvalidateRequests();
        ASSERT_TRUE(CObjectManager::HandleEquip(++serial, kPlain, c.layer, 0x900, 5)) << int(c.layer);
        CDynamicObj* item = m->layers[c.layer];
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->serial, serial);
        EXPECT_EQ(item->layer, c.layer);
        EXPECT_EQ(item->container, m);
        EXPECT_FALSE(item->detached);
        EXPECT_EQ(item->hue, 5);
        EXPECT_EQ(m->armed != 0, c.armed) << int(c.layer);
        EXPECT_EQ(m->mounted != 0, c.mounted) << int(c.layer);
        EXPECT_EQ(int(PaperdollInvalidateRequests() - before), c.paperdolls);
    }
    // Layer 0 stores the object and does nothing else.
    CDynamicObj* zero = NewDynamicObj(0x40000a00, kTorch, 0);
    const uint32_t beforeZero = PaperdollInvalidateRequests();
    // Equip accepts layer 0, which HandleEquip refuses. The torch goes into the slot without a
    // paperdoll request and without joining the light list, unlike a torch on layer 2.
    ASSERT_TRUE(Equip(zero, m, 0));
    EXPECT_EQ(m->layers[0], zero);
    EXPECT_EQ(PaperdollInvalidateRequests(), beforeZero);
    EXPECT_FALSE(zero->inLightList);
}

TEST_F(ObjMgrTest, AWornLightJoinsTheLightList) {
    CMobile* m = Mobile(0x900, 400, kCentre + 1, kCentre);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000901, kTorch, 2, 0x900, 0));
    CDynamicObj* torch = m->layers[2];
    EXPECT_TRUE(torch->inLightList);
    EXPECT_EQ(WorldLists::lights.head, torch);
    // Deleting a worn light must clear two references, its place in the light list and the
    // wearer's layer slot. Either one left behind would point at a released object.
    CObjectManager::DeleteObject(0x40000901);
    EXPECT_EQ(WorldLists::lights.count, 0);
    EXPECT_EQ(m->layers[2], nullptr);
}

TEST_F(ObjMgrTest, LayersAndWearersAreChecked) {
    CMobile* m = Mobile(0x900, 400, kCentre + 1, kCentre);
    Item(0x40000001, kPlain);
    qxtest::ReportCapture reports;
    EXPECT_FALSE(CObjectManager::HandleEquip(0x40000002, kPlain, 30, 0x900, 0));
    EXPECT_FALSE(CObjectManager::HandleEquip(0x40000002, kPlain, 255, 0x900, 0));
    // The message handler accepts layers 1 to 29: 30 lies just above the range, 0 just below it,
    // and 255 is the largest value the byte can hold.
    EXPECT_FALSE(CObjectManager::HandleEquip(0x40000002, kPlain, 0, 0x900, 0));
    EXPECT_FALSE(CObjectManager::HandleEquip(0x40000002, kPlain, 3, 0x40000001, 0)) << "not a mobile";
    EXPECT_FALSE(CObjectManager::HandleEquip(0x901, kPlain, 3, 0x900, 0)) << "a mobile serial";
    EXPECT_FALSE(CObjectManager::HandleEquip(kPlayerSerial, kPlain, 3, 0x900, 0)) << "the player";
    // The refused object is not taken over by the mobile. It stays registered under its serial,
    // which is how the end of the test finds it to release it.
    EXPECT_FALSE(Equip(NewDynamicObj(0x40000003, kPlain, 0), m, 30));
    EXPECT_FALSE(Equip(m, m, 1));
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_TRUE(reports.contains("outside 1..29"));
    CObjectManager::FindObject(0x40000003)->Release();
}

TEST_F(ObjMgrTest, CorpseLayersAreBoundedAndFollowTheContents) {
    auto* corpse = static_cast<CCorpse*>(Item(0x40000001, 8198));
    ASSERT_TRUE(corpse->IsCorpse());
    CObj* shirt = CObjectManager::AddToContainer(0x40000002, kPlain, 0, 1, 0, 0, 0x40000001, 0);
    qxtest::ReportCapture reports;
    // Both ends of the layer range are tried before a valid layer. Reading layer 26 later answers
    // null instead of reaching outside the array.
    EXPECT_FALSE(SetCorpseLayer(corpse, 26, shirt));
    EXPECT_FALSE(SetCorpseLayer(corpse, -1, shirt));
    ASSERT_TRUE(SetCorpseLayer(corpse, 5, shirt));
    EXPECT_EQ(CorpseLayerItem(corpse, 5), shirt);
    EXPECT_EQ(CorpseLayerItem(corpse, 26), nullptr);
    // The corpse layer only refers to an item among the contents, so deleting that item must empty
    // the layer as well.
    CObjectManager::DeleteObject(0x40000002);
    EXPECT_EQ(CorpseLayerItem(corpse, 5), nullptr) << "the item left the corpse";
}

TEST_F(ObjMgrTest, ACorpseIsNotDrawnWhileItsMobileDies) {
    CMobile* m = Mobile(0x300, 400, kCentre + 2, kCentre);
    // The death is played before the corpse item arrives, so the link is made by the corpse's
    // serial alone. The dying mobile is found from then on under 0x300 with the top bit set, which
    // is 0x80000300.
    PlayDeath(m, 0x40000300, false);
    CDynamicObj* corpse = Item(0x40000300, 8198, kCentre + 2, kCentre);
    ASSERT_NE(corpse, nullptr);
    EXPECT_TRUE(HasCorpseLink(0x40000300, 0));
    // A destroyed mobile resolves its links but stays for its owner to release.
    ResolveCorpseLinks(0, 0x80000300, true);
    EXPECT_FALSE(HasCorpseLink(0x40000300, 0));
    EXPECT_NE(CObjectManager::FindObject(0x80000300), nullptr);
    EXPECT_EQ(corpse->direction, 0x80 | 2) << "no fall variant: bit 7 set, direction kept";
}

}  // namespace

namespace {

using namespace objmgrtest;

TEST_F(ObjMgrTest, TakingOffClearsTheFlagsItsLayerSet) {
    CMobile* m = Mobile(0x900, 400, kCentre + 1, kCentre);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000901, kPlain, 1, 0x900, 0));
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000925, kPlain, 25, 0x900, 0));
    EXPECT_TRUE(m->armed);
    EXPECT_TRUE(m->mounted);
    // Taken after both equips, since each of them made a paperdoll request of its own.
    const uint32_t before = PaperdollInvalidateRequests();
    CObjectManager::DeleteObject(0x40000901);
    EXPECT_FALSE(m->armed);
    EXPECT_TRUE(m->mounted);
    EXPECT_EQ(PaperdollInvalidateRequests() - before, 1u);
    CObjectManager::DeleteObject(0x40000925);
    EXPECT_FALSE(m->mounted);
}

TEST_F(ObjMgrTest, ThePlayersPersonalLightLeavesTheWorldWithIt) {
    SetPersonalLight(player, 5);
    EXPECT_EQ(WorldLists::personalLightSum, 5);
    player->Unlink();
    EXPECT_EQ(WorldLists::personalLightSum, 0);
    // Placing the player again brings the sum back to 5, so Unlink took the light out of the sum
    // but kept the player's own value. ClearWorldView below sets that value to 0 too.
    player->PlaceInWorld(kCentre, kCentre, 0);
    EXPECT_EQ(WorldLists::personalLightSum, 5);
    CObjectManager::ClearWorldView();
    EXPECT_EQ(WorldLists::personalLightSum, 0);
    EXPECT_EQ(player->personalLight, 0);
    EXPECT_TRUE(player->detached);
}

}  // namespace
