// CGump: the base class of every window, control, speech text and the game area itself.
//
// A gump is a node in a tree. Top-level gumps form the gump manager's list (front first); each
// gump keeps its children front first. Coordinates are relative to the parent; a top-level
// gump's are window-client coordinates, except that a gump answering IsInGameArea (or any
// ancestor doing so) is shifted once by the game-area position.
//
// Gumps live in type-stable storage (gump_pool.h) and carry the validity word 0xFEEDBEEF
// until their destructor ends; every stored gump pointer is validated before use. The
// destructor clears every reference the gump layer keeps to the gump (focus, modal,
// mouse-over, capture, running walks) so a walk never steps onto a deleted gump.
//
// All gump code runs on the main thread.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/wide_string.h"
#include "graphics/screen_rect.h"
#include "gumps/gump_cast.h"

class CObj;

// Rectangle helpers of the gump layer ({left, top, right, bottom}, right and bottom exclusive).
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b);
// Meant for overlapping rectangles: the part of r inside clip.
void IntersectRects(const ScreenRect& clip, const ScreenRect& r, ScreenRect& out);
// acc grows to cover r; an all-zero acc becomes r.
void UnionRects(ScreenRect& acc, const ScreenRect& r);

// A pixel block: 16-bit width, 16-bit height, then width x height 16-bit pixels.
uint16_t* AllocPixelBlock(int32_t width, int32_t height, const char* tag);
// Freed blocks are kept a while for new blocks of the same size (a large one also for a
// slightly smaller block); a new block is all zero either way.
void FreePixelBlock(uint16_t* block, const char* tag);
// Frees the kept blocks (shutting down).
void ReleaseKeptPixelBlocks();
inline int32_t PixelBlockWidth(const uint16_t* block) { return block ? block[0] : 0; }
inline int32_t PixelBlockHeight(const uint16_t* block) { return block ? block[1] : 0; }
inline uint16_t* PixelBlockPixels(uint16_t* block) { return block ? block + 2 : nullptr; }
// Sets every pixel of the block (if any) to 0. One memset: an element loop is checked store
// by store in the instrumented builds.
inline void ClearPixelBlock(uint16_t* block) {
    if (block != nullptr)
        std::memset(block + 2, 0, sizeof(uint16_t) * size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)));
}

class BackBuffer;

class CGump {
public:
    // The full constructor (plain art gumps). The parent is not used: the creator links the
    // gump with CGumpManager::AddGump.
    CGump(int32_t x, int32_t y, CGump* parent, CObj* owner, int32_t frameCount, int32_t width, int32_t height);
    virtual ~CGump();

    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // Gumps come from type-stable storage (see gump_pool.h).
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
    static void* operator new[](size_t) = delete;
    static void operator delete[](void*) = delete;

    // The validity word of the gump `p` points at, read as raw memory so that a pointer to a
    // deleted gump (whose storage stays with the gump pool) reads 0. Null gives 0.
    static uint32_t ValidityWordOf(const CGump* p);
    // MemoryManager::validateRawPointer on a gump pointer.
    static bool IsValid(const CGump* p, const char* file, int line);
    // The silent form, for holders of a gump pointer that may have been deleted since: false
    // for null and for a deleted gump, nothing reported.
    static bool IsAlive(const CGump* p);
    // As above, and still the same window: false as well when the gump was deleted and another
    // one built at its address since. `generation` is the window's generation, read while it
    // was known to be alive.
    static bool IsAlive(const CGump* p, uint32_t generation);
    // The generation of the live window at p; 0 (never a window's) for null or a deleted one.
    static uint32_t GenerationOf(const CGump* p);

