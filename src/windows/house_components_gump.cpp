/*
 * Shows the house design bar: component categories, a strip of pieces to place, page arrows, floor
 * controls and the component, door and cost counters. HouseDesign holds the design, the selected
 * piece and the armed tool; the window holds just what it displays: mode, group, a page per paged
 * mode and the slots. A change of category or page ends in Rebuild, which refills the slots,
 * updates the buttons and repaints the frame bitmap. A click on a piece selects it in HouseDesign
 * and arms a tool. One bar is open at a time, and closing it leaves design mode unless it is
 * closed quietly.
 */
#include "windows/house_components_gump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "world/art_table.h"
#include "world/house_design.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

GumpRef<CHouseComponentsGump> g_open;

constexpr int32_t kHelpTopic = 143;
constexpr int32_t kCounterFont = 9;
constexpr int32_t kCounterY = 152;
constexpr uint16_t kCounterHue = 1153;
constexpr uint16_t kFullHue = 38;

CButtonGump* Button(CHouseComponentsGump* bar, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t tooltip,
                    ButtonCallback cb) {
    auto* b = new CButtonGump(x, y, bar, kPushButton, 0, cb, normal, pressed, false);
    b->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(b, bar, 0);
    return b;
}

// Changes the art numbers alone; a null button is let through, so callers need not test their
// references.
void SetArts(CButtonGump* b, int32_t normal, int32_t pressed) {
    if (!b) return;
    b->artId = normal;
    b->pressedArt = pressed;
}

// Takes no callback: a toggle's change is handled in HandleChildChanged, which tells the toggles
// apart by pointer.
CToggleControlGump* Toggle(CHouseComponentsGump* bar, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                           int32_t tooltip) {
    auto* t = new CToggleControlGump(x, y, bar, normal, pressed, 1, 902, "", false, 0, 0);
    t->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(t, bar, 0);
    return t;
}

}  // namespace

CHouseComponentsGump* CHouseComponentsGump::Instance() { return g_open; }

// Moves the counters up when the font is too tall for the usual line, so that the lowest digit row
// stays inside the frame. With h 14 and top 2 there are 11 rows below the drawing line, giving the
// smaller of 152 and kHeight - 12. When the font cannot be measured, 152 is used.
int32_t CHouseComponentsGump::CounterY() {
    int32_t w = 0, h = 0, top = 0;
    if (!FontManager::GetStringExtent(kCounterFont, "0123456789:", &w, &h, &top)) return kCounterY;
    const int32_t below = h - top - 1;  // rows from the drawing y down to the lowest glyph row
    return std::min(kCounterY, kHeight - 1 - below);
}

CHouseComponentsGump* CHouseComponentsGump::Open(int32_t px, int32_t py) { return new CHouseComponentsGump(px, py); }

// Closes the bar without leaving design mode: quiet_ makes the destructor skip ExitDesign, and the
// destructor also clears g_open.
void CHouseComponentsGump::CloseQuietly() {
    if (!g_open) return;
    g_open->quiet_ = true;
    delete g_open;
}

// Turns a point in window coordinates into a slot number, or -1 outside the strip. Columns are
// counted from the left; with two rows, anything below y 95 adds 8. The point 179, 100 lies in
// column 1, so it is slot 9 with two rows and slot 1 with one.
int32_t CHouseComponentsGump::SlotAt(int32_t px, int32_t py, bool rows) {
    if (px < kSlotLeft || px > 507 || py < 36 || py > 155) return -1;
    int32_t i = 0;
    while (px >= 179 + kSlotWidth * i) ++i;
    if (i > 7) return -1;
    if (rows && py > 95) i += 8;
    return i;
}

