// Set-up of the world object, map and step tests: the draw lists on a back buffer, the
// world tables emptied, the world lists, the kept texts and the stand-in services reset,
// and everything put back at the end. Objects a test makes are released by the test.
#pragma once
#include "support/world_fixture.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace worldtest {

class ObjectWorld {
public:
    ObjectWorld() {
        CObjectManager::SetPlayer(nullptr);
        WorldLists::Reset();
        KeptTexts::Clear();
    }
    ~ObjectWorld() {
        KeptTexts::Clear();
        CObjectManager::SetPlayer(nullptr);
        WorldLists::Reset();
    }
    ObjectWorld(const ObjectWorld&) = delete;
    ObjectWorld& operator=(const ObjectWorld&) = delete;

    // An item record with the given flags, weight and height.
    static void Item(int graphic, uint32_t flags, uint8_t height = 0, uint8_t weight = 0) {
        TileDataItem r;
        r.flags = flags;
        r.height = height;
        r.weight = weight;
        TileData::SetItemRecord(graphic, r);
    }
    static void Land(int graphic, uint32_t flags, uint16_t texture = 0) {
        TileDataLand r;
        r.flags = flags;
        r.texture = texture;
        TileData::SetLandRecord(graphic, r);
    }

    qxgfxtest::WorldFixture view;
    ScopedWorldTables tables;
};

}  // namespace worldtest
