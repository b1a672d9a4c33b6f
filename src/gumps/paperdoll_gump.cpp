/*
 * Draws and runs the window that shows a mobile's figure with its worn items. The window looks its
 * mobile up by serial each time, so the code has to cope with the mobile being gone. Repaint
 * composes background, title, body and worn layers into frames[0]; Draw repeats that only when
 * redrawNeeded is set, and HitTest reads the finished pixels. The mouse handlers share the press
 * state and shownLayer, the layer under the press, to tell a single click, a double click, a
 * window drag and the taking off of an item apart. The free functions at the end serve the
 * buttons, reach open windows by serial and send requests.
 */
#include "gumps/paperdoll_gump.h"

#include <algorithm>
#include <cstring>

#include "core/app.h"
#include "core/main_window_ops.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "world/draw_item.h"
#include "platform/clock.h"
#include "core/memory_manager.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/bark_gump.h"
#include "gumps/button_callbacks.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/desktop_state.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_manager.h"
#include "gumps/object_click.h"
#include "gumps/party_gump.h"
#include "gumps/popup_menu.h"
#include "gumps/status_gump.h"
#include "gumps/feature_flags.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/art_table.h"
#include "world/tile_data.h"
#include "gumps/upper_windows.h"
#include "world/targeting.h"

// ---------------------------------------------------------------------------------------------
// Covered layers and orders

bool IsLayerCovered(int32_t layer, const CMobile* mobile) {
    // Collects the graphics worn in the cover slots, with -1 for an empty one, and leaves the
    // decision to the overload that takes the array. Without a mobile nothing counts as covered.
    if (mobile == nullptr) return false;
    int32_t g[kCoverSlots];
    for (int32_t i = 0; i < kCoverSlots; ++i) {
        const CDynamicObj* item = mobile->GetLayerItem(i);
        g[i] = item != nullptr ? item->graphic : -1;
    }
    return IsLayerCovered(layer, g);
}

namespace {
// Each row holds the layers 1 to 25 once, in drawing order: a later entry is painted over an
// earlier one. The rows differ only in where 19 and 13 stand. The second moves 19 from before 13
// to just after 15, and the third also moves 13 up to the place after 20.
constexpr int32_t kOrders[3][kPaperdollOrderLength] = {
    {20, 5, 4, 3, 24, 19, 13, 17, 8, 9, 14, 15, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25},
    {20, 5, 4, 3, 24, 13, 17, 8, 9, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25},
    {20, 13, 5, 4, 3, 24, 17, 8, 9, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25},
};
}  // namespace

// The pointer leads into the static table, so the caller must not free it, and it stays valid for
// the whole run. It has kPaperdollOrderLength entries.
const int32_t* PaperdollLayerOrder(PaperdollOrder order) {
    switch (order) {
    case PaperdollOrder::A: return kOrders[1];
    case PaperdollOrder::B: return kOrders[2];
    default: return kOrders[0];
    }
}