CHouseComponentsGump::CHouseComponentsGump(int32_t px, int32_t py) {
    nameTag = "CHouseComponentsGump";
    HouseDesign::SetTool(kHouseToolIdle);
    HouseDesign::SetSelected(-1);
    HouseDesign::ResetFloorViews();
    // The windows of things in the world go; the player's own stay.
    CGumpManager::CloseItemGumps();
    // The old bar has to go before g_open is set, as CloseQuietly deletes whatever g_open names.
    // It goes quietly so that the design session carries on under the new bar.
    if (g_open) CloseQuietly();
    g_open = this;
    // With no house known yet, the one the player stands in is taken; without a player or a house
    // there, none is adopted.
    if (HouseDesign::HouseSerial() == 0)
        if (const CPlayerMobile* player = CObjectManager::GetPlayer())
            if (CDynamicObj* house = HouseDesign::FindHouseAt(player->x, player->y))
                HouseDesign::AdoptHouse(house->serial);
    // The bar is as wide as the smaller game area. Where the window has room below the game
    // area it sits there, under the world it edits, so that it covers none of the house (whose
    // upper floors are drawn high up the game area); otherwise it is kept inside the game area.
    {
        const int32_t left = GameAreaOffsetX(), top = GameAreaOffsetY();
        const int32_t right = left + GraphicManager::GetScreenWidth(), bottom = top + GraphicManager::GetScreenHeight();
        const BackBuffer& window = TheBackBuffer();
        if (bottom + kHeight <= window.Height() && left + kWidth <= window.Width()) {
            px = left;
            py = bottom;
        } else {
            // The outer max wins when the game area is smaller than the bar: right - kWidth then
            // lies left of the area, and the bar is held at the left edge instead. The next line
            // does the same for the top.
            px = std::max(left, std::min(px, right - kWidth));
            py = std::max(top, std::min(py, bottom - kHeight));
        }
    }
    x = normalX = px;
    y = normalY = py;
    width = kWidth;
    height = kHeight;
    stride = kWidth;

    Button(this, 9, 41, 22100, 22102, 1061016, [](CGump* g) { g->HouseCmdCategory0(); });
    Button(this, 39, 40, 22103, 22105, 1061017, [](CGump* g) { g->HouseCmdCategory3(); });
    Button(this, 70, 40, 22106, 22108, 1061018, [](CGump* g) { g->HouseCmdCategory2(); });
    Button(this, 9, 72, 22109, 22111, 1061019, [](CGump* g) { g->HouseCmdCategory4(); });
    Button(this, 39, 72, 22112, 22114, 1061020, [](CGump* g) { g->HouseCmdCategory7(); });
    Button(this, 69, 72, 22115, 22117, 1061021, [](CGump* g) { g->HouseCmdCategory5(); });
    eraseToggle = Toggle(this, 9, 100, 22118, 22120, 1061022);
    Button(this, 39, 100, 22121, 22123, 1061023, [](CGump* g) { g->HouseCmdToolMode5(); });
    Button(this, 69, 100, 22124, 22126, 1061024, [](CGump* g) { g->HouseCmdNoCategory(); });
    prevPageButton = Button(this, 110, 63, 22053, 22055, 1061028, [](CGump* g) { g->HouseCmdPrevPage(); });
    nextPageButton = Button(this, 510, 63, 22056, 22058, 1061027, [](CGump* g) { g->HouseCmdNextPage(); });
    // Index 0 is floor 4 and index 3 is floor 1. UpdateLevelButtons depends on this order, finding
    // a floor's button at 4 - floor.
    viewButtons[0] = Button(this, 533, 42, 22300, 22302, 1061032, [](CGump* g) { g->HouseCmdLevel4(); });
    viewButtons[1] = Button(this, 533, 64, 22309, 22311, 1061031, [](CGump* g) { g->HouseCmdLevel3(); });
    viewButtons[2] = Button(this, 533, 86, 22309, 22311, 1061030, [](CGump* g) { g->HouseCmdLevel2(); });
    viewButtons[3] = Button(this, 533, 108, 22318, 22320, 1061029, [](CGump* g) { g->HouseCmdLevel1(); });
    const int32_t w = GumpArtSize(22256).w, h = GumpArtSize(22256).h;
    const int32_t fx = kWidth - w - 6;
    // Two sets of buttons choose the floor: 0 to 3 and 4 to 7, both running from floor 4 down to
    // floor 1. UpdateFloorButtons addresses them by these indexes. The first set is stacked by the
    // height of art 22256.
    floorButtons[0] = Button(this, fx, 50, 22250, 22252, 1061036, [](CGump* g) { g->HouseCmdFloor4(); });
    floorButtons[1] = Button(this, fx, 52 + h, 22256, 22258, 1061035, [](CGump* g) { g->HouseCmdFloor3(); });
    floorButtons[2] = Button(this, fx, 52 + 2 * h, 22256, 22258, 1061034, [](CGump* g) { g->HouseCmdFloor2(); });
    floorButtons[3] = Button(this, fx, 52 + 3 * h, 22262, 22264, 1061033, [](CGump* g) { g->HouseCmdFloor1(); });
    floorButtons[4] = Button(this, 583, 42, 22224, 22228, 1061036, [](CGump* g) { g->HouseCmdFloor4(); });
    floorButtons[5] = Button(this, 582, 56, 22222, 22226, 1061035, [](CGump* g) { g->HouseCmdFloor3(); });
    floorButtons[6] = Button(this, 583, 73, 22222, 22226, 1061034, [](CGump* g) { g->HouseCmdFloor2(); });
    floorButtons[7] = Button(this, 583, 96, 22221, 22225, 1061033, [](CGump* g) { g->HouseCmdFloor1(); });
    struct Command {
        int32_t x, y;
        const char* text;
        int32_t tooltip;
        ButtonCallback cb;
    };
    const Command commands[6] = {
        {150, 50, "Backup", 1061041, [](CGump* g) { g->HouseCmdBackup(); }},
        {390, 50, "Commit", 1061042, [](CGump* g) { g->HouseCmdCommit(); }},
        {150, 90, "Restore", 1061043, [](CGump* g) { g->HouseCmdRestore(); }},
        {270, 50, "Synch", 1061044, [](CGump* g) { g->HouseCmdSynch(); }},
        {270, 90, "Clear", 1061045, [](CGump* g) { g->HouseCmdClear(); }},
        {390, 90, "Revert", 1061047, [](CGump* g) { g->HouseCmdRevert(); }},
    };
    // These are created hidden. ShowCategory reveals them for kCommands and hides them for other
    // modes.
    for (size_t i = 0; i < 6; ++i) {
        const Command& c = commands[i];
        auto* b = new CTextButtonGump(c.x, c.y, this, kPushButton, 0, c.cb, 2445, 2445, false);
        b->SetText(CWideString(c.text));
        b->tooltipTextNumber = c.tooltip;
        b->visible = false;
        CGumpManager::AddGump(b, this, 0);
        commandButtons[i] = b;
    }
    alternatesToggle = Toggle(this, 229, 9, 22059, 22062, 1061026);
    alternatesToggle->visible = false;
    backButton = Button(this, 175 - GumpArtSize(5538).w / 2, 5, 22050, 22052, 1061025,
                        [](CGump* g) { g->HouseCmdToggleCategory(); });
    backButton->visible = false;
    Button(this, 460, 18, 22153, 22155, 1061037, [](CGump* g) { g->HouseCmdHelp(); });
    const int32_t labelText[2] = {1062113, 1062114};
    const int32_t labelY[2] = {51, 111};
    for (size_t i = 0; i < 2; ++i) {
        labels[i] = new HTMLBox(this, 0, 0x86, 0, true);
        labels[i]->SetRect(137, labelY[i], 90, 50);
        const CWideString text = LanguageManager::GetClilocString(labelText[i], 0, 1);
        if (const char16_t* t = text.at(0)) labels[i]->SetHTML(t, 0);
        labels[i]->visible = false;
    }

    // Rebuild paints into this block, so it must exist first, as must the buttons whose visibility
    // Rebuild sets.
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(kWidth, kHeight, "CHouseComponentsGump frame 0");
    pageCount = 0;
    slots.fill(0);
    mode = kCommands;
    HouseDesign::Disarm();
    Rebuild();
    // The bar opens in kCommands mode with an empty strip; the command buttons stay hidden until
    // ShowCategory is called with that mode.
    ShowCommandButtons(false);
    ReleaseEraseToggle();
    UpdateFloorButtons();
    CGumpManager::AddGump(this, nullptr, 0);
}

