#include "gumps/gump.h"
#include "core/hive_handles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "graphics/text_record.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_pool.h"
#include "gumps/mouse_manager.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "gumps/gump_host.h"
#include "gumps/minimized_slots.h"
#include "gumps/window_openers.h"
#include "gumps/window_handles.h"
#include "platform/address_checker.h"
#include "world/objects.h"

namespace {

constexpr const char* kSourceFile = "gumps";
// Deeper trees than this are taken as a corrupted parent chain.
constexpr int kMaxDepth = 256;
// Frame tables and pixel blocks carry 16-bit sizes; larger values are malformed.
constexpr int32_t kMaxSide = 0x7fff;
constexpr int32_t kMaxFrames = 1024;

std::atomic<ptrdiff_t> g_validityOffset{-1};
std::atomic<ptrdiff_t> g_generationOffset{-1};
// The last window generation handed out (0 is never one).
uint32_t g_lastGeneration = 0;

uint32_t NextGeneration() {
    if (++g_lastGeneration == 0) ++g_lastGeneration;
    return g_lastGeneration;
}

// A word of the gump `p` points at, read as raw memory: gump storage stays gump-shaped after
// the gump is deleted (gump_pool.h).
uint32_t RawWordOf(const CGump* p, ptrdiff_t offset) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    if (raw == 0 || raw == 0xddddddddu || offset < 0) return 0;
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(p) + offset, sizeof word);
    return word;
}

