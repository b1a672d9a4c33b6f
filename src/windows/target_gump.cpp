/*
 * Keeps small health bars hanging under mobiles and, separately, tallies skill changes until they
 * are worth a system line. A bar is created through the open functions, which first close the bar
 * of the same kind; its constructor paints it, enters it in a shared list, takes a status-bar slot
 * and asks the server for the mobile's stats. Hit points then arrive by serial through
 * SetTargetGumpHits, while Update looks the mobile up again, repaints and moves the bar. The
 * destructor leaves the list and gives the slot back, unless a visible status bar still needs it.
 */
#include "windows/target_gump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "world/mobile_draw.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_host.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "gumps/status_gump.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "gumps/skill_table.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr int32_t kFrameArt = 4200;
constexpr int32_t kBarArt = 4201;
constexpr int32_t kFullBar = 34;
constexpr int32_t kHealthyHue = 89;
constexpr int32_t kPoisonedHue = 63;
constexpr uint8_t kPoisonedFlag = 0x04;
constexpr uint8_t kStatusRequestStats = 4;

std::vector<GumpRef<CTargetGump>>& List() {
    static std::vector<GumpRef<CTargetGump>> list;
    return list;
}

// Signed movement of each skill since its last report, in tenths of a percent.
int32_t g_accumulator[SkillTable::kSkills] = {};

// The hue travels through the global SpanHueIndex, so it has to be set before the draw call. A
// small clipWidth cuts the art off on the right instead of scaling it, which is how the health
// part gets shorter.
void DrawHued(uint16_t* block, int32_t art, int32_t hueEntry, int32_t clipWidth) {
    if (block == nullptr || clipWidth <= 0) return;
    SpanHueIndex = hueEntry;
    const ScreenRect clip{0, 0, std::min(clipWidth, PixelBlockWidth(block)), PixelBlockHeight(block)};
    DrawGumpArtClipped(&SpanHueTransparent, art, clip, 0, 0, PixelBlockPixels(block), PixelBlockWidth(block),
                       PixelBlockHeight(block));
}

// Looks at top-level windows only. A hidden status bar does not count, so it does not keep the
// mobile's slot taken when a target gump closes.
bool HasVisibleStatusBar(uint32_t serial) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsStatusGump() && g->ownerSerial == serial && g->visible) return true;
    return false;
}

// A null mobile returns before the close, so the present bar of that kind survives. Closing first
// keeps one bar per kind: the new gump has kind 0 until the assignment below.
CTargetGump* Open(CObj* mobile, int32_t kind) {
    if (mobile == nullptr) return nullptr;
    CloseTargetGump(kind);
    auto* g = new CTargetGump(mobile);
    CGumpManager::AddGump(g, nullptr, 0);
    g->kind = kind;
    return g;
}

}  // namespace

const std::vector<GumpRef<CTargetGump>>& TargetGumpList() { return List(); }

// The serial must be set before Repaint and TakeSlot, which both work from it. Until the server
// answers, hits and maxHits are both 1, so the bar shows full.
CTargetGump::CTargetGump(CObj* mobile) {
    nameTag = "target gump";
    owner = mobile;
    serial = CObj::SerialOf(mobile);
    ownerSerial = serial;
    GetGumpArtSize(kFrameArt, width, height);
    // Art without a size would otherwise give an empty pixel block.
    width = std::max(width, 1);
    height = std::max(height, 1);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "target frame0");
    Repaint();
    List().push_back(this);
    TakeSlot();
    PacketBuffer msg;
    BuildStatusRequest(msg, kStatusRequestStats, serial);
    SendPacket(msg);
}

CTargetGump::~CTargetGump() {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The server is told and the slot freed only when no visible status bar shows the same mobile;
    // that bar would still need the updates. Nothing is sent while the application closes.
    if (serial != 0 && !HasVisibleStatusBar(serial) && !GetGumpHost().ApplicationClosing()) {
        SendStatusBarClosed(serial);
        StatusBarSlots::Free(serial);
    }
    owner = nullptr;
}