CHouseComponentsGump::~CHouseComponentsGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (g_open == this) g_open = nullptr;
    // On a normal close the design session ends with the bar. A quiet close leaves tool and
    // session alone for whoever replaces it.
    if (!quiet_) {
        HouseDesign::SetTool(kHouseToolNone);
        HouseDesign::ExitDesign();
    }
}

// ---- frame --------------------------------------------------------------------------------

int32_t* CHouseComponentsGump::PageOfMode() {
    // Gives the stored page of the current mode, or null for modes without pages, which the page
    // commands test for. SelectFromPick and ClickSlot use the same indexes, 0 for walls up to 5
    // for teleporters, so they must change together.
    switch (mode) {
    case kWallPages: return &pages[0];
    case kFloors: return &pages[1];
    case kDoors: return &pages[2];
    case kStairs: return &pages[3];
    case kMiscPages: return &pages[4];
    case kTeleporters: return &pages[5];
    default: return nullptr;
    }
}

// A pageCount of 0 means not counted yet, so code that changes mode or group sets it to 0 to force
// a new count. The group lists and the commands stay at 0, which hides the page arrows. The
// numbers 2, 3 and 6 are the categories SelectFromPick uses for floors, doors and teleporters.
void CHouseComponentsGump::CountPagesIfNeeded() {
    if (pageCount != 0) return;
    switch (mode) {
    case kWallPages: pageCount = HouseDesign::CountWallPages(group); break;
    case kFloors: pageCount = HouseDesign::CountPages(2); break;
    case kDoors: pageCount = HouseDesign::CountPages(3); break;
    case kStairs: pageCount = HouseDesign::CountStairsPages(); break;
    case kMiscPages: pageCount = HouseDesign::CountMiscPages(group); break;
    case kTeleporters: pageCount = HouseDesign::CountPages(6); break;
    default: break;
    }
}

