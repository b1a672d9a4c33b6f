/*
 * Turns multi records into a component list owned by one dynamic object and keeps that list in
 * step with the object's point. Records come from the data cache or from a ready list of
 * components, and both ways lead through AddComponent, which gives the first record to the object
 * itself and makes parts from later ones. Filling a list stores offsets; the parts enter the world
 * when the object is placed afterwards. The world clear needs KeepAllComponents before the placed
 * objects are released and ReleaseStrayComponents after.
 */
#include "world/multis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/data_cache.h"
#include "core/data_file_table.h"
#include "core/qx_report.h"
#include "world/art_table.h"
#include "world/house_design_grid.h"
#include "world/objects.h"

namespace {

// The drawing graphic of a multi graphic: its item-art remap when there is one.
uint16_t DrawGraphicOf(uint16_t graphic) {
    // Item art starts at 0x4000 in the art table, so the graphic is moved into that range for the
    // lookup and back afterwards. Graphic 0x0064 is looked up as 0x4064, and a remap to 0x4070
    // would give 0x0070.
    return static_cast<uint16_t>((RemapId(ArtTableId::Art, static_cast<uint16_t>(graphic + 0x4000)) - 0x4000) & 0x3fff);
}

// An object without a list may be passed. The pointer is nulled because later code takes a
// non-null multiData for a live list.
void DeleteList(CDynamicObj* object) {
    delete object->multiData;
    object->multiData = nullptr;
}

uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32LE(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

// ---------------------------------------------------------------------------------------
// CMultiCompList

CMultiCompList::CMultiCompList(CDynamicObj* listOwner, int32_t id) : multiId(id), owner(listOwner) {}

CMultiCompList::~CMultiCompList() { Clear(); }

void CMultiCompList::Clear() {
    Node* node = head;
    // The list is already empty when the parts are released, so code reached from Release cannot
    // walk into nodes that are being freed.
    head = tail = nullptr;
    while (node) {
        Node* next = node->next;
        if (!keepComponents && node->part) node->part->Release();
        delete node;
        node = next;
    }
    placed = 0;
    multiId = -1;
}

void CMultiCompList::Append(CObj* part, int16_t offX, int16_t offY, int16_t offZ) {
    // The node already points back at the old tail, which leaves the forward link to set; a null
    // tail means the list was empty.
    auto* node = new Node{part, offX, offY, offZ, tail, nullptr};
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

// Takes the node out of the chain and no more: the caller still releases the part and deletes the
// node.
void CMultiCompList::Unlink(Node* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
}

int32_t CMultiCompList::Count() const {
    int32_t n = 0;
    for (const Node* node = head; node; node = node->next) ++n;
    return n;
}

void CMultiCompList::Place(int16_t atX, int16_t atY, int16_t atZ) {
    for (Node* node = head; node; node = node->next) {
        CObj* part = node->part;
        if (!part) continue;
        // A part that still stands at an earlier point is taken out before it is placed again.
        // With the point (1000, 1000, 0), a part at offset (-3, 2, 7) goes to (997, 1002, 7).
        if (!part->detached) part->Unlink();
        part->PlaceInWorld(static_cast<int16_t>(atX + node->x), static_cast<int16_t>(atY + node->y),
                           static_cast<int16_t>(atZ + node->z));
    }
    placed = 1;
}

CMultiCompList::Node* CMultiCompList::Find(int16_t offX, int16_t offY, int16_t offZ, uint16_t graphic) const {
    for (Node* node = head; node; node = node->next)
        if (node->x == offX && node->y == offY && node->z == offZ && node->part && node->part->graphic == graphic)
            return node;
    return nullptr;
}

bool CMultiCompList::RemoveComponent(const MultiCacheComponent& c) {
    for (Node* node = head; node; node = node->next) {
        if (node->x != c.x || node->y != c.y || node->z != c.z || !node->part) continue;
        if (node->part->graphic != c.graphic || node->part->hue != c.hue) continue;
        Unlink(node);
        node->part->Release();
        delete node;
        return true;
    }
    return false;
}

void CMultiCompList::RemoveAt(int16_t offX, int16_t offY, int16_t offZ) {
    for (Node* node = head; node;) {
        // Read before the node may be deleted, since the walk goes on after a match: several parts
        // can share one offset.
        Node* next = node->next;
        if (node->x == offX && node->y == offY && node->z == offZ) {
            Unlink(node);
            if (node->part) node->part->Release();
            delete node;
        }
        node = next;
    }
}

void CMultiCompList::CopyToDesignGrid(CHouseDesignGrid& grid) const {
    grid.ClearCells();
    for (const Node* node = head; node; node = node->next)
        if (node->part) grid.SetCell(node->x, node->y, node->z, node->part->graphic);
}

// ---------------------------------------------------------------------------------------
// MzoroVanager

namespace MzoroVanager {

void startup() { QXReport::message("MzoroVanager::startup: begin.\n"); }

bool GetComponentCount(int32_t multiId, const uint8_t** records, int32_t* count) {
    if (multiId < 0) return false;
    int32_t length = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(DF_MULTIIDX, DF_MULTI, multiId, &length, &extra);
    // The division drops a partial record at the end: 30 bytes give 2 records. An item shorter
    // than 12 bytes still succeeds, with a count of 0.
    if (!data || length <= 0) return false;
    *records = data;
    *count = length / kMultiRecordSize;
    return true;
}

MultiComponent ReadRecord(const uint8_t* records, int32_t index) {
    // The index is not checked here; callers keep it below the count from GetComponentCount.
    const uint8_t* p = records + static_cast<size_t>(index) * kMultiRecordSize;
    MultiComponent r;
    r.graphic = U16LE(p);
    // Offsets are signed: the bytes FE FF read as 0xFFFE and become -2.
    r.x = static_cast<int16_t>(U16LE(p + 2));
    r.y = static_cast<int16_t>(U16LE(p + 4));
    r.z = static_cast<int16_t>(U16LE(p + 6));
    r.flags = U32LE(p + 8);
    return r;
}

void AddComponent(CDynamicObj* object, int16_t offX, int16_t offY, int16_t offZ, uint16_t graphic, int32_t* extent,
                  bool first, uint32_t flags, uint16_t hue) {
    // The first record makes no node and its offsets and flags are not used.
    if (first) {
        object->graphic = graphic;
        object->drawGraphic = DrawGraphicOf(graphic);
        object->hue = hue;
        object->drawHue = hue;
        if (object->multiData) object->multiData->owner = object;
        return;
    }
    // Records with other flags are skipped before the extent is touched, so they do not widen it.
    if (flags != 1 || !object->multiData) return;
    auto* part = new CObj();
    part->graphic = graphic;
    part->drawGraphic = DrawGraphicOf(graphic);
    part->hue = hue;
    part->drawHue = hue;
    part->SetMultiComponent();
    object->multiData->Append(part, offX, offY, offZ);
    // The part now hangs in two lists: the multi's own, which releases it, and the global one,
    // which DropOutOfRangeObjects walks to take parts in and out of the world.
    CObj::Multis::PushFront(WorldLists::multiComponents, part);
    // Offsets stay within a few hundred tiles, so the map's wrap never shortens them.
    *extent = std::max(*extent, std::max(std::abs(static_cast<int32_t>(offX)), std::abs(static_cast<int32_t>(offY))));
}

bool LoadMultiData(int32_t multiId, CDynamicObj* object) {
    const uint8_t* records = nullptr;
    int32_t count = 0;
    if (!GetComponentCount(multiId, &records, &count)) return false;
    // The old list goes only after the lookup has succeeded, so a failed load leaves the object as
    // it was.
    DeleteList(object);
    object->multiData = new CMultiCompList(object, multiId);
    object->multiData->placed = 1;
    int32_t extent = 0;
    for (int32_t i = 0; i < count; ++i) {
        const MultiComponent r = ReadRecord(records, i);
        AddComponent(object, r.x, r.y, r.z, r.graphic, &extent, i == 0, r.flags, 0);
    }
    object->multiData->extent = extent;
    // Back to 0, because the parts have offsets but no place yet; a 1 here would let
    // UpdateMultiObject return early without placing them.
    object->multiData->placed = 0;
    return true;
}

bool SetComponentsFromList(CDynamicObj* object, int32_t count, const MultiCacheComponent* components) {
    // Saved before the list is deleted. Without it the next server update would see a different id
    // in UpdateMultiObject and throw the customised parts away.
    const int32_t multiId = object->multiData ? object->multiData->multiId : -1;
    DeleteList(object);
    object->multiData = new CMultiCompList(object, multiId);
    int32_t extent = 0;
    for (int32_t i = 0; i < count; ++i) {
        const MultiCacheComponent& c = components[i];
        // Flags are passed as 1, so each component after the first becomes a part.
        AddComponent(object, c.x, c.y, c.z, c.graphic, &extent, i == 0, 1, c.hue);
    }
    object->multiData->extent = extent;
    object->multiData->placed = 0;
    object->MoveTo(object->x, object->y, object->z);
    object->PlaceMultiComponents(object->x, object->y, object->z);
    return true;
}

void UpdateMultiObject(CDynamicObj* object, int16_t atX, int16_t atY, int16_t atZ, int32_t multiId) {
    // A list built for another id is dropped first, so the parts of the old multi are not carried
    // to the new point.
    if (object->multiData && object->multiData->multiId != multiId) DeleteList(object);
    // Without data for the id the object still moves, just without parts.
    if (!object->EnsureMultiData(static_cast<uint16_t>(multiId))) {
        object->MoveTo(atX, atY, atZ);
        return;
    }
    CMultiCompList* list = object->multiData;
    // A repeated update for the same point costs nothing, provided the object is still linked and
    // its parts are placed. HandleMove leaves such a multi linked for this test.
    if (list->placed && object->inList && !object->detached && object->x == atX && object->y == atY && object->z == atZ)
        return;
    object->MoveTo(atX, atY, atZ);
    object->PlaceMultiComponents(atX, atY, atZ);
}

std::vector<uint8_t> ConvertMultiRecords(const uint8_t* data, size_t length) {
    std::vector<uint8_t> out(data, data + length);
    // Every record is u16 graphic, three s16 offsets, u32 flags: swap each field in place.
    for (size_t at = 0; at + kMultiRecordSize <= length; at += kMultiRecordSize) {
        uint8_t* p = out.data() + at;
        // The first 8 bytes are four 16-bit fields, swapped in pairs; the last four are reversed
        // as one field, so 00 00 00 01 becomes 01 00 00 00. With a length of 30, records at 0 and
        // 12 are turned and the last 6 bytes stay.
        for (int f = 0; f < 8; f += 2) std::swap(p[f], p[f + 1]);
        std::swap(p[8], p[11]);
        std::swap(p[9], p[10]);
    }
    return out;
}

// Has to run before the placed objects are released: otherwise a multi and the clear would both
// release the same part.
void KeepAllComponents() {
    for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext)
        if (o->multiData) o->multiData->SetKeepComponents(1);
}

void ReleaseStrayComponents() {
    // The head is read anew on each pass, since releasing a part changes the list. The check after
    // Release keeps the loop from meeting the same part at the head again.
    while (CObj* part = WorldLists::multiComponents.head) {
        if (!part->detached) part->Unlink();
        part->Release();  // leaves the multi-component list on its way out
        if (WorldLists::multiComponents.head == part) CObj::Multis::Remove(WorldLists::multiComponents, part);
    }
}

}  // namespace MzoroVanager
