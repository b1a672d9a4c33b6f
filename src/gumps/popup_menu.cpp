/*
 * Runs the context menu of a world object, from the request to the server to the player's choice.
 * RequestPopupMenu notes the object and the press position and asks for the entries;
 * HandlePopupMenu stores the reply and opens the short menu, whose constructor takes all it shows
 * from that shared record. The record must therefore be filled before a menu is built. A click
 * sends the entry's tag and closes the menu, while the "more" button replaces it with a full one
 * built from the same entries. One menu is open at a time.
 */
#include "gumps/popup_menu.h"

#include <algorithm>
#include <string>

#include "core/language_manager.h"
#include "core/main_window_ops.h"
#include "world/draw_item.h"
#include "world/static_draw.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "gumps/feature_flags.h"
#include "gumps/window_handles.h"
#include "net/general_info_messages.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/session_builders.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// Shared by the request, the reply and the open menu. It outlives the menu, which is why the full
// menu can be built without asking the server again.
PopupMenuDataRecord g_data;

constexpr uint16_t kRequestSub = 0x13;
constexpr uint16_t kChoiceSub = 0x15;

// Writes the serial with its high byte first, followed by the tag if there is one. Serial
// 0x40001234 with tag 3 becomes 40 00 12 34 00 03; without a tag only the first four bytes are
// sent.
void SendGeneral(uint16_t sub, uint32_t serial, const uint16_t* tag) {
    uint8_t payload[6] = {uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial), 0, 0};
    size_t n = 4;
    if (tag) {
        payload[4] = uint8_t(*tag >> 8);
        payload[5] = uint8_t(*tag);
        n = 6;
    }
    PacketBuffer msg;
    BuildGeneralInfo(msg, sub, std::span<const uint8_t>(payload, n));
    SendPacket(msg);
}

// Looks the object up by serial each time, because it may have left the world while the menu was
// open.
void RedrawObject(uint32_t serial) {
    if (CDynamicObj* o = CObjectManager::FindObject(serial)) InvalidateDrawItem(o);
}

// While the pointer is on the menu the world draws its object highlighted: the player's hover
// highlight names the object and this menu; the mouse clears it once the pointer is over
// another gump.
void HighlightObject(uint32_t serial, const CGump* menu) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    CDynamicObj* o = CObjectManager::FindObject(serial);
    // Stops when the object is already highlighted, so repeated mouse moves do not redraw it each
    // time.
    if (player == nullptr || o == nullptr || player->HoverHighlightSerial == serial) return;
    player->HoverHighlightSerial = serial;
    player->HoverHighlightGump = WindowHandles::Of(menu);
    InvalidateDrawItem(o);
}

// A menu going away takes its highlight with it, so the player keeps no pointer to a deleted
// gump.
void ForgetHighlightOf(const CGump* menu) {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    // Compares the gump handle, so a highlight that belongs to another gump stays.
    if (player != nullptr && player->HoverHighlightGump && player->HoverHighlightGump == WindowHandles::Of(menu))
        ClearPlayerHighlight();
}

// The text of an entry; a number the localized texts lack shows as its number.
CWideString EntryText(int32_t number) {
    CWideString text = LanguageManager::GetClilocString(number, 0, 1);
    if (text.GetText() != nullptr && text.GetLength() > 0) return text;
    const std::string digits = std::to_string(number);
    std::u16string wide(digits.begin(), digits.end());
    return CWideString(wide.c_str());
}

// The "more" button's action: only marks the wish, the menu acts on it at its next tick.
void MoreEntries(CGump* parent) {
    // Opening the full menu right here would delete this menu and its button while the button's
    // own action is still running.
    if (parent != nullptr && g_data.menu == parent) g_data.menu->fullMenuWanted = true;
}

// Removes the open menu: the flag, the object's highlight and the gump.
void DeleteOpenMenu() {
    g_data.open = 0;
    if (CPopupMenuMgr* menu = g_data.menu) {
        RedrawObject(g_data.serial);
        // Cleared before the delete, so the destructor no longer finds itself in the record and
        // leaves it alone.
        g_data.menu = nullptr;
        delete menu;
    }
}

}  // namespace

PopupMenuDataRecord& PopupMenuData() { return g_data; }