// Sets twoRows and the graphics for the current mode. Drawing and ClickSlot both rely on the two
// agreeing with mode, so a mode change must be followed by Rebuild. The -1, -1 calls ask for the
// list of groups instead of a page of one group.
void CHouseComponentsGump::FillSlots() {
    twoRows = mode == kWallGroups || mode == kFloors || mode == kStairs || mode == kMiscGroups || mode == kTeleporters;
    CountPagesIfNeeded();
    int32_t* out = slots.data();
    switch (mode) {
    case kCommands: slots.fill(0); break;
    case kWallGroups:
        slots.fill(0);
        HouseDesign::GetWallSlots(-1, -1, false, out);
        break;
    case kWallPages:
        slots.fill(0);
        HouseDesign::GetWallSlots(group, pages[0], alternatesToggle && alternatesToggle->checked, out);
        break;
    case kFloors: HouseDesign::GetPageGraphics(pages[1], 2, out); break;
    case kDoors:
        slots.fill(0);
        HouseDesign::GetPageGraphics(pages[2], 3, out);
        break;
    case kStairs: HouseDesign::GetStairsSlots(pages[3], out, 0); break;
    case kMiscGroups:
        slots.fill(0);
        HouseDesign::GetMiscSlots(-1, -1, out);
        break;
    case kMiscPages:
        slots.fill(0);
        HouseDesign::GetMiscSlots(group, pages[4], out);
        break;
    case kTeleporters: HouseDesign::GetPageGraphics(pages[5], 6, out); break;
    default: break;
    }
}

// The order matters: FillSlots counts the pages, which decides whether the arrows show, and fills
// the slots that DrawFrame paints last. The command buttons are not handled here; callers show or
// hide them with ShowCommandButtons.
void CHouseComponentsGump::Rebuild() {
    FillSlots();
    UpdateFloorButtons();
    UpdateLevelButtons();
    if (alternatesToggle) alternatesToggle->visible = mode == kWallPages;
    if (backButton) backButton->visible = mode == kWallPages || mode == kMiscPages;
    if (prevPageButton) prevPageButton->visible = pageCount > 1;
    if (nextPageButton) nextPageButton->visible = pageCount > 1;
    for (HTMLBox* l : labels)
        if (l) l->visible = mode == kStairs;
    DrawFrame();
}

void CHouseComponentsGump::DrawFrame() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (!block) return;
    uint16_t* pixels = PixelBlockPixels(block);
    // Painting goes from back to front: cleared pixels, strip background, pieces, border arts,
    // counters. The clearing is needed because the transparent copies leave the old pixels where
    // an art has none.
    std::fill(pixels, pixels + size_t(kWidth) * kHeight, uint16_t(0));
    DrawTiledRect(121, 36, 397, 120, 3604, block, TileMode::Plain);
    if (mode == kStairs) DrawTiledRect(121, 96, 397, 2, 2604, block, TileMode::Plain);
    DrawComponentSlots(block);
    DrawGumpArt(&SpanCopyTransparent, 22000, 0, 17, pixels, kWidth, kHeight);
    const int32_t rightArt = HouseDesign::GetFloorCount() == 4 ? 22002 : 22009;
    // The right end is placed by the width of 22002 for both arts, so the tiled middle part is
    // equally long with three and four floors.
    const int32_t leftW = GumpArtSize(22000).w, rightW = GumpArtSize(22002).w;
    DrawGumpArt(&SpanCopyTransparent, rightArt, 639 - rightW, 17, pixels, kWidth, kHeight);
    DrawTiledRect(leftW, 17, 639 - leftW - rightW, GumpArtSize(22001).h, 22001, block, TileMode::Plain);
    if (mode == kDoors) {
        static constexpr int32_t kDoorArtPos[8][2] = {{151, 39},  {196, 39},  {219, 133}, {266, 136},
                                                      {357, 136}, {404, 133}, {431, 39},  {474, 39}};
        for (int32_t i = 0; i < 8; ++i)
            DrawGumpArt(&SpanCopyTransparent, 22400 + i, kDoorArtPos[i][0], kDoorArtPos[i][1], pixels, kWidth, kHeight);
    }
    if (mode == kWallPages || mode == kMiscPages)
        DrawGumpArt(&SpanCopyTransparent, 22003, 152, 0, pixels, kWidth, kHeight);
    if (mode == kWallPages) DrawGumpArt(&SpanCopyTransparent, 22004, 218, 4, pixels, kWidth, kHeight);

    const ScreenRect clip{0, 0, kWidth, kHeight};
    const int32_t counterY = CounterY();
    char text[32];
    // Doors are counted apart from the rest: 120 components with 10 doors show as 110:10. A count
    // that reaches its limit turns to kFullHue, so 110 of 110 is already marked.
    const int32_t ordinary = HouseDesign::ComponentCount() - HouseDesign::DoorCount();
    std::snprintf(text, sizeof text, "%d", ordinary);
    const int32_t textW =
        FontManager::GetStringWidth(kCounterFont, static_cast<int32_t>(std::char_traits<char>::length(text)), text);
    // Subtracting the width makes the number end at x 79, just before the colon, however many
    // digits it has.
    FontManager::DrawString(79 - textW, counterY, kCounterFont,
                            ordinary < HouseDesign::GetMaxComponents() ? kCounterHue : kFullHue, text, pixels, kWidth,
                            clip);
    FontManager::DrawString(84, counterY, kCounterFont, kCounterHue, ":", pixels, kWidth, clip);
    std::snprintf(text, sizeof text, "%d", HouseDesign::DoorCount());
    FontManager::DrawString(94, counterY, kCounterFont,
                            HouseDesign::DoorCount() < HouseDesign::GetMaxDoors() ? kCounterHue : kFullHue, text,
                            pixels, kWidth, clip);
    std::snprintf(text, sizeof text, "%d", HouseDesign::GetCost());
    FontManager::DrawString(524, counterY, kCounterFont, kCounterHue, text, pixels, kWidth, clip);
}