    // ---- Virtual operations, in the design's slot order ----
    virtual CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude);
    virtual uint16_t* GetPixels();
    virtual void SaveUnder(const ScreenRect& clip);
    virtual void Draw(const ScreenRect& clip);
    virtual bool HitTest(int32_t x, int32_t y);
    virtual void OnLButtonDown(int32_t, int32_t) {}
    virtual void OnLButtonUp(int32_t, int32_t) {}
    virtual void OnRButtonDown(int32_t, int32_t) {}
    virtual void OnRButtonUp(int32_t, int32_t) {}
    virtual void HandleMouseMove(int32_t x, int32_t y);
    virtual void HandleMouseMoveAway();
    virtual void HandleMouseDrag(int32_t, int32_t) {}
    virtual void HandleMouseIdle() {}
    virtual void HandleThumbMove(int32_t, int32_t, CGump*) {}
    virtual void HandleThumbRelease(int32_t, int32_t, CGump*) {}
    virtual void Resize(int32_t, int32_t, int32_t) {}
    virtual CObj* ObjectAtPoint(int32_t, int32_t) { return nullptr; }
    virtual void HandleKey(uint32_t) {}
    virtual void Reserved19(int32_t) {}
    virtual void HandleChildChanged(CGump*) {}
    virtual void HandleTab() {}
    virtual void HandleEnter() {}
    virtual void HandleEscape() {}
    virtual void HandleChildClicked(CGump*) {}
    virtual void HandleChildReleased(CGump*) {}
    virtual void Update() {}
    virtual void Reserved27() {}
    virtual void HandleChildSelect(CGump*) {}
    virtual void GetTooltipText(CWideString& result, int32_t x, int32_t y);
    virtual void HandleButtonPress(int32_t) {}
    virtual bool IsDropTarget() { return false; }
    virtual bool IsInGameArea() { return false; }
    // House tool bar commands (answered only by the house components window).
    virtual void HouseCmdNextPage() {}
    virtual void HouseCmdPrevPage() {}
    virtual void HouseCmdFloor1() {}
    virtual void HouseCmdFloor2() {}
    virtual void HouseCmdFloor3() {}
    virtual void HouseCmdFloor4() {}
    virtual void HouseCmdCategory0() {}
    virtual void HouseCmdCategory2() {}
    virtual void HouseCmdCategory3() {}
    virtual void HouseCmdCategory4() {}
    virtual void HouseCmdCategory5() {}
    virtual void HouseCmdCategory7() {}
    virtual void HouseCmdToolMode5() {}
    virtual void HouseCmdNoCategory() {}
    virtual void HouseCmdToggleCategory() {}
    virtual void HouseCmdLevel4() {}
    virtual void HouseCmdLevel3() {}
    virtual void HouseCmdLevel2() {}
    virtual void HouseCmdLevel1() {}
    virtual void HouseCmdHelp() {}
    virtual void HouseCmdBackup() {}
    virtual void HouseCmdCommit() {}
    virtual void HouseCmdRestore() {}
    virtual void HouseCmdSynch() {}
    virtual void HouseCmdClear() {}
    virtual void HouseCmdRevert() {}
    virtual void HandleMinimize() {}

    // Type queries: whether the window was built as a class of that kind (gump_cast.h). The
    // IsReserved ones answer nothing yet. HasTransparency and IsClosable are no types: true here.
    bool IsGenericGump() const { return GumpHasKind(this, GumpKind::Generic); }
    bool IsMapGump() const { return GumpHasKind(this, GumpKind::Map); }
    bool IsGameAreaEdgeGump() const { return GumpHasKind(this, GumpKind::GameAreaEdge); }
    bool IsInputGump() const { return GumpHasKind(this, GumpKind::Input); }
    bool IsPaperdollGump() const { return GumpHasKind(this, GumpKind::Paperdoll); }
    bool IsPartyGump() const { return GumpHasKind(this, GumpKind::Party); }
    bool IsContextHelp() const { return GumpHasKind(this, GumpKind::ContextHelp); }
    virtual bool HasTransparency() { return true; }
    virtual bool IsClosable() { return true; }
    bool IsBarkGump() const { return GumpHasKind(this, GumpKind::Bark); }
    bool IsDamageNumbersGump() const { return GumpHasKind(this, GumpKind::DamageNumbers); }
    virtual bool IsReserved71() { return false; }
    bool IsDragGump() const { return GumpHasKind(this, GumpKind::Drag); }
    bool IsChatGump() const { return GumpHasKind(this, GumpKind::ChatWindow); }
    bool IsGMChatGump() const { return GumpHasKind(this, GumpKind::GMChat); }
    bool IsGMChatWidget() const { return GumpHasKind(this, GumpKind::GMChatWidget); }
    bool IsMessengerGump() const { return GumpHasKind(this, GumpKind::Messenger); }
    virtual bool IsReserved77() { return false; }
    bool IsMessageListBox() const { return GumpHasKind(this, GumpKind::MessageListBox); }
    virtual bool IsReserved79() { return false; }
    bool IsChatWidget() const {
        return GumpHasKind(this, GumpKind::ChatWidget) && !GumpHasKind(this, GumpKind::GMChatWidget);
    }
    bool IsContainerGump() const { return GumpHasKind(this, GumpKind::Container); }
    bool IsTextGump() const { return GumpHasKind(this, GumpKind::Text); }
    bool IsThumbGump() const { return GumpHasKind(this, GumpKind::Thumb); }
    bool IsStackGump() const { return GumpHasKind(this, GumpKind::Stack); }
    bool IsShopGump() const { return GumpHasKind(this, GumpKind::Shop); }
    bool IsBillGump() const { return GumpHasKind(this, GumpKind::Bill); }
    bool IsButtonGump() const { return GumpHasKind(this, GumpKind::Button); }
    bool IsStatusGump() const { return GumpHasKind(this, GumpKind::Status); }
    bool IsTargetGump() const { return GumpHasKind(this, GumpKind::Target); }
    bool IsSkillGump() const { return GumpHasKind(this, GumpKind::Skill); }
    bool IsCourseGump() const { return GumpHasKind(this, GumpKind::Course); }
    bool IsCharCreationGump() const { return GumpHasKind(this, GumpKind::CharCreation); }
    virtual bool IsReserved93() { return false; }
    virtual bool IsReserved94() { return false; }
    bool IsOptionsGump() const { return GumpHasKind(this, GumpKind::Options); }
    bool IsToggleControlGump() const { return GumpHasKind(this, GumpKind::ToggleControl); }
    bool IsInputControlGump() const { return GumpHasKind(this, GumpKind::InputControl); }
    bool IsUnicodeInputControlGump() const { return GumpHasKind(this, GumpKind::UnicodeInputControl); }
    bool IsBookGump() const { return GumpHasKind(this, GumpKind::Book); }
    bool IsSpellbookGump() const { return GumpHasKind(this, GumpKind::Spellbook); }
    bool IsAbilityBookGump() const { return GumpHasKind(this, GumpKind::AbilityBook); }
    virtual bool IsReserved102() { return false; }
    bool IsMacroCmdGump() const { return GumpHasKind(this, GumpKind::MacroCmd); }
    bool IsBBGump() const { return GumpHasKind(this, GumpKind::BBoard); }
    bool IsBBLineGump() const { return GumpHasKind(this, GumpKind::BBLine); }
    bool IsBBMsgGump() const { return GumpHasKind(this, GumpKind::BBMsg); }
    bool IsFightingGump() const { return GumpHasKind(this, GumpKind::Fighting); }
    virtual bool IsReserved108() { return false; }
    bool IsMissileGump() const { return GumpHasKind(this, GumpKind::Missile); }
    virtual bool IsReserved110() { return false; }
    bool IsSignGump() const { return GumpHasKind(this, GumpKind::Sign); }
    bool IsHuePicker() const {
        return GumpHasKind(this, GumpKind::HuePicker) || GumpHasKind(this, GumpKind::HueControl);
    }
    bool IsEditListGump() const { return GumpHasKind(this, GumpKind::EditList); }
    bool IsUnicodeEditListGump() const { return GumpHasKind(this, GumpKind::UnicodeEditList); }
    bool IsSpellIconGump() const { return GumpHasKind(this, GumpKind::SpellIcon); }
    bool IsSkillIconGump() const { return GumpHasKind(this, GumpKind::SkillIcon); }
    bool IsAbilityIconGump() const { return GumpHasKind(this, GumpKind::AbilityIcon); }
    bool IsWaitingGump() const { return GumpHasKind(this, GumpKind::Waiting); }
    bool IsRadarGump() const { return GumpHasKind(this, GumpKind::Radar); }
    bool IsTradeGump() const { return GumpHasKind(this, GumpKind::Trade); }
    bool IsTooltipGump() const { return GumpHasKind(this, GumpKind::Tooltip); }
    bool IsProfileGump() const { return GumpHasKind(this, GumpKind::Profile); }
    bool IsEscalateGump() const { return GumpHasKind(this, GumpKind::Escalate); }
    bool IsPointerGump() const { return GumpHasKind(this, GumpKind::Pointer); }
    bool IsSkillStateButton() const { return GumpHasKind(this, GumpKind::SkillStateButton); }
    bool IsOverheadClilocGump() const { return GumpHasKind(this, GumpKind::OverheadCliloc); }
    bool IsHouseComponentsGump() const { return GumpHasKind(this, GumpKind::HouseComponents); }
    bool IsItemPropGump() const { return GumpHasKind(this, GumpKind::ItemProp); }
    bool IsListBoxControlGump() const { return GumpHasKind(this, GumpKind::ListBoxControl); }
    bool IsAcctLoginGump() const { return GumpHasKind(this, GumpKind::AcctLogin); }

    // ---- Geometry ----
    // Gump to screen: adds the position of the gump and every ancestor, and the game-area
    // position once when any of them is in the game area. Returns that flag.
    bool GumpToScreenCoords(int32_t& x, int32_t& y);
    bool ScreenToGumpCoords(int32_t& x, int32_t& y);
    void MoveBy(int32_t dx, int32_t dy, bool isRoot, bool keepOnScreen);
    void MoveTo(int32_t newX, int32_t newY, bool isRoot, bool keepOnScreen);
    void BringToFront(bool keepFocus);
    void ClampToScreen();
    // For placements read from settings files: the normal and minimized sizes are bounded by the
    // window, then the gump is clamped onto it.
    void ClampSizeToScreen();
    void PlaceAtGameAreaEdge();
    // The window's small form and back: the normal position is saved and the minimised one
    // taken, and the other way round (minimized_slots.cpp).
    void Minimize();
    void Restore();

    // ---- Automation queries ----
    int32_t GetX() const { return x; }
    int32_t GetY() const { return y; }
    uint32_t GetSizePacked() const { return (uint32_t(uint16_t(width)) << 16) | uint16_t(height); }
    void GetRect(int32_t result[4]) const;
    bool CompareWithBitmap(const char* fileName);

    // The pixel block of the current frame, or null (frame 0 painted first when stale).
    uint16_t* CurrentFrameBlock();
    // The pixel block of frame `index`, or null; frame 0 is painted first when it is stale.
    uint16_t* FrameBlock(int32_t index);
    // Frame 0 as it will be shown: painted first when it is stale.
    uint16_t* PaintedBlock() { return FrameBlock(0); }
    // Whether frame 0 waits for a paint.
    bool IsStale() const { return paintPending_; }

    // ---- Fields, in the design's order ----
    uint32_t validity = 0;
    const char* nameTag = "normal gump";
    int32_t lastButtonParam = 0;
    int32_t currentFrame = 0;
    int32_t frameCount = 0;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t minimizedWidth = 0;
    int32_t minimizedHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    CObj* owner = nullptr;
    uint32_t ownerSerial = 0;
    uint16_t** frames = nullptr;  // framedata: frameCount pixel blocks (null until filled)
    // The table of a window of one frame, most windows: no allocation of its own.
    uint16_t* singleFrame_ = nullptr;
    CGump* nextSibling = nullptr;
    CGump* prevSibling = nullptr;
    CGump* firstChild = nullptr;
    CGump* parent = nullptr;
    CGump* lastChild = nullptr;
    int32_t artId = -1;
    uint8_t group = 0;
    bool minimized = false;
    bool visible = true;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t normalX = 0;
    int32_t normalY = 0;
    int32_t minimizedX = 0;
    int32_t minimizedY = 0;
    int32_t minimizedSlotX = 0;
    int32_t minimizedSlotY = 0;
    int32_t tooltipTextNumber = -123;
    bool clickThrough = false;
    // Set once the gump layer has checked that a new top-level window opened within reach
    // (CGumpManager::PlaceNewWindows).
    bool placementChecked = false;
    // Buttons: shown (and found by the child search) only while the window is minimized.
    // Kept in the base because the child search reads it for every button child.
    bool shownWhileMinimized = false;
    // The kinds of the window's classes, a bit per GumpKind (gump_cast.h).
    std::bitset<kGumpKindCount> kinds;
    // Numbers the windows in the order they are built; with the address it names one window.
    uint32_t generation = 0;

    static constexpr int32_t kNoTooltip = -123;

    // Frees the frame table and its blocks, whichever way the table was made.
    void ReleaseFrameTable();