CPopupMenuMgr::CPopupMenuMgr(PopupMenuMode m) : mode(m) {
    nameTag = "popup menu";
    serial = g_data.serial;
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfo(u"jL", &w, &h, &third);
    // A height of 0 is not taken over, because RowAt divides by rowHeight.
    if (h > 0) rowHeight = h;

    bool anyHidden = false;
    std::vector<const PopupMenuEntry*> shown;
    std::vector<CWideString> texts;
    for (const PopupMenuEntry& e : g_data.entries) {
        // Bit 0x02 keeps an entry out of the short menu. It also sets anyHidden, which brings in
        // the "more" button.
        if (e.flags & 0x02) {
            anyHidden = true;
            if (mode == PopupMenuMode::Short) continue;
        }
        shown.push_back(&e);
        texts.push_back(EntryText(e.textNumber));
        int32_t tw = 0, th = 0;
        UnicodeCalcInfo(texts.back().GetText(), &tw, &th, &third);
        maxTextWidth = std::max(maxTextWidth, tw);
        totalTextHeight += rowHeight;
        ++rowCount;
        // Only shown entries add a tag, so tags, shown and texts share the row number. If the
        // second of three entries is hidden, row 1 carries the third entry's tag.
        tags.push_back(e.tag);
    }
    width = maxTextWidth + 2 * kMargin;
    height = totalTextHeight + 2 * kMargin;
    CButtonGump* more = nullptr;
    if (mode == PopupMenuMode::Short && anyHidden) {
        // Made before the frame is allocated because its height adds to the menu's. It is attached
        // only at the end of the constructor.
        more = new CButtonGump(kMargin + 10, totalTextHeight + 2 * kMargin - 5, this, kPushButton, 0, &MoreEntries,
                               kMoreArt, kMorePressedArt, false);
        more->hoverArt = kMorePressedArt;
        height += more->height + kMargin;
        moreButton = true;
    }

    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "framedata CPopupMenuMgr");
    const size_t pixels = size_t(width) * size_t(height);
    // Both buffers start with width and height, and the pixels follow from index 2. In a menu 100
    // wide the pixel at x 5, y 3 is at 2 + 300 + 5 = 307.
    normal.assign(2 + pixels, 0);
    highlighted.assign(2 + pixels, kHighlightColour);
    normal[0] = highlighted[0] = static_cast<uint16_t>(width);
    normal[1] = highlighted[1] = static_cast<uint16_t>(height);
    DrawResizeFrameSurface(kFrameArt, normal.data(), FrameOrnaments::Draw);
    // A regular stipple lets the world show through.
    for (int32_t yy = 1; yy < height; yy += 2)
        for (int32_t xx = 1; xx < width; xx += 2) normal[2 + size_t(yy) * size_t(width) + size_t(xx)] = 0;
    const ScreenRect clip{0, 0, width, height};
    // The texts are drawn after the stipple, so it punches no holes in the letters. Both buffers
    // get them at the same places, which lets ComposeFrame swap single pixels between them.
    for (size_t row = 0; row < shown.size(); ++row) {
        const PopupMenuEntry& e = *shown[row];
        const int32_t ty = kMargin + int32_t(row) * rowHeight;
        const bool disabled = (e.flags & 0x01) != 0;
        if (disabled && texts[row].GetText() != nullptr) disabledTexts.emplace_back(texts[row].GetText());
        // Disabled wins over the entry's own colour, which counts only with bit 0x20. The
        // highlighted version does not use that colour.
        const uint16_t colour = disabled ? kDisabledColour : (e.flags & 0x20) ? e.colour : kTextColour;
        UnicodeDrawText(normal.data() + 2, width, texts[row].GetText(), kMargin, ty, colour, clip);
        UnicodeDrawText(highlighted.data() + 2, width, texts[row].GetText(), kMargin, ty,
                        disabled ? kDisabledColour : kTextColour, clip);
    }
    ComposeFrame();

    const int32_t clientW = WindowWidth(), clientH = WindowHeight();
    // A menu that would reach the window's edge is moved to end 10 pixels before it: at 700 with
    // width 150 in a window of 800 it goes to 640. A menu larger than the window would become
    // negative and is set to 0.
    x = g_data.menuX + width >= clientW ? clientW - width - 10 : g_data.menuX;
    y = g_data.menuY + height >= clientH ? clientH - height - 10 : g_data.menuY;
    x = normalX = std::max(x, 0);
    y = normalY = std::max(y, 0);
    if (more) CGumpManager::AddGump(more, this, 1);
    g_data.menu = this;
    g_data.open = 1;
}

CPopupMenuMgr::~CPopupMenuMgr() {
    if (textrec::On()) {
        // The staging buffers' addresses may be reused by a later window.
        textrec::ForgetTarget(normal.data() + 2, normal.size() > 2 ? normal.size() - 2 : 0);
        textrec::ForgetTarget(highlighted.data() + 2, highlighted.size() > 2 ? highlighted.size() - 2 : 0);
    }
    ForgetHighlightOf(this);
    // Covers a menu deleted by other means than DeleteOpenMenu. The check keeps it from clearing
    // the record of another menu.
    if (g_data.menu == this) {
        g_data.menu = nullptr;
        g_data.open = 0;
    }
}

