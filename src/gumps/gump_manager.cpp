#include "gumps/gump_manager.h"

#include <cctype>
#include <iterator>

#include "core/app.h"
#include "core/language_manager.h"
#include "core/language_section.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/session_view.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "world/effect_port.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "gumps/container_kinds.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_manager.h"
#include "gumps/skill_table.h"
#include "gumps/upper_windows.h"
#include "gumps/window_openers.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace gumpdraw {
void Reset();
}  // namespace gumpdraw

namespace {

constexpr const char* kSourceFile = "gumps";
constexpr const char* kManagerName = "CGumpManager";

struct GumpManagerState {
    bool started = false;
    CGump* front = nullptr;
    CGump* back = nullptr;
    GumpRef<CGump> focus;
    GumpRef<CGump> modal;
    GumpRef<CGump> mouseonGump;
    GumpRef<CGump> helpTextGump;
    int32_t cascadeX = 16;
    int32_t cascadeY = 16;
};

GumpManagerState g_state;

bool Valid(const CGump* g, int line) { return CGump::IsValid(g, kSourceFile, line); }

template <typename Pred>
void CloseWhere(Pred shouldClose) {
    GumpWalk walk(g_state.front);
    while (CGump* g = walk.Next()) {
        if (!Valid(g, __LINE__)) {
            QXReport::error("CGumpManager: invalid gump in the close walk, stopping\n");
            return;
        }
        if (shouldClose(g)) delete g;
    }
}

}  // namespace

namespace {

struct GumpTextRange {
    const char* section;
    int32_t base;
};
// Tried in this order: the first loaded section whose base and entry count hold the number.
constexpr GumpTextRange kGumpTextRanges[] = {
    {"gt_5400", 5400}, {"gt_5000", 5000}, {"gt_4000", 4000}, {"gt_2400", 2400},    {"gt_2310", 2310},
    {"gt_2000", 2000}, {"gt_1010", 1010}, {"gt_0000", 0},    {"tooltips", 100000},
};
constexpr int32_t kFirstClilocGumpText = 500000;

// The sections are looked up once while the gump manager runs (the language manager keeps
// them); a missing one is not searched for again.
struct GumpTextSections {
    bool loaded = false;
    LanguageSection* sections[std::size(kGumpTextRanges)] = {};
};
GumpTextSections g_gumpTexts;

}  // namespace

// ---------------------------------------------------------------------------------------------

void CGumpManager::startup() {
    QXReport::message("CGumpManager::startup(): begin.\n");
    g_state = GumpManagerState{};
    g_state.started = true;
    GMToolWindows::Current().ResetGMChatSession();
    // The save-under work buffer is made and grown with the back buffer (CreateGumpDC), so
    // there is none to allocate here; the skill groups start as the one default group.
    SkillGroups::SetDefaults(SkillGroups::Get());
    RunningManagers::Mark(kManagerName);
}

void CGumpManager::shutdown() {
    QXReport::message("CGumpManager::shutdown(): begin.\n");
    // Effects deleted here end their sequences instead of starting new effects.
    EffectTeardown effectTeardown;
    while (g_state.front != nullptr) {
        CGump* g = g_state.front;
        if (!Valid(g, __LINE__)) {
            QXReport::error("CGumpManager::shutdown: invalid gump at the front, dropping the list\n");
            break;
        }
        delete g;
        if (g_state.front == g) g_state.front = g->nextSibling;  // never loop on a gump that stays
    }
    g_state = GumpManagerState{};
    g_gumpTexts = GumpTextSections{};
    gumpdraw::Reset();
    RunningManagers::Unmark(kManagerName);
}

bool CGumpManager::IsStarted() { return g_state.started; }

void CGumpManager::CreateGumpDC() {
    if (!CreateBackBuffer()) return;
    const int32_t W = TheBackBuffer().Width(), H = TheBackBuffer().Height();
    const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    const int32_t gw = GraphicManager::GetScreenWidth(), gh = GraphicManager::GetScreenHeight();
    int32_t dx = gx < 0 ? -gx : 0;
    if (gx + gw + dx > W) dx = W - gx - gw;
    int32_t dy = gy < 0 ? -gy : 0;
    if (gy + gh + dy > H) dy = H - gy - gh;
    if (dx == 0 && dy == 0) return;
    SetGameAreaOffset(gx + dx, gy + dy);
    InvalidateScreen();
}