// Draws each piece into a scratch bitmap of its own size, finds the box of its visible pixels,
// then copies that box centred into its slot. Going through the scratch bitmap allows pieces to be
// cropped and centred by what is seen instead of by the image's empty margins.
void CHouseComponentsGump::DrawComponentSlots(uint16_t* block) {
    if (mode == kCommands) return;
    uint16_t* frame = PixelBlockPixels(block);
    const int32_t count = twoRows ? 16 : 8;
    const int32_t maxRows = twoRows ? 58 : 120;
    uint16_t* savedTarget = nullptr;
    int32_t savedPitch = 0, savedHeight = 0;
    // The blit target is shared drawing state. It is saved here and put back after the loop, as it
    // would otherwise keep pointing at a scratch buffer that has been freed.
    GetBlitTarget(&savedTarget, &savedPitch, &savedHeight);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t g = slots[static_cast<size_t>(i)];
        // Graphics run from 1 to 0x3FFF; 0 is an empty slot. Their art numbers start at 0x4000, so
        // graphic 429 is art 0x4000 + 429 before remapping.
        if (g <= 0 || g >= 0x4000) continue;
        int32_t art = 0x4000 + g;
        int32_t hue = 0;
        if (const ArtTable* remap = GetArtTable(ArtTableId::Art); remap && remap->Has(static_cast<uint16_t>(art))) {
            hue = remap->GetHue(static_cast<uint16_t>(art));
            art = RemapId(ArtTableId::Art, static_cast<uint16_t>(art));
        }
        const RleImage* image = GetArtImage(art);
        if (!image || !image->Valid()) continue;
        const int32_t w = image->Width(), h = image->Height();
        std::vector<uint16_t> scratch(size_t(w) * size_t(h), 0);
        SetBlitTarget(scratch.data(), w, h);
        if (hue > 0) {
            // Hues in the table count from 1, with 0 for none, while the span index counts from 0.
            SpanHueIndex = hue - 1;
            BlitRle(&SpanHue, image, 0, 0);
        } else {
            BlitRle(&SpanCopy, image, 0, 0);
        }
        int32_t left = w, top = h, right = -1, bottom = -1;
        for (int32_t yy = 0; yy < h; ++yy)
            for (int32_t xx = 0; xx < w; ++xx)
                if (scratch[size_t(yy) * size_t(w) + size_t(xx)] != 0) {
                    left = std::min(left, xx);
                    right = std::max(right, xx);
                    top = std::min(top, yy);
                    bottom = std::max(bottom, yy);
                }
        // No visible pixel was found, so the whole image becomes the box; its sizes would
        // otherwise be negative.
        if (right < 0) {
            left = top = 0;
            right = w - 1;
            bottom = h - 1;
        }
        int32_t boxW = right - left + 1, boxH = bottom - top + 1;
        // A wide piece is cut to the slot and shows its left part, except that graphic 429 shows
        // its right part in one-row modes. A tall piece below loses its lower rows.
        if (boxW >= 48) {
            if (!twoRows && g == 429) left = right - (kSlotWidth - 1);
            boxW = kSlotWidth;
        }
        if (boxH > maxRows) boxH = maxRows;
        const int32_t slotLeft = kSlotLeft + kSlotWidth * (i % 8);
        const int32_t slotTop = i < 8 ? 36 : 97;
        const int32_t dx = slotLeft + (kSlotWidth - boxW) / 2 + 2;
        // Centres the box in its row. A box 20 high with two rows gets (59 - 19) / 2 = 20, so it
        // starts at y 56 or 117; with one row it gets (119 - 19) / 2 = 50 and starts at 86. The
        // tallest box of one row, 120, fills y 36 to 155.
        const int32_t dy = slotTop + (59 + (twoRows ? 0 : 60) - (boxH - 1)) / 2;
        for (int32_t yy = 0; yy < boxH; ++yy)
            for (int32_t xx = 0; xx < boxW; ++xx) {
                const int32_t fx = dx + xx, fy = dy + yy;
                if (fx < 0 || fy < 0 || fx >= kWidth || fy >= kHeight) continue;
                const uint16_t p = scratch[size_t(top + yy) * size_t(w) + size_t(left + xx)];
                if (p != 0) frame[size_t(fy) * kWidth + size_t(fx)] = p;
            }
    }
    SetBlitTarget(savedTarget, savedPitch, savedHeight);
}