// Party members use the slots below kFirstOther, all others the slots from there up. A serial
// already in the table keeps its slot; otherwise the first empty slot of its part is taken, and
// failing that an occupied one is taken over.
void CTargetGump::TakeSlot() {
    uint32_t* slots = StatusBarSlots::Table();
    for (int32_t i = 0; i < StatusBarSlots::kCount; ++i)
        if (slots[i] == serial) return;
    const bool party = Party::IsMember(serial);
    const int32_t first = party ? 0 : StatusBarSlots::kFirstOther;
    const int32_t last = party ? StatusBarSlots::kFirstOther : StatusBarSlots::kCount;
    for (int32_t i = first; i < last; ++i) {
        if (slots[i] == 0) {
            slots[i] = serial;
            return;
        }
    }
    // The part is full: the first slot whose mobile has no target gump is reused and that mobile's
    // status bars are closed. If every slot belongs to a target gump, the new serial goes without
    // one.
    for (int32_t i = first; i < last; ++i) {
        const uint32_t old = slots[i];
        if (FindTargetGumpOf(old) != nullptr) continue;
        slots[i] = serial;
        int32_t closed = 0;
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) {
            if (g->IsStatusGump() && g->ownerSerial == old) {
                delete g;
                ++closed;
            }
        }
        // A closing status bar tells the server itself.
        if (closed == 0) SendStatusBarClosed(old);
        return;
    }
}

// Rounds down: 60 of 80 hits give 34 * 60 / 80 = 25 pixels. An unknown maximum or hits above the
// maximum give the full 34, and negative hits give 0, for which DrawHued paints nothing.
int32_t CTargetGump::BarWidth() const {
    if (maxHits <= 0 || maxHits < hits) return kFullBar;
    return int32_t(int64_t(kFullBar) * std::max(hits, 0) / maxHits);
}

void CTargetGump::Repaint() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    // Cleared first, since a shorter health part would leave pixels of the longer one standing.
    std::fill_n(PixelBlockPixels(block), size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)), uint16_t(0));
    CDynamicObj* o = CObjectManager::FindObject(serial);
    const CMobile* m = o != nullptr && o->IsMobile() ? static_cast<const CMobile*>(o) : nullptr;
    // Without a live mobile the frame is still drawn, in the hue of notoriety 0, but with no
    // health part.
    DrawHued(block, kFrameArt, GetNotorietyHue(m != nullptr ? m->GetNotoriety() : 0), width);
    if (m == nullptr) return;
    DrawHued(block, kBarArt, (m->statusFlags & kPoisonedFlag) ? kPoisonedHue : kHealthyHue, BarWidth());
}

void CTargetGump::Draw(const ScreenRect& clip) {
    if (!visible || frames == nullptr || frames[0] == nullptr) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ScreenRect r{sx, sy, sx + width, sy + height};
    if (!RectsOverlap(r, clip)) return;
    BackBuffer& bb = TheBackBuffer();
    if (bb.Pixels() == nullptr) return;
    const ScreenRect i = r.Intersect(clip.Intersect(bb.Bounds()));
    if (i.IsEmpty()) return;
    const uint16_t* src = PixelBlockPixels(frames[0]);
    for (int32_t row = i.top; row < i.bottom; ++row) {
        // Turns screen positions into block positions: with the bar at sx = 100 and a visible part
        // starting at 110, reading begins at column 10.
        const uint16_t* line = src + size_t(row - sy) * size_t(width) + size_t(i.left - sx);
        // The offset counts from i.left, matching where `line` starts. Pixels of 0 are skipped as
        // transparent, and the | 1 keeps a blended pixel from becoming 0.
        bb.ForWindowRowSegment(i.left, row, i.Width(), [&](uint16_t* dst, int32_t offset, int32_t count) {
            // Three quarters bar, one quarter what lies under it.
            for (int32_t k = 0; k < count; ++k)
                if (const uint16_t p = line[offset + k]; p != 0) dst[k] = uint16_t(Blend75(dst[k], p) | 1);
        });
    }
}