// ---------------------------------------------------------------------------------------------
// Linking

void CGumpManager::AddGump(CGump* gump, CGump* parent, int32_t /*flag*/) {
    if (!Valid(gump, __LINE__)) {
        QXReport::error("CGumpManager::AddGump: invalid gump, not added\n");
        return;
    }
    if (gump->parent != nullptr || gump->nextSibling != nullptr || gump->prevSibling != nullptr ||
        g_state.front == gump) {
        QXReport::error("CGumpManager::AddGump: gump is linked already, not added again\n");
        return;
    }
    if (parent != nullptr && !Valid(parent, __LINE__)) {
        QXReport::error("CGumpManager::AddGump: invalid parent, not added\n");
        return;
    }
    gump->prevSibling = nullptr;
    gump->parent = parent;
    if (parent != nullptr) {
        gump->nextSibling = parent->firstChild;
        if (parent->firstChild != nullptr) parent->firstChild->prevSibling = gump;
        parent->firstChild = gump;
        if (parent->lastChild == nullptr) parent->lastChild = gump;
        return;
    }
    // The front of its layer: before the first gump of the same layer or one further back.
    const Layer layer = LayerOf(gump);
    CGump* next = g_state.front;
    if (layer != Layer::Windows) {
        while (next != nullptr && Valid(next, __LINE__) && LayerOf(next) < layer) next = next->nextSibling;
    }
    LinkTopLevelBefore(gump, next);
    // A window the saved layout restores only now (its server's answer came in) stays behind
    // the windows opened since the layout was read.
    GetWindowOpeners().PlaceRestoredWindow(gump);
}

CGumpManager::Layer CGumpManager::LayerOf(CGump* gump) {
    if (gump == nullptr) return Layer::Windows;
    if (gump->IsMapGump() || gump->IsGameAreaEdgeGump()) return Layer::Ground;
    // Texts anchored to a window (a label over an item in a container) stay with the window.
    if ((gump->IsBarkGump() && gump->IsInGameArea()) || gump->IsDamageNumbersGump() ||
        GumpHasKind(gump, GumpKind::WeatherParticle) || gump->IsMissileGump() || gump->IsPointerGump() ||
        gump->IsInputGump())
        return Layer::OverWorld;
    return Layer::Windows;
}

void CGumpManager::MoveBehind(CGump* gump, CGump* other) {
    if (gump == nullptr || other == nullptr || gump == other || !Valid(gump, __LINE__) || !Valid(other, __LINE__))
        return;
    if (gump->parent != nullptr || other->parent != nullptr || LayerOf(gump) != LayerOf(other)) return;
    if (other->nextSibling == gump) return;
    // Out of the list (its ends included), then in again right behind `other`.
    UnlinkTopLevel(gump);
    if (gump->prevSibling != nullptr) gump->prevSibling->nextSibling = gump->nextSibling;
    if (gump->nextSibling != nullptr) gump->nextSibling->prevSibling = gump->prevSibling;
    gump->prevSibling = gump->nextSibling = nullptr;
    LinkTopLevelBefore(gump, other->nextSibling);
}

void CGumpManager::LinkTopLevelBefore(CGump* gump, CGump* next) {
    gump->parent = nullptr;
    gump->nextSibling = next;
    gump->prevSibling = next != nullptr ? next->prevSibling : g_state.back;
    if (gump->prevSibling != nullptr)
        gump->prevSibling->nextSibling = gump;
    else
        g_state.front = gump;
    if (next != nullptr)
        next->prevSibling = gump;
    else
        g_state.back = gump;
}

void CGumpManager::UnlinkTopLevel(CGump* gump) {
    if (g_state.front == gump) g_state.front = gump->nextSibling;
    if (g_state.back == gump) g_state.back = gump->prevSibling;
}

void CGumpManager::ForgetGump(CGump* gump) {
    if (g_state.mouseonGump == gump) g_state.mouseonGump = nullptr;
    if (g_state.helpTextGump == gump) g_state.helpTextGump = nullptr;
    if (g_state.focus == gump) KillFocus();
    // The message box clears the modal gump itself; a modal gump deleted any other way must not
    // keep every click away from the rest of the screen.
    if (g_state.modal == gump) g_state.modal = nullptr;
    GetWindowOpeners().ForgetWindow(gump);
}