// Gives the buttons of the current floor their selected arts. The fourth floor's buttons are
// hidden unless the house has four floors; with fewer, floor 3 is the top one and takes the arts
// of the top button. In the second set, selection swaps the normal and pressed arts.
void CHouseComponentsGump::UpdateFloorButtons() {
    const int32_t c = HouseDesign::GetCurrentFloor();
    const int32_t f = HouseDesign::GetFloorCount();
    const bool four = f == 4;
    if (viewButtons[0]) viewButtons[0]->visible = four;
    if (floorButtons[0]) floorButtons[0]->visible = four;
    if (floorButtons[4]) floorButtons[4]->visible = four;
    SetArts(floorButtons[0], c == 4 ? 22253 : 22250, c == 4 ? 22255 : 22252);
    if (four)
        SetArts(floorButtons[1], c == 3 ? 22259 : 22256, c == 3 ? 22261 : 22258);
    else
        SetArts(floorButtons[1], c == 3 ? 22253 : 22250, c == 3 ? 22255 : 22252);
    SetArts(floorButtons[2], c == 2 ? 22259 : 22256, c == 2 ? 22261 : 22258);
    SetArts(floorButtons[3], c == 1 ? 22265 : 22262, c == 1 ? 22267 : 22264);
    SetArts(floorButtons[4], c == 4 ? 22228 : 22224, c == 4 ? 22224 : 22228);
    if (four)
        SetArts(floorButtons[5], c == 3 ? 22226 : 22222, c == 3 ? 22222 : 22226);
    else
        SetArts(floorButtons[5], c == 3 ? 22228 : 22224, c == 3 ? 22224 : 22228);
    SetArts(floorButtons[6], c == 2 ? 22226 : 22222, c == 2 ? 22222 : 22226);
    SetArts(floorButtons[7], c == 1 ? 22225 : 22221, c == 1 ? 22221 : 22225);
}

void CHouseComponentsGump::UpdateLevelButtons() {
    const bool four = HouseDesign::GetFloorCount() == 4;
    // Per floor 4, 3, 2, 1: the arts of mode 0, of modes 1/3/5 and of modes 2/4/6.
    auto arts = [&](int32_t floor) -> int32_t {
        switch (floor) {
        case 1: return 22318;
        case 2: return 22309;
        case 3: return four ? 22309 : 22300;
        default: return 22300;
        }
    };
    for (int32_t floor = 1; floor <= 4; ++floor) {
        CButtonGump* b = viewButtons[static_cast<size_t>(4 - floor)];
        const int32_t base = arts(floor);
        const int32_t m = HouseDesign::GetFloorView(floor);
        // The three looks sit side by side in the art numbers: normal, translucent, hidden.
        int32_t normal = base, pressed = base + 2;
        // For floor 2 the base is 22309, so view 1 shows 22312 and view 2 shows 22315. Floor 1 has
        // these two looks in the opposite order, 22324 and 22321, which is why it is spelled out.
        if (m == 1 || m == 3 || m == 5) {
            normal = floor == 1 ? 22324 : base + 3;
            pressed = normal + 2;
        } else if (m == 2 || m == 4 || m == 6) {
            normal = floor == 1 ? 22321 : base + 6;
            pressed = normal + 2;
        }
        SetArts(b, normal, pressed);
    }
}

// ---- mouse --------------------------------------------------------------------------------

void CHouseComponentsGump::Draw(const ScreenRect& clip) {
    // The counters are pixels in the frame bitmap, so changed counts need a repaint before the
    // bitmap is shown.
    if (HouseDesign::CountsChanged()) Rebuild();
    CGump::Draw(clip);
}

// The press picks a slot at once and also starts a drag; the slot does not wait for the release.
void CHouseComponentsGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    dragging = true;
    ClickSlot(px, py);
}

void CHouseComponentsGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CHouseComponentsGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

void CHouseComponentsGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The distance is taken from the press point, which stays as it was for the whole drag.
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

