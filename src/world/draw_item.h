// CDrawItem: the base of everything that stands in the world draw lists (land tiles, world
// objects, missile effects, pieces of large mobiles). It carries what the draw lists need to
// place, order, draw, hide and release an item: the map position, the three sort keys, the
// item's rectangle in view pixels, the links of its cell list and the validity word.
//
// View pixels: a tile's 44x44 diamond has its left edge at columnKey * 22 - 22 and its top at
// rowKey * 22 - z * 4. Screen pixels are view pixels less the view scroll position
// (GraphicManager::GetViewScrollX/Y).
//
// Lifetime: items are made from type-stable storage (TypeStablePool below, or a pool of the
// owner's own built the same way), so a stale pointer still reads defined memory whose
// validity word is 0. The validity check is a last line of defence, never the plan.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "graphics/screen_rect.h"

class CDrawItem {
public:
    static constexpr uint32_t kValid = 0xfeedbeef;
    // The value a pointer read from freed heap memory would hold; never dereferenced.
    static constexpr uintptr_t kFreedPattern = 0xfeeefeee;

    CDrawItem();
    // Unlinks the item when it is linked (always through the base removal, whatever the
    // class), clears the validity word, the rectangle and both links.
    virtual ~CDrawItem();

    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    // ---- the virtual operations, in slot order (the destructor is the first) ----
    // Gives the item back to whoever made it; the base deletes it.
    virtual void Release();
    // Draws the item clipped to `clip` (screen pixels).
    virtual void Draw(const ScreenRect& clip) = 0;
    // Sets `rect` (view pixels) from the position and the image.
    virtual void ComputeBounds() = 0;
    // Links the item into the cell of its tile (sorted by drawKey), computing the keys and
    // the rectangle, and marks it dirty unless hidden. Moving an item is AddToDrawList again.
    virtual void AddToDrawList();
    // Marks the rectangle dirty (unless hidden) and unlinks the item.
    virtual void RemoveFromDrawList();
    virtual bool IsObject() const { return false; }
    virtual bool IsLand() const { return false; }
    virtual bool IsStretchedLand() const { return false; }
    virtual bool IsMobile() const { return false; }
    virtual bool IsPlayer() const { return false; }
    virtual bool IsDynamic() const { return true; }
    virtual bool IsContainer() const { return false; }
    virtual bool IsMissile() const { return false; }
    virtual bool IsBigMobComponent() const { return false; }
    // True while the item is not linked.
    virtual bool IsHidden() const { return inList == 0; }
    virtual uint32_t GetTileFlags() const { return 0; }
    virtual int32_t GetTopZ() const { return z; }
    virtual int32_t GetLowZ() const { return z; }
    virtual int32_t GetEdgeZ(int32_t /*direction*/) const { return z; }
    virtual void Unlink() {}
    // Square (Chebyshev) distance test: |x - item x| <= range and |y - item y| <= range.
    virtual bool IsWithinRangeOf(int32_t range, int32_t atX, int32_t atY) const;
    // IsWithinRangeOf(range, map centre).
    virtual bool IsWithinRange(int32_t range) const;
    // IsWithinRange(the player's update range, or 18 while there is no player).
    virtual bool IsInUpdateRange() const;
    virtual bool IsReleasedOnFlush() const { return true; }

    // ---- helpers for the derived classes and the draw lists ----
    // Screen column of the tile's centre: (x - y + map width) * 22 - scroll x.
    static int32_t GetScreenX(const CDrawItem* item);
    // Screen row of the anchor point: (x + y) * 22 - z * 4 - scroll y + 20.
    static int32_t GetScreenY(const CDrawItem* item);
    // rect less the view scroll position.
    ScreenRect ScreenRectOf() const;
    bool IsValid() const { return validity == kValid; }