CGump* CGumpManager::GetFrontGump() { return g_state.front; }
CGump* CGumpManager::GetBackGump() { return g_state.back; }

// ---------------------------------------------------------------------------------------------
// Focus, modal, mouse-over

void CGumpManager::SetFocus(CGump* gump) {
    if (gump == g_state.focus) return;
    if (gump != nullptr && !Valid(gump, __LINE__)) {
        QXReport::error("CGumpManager::SetFocus: invalid gump, focus not moved\n");
        return;
    }
    KillFocus();
    g_state.focus = gump;
    GetGumpHost().RedrawInputLine();
}

void CGumpManager::KillFocus() {
    CGump* former = g_state.focus;
    if (former == nullptr) return;
    g_state.focus = nullptr;
    if (!FocusCommitsSuppressed() && Valid(former, __LINE__)) GetWindowOpeners().CommitFocusLoss(former);
    if (CurrentSession().InWorld()) GetGumpHost().RedrawInputLine();
}

CGump* CGumpManager::GetFocusGump() { return g_state.focus; }

void CGumpManager::SetModalGump(CGump* gump) {
    if (gump != nullptr && !Valid(gump, __LINE__)) {
        QXReport::error("CGumpManager::SetModalGump: invalid gump, no modal gump\n");
        gump = nullptr;
    }
    g_state.modal = gump;
}

CGump* CGumpManager::GetModalGump() { return g_state.modal; }
CGump* CGumpManager::GetMouseonGump() { return g_state.mouseonGump; }
void CGumpManager::SetMouseonGump(CGump* gump) { g_state.mouseonGump = gump; }
CGump* CGumpManager::GetHelpTextGump() { return g_state.helpTextGump; }
void CGumpManager::SetHelpTextGump(CGump* gump) { g_state.helpTextGump = gump; }

// ---------------------------------------------------------------------------------------------
// Finding

CGump* FindParentGumpOfItem(CObj* item) {
    if (item == nullptr || !item->IsDynamic() || item->IsMobile() || !CGumpManager::IsStarted()) return nullptr;
    CObj* holder = item->ContainerOf();
    if (holder == nullptr) return nullptr;
    if (holder->IsMobile()) {
        // Paperdolls know their mobile by serial (they may be open before it arrives).
        const uint32_t serial = static_cast<CMobile*>(holder)->serial;
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            if (g->IsPaperdollGump() && g->ownerSerial == serial) return g;
        return nullptr;
    }
    // Containers nested in another window (the panes of a trade) count as open too.
    return CGumpManager::FindObjectGump(holder, false, false, CGumpManager::GetFrontGump(), false);
}

bool IsBarkClickable(CGump* bark) {
    if (bark == nullptr) return false;
    if (bark->IsOverheadClilocGump()) return true;
    const CObj* speaker = GetWindowOpeners().SpeakerOf(bark);
    return speaker != nullptr && (speaker->IsMobile() || speaker->IsCorpse());
}

CGump* CGumpManager::GetGumpAt(int32_t x, int32_t y, CGump* exclude, bool passBarks) {
    if (g_state.modal != nullptr) {
        CGump* modal = g_state.modal;
        if (!Valid(modal, __LINE__)) {
            QXReport::error(
                "CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. returning NULL.\n");
            g_state.modal = nullptr;
            return nullptr;
        }
        int32_t lx = x, ly = y;
        modal->ScreenToGumpCoords(lx, ly);
        return modal->HitTest(lx, ly) ? modal->GetGumpAt(lx, ly, exclude) : nullptr;
    }
    for (CGump* g = g_state.front; g != nullptr; g = g->nextSibling) {
        if (!Valid(g, __LINE__)) {
            QXReport::error(
                "CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. returning NULL.\n");
            return nullptr;
        }
        if (g == exclude || !g->visible) continue;
        int32_t lx = x, ly = y;
        g->ScreenToGumpCoords(lx, ly);
        if (!g->HitTest(lx, ly)) continue;
        if (!passBarks || !g->IsBarkGump() || IsBarkClickable(g)) return g->GetGumpAt(lx, ly, exclude);
    }
    return nullptr;
}