// In a group list a click opens the group; in the other modes it selects the piece and arms the
// fitting tool. Empty slots and kCommands do nothing. Each click that takes effect also releases
// the erase toggle, since another tool, or none, is now armed.
void CHouseComponentsGump::ClickSlot(int32_t px, int32_t py) {
    const int32_t slot = SlotAt(px, py, twoRows);
    if (slot < 0 || slot >= (twoRows ? 16 : 8)) return;
    const int32_t g = slots[static_cast<size_t>(slot)];
    if (g == 0) return;
    switch (mode) {
    case kWallGroups:
    case kMiscGroups: {
        const bool walls = mode == kWallGroups;
        // A group without pages is not opened. The slot number serves as the group number, and
        // zeroing pageCount makes Rebuild count the new group's pages.
        if ((walls ? HouseDesign::CountWallPages(slot) : HouseDesign::CountMiscPages(slot)) <= 0) return;
        group = slot;
        pages[walls ? 0 : 4] = 0;
        pageCount = 0;
        slots.fill(0);
        mode = walls ? kWallPages : kMiscPages;
        HouseDesign::Disarm();
        Rebuild();
        ShowCommandButtons(false);
        break;
    }
    case kWallPages:
    case kFloors:
    case kDoors:
    case kMiscPages:
    case kTeleporters:
        HouseDesign::SetSelected(g);
        HouseDesign::SetTool(mode == kWallPages ? kHouseToolWall : kHouseToolPlace);
        HouseDesign::ArmPlaceTool();
        break;
    case kStairs:
        // The lower row holds single stair pieces, selected by their graphic. The upper row holds
        // whole stairs: a click on slot 2 selects the multi found for 2 and the current page, not
        // the graphic in the slot.
        if (slot >= 8) {
            HouseDesign::SetSelected(g);
            HouseDesign::SetTool(kHouseToolStairPiece);
            HouseDesign::ArmPlaceTool();
        } else {
            HouseDesign::SetSelected(HouseDesign::GetStairsMultiId(slot, pages[3]));
            HouseDesign::SetTool(kHouseToolStairs);
            HouseDesign::ArmStairsTool();
        }
        break;
    default: return;
    }
    ReleaseEraseToggle();
}

void CHouseComponentsGump::HandleChildChanged(CGump* child) {
    if (child == eraseToggle && eraseToggle) {
        if (eraseToggle->checked) {
            HouseDesign::SetTool(kHouseToolErase);
            HouseDesign::ArmEraseTool();
        } else {
            HouseDesign::SetTool(kHouseToolIdle);
            HouseDesign::Disarm();
        }
        Rebuild();
    } else if (child == alternatesToggle && alternatesToggle) {
        // FillSlots reads this toggle to choose the wall pieces, so the strip has to be filled
        // again.
        Rebuild();
    }
}

// The counters are painted, not child gumps, so their tooltips are found by area. The first text
// takes both limits as arguments parted by a tab: 500 and 20 are passed as "500\t20". The base
// class gets the screen coordinates unchanged.
void CHouseComponentsGump::GetTooltipText(CWideString& result, int32_t sx, int32_t sy) {
    int32_t px = sx, py = sy;
    ScreenToGumpCoords(px, py);
    if (px >= 38 && px <= 122 && py >= 115 && py <= 152) {
        char args[32];
        std::snprintf(args, sizeof args, "%d\t%d", HouseDesign::GetMaxComponents(), HouseDesign::GetMaxDoors());
        std::u16string wide(args, args + std::char_traits<char>::length(args));
        LanguageManager::FormatCliloc(result, wide.c_str(), 1061039);
        return;
    }
    if (px >= 522 && px <= 606 && py >= 115 && py <= 152) {
        result = LanguageManager::GetClilocString(1061038, 0, 1);
        return;
    }
    CGump::GetTooltipText(result, sx, sy);
}

// ---- commands -----------------------------------------------------------------------------

void CHouseComponentsGump::ShowCommandButtons(bool shown) {
    for (CTextButtonGump* b : commandButtons)
        if (b) b->visible = shown;
}

// Changes the toggle's look and state without choosing a tool; that is left to the caller.
void CHouseComponentsGump::ReleaseEraseToggle() {
    if (!eraseToggle) return;
    eraseToggle->checked = false;
    eraseToggle->Redraw();
}

// Switches to another category. The stored pages are not reset, so floors or doors come back at
// the page last shown. pageCount has to be 0 before Rebuild, or the old category's count would be
// kept.
void CHouseComponentsGump::ShowCategory(int32_t newMode) {
    pageCount = 0;
    slots.fill(0);
    mode = newMode;
    HouseDesign::Disarm();
    Rebuild();
    ShowCommandButtons(newMode == kCommands);
    ReleaseEraseToggle();
}

// Wraps at the end: with 3 pages, page 2 is followed by page 0. HouseCmdPrevPage wraps the other
// way, from 0 to 2.
void CHouseComponentsGump::HouseCmdNextPage() {
    CountPagesIfNeeded();
    if (int32_t* page = PageOfMode(); page && pageCount > 0) *page = *page + 1 >= pageCount ? 0 : *page + 1;
    Rebuild();
}

