/*
 * Answers the gump layer's questions about the display, the application, the player, world objects
 * and art, mostly by asking the subsystem that owns the answer. Where a function in the shared
 * Services record is set, it is asked first and the real subsystem is left alone; Reset empties
 * that record but not the teardown count. Queries about objects accept null and give a neutral
 * answer, so callers need no check of their own.
 */
#include "gumps/gump_services.h"

#include <cstring>

#include "chat/input_window.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/main_window.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/draw_item.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "graphics/picking.h"
#include "graphics/skip_draw_handler.h"
#include "gumps/bark_gump.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "windows/item_props.h"

namespace gumpsvc {

namespace {
Services g_services;
int32_t g_childTeardowns = 0;

const CDynamicObj* AsDynamic(const CObj* object) {
    return object != nullptr && object->IsDynamic() ? static_cast<const CDynamicObj*>(object) : nullptr;
}
}  // namespace

Services& Get() { return g_services; }

void Reset() { g_services = Services{}; }

int32_t WindowWidth() {
    const int32_t w = TheBackBuffer().Width();
    return w > 0 ? w : GraphicManager::GetScreenWidth();
}

int32_t WindowHeight() {
    const int32_t h = TheBackBuffer().Height();
    return h > 0 ? h : GraphicManager::GetScreenHeight();
}

int32_t GameAreaX() { return GameAreaOffsetX(); }
int32_t GameAreaY() { return GameAreaOffsetY(); }
int32_t GameAreaWidth() { return GraphicManager::GetScreenWidth(); }
int32_t GameAreaHeight() { return GraphicManager::GetScreenHeight(); }
void MoveGameArea(int32_t x, int32_t y) { SetGameAreaOffset(x, y); }

bool ApplicationClosing() { return IsMainWindowClosing() || CApp::state().quitPending; }

// A count, not a flag: when a child being deleted tears down its own children, the inner guard's
// end takes 2 back to 1 and focus commits stay suppressed until the outer guard ends too.
ChildTeardown::ChildTeardown() { ++g_childTeardowns; }
ChildTeardown::~ChildTeardown() { --g_childTeardowns; }
bool FocusCommitsSuppressed() { return g_childTeardowns > 0 || ApplicationClosing(); }

bool PlayerInWarMode() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr && player->warMode != 0;
}

int32_t CurrentFacet() { return MapManager::GetFacet(); }
bool MouseOption() { return Options().mouseThread != 0; }
// Keeps the low 15 bits of the configured value, so 0xffff becomes 0x7fff.
uint16_t CombatHueColor() { return static_cast<uint16_t>(Config().combatHueColor & 0x7fff); }

CObj* HelpCandidateAt(int32_t x, int32_t y) {
    // The replacement gets the window point as it came in, before the game area's offset is taken
    // off, and it answers even when the player is not in the world.
    if (g_services.objectUnderPointer) {
        CObj* object = g_services.objectUnderPointer(x, y);
        return object != nullptr && object->IsDynamic() ? object : nullptr;
    }
    // Outside the world there is no object to point at: the world is not searched.
    if (!CApp::state().inWorld) return nullptr;
    // Picking works in game-area coordinates: with the area at (10, 30), window point (110, 80) is
    // looked up as (100, 50).
    CDrawItem* item = PickObjectAtScreenPoint(x - GameAreaX(), y - GameAreaY(), PickLand::Ignore);
    if (item == nullptr || !item->IsObject()) return nullptr;
    // The cast to CObj below is allowed only once the item has passed both the object test and
    // this validation.
    if (!ValidateDrawItem(item, "MouseManager::UpdateHelpHovering")) return nullptr;
    auto* object = static_cast<CObj*>(item);
    return object->IsDynamic() ? object : nullptr;
}

void SendObjectHelpRequest(CObj* object) {
    const CDynamicObj* dynamic = AsDynamic(object);
    if (dynamic == nullptr) return;
    const char* code = LanguageManager::getLanguageCode();
    // A null language code becomes an empty view, because strlen must not be given null.
    const std::string_view language(code != nullptr ? code : "", code != nullptr ? std::strlen(code) : 0);
    PacketBuffer msg;
    // At most three characters are passed on; a shorter code goes as it is.
    BuildObjectHelpRequest(msg, dynamic->serial, 0, language.substr(0, 3));
    SendPacket(msg);
}

bool ObjIsPlayer(const CObj* object) { return object != nullptr && object->IsPlayer(); }
bool ObjIsMobile(const CObj* object) { return object != nullptr && object->IsMobile(); }
bool ObjIsContainer(const CObj* object) { return object != nullptr && object->IsContainer(); }
uint32_t ObjSerial(const CObj* object) {
    const CDynamicObj* dynamic = AsDynamic(object);
    return dynamic != nullptr ? dynamic->serial : 0;
}

void ForgetGumpOfObject(CObj* object, CGump* g) {
    if (object == nullptr || g == nullptr || !object->IsDynamic()) return;
    auto* dynamic = static_cast<CDynamicObj*>(object);
    // Each link is compared first, so a link that already names another gump survives. The
    // container and mobile links exist only in those classes and are reached after the matching
    // type test.
    if (dynamic->attachedGump == g) dynamic->attachedGump = nullptr;
    if (dynamic->messageGump == g) dynamic->messageGump = nullptr;
    if (dynamic->amountGump == g) dynamic->amountGump = nullptr;
    if (object->IsContainer()) {
        auto* container = static_cast<CContainerObj*>(object);
        if (container->openGump == g) container->openGump = nullptr;
    }
    if (object->IsMobile()) {
        auto* mobile = static_cast<CMobile*>(object);
        if (mobile->tradeGump == g) mobile->tradeGump = nullptr;
    }
}

CGump* BarkAnchor(CGump* bark) {
    // The cast gives null for a null gump as well as for one of another class.
    const auto* speech = dynamic_cast<const CBarkGump*>(bark);
    return speech ? speech->anchorGump : nullptr;
}

void RedrawInputLine() {
    if (CInputWindow* input = GetInputWindow()) input->Redraw();
}

void PresentBackBuffer(const ScreenRect& rect) {
    if (g_services.presentBackBuffer)
        g_services.presentBackBuffer(rect);
    else
        ::PresentBackBuffer();
}

void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h) {
    // Zeroed before any check, so a bad id, missing art or an empty size all leave 0 x 0.
    w = 0;
    h = 0;
    if (id < 0 || id > 0xffff) return;
    int32_t aw = 0, ah = 0;
    const bool found = g_services.artSize ? g_services.artSize(id, aw, ah) : ::GetGumpArtSize(id, &aw, &ah);
    if (!found || aw <= 0 || ah <= 0) return;
    w = aw;
    h = ah;
}

uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(id, w, h);
    // Missing art measures 0 x 0, which puts every point outside it and returns 0 without a pixel
    // lookup.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return g_services.artPixel ? g_services.artPixel(id, x, y) : ::GetGumpArtPixel(id, x, y);
}

CursorArt GetCursorArt(int32_t artId) {
    if (g_services.cursorArt) return g_services.cursorArt(artId);
    CursorArt art;
    const RleImage* image = GetArtImage(artId);
    // The caller gets a 0 x 0 picture without pixels here, so width and height must be checked
    // before reading one.
    if (image == nullptr || !image->Valid()) return art;
    art.width = image->Width();
    art.height = image->Height();
    art.pixels.resize(size_t(art.width) * size_t(art.height));
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x) art.pixels[size_t(y) * art.width + x] = RleGetPixel(image, x, y);
    return art;
}

void ItemPropsHide() { ItemProps::Hide(); }

}  // namespace gumpsvc