// The tests run from the strongest to the weakest. Layer 13 with animation 923 gives B when the
// newer content is on and falls through to the other tests when it is not; after that 538 on layer
// 13 or 528 on layer 19 gives A.
PaperdollOrder ChoosePaperdollOrder(int32_t anim19, int32_t anim13, bool newerContent) {
    if (anim13 >= 921 && anim13 <= 925 && newerContent) return PaperdollOrder::B;
    if (anim13 == 538) return PaperdollOrder::A;
    if (anim19 == 528) return PaperdollOrder::A;
    return PaperdollOrder::Standard;
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

constexpr int32_t kPlayerBackground = 2000;
constexpr int32_t kOtherBackground = 2001;
constexpr int32_t kMinimizedArt = 2030;
constexpr int32_t kVirtueArt = 113;
constexpr int32_t kMaleBody = 12;
constexpr int32_t kFemaleBody = 13;
constexpr int32_t kItemPictureBase = 50000;
constexpr int32_t kFemalePictureBase = 60000;
constexpr uint16_t kTitleHue = 902;
constexpr int32_t kTitleWrap = 186;
constexpr uint32_t kPartialHueFlag = 0x40000;
constexpr uint32_t kItemSerialBit = 0x40000000u;
// The label a click on a gem shows over the window.
constexpr uint16_t kGemTextHue = 995;
constexpr uint16_t kGemTextFont = 3;

// An empty slot gives 0, the same as an item without an animation, so callers can pass a layer's
// item without testing it first.
int32_t AnimationOf(const CDynamicObj* item) { return item != nullptr ? GetItemTileData(item->graphic).animation : 0; }

// A picture with a zero width or height counts as missing, even when the size lookup itself
// succeeds.
bool HasArt(int32_t id) {
    int32_t w = 0, h = 0;
    return GetGumpArtSize(id, &w, &h) && w > 0 && h > 0;
}

// A picture missing from the data files but listed in the gump remap table is drawn as the
// listed one, with the listed hue when the item has none.
int32_t RemappedPicture(int32_t id, uint16_t& hue) {
    // The table is keyed by 16 bits, so an id outside that range is returned as it is instead of
    // being cut down to some other picture's number.
    if (HasArt(id) || id < 0 || id > 0xFFFF) return id;
    const ArtTable* t = GetArtTable(ArtTableId::Gump);
    if (t == nullptr || !t->Has(uint16_t(id))) return id;
    // The hue is changed in place, and only when it is 0: a hue the item already has wins over the
    // listed one. A negative listed hue becomes 0.
    if (hue == 0) hue = uint16_t(std::max(0, t->GetHue(uint16_t(id))));
    return t->Remap(uint16_t(id), 0);
}

// The hue index of a server hue (0: none).
int32_t HueIndexOf(uint16_t hue) { return hue == 0 ? -1 : (hue - 1) & 0x3FFF; }

void DrawArt(uint16_t* block, int32_t art, int32_t x, int32_t y, int32_t hueIndex, bool partial) {
    if (block == nullptr) return;
    SpanOp op = &SpanCopyTransparent;
    if (hueIndex >= 0) {
        // The hued span operations take their hue from this global, not from an argument, so it
        // has to be set before the draw call.
        SpanHueIndex = hueIndex;
        op = partial ? &SpanPartialHueTransparent : &SpanHueTransparent;
    }
    DrawGumpArt(op, art, x, y, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

// The plain human bodies say it themselves; any other body goes by the mobile's own flag.
bool FemaleBody(int32_t body, bool femaleFlag) {
    if (body == 400 || body == 402 || body == 744) return false;
    if (body == 401 || body == 403 || body == 745) return true;
    return femaleFlag;
}
bool HumanBody(int32_t body) {
    return body == 400 || body == 401 || body == 402 || body == 403 || body == 744 || body == 745;
}

// A picture pixel seen through the gump layer's art access (test seams included).
bool PixelVisible(int32_t art, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // The bounds are tested before the pixel is read. A pixel of value 0 is the transparent one,
    // so a point in a hole of the picture does not count as on it.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return GetGumpArtPixel(art, x, y) != 0;
}

bool PointIn(int32_t x, int32_t y, int32_t left, int32_t top, int32_t art) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // The left and top edges belong to the rectangle, the right and bottom ones do not. Only the
    // picture's box counts here, its transparent pixels included.
    return x >= left && y >= top && x < left + w && y < top + h;
}

// A gem's label stands over the window just above the gem, wherever the window is: at the
// bottom of the game area with the system lines, where a text without a speaker would go, it
// is too far from the click to be read as its answer, and a window beside the game area is out
// of the game area's reach. It moves with the window like any text anchored to it.
void PlaceLabelOverWindow(CBarkGump* label, CGump* window, int32_t gemX) {
    if (label == nullptr || window == nullptr) return;
    int32_t w = 0, h = 0;
    GetGumpArtSize(CPaperdollGump::kGemArt, w, h);
    // Starts at the middle of the gem's upper edge in window coordinates; GumpToScreenCoords then
    // changes both values in place.
    int32_t sx = gemX + w / 2, sy = CPaperdollGump::kGemY;
    window->GumpToScreenCoords(sx, sy);
    // Window coordinates, kept on the window's screen (as a text over a container window is).
    label->overContainer = true;
    label->anchorX = sx;
    label->anchorY = sy;
    // Centred on the gem, but not past the window's edges while it fits between them.
    int32_t left = 0, top = 0;
    window->GumpToScreenCoords(left, top);
    // The outer max makes the left edge win when the label is wider than the window. With left
    // 100, a window 260 wide and a label 120 wide, the label may start between 100 and 240, so a
    // wanted 250 becomes 240.
    label->wantedX = std::max(left, std::min(sx - label->width / 2, left + window->width - label->width));
    label->stackY = sy - label->height;
    // The wanted place stays unclamped in wantedX and stackY, while x and y are held inside the
    // main window. The inner max keeps the upper bound from going below 0 for a label larger than
    // the main window, since std::clamp needs ordered bounds.
    label->x = std::clamp(label->wantedX, 0, std::max(0, WindowWidth() - label->width));
    label->y = std::clamp(label->stackY, 0, std::max(0, WindowHeight() - label->height));
}

CPaperdollGump* AsPaperdoll(CGump* g) {
    // IsAlive has to come first: the type test calls into the object, which must not happen on a
    // gump that is already gone. A null result covers both a dead gump and one of another kind.
    return CGump::IsAlive(g) && g->IsPaperdollGump() ? GumpAs<CPaperdollGump>(g) : nullptr;
}

struct ButtonRow {
    int32_t x, y, art, pressed, hover;
    ButtonCallback action;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CPaperdollGump::CPaperdollGump(int32_t px, int32_t py, CGump* /*parent*/, CMobile* mobile, int32_t /*count*/,
                               int32_t /*w*/, int32_t /*h*/, const char* text, uint8_t flags) {
    nameTag = "paperdoll gump";
    x = normalX = px;
    y = normalY = py;
    // The player's own paperdoll takes the saved layout's place while one waits.
    DesktopLayout::Placement saved;
    // The conditions before TakePlacement keep another mobile's window from using up the saved
    // place.
    const bool placed =
        mobile != nullptr && mobile->IsPlayer() && DesktopLayout::TakePlacement(DesktopLayout::kPaperdoll, saved, this);
    if (placed) {
        x = normalX = saved.x;
        y = normalY = saved.y;
    }
    // The window keeps the serial only: the object manager frees mobiles without telling
    // the windows that show them.
    owner = nullptr;
    ownerSerial = mobile != nullptr ? mobile->serial : 0;
    isPlayer = mobile != nullptr && mobile->IsPlayer();

    int32_t w = 0, h = 0, mw = 0, mh = 0;
    GetGumpArtSize(kPlayerBackground, w, h);
    GetGumpArtSize(kMinimizedArt, mw, mh);
    // Missing art leaves the sizes at 0; one pixel is the least, so both blocks can still be
    // allocated. The size comes from the player's background for the windows of other mobiles too.
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    minimizedWidth = std::max(mw, 1);
    minimizedHeight = std::max(mh, 1);
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "paperdoll frame");
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "paperdoll frame1");
    DrawArt(frames[1], kMinimizedArt, 0, 0, -1, false);
    if (text != nullptr) {
        // strncpy writes no terminator when the text fills the limit, so the next line sets it.
        // The buffer therefore needs kTitleLength + 1 characters.
        std::strncpy(title, text, kTitleLength);
        title[kTitleLength] = 0;
    }

    auto add = [this](const ButtonRow& b) {
        // The button is handed to the gump manager as a child of this window, which draws it along
        // with its other children in Draw.
        auto* button = new CButtonGump(b.x, b.y, this, kPushButton, 0, b.action, b.art, b.pressed, false);
        button->hoverArt = b.hover;
        CGumpManager::AddGump(button, this, 1);
        return button;
    };
    add({185, 233, 2027, 2028, 2029, &PaperdollButtons::OnStatus});
    // Another mobile's window gets just the status button. Its warButton is not set here, which is
    // why SetWarButtonArt tests the pointer.
    if (isPlayer) {
        warButton = add(flags != 0 ? ButtonRow{185, 205, 2024, 2025, 2026, &PaperdollButtons::OnWarMode}
                                   : ButtonRow{185, 205, 2021, 2022, 2023, &PaperdollButtons::OnWarMode});
        add({185, 124, 2012, 2013, 2014, &ButtonCallbacks::OpenJournal});
        add({185, 151, 2015, 2016, 2017, &ButtonCallbacks::RequestSkills});
        CButtonGump* chat = add({185, 179, 2018, 2019, 2020, &ButtonCallbacks::OpenChat});
        chat->disabled = !HasFeature(0x02);
        add({185, 71, 2006, 2007, 2008, &ButtonCallbacks::OpenOptions});
        add({185, 44, 2031, 2032, 2033, &ButtonCallbacks::SendHelpRequest});
        add({185, 98, 2009, 2010, 2011, &ButtonCallbacks::QuitPrompt});
        auto* minimize = new CButtonGump(223, 258, 245, 280, this, kPushButton, 0, &ButtonCallbacks::Minimize, false);
        CGumpManager::AddGump(minimize, this, 1);
    }
    if (placed && saved.minimized) {
        // Done after the frames and buttons exist. The saved place is then written again, so it
        // holds whatever position Minimize leaves behind.
        Minimize();
        x = saved.x;
        y = saved.y;
    }
    // Painted now, so the window's hit test works before its first frame.
    Repaint();
    redrawNeeded = false;
}

CPaperdollGump::~CPaperdollGump() {
    // The window's own speech gumps hang from it: they go with it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g != this && g->IsBarkGump() && CBarkGump::AnchorOf(g) == this) delete g;
    if (frames != nullptr) {
        for (int32_t i = 0; i < frameCount; ++i) {
            FreePixelBlock(frames[i], i == 0 ? "paperdoll frame pBMP" : "paperdoll frame1 pBMP");
            frames[i] = nullptr;
        }
    }
}

CMobile* CPaperdollGump::Mobile() {
    // Looked up anew on each call, so the result is good only for the moment and must not be
    // stored. Null means no serial, an object that is gone, or a serial that now belongs to
    // something other than a mobile.
    CDynamicObj* o = ownerSerial != 0 ? CObjectManager::FindObject(ownerSerial) : nullptr;
    return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

bool CPaperdollGump::NewerFeatures() const { return IsNewerContent(); }

void CPaperdollGump::SetWarButtonArt(bool war) {
    // The three pictures must match the rows the constructor uses for the war button: 2024 to 2026
    // for war, 2021 to 2023 for peace.
    if (warButton == nullptr || !CGump::IsAlive(warButton)) return;
    warButton->artId = war ? 2024 : 2021;
    warButton->pressedArt = war ? 2025 : 2022;
    warButton->hoverArt = war ? 2026 : 2023;
}

void CPaperdollGump::SetShownLayer(int32_t layer) {
    // An unchanged layer causes no repaint, so this can be called repeatedly during a drag at no
    // cost.
    if (layer == shownLayer) return;
    shownLayer = layer;
    redrawNeeded = true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CPaperdollGump::Repaint() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    // The block is cleared to 0 first. The art is drawn with transparent pixels left out, so
    // without this the old figure would show through, and HitTest would take leftover pixels for
    // part of the window.
    std::fill_n(PixelBlockPixels(block), size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)), uint16_t(0));
    CMobile* m = Mobile();
    DrawArt(block, isPlayer ? kPlayerBackground : kOtherBackground, 0, 0, -1, false);

    // The title under the figure, wrapped, kept off the bottom rows.
    const ScreenRect clip{0, 0, PixelBlockWidth(block), std::max(0, PixelBlockHeight(block) - 22)};
    if (title[0] != 0)
        FontManager::DrawstringBuf(39, isPlayer ? 264 : 263, 1, kTitleHue, title, kTitleWrap, PixelBlockPixels(block),
                                   PixelBlockWidth(block), clip, 0, 0, TextAlign::Left);
    DrawArt(block, kGemArt, kGemX, kGemY, -1, false);
    if (isPlayer) DrawArt(block, kGemArt, kSecondGemX, kGemY, -1, false);
    DrawArt(block, kVirtueArt, 80, 4, -1, false);
    // With the mobile gone the window still shows background, title and gems, only without a
    // figure.
    if (m == nullptr) return;

    // The body, through the body remap table when listed there.
    int32_t body = m->graphic;
    uint16_t bodyHue = m->hue;
    if (const ArtTable* remap = GetArtTable(ArtTableId::Body); remap != nullptr && remap->Has(uint16_t(body))) {
        // As with items, the listed hue applies only when the mobile has none. It has to be read
        // before body is replaced, because the lookup goes by the original number.
        if (bodyHue == 0) bodyHue = uint16_t(std::max(0, remap->GetHue(uint16_t(body))));
        body = remap->Remap(uint16_t(body), 0);
    }
    // Judged by the remapped body, so a listed body follows the sex of the one it is drawn as.
    const bool female = FemaleBody(body, m->female != 0);
    const int32_t bodyArt = female ? kFemaleBody : kMaleBody;
    // This body takes two pictures: the male figure in the fixed hue 1002 and over it picture
    // 50987, which carries the mobile's own hue.
    if (body == 987) {
        DrawArt(block, kMaleBody, kPictureX, kPictureY, HueIndexOf(1002), false);
        DrawArt(block, 50987, kPictureX, kPictureY, HueIndexOf(bodyHue), false);
    } else {
        DrawArt(block, bodyArt, kPictureX, kPictureY, HueIndexOf(bodyHue), HumanBody(body));
    }

    // The worn layers.
    const PaperdollOrder order =
        ChoosePaperdollOrder(AnimationOf(m->GetLayerItem(19)), AnimationOf(m->GetLayerItem(13)), NewerFeatures());
    // Drawn from the first entry to the last, so the order decides which item lies on top.
    const int32_t* layers = PaperdollLayerOrder(order);
    const DragState& carried = CObjectManager::GetDragState();
    for (int32_t i = 0; i < kPaperdollOrderLength; ++i) {
        const int32_t layer = layers[i];
        const CDynamicObj* item = m->GetLayerItem(layer);
        const int32_t px = layer == kBackpackLayer ? kBackpackX : kPictureX;
        if (item != nullptr && !IsLayerCovered(layer, m)) {
            const int32_t anim = AnimationOf(item);
            uint16_t hue = item->hue;
            int32_t art = kItemPictureBase + anim;
            // Animation 528 gives picture 50528, and on a female figure 60528 if that one exists.
            // Without a female picture the common one is used.
            if (female && HasArt(kFemalePictureBase + anim)) art = kFemalePictureBase + anim;
            // May also fill in the hue, so it has to run before HueIndexOf below.
            art = RemappedPicture(art, hue);
            const bool partial = (GetItemTileData(item->graphic).flags & kPartialHueFlag) != 0;
            DrawArt(block, art, px, kPictureY, HueIndexOf(hue), partial);
        } else if (layer == shownLayer && carried.active) {
            // The carried item, half seen, where it would be worn.
            uint16_t hue = carried.hue;
            const int32_t art = RemappedPicture(kItemPictureBase + GetItemTileData(carried.graphic).animation, hue);
            const bool partial = (carried.tileFlags & kPartialHueFlag) != 0;
            SpanOp op = &SpanBlend75Transparent;
            if (hue != 0) {
                // Set only for a hued item; the plain blend operation does not need it.
                SpanHueIndex = HueIndexOf(hue);
                op = partial ? &SpanPartialHueBlend75Transparent : &SpanHueBlend75Transparent;
            }
            DrawGumpArt(op, art, px, kPictureY, PixelBlockPixels(block), PixelBlockWidth(block),
                        PixelBlockHeight(block));
        }
    }
    if (isPlayer && NewerFeatures()) DrawArt(block, kAbilityArt, kAbilityX, kAbilityY, -1, false);
    InvalidateDrawItem(m);
}

void CPaperdollGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (redrawNeeded) {
        // State changes only set the flag, and the work is done here, so several changes between
        // two frames cost one repaint.
        Repaint();
        redrawNeeded = false;
    }
    DrawFrameBlock(this, frames != nullptr ? frames[minimized ? 1 : 0] : nullptr, clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        // Drawing stops at a child that is no longer alive, since neither it nor its links can be
        // relied on.
        if (!CGump::IsAlive(child)) break;
        child->Draw(clip);
    }
}

bool CPaperdollGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr ? frames[minimized ? 1 : 0] : nullptr;
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    // Tests the painted pixel of the frame now in use, so clicks pass through the transparent
    // parts. The full frame needs one Repaint before this works, which the constructor sees to.
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

int32_t CPaperdollGump::LayerAt(int32_t px, int32_t py, bool includeBackpack) {
    if (minimized) return -1;
    CMobile* m = Mobile();
    if (m == nullptr) return -1;
    const int32_t* order = PaperdollLayerOrder(PaperdollOrder::A);
    // Goes from the end of the order to its start, because the last entries are drawn on top and
    // should answer first. Empty slots and the layers 11 and 16 never answer, and the backpack
    // does so only on request. The result is -1 when no item has a visible pixel at the point.
    for (int32_t i = kPaperdollOrderLength - 1; i >= 0; --i) {
        const int32_t layer = order[i];
        const CDynamicObj* item = m->GetLayerItem(layer);
        if (item == nullptr || layer == 11 || layer == 16) continue;
        if (layer == kBackpackLayer && !includeBackpack) continue;
        const int32_t anim = AnimationOf(item);
        if (anim == 0 || anim >= 65526) continue;
        const int32_t left = layer == kBackpackLayer ? kBackpackX : kPictureX;
        // RemappedPicture needs a hue to change, but only the shape matters for the test, so the
        // value is thrown away.
        uint16_t hue = 0;
        const int32_t art = RemappedPicture(kItemPictureBase + anim, hue);
        if (px >= left && py >= kPictureY && PixelVisible(art, px - left, py - kPictureY)) return layer;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CPaperdollGump::OnLButtonDown(int32_t px, int32_t py) {
    SharedPressDown(this, press, px, py);
    // A label for a worn item hangs where the last press in the window was: on the item.
    pressX = px;
    pressY = py;
    // The backpack is left out, so a drag that starts on it moves the window instead of taking the
    // backpack off.
    shownLayer = LayerAt(px, py, false);
}

void CPaperdollGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    // A press turns into a drag once the pointer is more than 4 pixels away on either axis: from x
    // 100, 104 is still a click and 105 is a drag. Clearing clickState keeps the release from
    // counting as a click as well.
    if (press.clickState == 1 && (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4)) {
        press.dragging = true;
        press.clickState = 0;
        if (shownLayer >= 0) {
            TakeOff();
            return;
        }
    }
    // While a worn item is under the press the window stays where it is, even if TakeOff declined
    // to lift the item.
    if (shownLayer < 0) SharedPressDrag(this, press, px, py);
}

void CPaperdollGump::OnLButtonUp(int32_t px, int32_t py) {
    press.mouseDown = false;
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        DoubleClickAt(px, py);
        // A double click may end in this window's deletion, so no member may be touched until this
        // test has passed.
        if (!CGump::IsAlive(this)) return;
    }
    if (shownLayer != -1) {
        // Ends the preview or the pressed state of a layer; the repaint is asked for only if there
        // was one.
        shownLayer = -1;
        redrawNeeded = true;
    }
    MouseManager::SetCapture(nullptr);
}

void CPaperdollGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Must stay the last statement, since the members are gone after it. The capture is released
    // first so that the mouse manager does not go on sending events to a deleted window.
    delete this;
}

void CPaperdollGump::HandleMouseIdle() {
    if (press.clickState != 1) return;
    SharedPressIdle(press);
    // SharedPressIdle leaves the state at 1 while the press may still become a double click. Once
    // it is 0, a released button means a single click, and one still held over a worn item means
    // taking it off.
    if (press.clickState != 0) return;
    if (!press.mouseDown) {
        SingleClickAt(press.pressX, press.pressY);
    } else if (shownLayer >= 0) {
        TakeOff();
    }
}

void CPaperdollGump::HandleMouseMoveAway() {
    if (press.clickState == 1) {
        // Leaving the window settles a waiting click at once, with the same choice as
        // HandleMouseIdle, because no second click can follow here.
        press.clickState = 0;
        if (!press.mouseDown)
            SingleClickAt(press.pressX, press.pressY);
        else if (shownLayer >= 0)
            TakeOff();
        // The click or the lift may have deleted the window, and the base handler must not run on
        // it then.
        if (!CGump::IsAlive(this)) return;
    }
    CGump::HandleMouseMoveAway();
}

void CPaperdollGump::HandleMouseMove(int32_t px, int32_t py) {
    if (Targeting::Active())
        MouseManager::SetCursor(19);
    else
        ::ResetGameCursor(0);
    // The worn item under the point shows its properties (once: a display already showing it is
    // left alone); no item hides them. The worn backpack shows none.
    const int32_t layer = LayerAt(px, py, false);
    CMobile* m = layer >= 0 ? Mobile() : nullptr;
    CDynamicObj* item = m != nullptr ? m->GetLayerItem(layer) : nullptr;
    if (item == nullptr)
        GetGumpHost().ItemPropsHide();
    else if (ItemPropertiesDisplay::Current().ItemPropertiesShownSerial() != item->serial)
        ItemPropertiesDisplay::Current().ShowItemProperties(item->serial, false, false);
}

