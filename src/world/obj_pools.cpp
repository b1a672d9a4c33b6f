/*
 * Takes statics and plain server items from two type-stable pools and gives them back. Each pool
 * is a function-local static, made at its first use, so it does not depend on the start-up order
 * of other globals. A new static has its graphic, tile data and art settled here, while a server
 * item gets just its constructor values.
 */
#include "world/obj_pools.h"

#include <typeinfo>

#include "world/art_table.h"
#include "world/objects.h"
#include "world/season_remap.h"
#include "world/tile_data.h"

namespace {

TypeStablePool<CObj, ObjPools::kStaticsPerBlock>& StaticPool() {
    static TypeStablePool<CObj, ObjPools::kStaticsPerBlock> pool;
    return pool;
}

TypeStablePool<CDynamicObj, ObjPools::kItemsPerBlock>& ItemPool() {
    static TypeStablePool<CDynamicObj, ObjPools::kItemsPerBlock> pool;
    return pool;
}

}  // namespace

namespace ObjPools {
Counts Statics() { return Counts{StaticPool().LiveCount(), StaticPool().Capacity()}; }
Counts Items() { return Counts{ItemPool().LiveCount(), ItemPool().Capacity()}; }
}  // namespace ObjPools

CObj* NewStaticObj(uint16_t graphic) {
    // The remap comes first, so the stored graphic, tile data and art all belong to the season's
    // graphic.
    graphic = static_cast<uint16_t>(StaticSeasonRemap(graphic));
    // A fresh construction: nothing of the slot's previous use survives.
    CObj* obj = StaticPool().New();
    obj->graphic = graphic & 0x3fff;
    const TileDataItem& tile = GetItemTileData(obj->graphic);
    obj->amount = static_cast<uint16_t>(tile.quantity & 0xffff);
    obj->hue = tile.hue;
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    const uint16_t artId = static_cast<uint16_t>(obj->graphic + 0x4000);
    if (art && art->Has(artId)) {
        obj->drawGraphic = static_cast<uint16_t>(art->Remap(artId, 0) & 0x3fff);
        // The tile's own hue wins; the art table's hue fills in for 0.
        obj->drawHue = obj->hue != 0 ? obj->hue : static_cast<uint16_t>(art->GetHue(artId));
    } else {
        obj->drawGraphic = obj->graphic;
        obj->drawHue = tile.hue;
    }
    return obj;
}

CDynamicObj* NewDynamicObj(uint32_t serial, uint16_t graphic, int8_t increment) {
    return ItemPool().New(serial, graphic, increment);
}

bool ReleaseStaticObj(CObj* object) {
    // The exact class is compared, so an object of a derived class is refused and not destroyed as
    // a pool slot.
    if (!object || typeid(*object) != typeid(CObj)) return false;
    return StaticPool().Delete(object);
}

bool ReleaseDynamicObj(CDynamicObj* object) {
    if (!object || typeid(*object) != typeid(CDynamicObj)) return false;
    return ItemPool().Delete(object);
}