protected:
    // The default initialisation every derived constructor starts from.
    CGump();
    void Init();
    // Allocates a zeroed frame table of `count` entries (derived classes fill the blocks).
    void AllocFrameTable(int32_t count);

    // Painting on demand. A window that paints its look into frame 0 (lines of text, a frame
    // around its children) marks it stale when what it shows changes; frame 0 is then painted
    // once, through PaintStale, before it is next read: drawn, hit tested or its pixels taken
    // (FrameBlock, CurrentFrameBlock, GetPixels and the drawing helpers read it that way). A
    // burst of changes between two frames costs one paint, and a window never drawn is never
    // painted. Other frames (a minimised form) are not affected.
    void MarkStale() { paintPending_ = true; }
    // A window that also paints frame 0 outside PaintStale (at once, on its owner's request)
    // says so, and the pending paint is dropped.
    void MarkPainted() { paintPending_ = false; }
    // Paints frame 0 from the window's state, making its block when there is none.
    virtual void PaintStale() {}

private:
    void Unlink();
    // The save-under of one area, and of the areas of descendants reaching past `kept`.
    static void SaveArea(BackBuffer& bb, const ScreenRect& area);
    static void SaveProtrudingChildren(CGump* gump, const ScreenRect& kept, const ScreenRect& clip);

    bool paintPending_ = false;
};