// Copies the whole normal picture first, which removes the previous highlight, then lays the
// pixels of the highlighted row over it. Row -1 leaves the plain picture.
void CPopupMenuMgr::ComposeFrame() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* dst = PixelBlockPixels(block);
    std::copy(normal.begin() + 2, normal.end(), dst);
    if (textrec::On()) {
        const size_t count = normal.size() - 2;
        textrec::ForgetTarget(dst, count);
        textrec::CopyTarget(normal.data() + 2, count, dst);
    }
    if (highlightedRow < 0) return;
    const int32_t top = kMargin + highlightedRow * rowHeight;
    const int32_t bottom = std::min(top + rowHeight, height);
    const int32_t right = std::min(kMargin + maxTextWidth, width);
    for (int32_t yy = top; yy < bottom; ++yy)
        for (int32_t xx = kMargin; xx < right; ++xx) {
            const size_t at = size_t(yy) * size_t(width) + size_t(xx);
            dst[at] = highlighted[2 + at];
        }
}

// The bounds are checked before the division, since a point just above the first row would
// otherwise round towards zero and count as row 0. With rows 18 high, a point 40 below the margin
// is in row 2.
int32_t CPopupMenuMgr::RowAt(int32_t px, int32_t py) const {
    if (py < kMargin || py >= kMargin + totalTextHeight || px < kMargin || px >= kMargin + maxTextWidth) return -1;
    return (py - kMargin) / rowHeight;
}

bool CPopupMenuMgr::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

// A release on a row sends its tag if the object still exists. The menu closes in either case and
// is deleted by that call, so nothing may follow it.
void CPopupMenuMgr::OnLButtonUp(int32_t px, int32_t py) {
    const int32_t row = RowAt(px, py);
    if (row >= 0 && row < rowCount && CObjectManager::FindObject(serial) != nullptr)
        SendGeneral(kChoiceSub, serial, &tags[size_t(row)]);
    ClosePopupMenu();
}

void CPopupMenuMgr::OnRButtonUp(int32_t, int32_t) { ClosePopupMenu(); }

void CPopupMenuMgr::HandleMouseMove(int32_t px, int32_t py) {
    HighlightObject(serial, this);
    ResetGameCursor(0);
    const int32_t row = RowAt(px, py);
    // Composing copies the whole picture, so it is done only when the row changes.
    if (row == highlightedRow) return;
    highlightedRow = row;
    ComposeFrame();
}

void CPopupMenuMgr::HandleMouseMoveAway() {
    RedrawObject(serial);
    highlightedRow = -1;
    ComposeFrame();
}

void CPopupMenuMgr::Update() {
    if (fullMenuWanted) OpenPopupMenu(PopupMenuMode::Full);  // deletes this menu
}

// Returns 1 when a request was sent and 0 when context menus are off.
int32_t RequestPopupMenu(uint32_t serial) {
    if (!AreContextMenusOn()) return 0;
    // The old menu must go before the serial is replaced, because closing redraws the object that
    // the record names.
    if (g_data.open) ClosePopupMenu();
    // Noted now because the menu is placed only when the reply arrives, and the mouse may have
    // moved by then.
    MouseManager::GetPressPosition(g_data.menuX, g_data.menuY);
    g_data.serial = serial;
    SendGeneral(kRequestSub, serial, nullptr);
    return 1;
}

void HandlePopupMenu(const GeneralInfo::Record& record) {
    // Only the answer to the latest request may open a menu.
    if (record.popupSerial != g_data.serial || CObjectManager::FindObject(record.popupSerial) == nullptr) return;
    g_data.entries.clear();
    g_data.entries.reserve(record.popupEntries.size());
    for (const GeneralInfo::PopupEntry& w : record.popupEntries) {
        PopupMenuEntry e;
        // The message carries only the offset into the localized texts: 6123 stands for text
        // 3006123.
        e.textNumber = 3000000 + w.text;
        e.tag = w.tag;
        e.flags = w.flags;
        e.colour = w.colour;
        e.fieldA = w.extraA;
        e.fieldB = w.extraB;
        g_data.entries.push_back(e);
    }
    DeleteOpenMenu();
    OpenPopupMenu(PopupMenuMode::Short);
}

CPopupMenuMgr* OpenPopupMenu(PopupMenuMode mode) {
    // The constructor enters the new menu in the record, so the old one has to be deleted while
    // the record still points to it.
    DeleteOpenMenu();
    auto* menu = new CPopupMenuMgr(mode);
    g_data.menu = menu;
    g_data.open = 1;
    CGumpManager::AddGump(menu, nullptr, 1);
    menu->BringToFront(false);
    return menu;
}

void ClosePopupMenu() { DeleteOpenMenu(); }

bool IsPopupMenuOpen() { return g_data.open != 0; }

// Takes a point in screen coordinates and converts it, since the menu's own test works relative to
// its corner.
bool PopupMenuHitTest(int32_t px, int32_t py) {
    if (!g_data.open || g_data.menu == nullptr) return false;
    int32_t gx = px, gy = py;
    g_data.menu->ScreenToGumpCoords(gx, gy);
    return g_data.menu->HitTest(gx, gy);
}