// The four button handlers only drop the mouse capture, so a press on the bar starts no drag and
// no click.
void CTargetGump::OnLButtonDown(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonDown(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CTargetGump::Update() {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr) {
        // The gump is gone after this, so the return must follow at once.
        delete this;
        return;
    }
    owner = o;
    Repaint();
    int32_t ax = 0, ay = 0;
    o->GetScreenAnchor(&ax, &ay);
    // Centred on the mobile's anchor and 10 pixels below it: anchor 400, scroll 100, width 40 and
    // no area offset give 280.
    int32_t nx = GameAreaOffsetX() + ax - GraphicManager::GetViewScrollX() - width / 2;
    int32_t ny = GameAreaOffsetY() + ay - GraphicManager::GetViewScrollY() + 10;
    if (CMapGump::Instance() != nullptr) {
        nx = std::clamp(nx, GameAreaOffsetX(), GameAreaOffsetX() + GraphicManager::GetScreenWidth());
        ny = std::clamp(ny, GameAreaOffsetY(), GameAreaOffsetY() + GraphicManager::GetScreenHeight());
    }
    // MoveBy takes a distance, hence the subtraction of the present position.
    MoveBy(nx - x, ny - y, true, true);
}

CTargetGump* OpenLastTargetGump(CObj* mobile) {
    // With a null mobile the stored last target stays as it was.
    CTargetGump* g = Open(mobile, 1);
    if (g == nullptr) return nullptr;
    Targeting::LastTarget().serial = g->serial;
    Targeting::LastTarget().kind = 1;
    return g;
}

CTargetGump* OpenAttackTargetGump(CObj* mobile) { return Open(mobile, 2); }

void CloseTargetGump(int32_t kind) {
    for (CTargetGump* g : List())
        if (g->kind == kind) {
            delete g;
            // The destructor erases the gump from the list being walked, so the loop must not go
            // on after the delete.
            return;
        }
}

CTargetGump* FindTargetGumpOf(uint32_t serial) {
    for (CTargetGump* g : List())
        if (g->serial == serial) return g;
    return nullptr;
}

bool FindTargetGump(uint32_t serial) { return serial != 0 && FindTargetGumpOf(serial) != nullptr; }

// Does not stop at the first match, as one mobile can be both last target and opponent. Capping
// before the cast keeps huge unsigned values from turning negative.
void SetTargetGumpHits(uint32_t serial, uint32_t maxHits, uint32_t hits) {
    for (CTargetGump* g : List())
        if (g->serial == serial) {
            g->maxHits = int32_t(std::min<uint32_t>(maxHits, 0xFFFF));
            g->hits = int32_t(std::min<uint32_t>(hits, 0xFFFF));
            g->Repaint();
        }
}

// ---------------------------------------------------------------------------------------------

void ReportSkillChange(int32_t skill, uint16_t newValue) {
    if (skill < 0 || skill >= SkillTable::kSkills) return;
    // Compares with the table's old value, so calling this after the table was updated would
    // always give 0.
    const int32_t d = int32_t(newValue) - int32_t(SkillTable::Get().value[skill]);
    if (d == 0) return;
    g_accumulator[skill] += d;
    // Small steps add up and opposite ones cancel. With a threshold of 10, steps of +4, +4 and +3
    // stay silent twice, then reach 11, print the line and restart from 0.
    if (std::abs(g_accumulator[skill]) < Options().skillReportDiff) return;
    g_accumulator[skill] = 0;
    char text[256];
    // Values are tenths: 503 prints as 50.3%.
    std::snprintf(text, sizeof text,
                  d > 0 ? "Your skill in %s has increased by %.1f%%.  It is now %.1f%%."
                        : "Your skill in %s has decreased by %.1f%%.  It is now %.1f%%.",
                  SkillTable::Name(skill), std::abs(d) / 10.0, newValue / 10.0);
    TextManager::SystemMessage(88, 3, text);
}

int32_t SkillReportAccumulator(int32_t skill) {
    return skill >= 0 && skill < SkillTable::kSkills ? g_accumulator[skill] : 0;
}

void ResetSkillReports() { std::fill(std::begin(g_accumulator), std::end(g_accumulator), 0); }