int32_t ClampInt(int64_t v, int64_t lo, int64_t hi) { return int32_t(std::clamp(v, lo, hi)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles

bool RectsOverlap(const ScreenRect& a, const ScreenRect& b) {
    return b.left < a.right && a.left < b.right && b.top < a.bottom && a.top < b.bottom;
}

void IntersectRects(const ScreenRect& clip, const ScreenRect& r, ScreenRect& out) {
    out.left = (r.left <= clip.left && clip.left < r.right) ? clip.left : r.left;
    out.right = (r.left < clip.right && clip.right <= r.right) ? clip.right : r.right;
    out.top = (r.top <= clip.top && clip.top < r.bottom) ? clip.top : r.top;
    out.bottom = (r.top < clip.bottom && clip.bottom <= r.bottom) ? clip.bottom : r.bottom;
}

void UnionRects(ScreenRect& acc, const ScreenRect& r) {
    if (acc.left == 0 && acc.top == 0 && acc.right == 0 && acc.bottom == 0) {
        acc = r;
        return;
    }
    acc.left = std::min(acc.left, r.left);
    acc.top = std::min(acc.top, r.top);
    acc.right = std::max(acc.right, r.right);
    acc.bottom = std::max(acc.bottom, r.bottom);
}

// ---------------------------------------------------------------------------------------------
// Pixel blocks

namespace {

// Freed pixel blocks kept for the next block of the same size. Windows are made and closed
// in runs (a list re-made, a picker reopened, a screen rebuilt, a line of text shown again), and
// a block taken back here needs only clearing, where a fresh one comes from the heap cold: new
// pages to fault in, or (with the address checker) a block it held back for a long time. Small
// blocks (a button's, a line of text's) have a pool of their own, so that the many of them never
// push out the large blocks, which are the most costly to make again.
//
// A pool, once it holds as many blocks as it may, gives one block back to the heap for each
// block it keeps, and never more than one: it neither grows nor shrinks while windows come
// and go, so the heap sees as many blocks freed as made.
struct KeptBlock {
    uint16_t* block;
    size_t bytes;  // the block's room, which may be more than its last owner asked for
};

struct KeptPool {
    static constexpr size_t kRoom = 80;
    size_t mostBlocks;
    size_t leastBlockBytes;
    size_t mostBlockBytes;
    size_t mostBytes;
    // A block asked for may be a kept one with up to 1/2^slackShift more room (0: only the
    // exact size). Large blocks' sizes follow their text or contents, so an exact size rarely
    // comes again, and a fresh one costs the most (every page faulted in as it is drawn).
    unsigned slackShift;
    KeptBlock blocks[kRoom]{};
    size_t count = 0;  // blocks[0] is the oldest
    size_t bytes = 0;

    bool Fits(size_t blockBytes) const { return blockBytes >= leastBlockBytes && blockBytes <= mostBlockBytes; }

    // Takes the kept block of exactly `blockBytes`, or else the least one with room for it
    // within the slack (the newest of equals); its room goes to `room`.
    uint16_t* Take(size_t blockBytes, size_t& room) {
        size_t best = count;
        const size_t most = slackShift == 0 ? blockBytes : blockBytes + (blockBytes >> slackShift);
        for (size_t i = count; i-- > 0;) {
            const size_t b = blocks[i].bytes;
            if (b < blockBytes || b > most) continue;
            if (best == count || b < blocks[best].bytes) best = i;
            if (b == blockBytes) break;
        }
        if (best == count) return nullptr;
        uint16_t* block = blocks[best].block;
        room = blocks[best].bytes;
        std::copy(blocks + best + 1, blocks + count, blocks + best);
        --count;
        bytes -= room;
        // Only what was asked for is in use: the rest of the room stays out of use to the
        // checker, so writing past the block is still reported.
        qxp::MarkInUse(block, blockBytes);
        return block;
    }

    // Keeps the block. When the pool is full (by count, or by bytes with this block) exactly
    // one block leaves for the heap: the oldest whose leaving makes room, or else this one.
    // Returns the number of blocks given back (0 or 1).
    size_t Keep(uint16_t* block, size_t room, const char* tag) {
        if (count == mostBlocks || bytes + room > mostBytes) {
            size_t leaving = count;
            for (size_t i = 0; i < count; ++i) {
                if (bytes - blocks[i].bytes + room <= mostBytes) {
                    leaving = i;
                    break;
                }
            }
            if (leaving == count) {
                qxp::MarkInUse(block, room);
                MemoryManager::FreeMem(block, tag);
                return 1;
            }
            qxp::MarkInUse(blocks[leaving].block, blocks[leaving].bytes);
            MemoryManager::FreeMem(blocks[leaving].block, tag);
            bytes -= blocks[leaving].bytes;
            std::copy(blocks + leaving + 1, blocks + count, blocks + leaving);
            --count;
            Add(block, room);
            return 1;
        }
        Add(block, room);
        return 0;
    }

    void Add(uint16_t* block, size_t room) {
        // Out of use while kept: a pointer its last owner still holds is reported if used.
        qxp::MarkOutOfUse(block, room);
        blocks[count++] = KeptBlock{block, room};
        bytes += room;
    }

    size_t Release() {
        const size_t released = count;
        for (size_t i = 0; i < count; ++i) {
            qxp::MarkInUse(blocks[i].block, blocks[i].bytes);
            MemoryManager::FreeMem(blocks[i].block, "kept pixel block");
        }
        count = 0;
        bytes = 0;
        return released;
    }
};

// The blocks in use that have more room than their owner asked for: the room is not in the
// block, and a freed block is kept by its room. A block is lent with more room only while
// there is a place here to note it.
struct LentRooms {
    static constexpr size_t kRoom = 32;
    KeptBlock lent[kRoom]{};
    size_t count = 0;

    bool Note(uint16_t* block, size_t room) {
        if (count == kRoom) return false;
        lent[count++] = KeptBlock{block, room};
        return true;
    }

    // The block's room (forgetting it), or `bytes` when it was not lent with more.
    size_t Forget(const uint16_t* block, size_t bytes) {
        for (size_t i = 0; i < count; ++i) {
            if (lent[i].block != block) continue;
            const size_t room = lent[i].bytes;
            lent[i] = lent[--count];
            return room;
        }
        return bytes;
    }
};

struct KeptBlocks {
    std::mutex lock;
    // The pictures of the weather's particles (up to 70 of them, all of one size, made and
    // dropped with the weather) and the least buttons and marks: each costs a heap block made
    // and freed, for a few bytes. As many of the largest fit its bytes.
    KeptPool tiny{72, 2 * sizeof(uint16_t), (size_t(1) << 9) - 1, size_t(36) << 10, 0};
    // A line of text, a field or a button: below a page, a pool of them costs little memory.
    // Room for as many of the largest as it may hold: only the count decides when a block
    // leaves, so that a block taken and given back always finds its place again (a pool full
    // by bytes would give back a block for one kept and shrink for good).
    KeptPool small{32, size_t(1) << 9, (size_t(16) << 10) - 1, size_t(512) << 10, 0};
    // Up to a full screen.
    KeptPool large{16, size_t(16) << 10, size_t(1) << 20, size_t(4) << 20, 3};
    LentRooms lent;
    uint64_t made = 0;
    uint64_t freed = 0;

    KeptPool* PoolFor(size_t bytes) {
        if (tiny.Fits(bytes)) return &tiny;
        if (small.Fits(bytes)) return &small;
        if (large.Fits(bytes)) return &large;
        return nullptr;
    }
};

// Never destroyed: windows may still be freed while the process's statics are destroyed.
KeptBlocks& Kept() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

size_t PixelBlockBytes(int32_t width, int32_t height) {
    return (size_t(width) * size_t(height) + 2) * sizeof(uint16_t);
}

// A block of `bytes`, all zero: a kept one cleared, or a fresh one from the heap.
uint16_t* TakeKeptBlockOrMake(size_t bytes, const char* tag) {
    KeptBlocks& kept = Kept();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        KeptPool* pool = kept.PoolFor(bytes);
        size_t room = bytes;
        uint16_t* block = pool != nullptr ? pool->Take(bytes, room) : nullptr;
        if (block != nullptr && room != bytes && !kept.lent.Note(block, room)) {
            // No place to note its room: the block goes back, and this one is made fresh.
            pool->Add(block, room);
            block = nullptr;
        }
        if (block != nullptr) {
            std::memset(block, 0, bytes);
            return block;
        }
        ++kept.made;
    }
    // Zeroed by the allocator: a large window's pages are touched only where it draws.
    return static_cast<uint16_t*>(MemoryManager::GetZeroedMem(int32_t(bytes), tag));
}

// Keeps the block in the pool of its size, or frees it when it is too small or too large to
// be kept.
void ReturnToKeptPool(uint16_t* block, size_t bytes, const char* tag) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    KeptPool* pool = kept.PoolFor(bytes);
    if (pool == nullptr) {
        ++kept.freed;
        MemoryManager::FreeMem(block, tag);
        return;
    }
    const size_t room = kept.lent.count != 0 ? kept.lent.Forget(block, bytes) : bytes;
    kept.freed += pool->Keep(block, room, tag);
}

}  // namespace

