/*
 * Links draw items into the per-tile lists of the draw table and takes them out again, keeping
 * sort keys, cell boxes and dirty rectangles in step. An insert removes an item that is still
 * linked, finds its place by key, links it and then marks its rectangle dirty. A removal works the
 * other way round: it marks the rectangle first and unlinks afterwards. The remaining functions
 * turn map positions into screen positions and check pointers before use.
 */
#include "core/memory_manager.h"
#include "world/draw_item.h"

#include <cstdlib>

#include "core/qx_report.h"
#include "graphics/dirty_rects.h"
#include "world/draw_cell_bounds.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"

const char* const kDrawItemRemoveAssertText =
    "CDrawItem::RemoveFromDrawList(): code would have asserted because 'DrawMapThingie::table[locY][locX] == "
    "this' evaluates to 0. Game masters meet this one often (items moved by hand while the cell changed).\n";

namespace {

bool IsPointerPattern(const void* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
}

}  // namespace

CDrawItem::CDrawItem() = default;

CDrawItem::~CDrawItem() {
    // Always the base removal: the derived parts are already gone.
    if (inList) CDrawItem::RemoveFromDrawList();
    MemoryManager::ClearValidityWord(validity);
    rect = ScreenRect{};
    next = nullptr;
    prev = nullptr;
}

void CDrawItem::Release() { delete this; }

void CDrawItem::AddToDrawList() { InsertSorted(z); }

void CDrawItem::RemoveFromDrawList() { RemoveFromCell(x, y, kDrawItemRemoveAssertText); }

bool CDrawItem::IsWithinRangeOf(int32_t range, int32_t atX, int32_t atY) const {
    return std::abs(atX - x) <= range && std::abs(atY - y) <= range;
}

bool CDrawItem::IsWithinRange(int32_t range) const {
    return IsWithinRangeOf(range, MapManager::GetCenterX(), MapManager::GetCenterY());
}

bool CDrawItem::IsInUpdateRange() const {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return IsWithinRange(player ? player->GetViewRange() : CPlayerMobile::kDefaultViewRange);
}

// Adding the map width keeps the column from going negative while y exceeds x by no more than that
// width. With width 100 and no scroll, tile (10, 4) gives (6 + 100) * 22 = 2332.
int32_t CDrawItem::GetScreenX(const CDrawItem* item) {
    return (item->x - item->y + GraphicManager::GetMapWidth()) * 22 - GraphicManager::GetViewScrollX();
}

int32_t CDrawItem::GetScreenY(const CDrawItem* item) {
    return (item->x + item->y) * 22 - item->z * 4 - GraphicManager::GetViewScrollY() + 20;
}

ScreenRect CDrawItem::ScreenRectOf() const {
    int32_t sx = GraphicManager::GetViewScrollX();
    int32_t sy = GraphicManager::GetViewScrollY();
    return ScreenRect{rect.left - sx, rect.top - sy, rect.right - sx, rect.bottom - sy};
}

// With AfterEqualKeys the caller must have set rect beforehand, because only the Sorted rule
// computes it here.
void CDrawItem::InsertIntoCell(int32_t key, int32_t cellX, int32_t cellY, InsertRule rule) {
    if (inList) RemoveFromDrawList();
    rowKey = x + y;
    columnKey = x - y + GraphicManager::GetMapWidth();
    drawKey = key;

    CDrawItem*& head = DrawMapThingie::table[cellY & 63][cellX & 63];
    CDrawItem* before = nullptr;
    CDrawItem* at = head;
    if (rule == InsertRule::AfterEqualKeys) {
        while (at && at->drawKey <= key) {
            before = at;
            at = at->next;
        }
    } else if (IsBigMobComponent()) {
        // When the cell holds no land the piece goes to the end and keeps the key it was given.
        while (at && !at->IsLand()) {
            before = at;
            at = at->next;
        }
        if (at) drawKey = at->drawKey;
    } else {
        const bool land = IsLand();
        // In a cell holding land and then an object, both with key 5, new land with key 5 goes
        // between them and a new object with key 5 goes after both.
        while (at && !(at->drawKey > key || (at->drawKey == key && land && !at->IsLand()))) {
            before = at;
            at = at->next;
        }
    }

    prev = before;
    next = at;
    if (at) at->prev = this;
    if (before)
        before->next = this;
    else
        head = this;
    inList = 1;
    // The rectangle must be known before the next two steps, since both the cell's box and the
    // dirty mark are taken from it.
    if (rule == InsertRule::Sorted) ComputeBounds();
    DrawCellBounds::NoteLinked(cellX, cellY, rect);
    MarkDirtyUnlessHidden();
}

void CDrawItem::MarkDirtyUnlessHidden() const {
    if (!inList || IsHidden()) return;
    DirtyRect(ScreenRectOf());
}

void CDrawItem::RemoveFromCell(int32_t expectedCellX, int32_t expectedCellY, const char* assertText) {
    if (!inList) return;
    // Marking has to come before unlinking: once inList is 0 nothing would be marked and the old
    // image would stay on the screen.
    MarkDirtyUnlessHidden();
    UnlinkFromCell(expectedCellX, expectedCellY, assertText);
}

void CDrawItem::UnlinkFromCell(int32_t expectedCellX, int32_t expectedCellY, const char* assertText) {
    if (!inList) return;
    if (next) next->prev = prev;
    if (prev) {
        prev->next = next;
    } else {
        // Only an item without prev needs its cell, to move the head on. The expected cell can be
        // the wrong one if x or y changed while the item was linked, hence the comparison with the
        // head.
        CDrawItem*& head = DrawMapThingie::table[expectedCellY & 63][expectedCellX & 63];
        if (head == this) {
            head = next;
        } else {
            QXReport::message("%s", assertText ? assertText : kDrawItemRemoveAssertText);
            for (auto& row : DrawMapThingie::table)
                for (CDrawItem*& cell : row)
                    if (cell == this) cell = next;
        }
    }
    inList = 0;
    next = nullptr;
    prev = nullptr;
    DrawCellBounds::NoteUnlinked(expectedCellX, expectedCellY);
}

void InvalidateDrawItem(const CDrawItem* item) {
    if (!item || IsPointerPattern(item)) return;
    if (item->inList) DirtyRect(item->ScreenRectOf());
}

bool ValidateDrawItem(const CDrawItem* item, const char* operation) {
    if (item && !IsPointerPattern(item) && item->validity == CDrawItem::kValid) return true;
    QXReport::warning(
        "%s: either pointer 'pItem' (%p) is not valid, or the data it points to is not valid. "
        "the program may crash!\n",
        operation ? operation : "CDrawItem", static_cast<const void*>(item));
    return false;
}

void NoOpSlot() {}
void NoOp() {}