CGump* CGumpManager::FindObjectGump(CObj* obj, bool wantPaperdoll, bool wantShop, CGump* first, bool wantStatusBar) {
    if (obj == nullptr) return nullptr;
    const bool isMobile = obj->IsMobile();
    const bool isContainer = obj->IsContainer();
    const bool noWants = !wantPaperdoll && !wantShop && !wantStatusBar;
    for (CGump* g = first; g != nullptr; g = g->nextSibling) {
        if (!Valid(g, __LINE__)) return nullptr;
        if (g->owner == obj) {
            if (g->IsCourseGump() || g->IsStackGump()) return g;
            if (isContainer && noWants && g->IsContainerGump()) return g;
            if (isMobile && ((wantPaperdoll && g->IsPaperdollGump()) || (wantShop && g->IsShopGump()) ||
                             (wantStatusBar && g->IsStatusGump())))
                return g;
            if (isMobile && noWants && !g->IsPaperdollGump() && !g->IsShopGump() && !g->IsStatusGump()) return g;
        } else if (g->owner == nullptr && g->ownerSerial != 0 && g->ownerSerial == CObj::SerialOf(obj) && isMobile &&
                   g->IsStatusGump()) {
            return g;
        }
        if (CGump* hit = FindObjectGump(obj, wantPaperdoll, wantShop, g->firstChild, false)) return hit;
    }
    return nullptr;
}