uint16_t* AllocPixelBlock(int32_t width, int32_t height, const char* tag) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        QXReport::error("AllocPixelBlock: size %d x %d out of range\n", width, height);
        return nullptr;
    }
    uint16_t* block = TakeKeptBlockOrMake(PixelBlockBytes(width, height), tag);
    block[0] = uint16_t(width);
    block[1] = uint16_t(height);
    return block;
}

void FreePixelBlock(uint16_t* block, const char* tag) {
    if (block == nullptr) return;
    // The text record keeps pixel addresses; a later block may reuse these.
    if (textrec::On()) textrec::ForgetTarget(block + 2, size_t(block[0]) * size_t(block[1]));
    ReturnToKeptPool(block, PixelBlockBytes(block[0], block[1]), tag);
}

void ReleaseKeptPixelBlocks() {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.freed += kept.tiny.Release();
    kept.freed += kept.small.Release();
    kept.freed += kept.large.Release();
}

PixelBlockCounts CountPixelBlocks() {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    PixelBlockCounts c;
    c.kept = kept.tiny.count + kept.small.count + kept.large.count;
    c.keptBytes = kept.tiny.bytes + kept.small.bytes + kept.large.bytes;
    c.made = kept.made;
    c.freed = kept.freed;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Storage and validity

void* CGump::operator new(size_t size) { return GumpPool::Allocate(size); }

void CGump::operator delete(void* p) noexcept { GumpPool::Release(p); }

uint32_t CGump::ValidityWordOf(const CGump* p) {
    return RawWordOf(p, g_validityOffset.load(std::memory_order_relaxed));
}

bool CGump::IsValid(const CGump* p, const char* file, int line) {
    return MemoryManager::validateRawPointer(p, ValidityWordOf(p), file, line);
}

bool CGump::IsAlive(const CGump* p) { return ValidityWordOf(p) == MemoryManager::VALID_OBJECT_BIT_PATTERN; }

bool CGump::IsAlive(const CGump* p, uint32_t generationOfP) {
    return IsAlive(p) && RawWordOf(p, g_generationOffset.load(std::memory_order_relaxed)) == generationOfP;
}

uint32_t CGump::GenerationOf(const CGump* p) {
    return IsAlive(p) ? RawWordOf(p, g_generationOffset.load(std::memory_order_relaxed)) : 0;
}

// ---------------------------------------------------------------------------------------------
// Kinds (gump_cast.h)

bool GumpHasKind(const CGump* g, GumpKind kind) { return g->kinds.test(static_cast<unsigned>(kind)); }

bool GumpCastable(const CGump* g, GumpKind kind) {
    return GumpHasKind(g, kind) && !GumpHasKind(g, GumpKind::QueryOnly);
}

void MarkGumpKind(CGump* g, GumpKind kind) { g->kinds.set(static_cast<unsigned>(kind)); }

void UnmarkGumpKind(CGump* g, GumpKind kind) { g->kinds.reset(static_cast<unsigned>(kind)); }

void ReportGumpKindMismatch(const CGump* g, GumpKind kind) {
    QXReport::error("GumpAs: the window at %p ('%s') is not of kind %u; returning null instead.\n",
                    static_cast<const void*>(g), g->nameTag != nullptr ? g->nameTag : "", static_cast<unsigned>(kind));
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

CGump::CGump() {
    Init();
    generation = NextGeneration();
}

void CGump::Init() {
    g_validityOffset.store(reinterpret_cast<const char*>(&validity) - reinterpret_cast<const char*>(this),
                           std::memory_order_relaxed);
    g_generationOffset.store(reinterpret_cast<const char*>(&generation) - reinterpret_cast<const char*>(this),
                             std::memory_order_relaxed);
    validity = MemoryManager::VALID_OBJECT_BIT_PATTERN;
    nameTag = "normal gump";
    lastButtonParam = 0;
    currentFrame = frameCount = stride = 0;
    width = height = minimizedWidth = minimizedHeight = 0;
    x = y = 0;
    owner = nullptr;
    ownerSerial = 0;
    frames = nullptr;
    nextSibling = prevSibling = firstChild = parent = lastChild = nullptr;
    artId = -1;
    group = 0;
    minimized = false;
    visible = true;
    pressX = pressY = normalX = normalY = minimizedX = minimizedY = 0;
    minimizedSlotX = minimizedSlotY = 0;
    tooltipTextNumber = kNoTooltip;
    clickThrough = false;
    shownWhileMinimized = false;
}

CGump::CGump(int32_t px, int32_t py, CGump* /*parent*/, CObj* ownerObj, int32_t count, int32_t w, int32_t h) {
    Init();
    generation = NextGeneration();
    x = px;
    y = py;
    owner = ownerObj;
    width = ClampInt(w, 0, kMaxSide);
    height = ClampInt(h, 0, kMaxSide);
    if (width != w || height != h) {
        QXReport::warning("CGump::CGump: size %d x %d out of range, using %d x %d\n", w, h, width, height);
    }
    normalX = minimizedX = x;
    normalY = minimizedY = y;
    stride = (width + 7) & ~7;
    AllocFrameTable(count);
    artId = (owner != nullptr && owner->IsPlayer()) ? 0 : -1;
}

void CGump::ReleaseFrameTable() {
    if (frames != nullptr) {
        for (int32_t i = 0; i < frameCount; ++i) FreePixelBlock(frames[i], "frame pBMP");
        if (frames != &singleFrame_) MemoryManager::FreeMem(frames, "framedata");
        frames = nullptr;
    }
    singleFrame_ = nullptr;
    frameCount = 0;
}

void CGump::AllocFrameTable(int32_t count) {
    ReleaseFrameTable();
    frameCount = ClampInt(count, 0, kMaxFrames);
    if (frameCount == 1) {
        // A window is made and closed for many messages; its one entry needs no heap block.
        frames = &singleFrame_;
    } else if (frameCount > 0) {
        frames = static_cast<uint16_t**>(MemoryManager::GetMem(int32_t(frameCount * sizeof(uint16_t*)), "framedata"));
        std::memset(frames, 0, size_t(frameCount) * sizeof(uint16_t*));
    }
}

CGump::~CGump() {
    HiveHandles::Forget(this);
    if (minimizedSlotX != 0 || minimizedSlotY != 0) FreeMinimizedSlot(this);

    GumpWalk::OnGumpDeleted(this);
    MouseManager::ReleaseCaptureOf(this);
    // Focus, modal, mouse-over and every other reference the manager keeps.
    CGumpManager::ForgetGump(this);

    if (owner != nullptr) CObj::ForgetWindow(owner, WindowHandles::Of(this));

    // Children go first to last; focus loss inside them must commit nothing.
    {
        const ChildTeardown teardown;
        while (firstChild != nullptr) {
            CGump* child = firstChild;
            if (!IsValid(child, kSourceFile, __LINE__)) {
                QXReport::error("CGump::~CGump: invalid child, dropping the rest of the child list\n");
                firstChild = lastChild = nullptr;
                break;
            }
            delete child;
            if (firstChild == child) {  // the child did not unlink itself: stop rather than loop
                firstChild = child->nextSibling;
            }
        }
    }

    Unlink();

    ReleaseFrameTable();
    MemoryManager::ClearValidityWord(validity);
}

void CGump::Unlink() {
    if (parent != nullptr) {
        if (parent->firstChild == this) parent->firstChild = nextSibling;
        if (parent->lastChild == this) parent->lastChild = prevSibling;
    } else {
        CGumpManager::UnlinkTopLevel(this);
    }
    if (prevSibling != nullptr) prevSibling->nextSibling = nextSibling;
    if (nextSibling != nullptr) nextSibling->prevSibling = prevSibling;
    prevSibling = nextSibling = parent = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pixels, hit test, child search

uint16_t* CGump::FrameBlock(int32_t index) {
    if (index == 0 && paintPending_) {
        // Cleared first: the paint may read its own block through here.
        paintPending_ = false;
        PaintStale();
    }
    if (frames == nullptr || index < 0 || index >= frameCount) return nullptr;
    return frames[index];
}

uint16_t* CGump::CurrentFrameBlock() { return FrameBlock(currentFrame); }

uint16_t* CGump::GetPixels() { return PixelBlockPixels(FrameBlock(0)); }

bool CGump::HitTest(int32_t px, int32_t py) {
    if (clickThrough) return false;
    if (artId >= 0) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(artId, w, h);
        if (px < 0 || py < 0 || px >= w || py >= h) return false;
        return GetGumpArtPixel(artId, px, py) != 0;
    }
    if (px < 0 || py < 0 || px >= width || py >= height) return false;
    if (!HasTransparency()) return true;
    uint16_t* block = CurrentFrameBlock();
    // A frame without pixels (or smaller than the gump) has nothing to hit there.
    if (block == nullptr || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block)) return false;
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

CGump* CGump::GetGumpAt(int32_t px, int32_t py, CGump* exclude) {
    if (!HitTest(px, py)) return nullptr;
    int32_t sx = px, sy = py;
    // The children's own conversions add this gump's chain back; go through the screen.
    int32_t ox = 0, oy = 0;
    GumpToScreenCoords(ox, oy);
    sx += ox;
    sy += oy;
    for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (!IsValid(child, kSourceFile, __LINE__)) {
            QXReport::error(
                "CGump::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not valid. "
                "returning FALSE.\n");
            return nullptr;
        }
        if (!child->visible) continue;
        if (child->IsButtonGump() && child->shownWhileMinimized != minimized) continue;
        if (child->group != 0 && child->group != group) continue;
        int32_t cx = sx, cy = sy;
        child->ScreenToGumpCoords(cx, cy);
        if (child != exclude && child->HitTest(cx, cy)) return child->GetGumpAt(cx, cy, nullptr);
    }
    return this;
}

void CGump::GetTooltipText(CWideString& result, int32_t, int32_t) {
    const int32_t number = tooltipTextNumber == kNoTooltip ? artId : tooltipTextNumber;
    result = CWideString();
    if (number == kNoTooltip || number == -1) return;
    if (const CWideString* text = GetGumpText(number)) result = *text;
}

void CGump::HandleMouseMove(int32_t, int32_t) {
    // ResetGameCursor (0): the plain pointer.
    MouseManager::SetCursor(17);
}

void CGump::HandleMouseMoveAway() {
    MouseManager::SetCursor(0);
    GetGumpHost().ItemPropsHide();
}

// ---------------------------------------------------------------------------------------------
// Geometry

bool CGump::GumpToScreenCoords(int32_t& px, int32_t& py) {
    bool inGameArea = false;
    int depth = 0;
    for (CGump* g = this; g != nullptr; g = g->parent) {
        if (!IsValid(g, kSourceFile, __LINE__) || ++depth > kMaxDepth) {
            QXReport::error(
                "CGump::GumpToScreenCoords: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        px += g->x;
        py += g->y;
        if (g->IsInGameArea()) inGameArea = true;
    }
    if (inGameArea) {
        px += GameAreaOffsetX();
        py += GameAreaOffsetY();
    }
    return inGameArea;
}

bool CGump::ScreenToGumpCoords(int32_t& px, int32_t& py) {
    bool inGameArea = false;
    int depth = 0;
    for (CGump* g = this; g != nullptr; g = g->parent) {
        if (!IsValid(g, kSourceFile, __LINE__) || ++depth > kMaxDepth) {
            QXReport::error(
                "CGump::ScreenToGumpCoords: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        px -= g->x;
        py -= g->y;
        if (g->IsInGameArea()) inGameArea = true;
    }
    if (inGameArea) {
        px -= GameAreaOffsetX();
        py -= GameAreaOffsetY();
    }
    return inGameArea;
}

void CGump::MoveBy(int32_t dx, int32_t dy, bool isRoot, bool keepOnScreen) {
    const int64_t w = minimized ? minimizedWidth : width;
    const int64_t h = minimized ? minimizedHeight : height;
    const int32_t oldX = x, oldY = y;
    if (isRoot) {
        int64_t nx = int64_t(x) + dx;
        int64_t ny = int64_t(y) + dy;
        if (keepOnScreen) {
            const int64_t W = WindowWidth();
            const int64_t H = WindowHeight();
            ScreenRect e{};
            if (IsStatusGump() && GetWindowOpeners().StatusGroupExtremes(this, e)) {
                // A snapped group: its right-most member stays 51 pixels inside the right and
                // bottom edges, its left-most one shows as much of itself as a lone bar would.
                if (e.right + int64_t(dx) > W - 51) nx = x + (W - 51) - e.right;
                if (e.left + int64_t(dx) < 50 - w) nx += (50 - w) - (e.left + int64_t(dx));
                if (e.bottom + int64_t(dy) > H - 51) ny = y + (H - 51) - e.bottom;
                if (e.top + int64_t(dy) < 50 - h) ny += (50 - h) - (e.top + int64_t(dy));
            } else {
                // Any other gump keeps 50 pixels of itself (all of it when smaller) inside.
                const int64_t u = std::min<int64_t>(w, 50);
                const int64_t v = std::min<int64_t>(h, 50);
                if (nx > W - u) nx = W - u;
                if (nx < u - w) nx = u - w;
                if (ny > H - v) ny = H - v;
                if (ny < v - h) ny = v - h;
            }
        }
        x = ClampInt(nx, INT32_MIN / 2, INT32_MAX / 2);
        y = ClampInt(ny, INT32_MIN / 2, INT32_MAX / 2);
    }
    const int32_t movedX = x - oldX, movedY = y - oldY;
    if (movedX == 0 && movedY == 0) return;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (g != this && g->IsBarkGump() && GetWindowOpeners().TextAnchor(g) == this)
            g->MoveBy(movedX, movedY, true, false);
    }
}

void CGump::MoveTo(int32_t newX, int32_t newY, bool isRoot, bool keepOnScreen) {
    MoveBy(ClampInt(int64_t(newX) - x, INT32_MIN, INT32_MAX), ClampInt(int64_t(newY) - y, INT32_MIN, INT32_MAX), isRoot,
           keepOnScreen);
}

void CGump::BringToFront(bool keepFocus) {
    CGump* g = this;
    for (int rounds = 0; g != nullptr && rounds < 2; ++rounds) {
        if (g->IsCharCreationGump() || g->IsReserved110()) return;
        CGump* focus = CGumpManager::GetFocusGump();
        if (!keepFocus && focus != nullptr && focus->parent != g) CGumpManager::KillFocus();
        CGump* first = g->parent != nullptr ? g->parent->firstChild : CGumpManager::GetFrontGump();
        if (first != g) {
            CGump* p = g->parent;
            g->Unlink();
            CGumpManager::AddGump(g, p, 1);
        }
        if (!g->IsBarkGump()) {
            GumpWalk walk(CGumpManager::GetBackGump(), GumpWalk::Direction::BackToFront);
            while (CGump* bark = walk.Next()) {
                if (bark == g) break;
                if (bark->IsBarkGump() && GetWindowOpeners().TextAnchor(bark) == g) bark->BringToFront(false);
            }
        }
        // A shop and its bill come to the front together.
        if (!g->IsShopGump()) return;
        CGump* bill = GetWindowOpeners().ShopBill(g);
        g = ValidityWordOf(bill) == 0xFEEDBEEF ? bill : nullptr;
        keepFocus = false;
    }
}

void CGump::ClampToScreen() {
    int32_t w = 0, h = 0;
    if (IsOptionsGump() || IsPartyGump()) {
        w = 500, h = 400;
    } else if (IsHuePicker()) {
        w = 290, h = 170;
    } else if (IsChatGump()) {
        w = 300, h = 200;
    } else if (IsContextHelp()) {
        w = 400, h = 300;
    } else if (IsItemPropGump()) {
        w = width, h = height;
    } else {
        GetGumpArtSize(artId, w, h);
        // A gump without art is kept on screen by its own size.
        if (w == 0 && h == 0) w = width, h = height;
    }
    const int64_t W = WindowWidth();
    const int64_t H = WindowHeight();
    if (x < 0) {
        x = 0;
    } else if (int64_t(x) + w > W) {
        x = ClampInt(W - w, INT32_MIN / 2, INT32_MAX / 2);
    }
    if (y < 0) {
        y = 0;
    } else if (int64_t(y) + h > H) {
        y = ClampInt(H - h, INT32_MIN / 2, INT32_MAX / 2);
    }
}

void CGump::ClampSizeToScreen() {
    const int32_t W = WindowWidth();
    const int32_t H = WindowHeight();
    width = std::clamp(width, 0, std::max(W, 0));
    height = std::clamp(height, 0, std::max(H, 0));
    minimizedWidth = std::clamp(minimizedWidth, 0, std::max(W, 0));
    minimizedHeight = std::clamp(minimizedHeight, 0, std::max(H, 0));
    ClampToScreen();
}

void CGump::PlaceAtGameAreaEdge() {
    int32_t w = 0, h = 0;
    GetGumpArtSize(artId, w, h);
    const int64_t gw = GraphicManager::GetScreenWidth();
    const int64_t gh = GraphicManager::GetScreenHeight();
    const int64_t dx = (gw + 5) - w / 2 - x;
    const int64_t dy = (gh + 5) - h / 2 - y;
    if (dx > dy) {
        y = int32_t(gh + 5);
    } else {
        x = int32_t(gw + 5);
    }
    ClampToScreen();
}

void CGump::GetRect(int32_t result[4]) const {
    result[0] = x;
    result[1] = y;
    result[2] = width;
    result[3] = height;
}

// ---------------------------------------------------------------------------------------------
// Deletion-safe walks

namespace {
GumpWalk* g_walks = nullptr;  // innermost running walk; main thread only
}  // namespace

GumpWalk::GumpWalk(CGump* first, Direction direction) : next_(first), direction_(direction), outer_(g_walks) {
    g_walks = this;
}

GumpWalk::~GumpWalk() {
    // Walks end in reverse order of their start (they live on the stack).
    g_walks = outer_;
}

CGump* GumpWalk::Next() {
    CGump* g = next_;
    if (g == nullptr) return nullptr;
    next_ = direction_ == Direction::FrontToBack ? g->nextSibling : g->prevSibling;
    return g;
}

void GumpWalk::OnGumpDeleted(CGump* dying) {
    for (GumpWalk* w = g_walks; w != nullptr; w = w->outer_) {
        if (w->next_ == dying) {
            w->next_ = w->direction_ == Direction::FrontToBack ? dying->nextSibling : dying->prevSibling;
        }
    }
}

int GumpWalk::ActiveWalks() {
    int n = 0;
    for (GumpWalk* w = g_walks; w != nullptr; w = w->outer_) ++n;
    return n;
}