void CPaperdollGump::TakeOff() {
    CMobile* m = Mobile();
    // Only the player's own items can be taken off, and not while the player is dead.
    if (!isPlayer || m == nullptr || m->IsDead() || shownLayer < 0) return;
    CDynamicObj* item = m->GetLayerItem(shownLayer);
    if (item == nullptr) return;
    // Serial and layer are copied before GetObject, since the item pointer and shownLayer may not
    // hold afterwards.
    const uint32_t serial = item->serial;
    const int32_t layer = shownLayer;
    CObjectManager::GetObject(item, 0);
    // The emptied slot shows the carried item's preview until it is dropped or carried away.
    CDragGump* drag = CDragGump::Current();
    // The lift may not have led to a drag; the preview is set up only when the carried object is
    // really this one.
    if (drag != nullptr && CObjectManager::GetDragState().active && CObjectManager::GetDragState().serial == serial) {
        CGump* old = drag->hoverPaperdoll;
        // Another window that showed the preview gives it up first, so the carried item is
        // previewed in one window at a time.
        if (old != nullptr && old != this && CGump::IsValid(old, __FILE__, __LINE__) && old->IsPaperdollGump())
            GumpAs<CPaperdollGump>(old)->SetShownLayer(-1);
        drag->hoverPaperdoll = this;
        SetShownLayer(layer);
    }
    redrawNeeded = true;
    // Forgets the press, so the coming button release is not taken for a click on the figure.
    press.Clear();
}