    // How a new item is placed among the items of its cell.
    enum class InsertRule {
        // Before the first item with a greater key, or with an equal key when this item is
        // land and that one is not (land goes first among equals). Big-mobile pieces go
        // before the first land tile instead, taking its key.
        Sorted,
        // After every item whose key is not greater (containers: corpses, mobiles, the
        // player). The bounds are computed before the cell is chosen.
        AfterEqualKeys,
    };
    // The base insert: removes the item when linked (through its own RemoveFromDrawList),
    // sets rowKey, columnKey and `key` as drawKey, links it into cell (cellX & 63,
    // cellY & 63), computes the bounds and marks the rectangle dirty unless hidden.
    void InsertIntoCell(int32_t key, int32_t cellX, int32_t cellY, InsertRule rule);
    // Same, into the item's own tile.
    void InsertSorted(int32_t key) { InsertIntoCell(key, x, y, InsertRule::Sorted); }
    // Marks the screen rectangle dirty unless the item is hidden or not linked.
    void MarkDirtyUnlessHidden() const;
    // The base removal: marks dirty (unless hidden) and unlinks from the cell
    // (expectedCellX & 63, expectedCellY & 63). When that cell's head is not the item although
    // it has no prev, `assertText` is reported and every head equal to the item is replaced
    // by its next in the whole table.
    void RemoveFromCell(int32_t expectedCellX, int32_t expectedCellY, const char* assertText);
    // Unlinks without dirty marking (flushing); clears inList, next and prev.
    void UnlinkFromCell(int32_t expectedCellX, int32_t expectedCellY, const char* assertText);

    // ---- fields, in declaration order ----
    uint32_t validity = kValid;
    ScreenRect rect;            // view pixels
    CDrawItem* next = nullptr;  // drawn later
    CDrawItem* prev = nullptr;  // null for the cell's first item
    int32_t inList = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    int32_t columnKey = 0;  // x - y + map width
    int32_t rowKey = 0;     // x + y
    int32_t drawKey = 0;    // order inside the cell list
};

// Text of the removal report when a cell's head is not the removed item.
extern const char* const kDrawItemRemoveAssertText;

// Marks the item's screen rectangle dirty while it is linked (also when it is hidden). Null
// and the freed-memory pattern are ignored.
void InvalidateDrawItem(const CDrawItem* item);

// True when `item` is neither null nor a freed-memory pattern and its validity word holds;
// otherwise reports (naming `operation` and the pointer) and returns false.
bool ValidateDrawItem(const CDrawItem* item, const char* operation);

// Two shared empty operations for empty virtual slots and clean-up steps.
void NoOpSlot();
void NoOp();

// Type-stable storage: objects are built in blocks of `BlockSize` that are never handed back
// while the pool lives, so a stale pointer to a released object reads defined memory (its
// validity word, cleared by the destructor). Released slots are reused for the same type only.
template <typename T, int BlockSize>
class TypeStablePool {
public:
    TypeStablePool() = default;
    TypeStablePool(const TypeStablePool&) = delete;
    TypeStablePool& operator=(const TypeStablePool&) = delete;
    ~TypeStablePool() {
        // Objects still alive at the very end are destroyed so their links are undone.
        for (auto& block : blocks_)
            for (int i = 0; i < BlockSize; ++i)
                if (block->live[i]) Slot(*block, i)->~T();
    }

    template <typename... Args>
    T* New(Args&&... args) {
        if (free_.empty()) Grow();
        auto [block, index] = free_.back();
        free_.pop_back();
        T* object = new (block->storage + index * sizeof(T)) T(std::forward<Args>(args)...);
        block->live[index] = true;
        ++liveCount_;
        return object;
    }

    // Destroys the object and keeps its memory for the next New. Objects not from this pool
    // are refused (false).
    bool Delete(T* object) {
        for (auto& block : blocks_) {
            auto* base = reinterpret_cast<unsigned char*>(block->storage);
            auto* p = reinterpret_cast<unsigned char*>(object);
            if (p < base || p >= base + sizeof(T) * BlockSize) continue;
            size_t offset = static_cast<size_t>(p - base);
            if (offset % sizeof(T) != 0) return false;
            int index = static_cast<int>(offset / sizeof(T));
            if (!block->live[index]) return false;
            object->~T();
            block->live[index] = false;
            free_.push_back({block.get(), index});
            --liveCount_;
            return true;
        }
        return false;
    }

    int32_t LiveCount() const { return liveCount_; }
    int32_t Capacity() const { return static_cast<int32_t>(blocks_.size()) * BlockSize; }

private:
    struct Block {
        alignas(T) unsigned char storage[sizeof(T) * BlockSize];
        bool live[BlockSize] = {};
    };
    static T* Slot(Block& b, int i) { return std::launder(reinterpret_cast<T*>(b.storage + i * sizeof(T))); }
    void Grow() {
        blocks_.push_back(std::make_unique<Block>());
        Block* b = blocks_.back().get();
        for (int i = BlockSize - 1; i >= 0; --i) free_.push_back({b, i});
    }

    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::pair<Block*, int>> free_;
    int32_t liveCount_ = 0;
};