void CHouseComponentsGump::HouseCmdPrevPage() {
    CountPagesIfNeeded();
    if (int32_t* page = PageOfMode(); page && pageCount > 0) *page = *page - 1 < 0 ? pageCount - 1 : *page - 1;
    Rebuild();
}

void CHouseComponentsGump::HouseCmdFloor1() { HouseDesign::SelectFloor(1); }
void CHouseComponentsGump::HouseCmdFloor2() { HouseDesign::SelectFloor(2); }
void CHouseComponentsGump::HouseCmdFloor3() { HouseDesign::SelectFloor(3); }
void CHouseComponentsGump::HouseCmdFloor4() { HouseDesign::SelectFloor(4); }

void CHouseComponentsGump::HouseCmdToolMode5() {
    ReleaseEraseToggle();
    HouseDesign::SetTool(kHouseToolPick);
    HouseDesign::ArmPickTool();
}

// Goes back from a group's pages to the list of groups. Any mode but kWallPages leads to
// kMiscGroups, which fits because the back button shows just in the two paged group modes.
void CHouseComponentsGump::HouseCmdToggleCategory() {
    mode = mode == kWallPages ? kWallGroups : kMiscGroups;
    pageCount = 0;
    slots.fill(0);
    HouseDesign::Disarm();
    Rebuild();
    ShowCommandButtons(false);
    if (eraseToggle) eraseToggle->Redraw();
}

// The button's art depends on the floor's view, so it is refreshed right after the view changes.
void CHouseComponentsGump::HouseCmdLevel4() {
    HouseDesign::CycleFloorView(4);
    UpdateLevelButtons();
}
void CHouseComponentsGump::HouseCmdLevel3() {
    HouseDesign::CycleFloorView(3);
    UpdateLevelButtons();
}
void CHouseComponentsGump::HouseCmdLevel2() {
    HouseDesign::CycleFloorView(2);
    UpdateLevelButtons();
}
void CHouseComponentsGump::HouseCmdLevel1() {
    HouseDesign::CycleFloorView(1);
    UpdateLevelButtons();
}
void CHouseComponentsGump::HouseCmdHelp() { ContextHelpManager::ShowTopic(kHelpTopic, true); }
void CHouseComponentsGump::HouseCmdBackup() { HouseDesign::Backup(); }
void CHouseComponentsGump::HouseCmdCommit() { HouseDesign::Commit(); }
void CHouseComponentsGump::HouseCmdRestore() { HouseDesign::Restore(); }
void CHouseComponentsGump::HouseCmdSynch() { HouseDesign::Synch(); }
void CHouseComponentsGump::HouseCmdClear() { HouseDesign::Clear(); }
void CHouseComponentsGump::HouseCmdRevert() { HouseDesign::Revert(); }

// Brings the strip to the page of a given piece and selects that piece. Both tables are indexed by
// category 1 to 6; entry 0 is a filler the range check keeps out of reach. Category 5 with group 3
// and page 2 sets pages[4] to 2, group to 3 and mode to kMiscPages.
void CHouseComponentsGump::SelectFromPick(int32_t graphic, int32_t category, int32_t newGroup, int32_t page,
                                          bool alternate) {
    static constexpr int32_t kModeOf[7] = {kCommands, kWallPages, kFloors, kDoors, kStairs, kMiscPages, kTeleporters};
    static constexpr int32_t kPageOf[7] = {-1, 0, 1, 2, 3, 4, 5};
    if (category < 1 || category > 6) return;
    pages[static_cast<size_t>(kPageOf[category])] = page;
    pageCount = 0;
    slots.fill(0);
    mode = kModeOf[category];
    ShowCommandButtons(false);
    ReleaseEraseToggle();
    // Group and alternates must be set before Rebuild, which counts pages and fills slots from
    // them.
    if (category == 1) {
        if (alternatesToggle) alternatesToggle->checked = alternate;
        group = newGroup;
    } else if (category == 5) {
        group = newGroup;
    }
    Rebuild();
    // For stairs the page is shown but nothing is selected, and any armed tool is dropped.
    if (category == 4) {
        HouseDesign::Disarm();
        return;
    }
    HouseDesign::SetSelected(graphic);
    HouseDesign::SetTool(category == 1 ? kHouseToolWall : kHouseToolPlace);
    HouseDesign::ArmPlaceTool();
}

// Drops the selected piece and the tool, with -1 standing for no piece. Category and page stay as
// they are.
void CHouseComponentsGump::CancelSelection() {
    HouseDesign::SetSelected(-1);
    HouseDesign::SetTool(kHouseToolIdle);
    HouseDesign::Disarm();
    ReleaseEraseToggle();
}