void CPaperdollGump::SingleClickAt(int32_t px, int32_t py) {
    CMobile* m = Mobile();
    const int32_t layer = LayerAt(px, py, true);
    CDynamicObj* item = m != nullptr && layer >= 0 ? m->GetLayerItem(layer) : nullptr;
    if (item != nullptr) {
        // With a target cursor up the click chooses the item as the target and does nothing else.
        if (Targeting::Active() && Targeting::Receiver() != nullptr) {
            Targeting::Pick(item);
            return;
        }
        // With the option on, the menu needs Shift held at release; with it off, it needs Shift
        // not held. The single click below is sent in either case.
        if (MouseManager::WasShiftAtRelease() == (Options().shiftForContext != 0)) RequestPopupMenu(item->serial);
        SendObjectClick(item);
        return;
    }
    const bool onGem = PointIn(px, py, kGemX, kGemY, kGemArt);
    // The first gem has priority where the two boxes overlap, and the second exists only in the
    // player's own window.
    const bool onSecondGem = isPlayer && PointIn(px, py, kSecondGemX, kGemY, kGemArt) && !onGem;
    if (onGem)
        PlaceLabelOverWindow(MakeBarkGump(nullptr, "Character Profile", kGemTextHue, kGemTextFont, this, 0), this,
                             kGemX);
    else if (onSecondGem)
        PlaceLabelOverWindow(MakeBarkGump(nullptr, "Party Manifest", kGemTextHue, kGemTextFont, this, 0), this,
                             kSecondGemX);
}