// Walks over gump lists that may delete the gump in hand keep the next gump in a GumpWalk.
// The gump destructor advances every running walk that names the gump being deleted, so
// walks may nest and a callback may delete its own gump, the next one, or any other.
class GumpWalk {
public:
    enum class Direction { FrontToBack, BackToFront };
    explicit GumpWalk(CGump* first, Direction direction = Direction::FrontToBack);
    ~GumpWalk();
    GumpWalk(const GumpWalk&) = delete;
    GumpWalk& operator=(const GumpWalk&) = delete;

    // The next gump, or null at the end; advances the walk.
    CGump* Next();

    // Called by the gump destructor.
    static void OnGumpDeleted(CGump* dying);
    static int ActiveWalks();

private:
    CGump* next_;
    Direction direction_;
    GumpWalk* outer_;
};

// A window kept across frames or messages: its address and the generation it had when it was
// taken. Window storage hands a freed block to the next window built, so an address alone may
// come to name another window; a GumpRef reads as null once its window is deleted, and stays
// null when a newer window is built where it was.
//
// It reads as a T* (each read checks the window), so holders use it as they used the raw
// pointer: `if (ref) ref->Redraw();`, `delete ref;`, `ref = nullptr;`, `ref == this`.
template <class T>
class GumpRef {
public:
    GumpRef() = default;
    GumpRef(std::nullptr_t) {}
    GumpRef(T* window) { Set(window); }
    GumpRef& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    GumpRef& operator=(T* window) {
        Set(window);
        return *this;
    }

    // The window, or null when it is gone or another one has been built at its address.
    T* Get() const { return CGump::IsAlive(window_, generation_) ? window_ : nullptr; }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    // Whether a window was taken (it may be gone since): for holders that react to their
    // window having been closed under them.
    bool Held() const { return window_ != nullptr; }

    void Reset() {
        window_ = nullptr;
        generation_ = 0;
    }

private:
    void Set(T* window) {
        window_ = window;
        // A window already gone is taken as none: generation 0 matches no window.
        generation_ = CGump::GenerationOf(window);
    }

    T* window_ = nullptr;
    uint32_t generation_ = 0;
};