CGump* CGumpManager::FindGumpByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (CGump* g = g_state.back; g != nullptr; g = g->prevSibling) {
        if (!Valid(g, __LINE__)) return nullptr;
        const char* tag = g->nameTag != nullptr ? g->nameTag : "";
        size_t i = 0;
        for (; tag[i] != 0 && name[i] != 0; ++i) {
            if (std::tolower(static_cast<unsigned char>(tag[i])) != std::tolower(static_cast<unsigned char>(name[i])))
                break;
        }
        if (tag[i] == 0 && name[i] == 0) return g;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening

namespace {

// Raise an open window the way every reopen does.
CGump* BringUp(CGump* g) {
    g->BringToFront(false);
    if (g->minimized && !g->IsStatusGump()) g->Restore();
    g->ClampToScreen();
    return g;
}

}  // namespace

CGump* CGumpManager::OpenGump(CObj* owner, int32_t id, CGump* parent, bool asContainer, bool wantStatusBar) {
    // Gump ids are 16-bit art ids; anything else cannot name a window.
    if (id < 0 || id > 0xffff) {
        QXReport::error("CGumpManager::OpenGump: gump id %d out of range\n", id);
        return nullptr;
    }
    if (parent != nullptr && !Valid(parent, __LINE__)) {
        QXReport::error("CGumpManager::OpenGump: invalid parent\n");
        return nullptr;
    }
    WindowOpeners& openers = GetWindowOpeners();
    if (owner != nullptr && id == 8 && owner->IsMobile()) return openers.OpenStatusBar(static_cast<CMobile*>(owner));
    if (owner != nullptr) {
        if (CGump* open = FindObjectGump(owner, id == 10, id == 48, g_state.front, wantStatusBar)) return BringUp(open);
    }
    if (id == 10 && owner != nullptr && owner->IsMobile()) {
        if (CGump* open = openers.FindPaperdoll(CObj::SerialOf(owner))) return BringUp(open);
        CGump* doll = openers.NewPaperdoll(parent, static_cast<CMobile*>(owner));
        if (doll == nullptr) return nullptr;
        AddGump(doll, parent, 1);
        return doll;
    }
    switch (id) {
    case 48:
        if (owner == nullptr) {
            QXReport::warning(
                "CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW CShopGump(150, 5, "
                "pObj);' when pObj==NULL. Return value will also be NULL.\n");
            return nullptr;
        }
        if (!owner->IsMobile()) {
            QXReport::warning("CGumpManager::OpenGump: a shop needs a vendor mobile; 0x%08X is none\n",
                              CObj::SerialOf(owner));
            return nullptr;
        }
        {
            // One vendor's shop at a time: any other shop (and its bill) goes first.
            CloseWhere([](CGump* g) { return g->IsShopGump(); });
            // The shop adds its bill itself.
            CGump* shopGump = openers.NewShop(static_cast<CMobile*>(owner));
            if (shopGump == nullptr) return nullptr;
            AddGump(shopGump, parent, 1);
            return shopGump;
        }
    case 49: {
        // The amount gump opens under the mouse, its OK button near the pointer.
        int32_t mx = 0, my = 0;
        MouseManager::GetPosition(mx, my);
        CGump* stack = openers.NewAmountWindow(mx - 50, my - 37, owner);
        if (stack == nullptr) return nullptr;
        AddGump(stack, parent, 1);
        return stack;
    }
    case 7: {
        // One journal window: a second request brings the open one up.
        if (CGump* open = openers.OpenJournal()) return BringUp(open);
        CGump* journal = openers.NewJournal();
        if (journal == nullptr) return nullptr;
        AddGump(journal, parent, 1);
        return journal;
    }
    case 5010:
    case 5011: {
        // One radar: asking again swaps the open one for the other size at its place.
        CGump* radar = openers.NewRadar(id);
        if (radar == nullptr) return nullptr;
        AddGump(radar, parent, 1);
        return radar;
    }
    case 11010: return PlayWindows::Current().OpenAbilityBook();
    case 5000: {
        int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        GetGumpArtSize(5000, w0, h0);
        GetGumpArtSize(5001, w1, h1);
        if ((w0 == 0 && h0 == 0) || (w1 == 0 && h1 == 0)) {
            qxp::ShowMessageBox("Missing ClientCfg GUMP art!", "Error", qxp::MessageBoxIcon::Error);
            return nullptr;
        }
        // One options window: asking again keeps the open one on the screen.
        for (CGump* g = g_state.front; g != nullptr; g = g->nextSibling) {
            if (!Valid(g, __LINE__)) break;
            if (g->IsOptionsGump()) {
                g->ClampToScreen();
                return g;
            }
        }
        CGump* options = OptionsWindows::Current().CreateOptionsWindow();
        if (options == nullptr) return nullptr;
        AddGump(options, nullptr, 1);
        return options;
    }
    case 8:
    case 10:
        // Status bars and paperdolls open above and need a mobile.
        QXReport::warning("CGumpManager::OpenGump: no window class for gump id %d without a mobile\n", id);
        return nullptr;
    default: break;
    }

    int32_t w = 0, h = 0;
    GetGumpArtSize(id, w, h);
    const int32_t W = WindowWidth();
    const int32_t H = WindowHeight();
    CGump* gump = nullptr;
    if (asContainer && Options().offsetGumps) {
        g_state.cascadeX += 16;
        g_state.cascadeY += 16;
        if (int64_t(g_state.cascadeX) + w >= int64_t(W) - 16) g_state.cascadeX = 16;
        if (int64_t(g_state.cascadeY) + h >= int64_t(H) - 16) g_state.cascadeY = 16;
        gump = openers.NewContainer(g_state.cascadeX, g_state.cascadeY, parent, owner, w, h, id);
    } else if (asContainer) {
        gump = openers.NewContainer(W - w - 10, 10, parent, owner, w, h, id);
    } else {
        gump = new CGump(W - w, 0, parent, owner, 1, w, h);
    }
    if (gump == nullptr) return nullptr;
    gump->artId = asContainer ? id : gump->artId;
    AddGump(gump, parent, 1);
    return gump;
}

void CGumpManager::GetCascadePosition(int32_t& x, int32_t& y) {
    x = g_state.cascadeX;
    y = g_state.cascadeY;
}

// ---------------------------------------------------------------------------------------------
// Per-tick work

void CGumpManager::Update() {
    UpdateBarks();
    GetWindowOpeners().TickRadar();
    GumpWalk walk(g_state.front);
    while (CGump* g = walk.Next()) {
        if (!Valid(g, __LINE__)) {
            QXReport::error(
                "CGumpManager::Update: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        g->Update();
    }
    GetWindowOpeners().UpdateDamageNumbers();
    ItemPropertiesDisplay::Current().UpdateItemProperties();
}

void CGumpManager::KeepWithinReach(CGump* g, int32_t screenWidth, int32_t screenHeight, const ScreenRect& bar) {
    if (g == nullptr || !Valid(g, __LINE__)) return;
    const int64_t w = g->minimized ? g->minimizedWidth : g->width;
    const int64_t h = g->minimized ? g->minimizedHeight : g->height;
    int64_t nx = g->x, ny = g->y;
    // The right and bottom edges first, so that a window larger than the screen keeps its
    // top-left corner (title and, as a rule, its buttons) on it.
    if (nx + w > screenWidth) nx = screenWidth - w;
    if (nx < 0) nx = 0;
    if (ny + h > screenHeight) ny = screenHeight - h;
    if (ny < 0) ny = 0;
    // The bar is drawn over the windows: a window whose top lies under it moves down below it.
    if (!bar.IsEmpty() && ny < bar.bottom && ny + h > bar.top && nx < bar.right && nx + w > bar.left) ny = bar.bottom;
    if (nx == g->x && ny == g->y) return;
    g->MoveTo(int32_t(nx), int32_t(ny), true, false);
    if (!g->minimized) {
        g->normalX = g->x;
        g->normalY = g->y;
    }
}

void CGumpManager::PlaceNewWindows() {
    ScreenRect bar{};
    CGump* menu = GetWindowOpeners().MenuBar();
    if (menu != nullptr && Valid(menu, __LINE__) && menu->visible)
        bar = ScreenRect{menu->x, menu->y, menu->x + menu->width, menu->y + menu->height};
    const int32_t W = WindowWidth(), H = WindowHeight();
    for (CGump* g = g_state.front; g != nullptr; g = g->nextSibling) {
        if (!Valid(g, __LINE__)) break;
        if (g->placementChecked) continue;
        g->placementChecked = true;
        // Only the user's windows: the game area, speech, the dragged item, the login screens
        // and the bar itself place themselves (none of them can be closed).
        if (!g->IsClosable() || g->IsInGameArea() || g == menu) continue;
        KeepWithinReach(g, W, H, bar);
    }
}

void CGumpManager::UpdateBarks() {
    const uint32_t now = qxp::TickCount();
    GumpWalk walk(g_state.front);
    while (CGump* g = walk.Next()) {
        if (!Valid(g, __LINE__)) break;
        if (GetWindowOpeners().TextExpired(g, now)) delete g;
    }
}

void CGumpManager::RepositionBarks() {
    for (CGump* g = g_state.front; g != nullptr; g = g->nextSibling) {
        if (!Valid(g, __LINE__)) break;
        GetWindowOpeners().FollowSpeaker(g);
    }
    GetWindowOpeners().AnchorDamageNumbers();
}

// ---------------------------------------------------------------------------------------------
// Closing

void CGumpManager::CloseClosableGumps() {
    CloseWhere([](CGump* g) { return g->IsClosable(); });
}

void CGumpManager::CloseGumpsOnDeath() {
    CloseWhere([](CGump* g) {
        return g->IsClosable() && !g->IsDragGump() && !g->IsTextGump() && !g->IsSkillGump() && !g->IsRadarGump() &&
               !g->IsPaperdollGump() && !g->IsItemPropGump();
    });
}

// The windows of things in the world go (containers, books, shops, bills, trades, the server's
// dialogs, other people's paperdolls). The player's own windows stay, on purpose: its paperdoll,
// status bars, skills and spellbooks are what a user keeps open through a house design (the one
// caller) and wants back after it.
void CGumpManager::CloseItemGumps() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const uint32_t own = player ? player->serial : 0;
    CloseWhere([own](CGump* g) {
        if (!g->IsClosable() || g->IsSpellbookGump()) return false;
        const bool othersPaperdoll = g->IsPaperdollGump() && (own == 0 || g->ownerSerial != own);
        return g->IsContainerGump() || g->IsBookGump() || g->IsShopGump() || g->IsBillGump() || othersPaperdoll ||
               g->IsTradeGump() || g->IsGenericGump();
    });
}

void CGumpManager::CloseAllGumps() {
    // Every text on the screen goes with the rest: a text that closes does not lay out the
    // ones left in its stack, which would each be laid out again for every text closed after.
    const bool was = GetWindowOpeners().SetTextsClosingTogether(true);
    CloseWhere([](CGump* g) {
        return !g->IsMapGump() && !g->IsGameAreaEdgeGump() && !g->IsInputGump() && !g->IsPointerGump();
    });
    GetWindowOpeners().SetTextsClosingTogether(was);
    ResetScreen();
}

void CGumpManager::CloseGenericGump(int32_t gumpId, int32_t button) {
    // Every open dialog of that gump id answers with the button and closes, whatever its serial.
    GumpWalk walk(g_state.front);
    while (CGump* g = walk.Next()) {
        if (!Valid(g, __LINE__)) {
            QXReport::error("CGumpManager: invalid gump in the close walk, stopping\n");
            return;
        }
        if (g->IsGenericGump()) GetWindowOpeners().CloseGenericWithButton(g, gumpId, button);
    }
}

// ---------------------------------------------------------------------------------------------
// Texts and tables

const CWideString* GetGumpText(int32_t number) {
    if (number < 0) return nullptr;
    if (!g_gumpTexts.loaded) {
        g_gumpTexts.loaded = true;
        const char* code = LanguageManager::getUserLanguageCodeString();
        for (size_t i = 0; i < std::size(kGumpTextRanges); ++i) {
            const char* name = kGumpTextRanges[i].section;
            g_gumpTexts.sections[i] = LanguageManager::loadSection(name, code, name, false, false, false);
        }
    }
    for (size_t i = 0; i < std::size(kGumpTextRanges); ++i) {
        LanguageSection* section = g_gumpTexts.sections[i];
        const int32_t base = kGumpTextRanges[i].base;
        if (section == nullptr || number < base || number - base >= section->getStringCount()) continue;
        return section->getStr(number - base, true);
    }
    if (number >= kFirstClilocGumpText) {
        // One text that lives until exit, as callers keep the pointer for the moment.
        static CWideString text;
        text = LanguageManager::GetClilocString(number, 0, 1);
        if (text.GetText() != nullptr && text.GetText()[0] != 0) return &text;
    }
    return nullptr;
}

int32_t GetContainerGumpId(uint16_t graphic) {
    struct Range {
        uint16_t first, last;
        int32_t art;
    };
    static constexpr Range kTable[] = {
        {2448, 2448, 65},   {2476, 2476, 65},   {2481, 2481, 65},   {2472, 2472, 75},   {2473, 2473, 68},
        {3644, 3647, 68},   {2474, 2474, 67},   {2475, 2475, 74},   {2480, 2480, 60},   {2482, 2482, 60},
        {3701, 3701, 60},   {3705, 3705, 60},   {2604, 2607, 81},   {2612, 2615, 81},   {2620, 2635, 81},
        {2608, 2611, 72},   {2616, 2619, 72},   {2636, 2637, 78},   {2640, 2641, 78},   {2638, 2639, 79},
        {2642, 2643, 79},   {2711, 2718, 77},   {3612, 3612, 2350}, {4013, 4013, 2350}, {3648, 3649, 66},
        {3650, 3651, 73},   {3702, 3702, 61},   {3703, 3704, 62},   {3707, 3707, 62},   {3711, 3711, 62},
        {3715, 3715, 62},   {4011, 4011, 62},   {4014, 4014, 62},   {4104, 4104, 62},   {5453, 5453, 62},
        {6464, 6464, 62},   {6870, 6871, 62},   {3706, 3706, 63},   {3708, 3708, 74},   {3709, 3709, 67},
        {3710, 3710, 68},   {3712, 3712, 75},   {4006, 4006, 2330}, {7774, 7774, 82},   {9755, 9755, 10851},
        {11000, 11000, 71}, {15973, 15973, 76}, {16019, 16019, 76}, {16046, 16046, 76}, {16057, 16057, 76},
    };
    for (const Range& r : kTable) {
        if (graphic >= r.first && graphic <= r.last) return r.art;
    }
    return 9;
}

void GetContainerItemArea(int32_t gumpArtId, ScreenRect& out) { out = FindContainerKind(gumpArtId).itemArea; }

namespace {
int32_t g_childTeardowns = 0;
}  // namespace

ChildTeardown::ChildTeardown() { ++g_childTeardowns; }
ChildTeardown::~ChildTeardown() { --g_childTeardowns; }
bool FocusCommitsSuppressed() { return g_childTeardowns > 0 || GetGumpHost().ApplicationClosing(); }