void CPaperdollGump::GetTooltipText(CWideString& result, int32_t sx, int32_t sy) {
    // The conversion works on copies, because the base class is given the original screen position
    // below.
    int32_t px = sx, py = sy;
    ScreenToGumpCoords(px, py);
    int32_t number = kNoTooltip;
    if (!minimized) {
        // The same places a double click answers at (DoubleClickAt).
        if (px >= 80 && px <= 112 && py >= 4 && py <= 36)
            number = kVirtueTooltip;
        else if (PointIn(px, py, kGemX, kGemY, kGemArt))
            number = kProfileTooltip;
        else if (isPlayer && PointIn(px, py, kSecondGemX, kGemY, kGemArt))
            number = kPartyTooltip;
    }
    if (number == kNoTooltip) {
        CGump::GetTooltipText(result, sx, sy);
        return;
    }
    const CWideString* text = GetGumpText(number);
    // A text that is not in the data gives an empty tooltip instead of a null access.
    result = text != nullptr ? *text : CWideString();
}

void CPaperdollGump::DoubleClickAt(int32_t px, int32_t py) {
    // The tests run in a fixed order and the first match ends the call: virtue picture, ability
    // picture, worn item, gems. A worn item lying over one of the first two therefore does not get
    // the double click.
    if (Targeting::Active()) return;
    if (minimized) {
        Restore();
        return;
    }
    CMobile* m = Mobile();
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    // Both ends are included, so this is a box of 33 by 33 pixels. It has to match the one in
    // GetTooltipText.
    if (px >= 80 && px <= 112 && py >= 4 && py <= 36) {
        if (player != nullptr && m != nullptr) SendVirtueRequest(player->serial, m->serial);
        return;
    }
    if (isPlayer && NewerFeatures() && PointIn(px, py, kAbilityX, kAbilityY, kAbilityArt)) {
        CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false);
        return;
    }
    const int32_t layer = LayerAt(px, py, true);
    CDynamicObj* item = m != nullptr && layer >= 0 ? m->GetLayerItem(layer) : nullptr;
    if (item != nullptr) {
        // A dead player gets a message instead of using a worn item, except for graphic 51.
        // Otherwise only serials with the item bit set are passed on, so a mobile's serial is not
        // double-clicked from here.
        if (player != nullptr && player->IsDead() && item->graphic != 51) {
            AddOverheadText(const_cast<CPlayerMobile*>(player), "I am dead and cannot do that.", 995, 3, nullptr, 0);
        } else if ((item->serial & kItemSerialBit) != 0) {
            CObjectManager::DoubleClick(item);
        }
        return;
    }
    if (PointIn(px, py, kGemX, kGemY, kGemArt)) {
        if (m != nullptr) SendProfileRequest(m->serial);
    } else if (isPlayer && PointIn(px, py, kSecondGemX, kGemY, kGemArt)) {
        OpenPartyGump();
    }
}

// ---------------------------------------------------------------------------------------------
// Shared operations

namespace PaperdollButtons {

void OnWarMode(CGump* g) {
    CPaperdollGump* doll = AsPaperdoll(g);
    if (doll == nullptr || !doll->isPlayer) return;
    CMobile* m = doll->Mobile();
    // The mobile found by the serial must still be the player, not just the window marked as the
    // player's.
    if (m == nullptr || !m->IsPlayer()) return;
    CAppCore::SetWarMode(-1);
}

void OnStatus(CGump* g) {
    CPaperdollGump* doll = AsPaperdoll(g);
    if (doll == nullptr) return;
    CMobile* m = doll->Mobile();
    if (m == nullptr) return;
    CStatusGump* status = CStatusGump::OpenFor(m, StatusOpen::FromPaperdoll);
    // Without a status window there is nothing to show the answer in, so no request is sent.
    if (status == nullptr) return;
    PacketBuffer msg;
    BuildStatusRequest(msg, 4, status->ownerSerial);
    SendPacket(msg);
}

}  // namespace PaperdollButtons

namespace {
uint32_t g_invalidateRequests = 0;
}
uint32_t PaperdollInvalidateRequests() { return g_invalidateRequests; }

void InvalidatePaperdollsOf(const CMobile* mobile) {
    if (mobile == nullptr) return;
    // Counts each request for a mobile, even if none of its windows is open.
    ++g_invalidateRequests;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (g->IsPaperdollGump() && g->ownerSerial == mobile->serial) GumpAs<CPaperdollGump>(g)->Invalidate();
    }
}

CPaperdollGump* FindPaperdoll(uint32_t serial) {
    // Searches from the front, so with several matches the frontmost window is returned.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == serial) return GumpAs<CPaperdollGump>(g);
    return nullptr;
}

void SetPaperdollWarButtons(bool war) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (g->IsPaperdollGump()) GumpAs<CPaperdollGump>(g)->SetWarButtonArt(war);
    }
}

void SendVirtueRequest(uint32_t playerSerial, uint32_t mobileSerial) {
    // A dialog reply as any dialog sends it: button 1 of dialog 461, one switch (the mobile
    // whose virtues are asked for) and no text entries. The count of entries must be there even
    // when it is 0, or the reply ends in the middle of a field.
    PacketBuffer msg;
    PacketBegin(msg, 0xB1);
    PacketWriteDword(msg, playerSerial);
    PacketWriteDword(msg, 461);
    // The two 1s differ in meaning: the first is the button, the second the number of switches
    // that follow, here just the mobile's serial.
    PacketWriteDword(msg, 1);
    PacketWriteDword(msg, 1);
    PacketWriteDword(msg, mobileSerial);
    PacketWriteDword(msg, 0);
    SendPacket(msg);
}

// Only fills the message and needs no connection; the test for one is in SendProfileRequest.
void BuildProfileRequest(PacketBuffer& msg, uint32_t serial) {
    PacketBegin(msg, 0xB8);
    PacketWriteByte(msg, 0);
    PacketWriteDword(msg, serial);
}

void SendProfileRequest(uint32_t serial) {
    // The answer 0xB8 opens the profile window (HandleCharacterProfile).
    if (!IsConnected()) return;
    PacketBuffer msg;
    BuildProfileRequest(msg, serial);
    SendPacket(msg);
}
