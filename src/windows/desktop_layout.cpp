/*
 * Saves the arrangement of the player's windows as a byte stream and rebuilds it from one: an
 * owner serial, then records that each start with a tag byte. Records hold no length, so
 * ApplyRecord must read exactly the fields BuildDesktop writes, in the same order. Some windows
 * are made while a record is read; those that need an answer from elsewhere leave a Placement in
 * the shared State. Containers and spellbooks also enter the reopen list, which
 * ReopenSavedContainers works through one request at a time and PlaceReopenedContainer shortens as
 * the windows arrive. LoadDesktopFile picks the file and sets the default-layout flags before
 * LoadDesktop reads them.
 */
#include "windows/desktop_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chat/chat_system.h"
#include "chat/gm_chat_socket.h"
#include "chat/messenger_windows.h"
#include "core/app.h"
#include "core/app_tick.h"
#include "core/char_data.h"
#include "core/config.h"
#include "core/macros.h"
#include "core/main_window_ops.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/session_view.h"
#include "core/settings_files.h"
#include "core/file_manager.h"
#include "core/settings_io.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/gump_host.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/radar_gump.h"
#include "gumps/status_gump.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/files.h"
#include "platform/window.h"
#include "windows/fighting_gump.h"
#include "windows/icon_gump.h"
#include "windows/item_props.h"
#include "gumps/skill_table.h"
#include "windows/spellbook_gump.h"
#include "world/multi_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace DesktopLayout {

namespace {

constexpr int32_t kMaxCoordinate = 16384;  // a position beyond this is no screen position
constexpr int32_t kMaxWindowSize = 4096;   // the largest client area and window geometry
constexpr int32_t kMaxGumpSize = 2048;     // the largest journal or skill window kept
// The journal is resized in height only, so its width is its art's, a few hundred pixels; a
// wider record comes from a damaged or made-up file, and each of the journal's two pixel
// blocks would be as wide (2048 square is 8 MB a block).
constexpr int32_t kMaxJournalWidth = 640;
constexpr int32_t kStatusRequestStats = 4;

// Limits a coordinate to -16384..16384, so 20000 becomes 16384. Negative values stay possible,
// because a window may hang over the left or top edge.
int32_t ClampCoordinate(int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// ---- reading ----

class Reader {
public:
    // Keeps only a view of the bytes, so the caller's buffer must outlive the reader.
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool U8(uint8_t& v) {
        // The check comes before the access, so a failed read leaves v as it was.
        if (pos_ + 1 > bytes_.size()) return Short();
        v = bytes_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (pos_ + 2 > bytes_.size()) return Short();
        // Low byte first: the bytes 34 12 (hex) give 0x1234.
        v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (pos_ + 4 > bytes_.size()) return Short();
        // Each byte is widened to 32 bits before the shift; a top byte of 0x80 or more would
        // otherwise be shifted into the sign bit of an int.
        v = uint32_t(bytes_[pos_]) | (uint32_t(bytes_[pos_ + 1]) << 8) | (uint32_t(bytes_[pos_ + 2]) << 16) |
            (uint32_t(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    // Only the byte 1 counts as true; 0 and 2 to 255 read as false.
    bool Flag(bool& v) {
        uint8_t b = 0;
        if (!U8(b)) return false;
        v = b == 1;
        return true;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    // Moves to the end, so after one short read the later ones fail too. With two bytes left, a
    // U32 fails and those two bytes are given up rather than read as something else.
    bool Short() {
        pos_ = bytes_.size();
        return false;
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// ---- writing ----

class Writer {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        // Low byte first, the order Reader::U32 expects: 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Flag(bool v) { U8(v ? 1 : 0); }
    std::vector<uint8_t> out;
};

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }
// 0 stands for no player; LoadDesktop and BuildDesktop both use this value as the owner of a
// layout.
uint32_t PlayerSerial() { return Player() ? Player()->serial : 0; }
bool PlayerDead() { return Player() && Player()->IsDead(); }

// Placements past kMaxPlacements are dropped without a message, which bounds what a long file can
// make the state hold.
void StorePlacement(const Placement& p) {
    if (static_cast<int32_t>(Get().placements.size()) < kMaxPlacements) Get().placements.push_back(p);
}

// Nothing is queued for a dead player. Duplicates are kept, and the order of the calls is the
// order in which the windows are asked for later.
void QueueReopen(uint32_t serial) {
    if (PlayerDead()) return;
    Get().reopen.push_back(serial);
    Get().reopenDone = false;
}

void SendStatusRequest(uint8_t type) {
    if (!Player()) return;
    PacketBuffer msg;
    BuildStatusRequest(msg, type, Player()->serial);
    SendPacket(msg);
}

// The windows the layout being read has placed, and the client size its window record asks
// for (0: none yet).
struct LoadPlacements {
    bool reading = false;
    std::vector<CGump*> windows;
    int32_t clientWidth = 0, clientHeight = 0;
};
// Filled only while LoadDesktop runs. It holds plain pointers that it does not own, so it is
// emptied before LoadDesktop returns.
LoadPlacements g_load;

// Callers that restore a minimised window call Minimize first and this afterwards: the saved
// position then applies to the minimised form, and normalX and normalY are left alone.
void PlaceGump(CGump* g, int32_t x, int32_t y) {
    g->x = ClampCoordinate(x);
    g->y = ClampCoordinate(y);
    if (!g->minimized) {
        g->normalX = g->x;
        g->normalY = g->y;
    }
    // Outside a layout read, as when PlaceReopenedContainer calls this later, the window is not
    // collected.
    if (g_load.reading) g_load.windows.push_back(g);
}

// The windows the layout placed are kept within reach of the window the layout gives back, not
// of the one on the screen: the platform may resize the window only after the first drawing,
// and a window left beside the game area would be pulled into the login screen's size.
void KeepLoadedWindowsInReach() {
    // No size is known when the layout had no window record, when that record was dropped, or in
    // full screen; the windows then stay where they were put.
    if (g_load.clientWidth <= 0 || g_load.clientHeight <= 0) return;
    int32_t w = g_load.clientWidth, h = g_load.clientHeight;
    const qxp::WindowSize desktop = qxp::DesktopSize();
    // A saved size larger than the desktop cannot be shown whole: 1920 x 1080 on a desktop of 1280
    // x 720 is checked as 1280 x 720. A desktop size of 0 is ignored.
    if (desktop.width > 0) w = std::min(w, desktop.width);
    if (desktop.height > 0) h = std::min(h, desktop.height);
    // Stays an empty rectangle when there is no visible menu bar.
    ScreenRect bar{};
    if (CMenuBarGump* menu = CMenuBarGump::Current();
        menu != nullptr && CGump::IsValid(menu, __FILE__, __LINE__) && menu->visible)
        bar = ScreenRect{menu->x, menu->y, menu->x + menu->width, menu->y + menu->height};
    for (CGump* g : g_load.windows) {
        bool open = false;
        // A window may have been closed since its record was read, so its pointer is only compared
        // with the open windows here and is not followed until it is found among them.
        for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr && !open; t = t->nextSibling) open = t == g;
        if (!open) continue;
        CGumpManager::KeepWithinReach(g, w, h, bar);
        // Marks the check as made, since it used the layout's size rather than the current one.
        g->placementChecked = true;
    }
}

bool FindChatGump() {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsChatGump()) return true;
    return false;
}

bool GMChatConnected() { return IsGMChatSocketConnected(); }

CGump* FindMessageList() { return CMessageListGump::Instance(); }

CGump* FindGMChat() {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsGMChatGump()) return g;
    return nullptr;
}

// One record; false when the record was cut short (the reading ends).
bool ApplyRecord(uint8_t tag, Reader& r) {
    // Each case reads its whole record before it acts, so a record cut short changes nothing.
    // Content that is refused still returns true: the reader already stands at the next tag, and
    // the remaining records can be applied.
    State& s = Get();
    switch (tag) {
    case kPaperdoll: {
        Placement p{kPaperdoll};
        if (!r.I32(p.x) || !r.I32(p.y) || !r.Flag(p.minimized)) return false;
        p.x = ClampCoordinate(p.x);
        p.y = ClampCoordinate(p.y);
        StorePlacement(p);
        // The window is not made here. Its place waits in the placements while the host asks for
        // the paperdoll.
        GetGumpHost().RequestOwnPaperdoll();
        return true;
    }
    case kStatus: {
        int32_t x = 0, y = 0;
        bool small = false;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(small)) return false;
        // Without a player the record is read past and no bar is made.
        if (CPlayerMobile* player = Player()) {
            auto* bar = new CStatusGump(player, small);
            PlaceGump(bar, x, y);
            CGumpManager::AddGump(bar, nullptr, 0);
            SendStatusRequest(kStatusRequestStats);
            // Remembered so that other code can tell this bar as the one the layout opened.
            s.desktopStatusBar = bar;
        }
        return true;
    }
    case kText: {
        int32_t x = 0, y = 0;
        bool minimized = false;
        uint16_t width = 0, height = 0;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(minimized) || !r.U16(width) || !r.U16(height)) return false;
        CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
        if (!journal) {
            QXReport::warning("CGumpManager::LoadDesktop, case 'DSK_TEXT': the journal window could not be opened.\n");
            return true;
        }
        // Width and height have different limits: a record of 3000 x 3000 gives a journal of 640 x
        // 2048.
        journal->Resize(std::min<int32_t>(width, kMaxJournalWidth), std::min<int32_t>(height, kMaxGumpSize), 0);
        if (minimized && !journal->minimized) journal->Minimize();
        // No clamp to the screen here: the window's own size comes back with the record
        // of tag 16, written after this one, and the gump layer keeps every new window
        // within reach at its first drawing, against the size the window then has.
        PlaceGump(journal, x, y);
        return true;
    }
    case kContainer: {
        Placement p{kContainer};
        if (!r.I32(p.x) || !r.I32(p.y) || !r.U32(p.serial) || !r.Flag(p.minimized)) return false;
        p.x = ClampCoordinate(p.x);
        p.y = ClampCoordinate(p.y);
        // The default layout serves every character, so the serial in its file cannot name this
        // player's backpack. The backpack's own serial replaces it before the placement is stored
        // and queued.
        if (s.defaultDesktop) {
            const CPlayerMobile* player = Player();
            const CDynamicObj* pack = player ? GetLayerItem(player, CPaperdollGump::kBackpackLayer) : nullptr;
            // With no backpack to point at, the record is skipped and the reading goes on.
            if (!pack) return true;
            p.serial = pack->serial;
        }
        // Stored under the same serial that is queued next; PlaceReopenedContainer finds the place
        // by that serial.
        StorePlacement(p);
        QueueReopen(p.serial);
        return true;
    }
    case kSkills: {
        Placement p{kSkills};
        if (!r.I32(p.x) || !r.I32(p.y) || !r.Flag(p.minimized) || !r.U16(p.width) || !r.U16(p.height)) return false;
        p.x = ClampCoordinate(p.x);
        p.y = ClampCoordinate(p.y);
        // Limited here because the window opens later from the stored placement; a height of 3000
        // is kept as 2048.
        p.width = static_cast<uint16_t>(std::min<int32_t>(p.width, kMaxGumpSize));
        p.height = static_cast<uint16_t>(std::min<int32_t>(p.height, kMaxGumpSize));
        StorePlacement(p);
        GetGumpHost().RequestSkills();
        return true;
    }
    case kSpellbook: {
        Placement p{kSpellbook};
        // The flag and the page come before the serial here, while a container record has its
        // serial before the flag.
        if (!r.I32(p.x) || !r.I32(p.y) || !r.Flag(p.minimized) || !r.U8(p.openPage) || !r.U32(p.serial)) return false;
        // Only the low 16 bits count, taken as signed: 65535 becomes -1. The result always lies
        // within the coordinate limits of a 16-bit value, so no further clamp follows.
        p.x = static_cast<int16_t>(p.x & 0xffff);
        p.y = static_cast<int16_t>(p.y & 0xffff);
        StorePlacement(p);
        QueueReopen(p.serial);
        return true;
    }
    case kClientCfg: {
        int32_t x = 0, y = 0;
        bool minimized = false;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(minimized)) return false;
        CGump* options = CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
        if (!options) {
            QXReport::warning(
                "CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': the options window could not be opened.\n");
            return true;
        }
        if (minimized && !options->minimized) options->Minimize();
        // Placed after Minimize, so PlaceGump does not overwrite the position of the full-sized
        // window.
        PlaceGump(options, x, y);
        options->ClampSizeToScreen();
        return true;
    }
    case kFighting: {
        int32_t x = 0, y = 0;
        bool minimized = false;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(minimized)) return false;
        CFightingGump* fighting = nullptr;
        if (minimized) {
            fighting = new CFightingGump(0, 0);
            fighting->Minimize();
            PlaceGump(fighting, x, y);
        } else {
            // The open form takes its place through the constructor, so the coordinates are
            // clamped here instead of in PlaceGump.
            fighting = new CFightingGump(ClampCoordinate(x), ClampCoordinate(y));
        }
        CGumpManager::AddGump(fighting, nullptr, 0);
        if (g_load.reading) g_load.windows.push_back(fighting);
        fighting->ClampSizeToScreen();
        return true;
    }
    case kSpellIcon:
    case kSkillIcon:
    case kAbilityIcon: {
        int32_t x = 0, y = 0;
        uint8_t number = 0;
        if (!r.I32(x) || !r.I32(y) || !r.U8(number)) return false;
        int32_t subject = number;
        bool valid = true;
        if (tag == kSpellIcon) {
            // Spell numbers are stored one lower than the icon's subject: the byte 4 means subject
            // 5, and BuildDesktop subtracts the 1 again. Skill and ability numbers are stored
            // unchanged.
            subject = number + 1;
            valid = GetSpellName(subject) != "Bad Spell";
        } else if (tag == kSkillIcon) {
            valid = subject < SkillTable::kSkills;
        } else {
            valid = subject == 1 || subject == 2;
        }
        // The number comes straight from the file, so it is checked before an icon is built on it.
        // A bad one costs only its own record.
        if (!valid) {
            QXReport::warning("CGumpManager::LoadDesktop: icon record %u with number %u dropped.\n", tag, number);
            return true;
        }
        // No icon may come back, hence the test before the clamp.
        if (CGump* icon = CreateIconFromDesktopRecord(tag, ClampCoordinate(x), ClampCoordinate(y), subject))
            icon->ClampToScreen();
        return true;
    }
    case kHelpPopup: {
        int32_t x = 0, y = 0;
        if (!r.I32(x) || !r.I32(y)) return false;
        // Only remembered; no popup is opened by this record.
        s.helpPopupX = ClampCoordinate(x);
        s.helpPopupY = ClampCoordinate(y);
        return true;
    }
    case kChat: {
        ChatGeometry c;
        int32_t open = 0;
        if (!r.I32(c.x) || !r.I32(c.y) || !r.I32(c.width) || !r.I32(c.height) || !r.I32(c.listWidth) ||
            !r.I32(c.inputHeight) || !r.I32(c.minimized) || !r.I32(open))
            return false;
        // An x of -1 marks a chat window without a saved place.
        if (c.x != -1) c.x = ClampCoordinate(c.x);
        c.y = ClampCoordinate(c.y);
        c.width = std::clamp(c.width, 0, kMaxWindowSize);
        c.height = std::clamp(c.height, 0, kMaxWindowSize);
        c.listWidth = std::clamp(c.listWidth, 0, kMaxWindowSize);
        c.inputHeight = std::clamp(c.inputHeight, 0, kMaxWindowSize);
        c.minimized = c.minimized != 0;
        // The chat window keeps where it reopens; the layout only fills it in.
        ChatSavedGeometry& saved = ChatSavedLayout();
        // For such a record only the saved mark is cleared, and the rest of the chat geometry
        // keeps its values.
        saved.saved = c.x != -1;
        if (saved.saved) {
            saved.x = c.x;
            saved.y = c.y;
            saved.width = c.width;
            saved.height = c.height;
            saved.listWidth = c.listWidth;
            saved.inputHeight = c.inputHeight;
            saved.minimized = c.minimized != 0;
        }
        // Comes after the geometry is filled in, so a chat window opened here can already use it.
        // An open chat window is not doubled.
        if (open != 0 && !FindChatGump()) ButtonCallbacks::OpenChat(nullptr);
        return true;
    }
    case kWindowShort:
    case kWindow: {
        int32_t areaX = 0, areaY = 0, left = 0, top = 0, width = 0, height = 0;
        bool maximized = false;
        if (!r.I32(areaX) || !r.I32(areaY) || !r.I32(left) || !r.I32(top) || !r.I32(width) || !r.I32(height))
            return false;
        // The short form ends after six 32-bit values, 24 bytes; the other has one more byte for
        // the flag. Reading that byte for the short form would swallow the next record's tag.
        if (tag == kWindow && !r.Flag(maximized)) return false;
        // Tested before anything is applied, so a refused record leaves the window, the game area
        // and the loading mark as they were.
        if (width <= 0 || height <= 0 || width > kMaxWindowSize || height > kMaxWindowSize) {
            QXReport::warning("CGumpManager::LoadDesktop: window record of %d x %d dropped.\n", width, height);
            return true;
        }
        const bool fullScreen = qxp::CurrentScreenMode() == qxp::ScreenMode::FullScreen;
        // In full screen the saved position and size do not apply: the game area starts at 0, 0,
        // and no client size is noted, so the reach check is skipped as well.
        if (fullScreen) {
            SetGameAreaOffset(0, 0);
            CGumpManager::CreateGumpDC();
            return true;
        }
        // The game area must start inside the client area: with a width of 800, an offset of 900
        // becomes 800. The limits are valid because width and height are known to be positive
        // here.
        SetGameAreaOffset(std::clamp(areaX, 0, width), std::clamp(areaY, 0, height));
        SetMainWindowRect(ClampCoordinate(left), ClampCoordinate(top), width, height);
        // Noted for KeepLoadedWindowsInReach, which runs after the last record.
        g_load.clientWidth = width;
        g_load.clientHeight = height;
        // Made after the offset and the window rectangle are set, so it is built with the new
        // values in place.
        CGumpManager::CreateGumpDC();
        // The platform window has no maximised state: the saved client size stands for it.
        (void)maximized;
        s.windowPlaced = true;
        s.loading = false;
        return true;
    }
    case kGMChat:
    case kMessenger:
    case kMessageList: {
        // These three windows share one record layout, so the fields are read and limited once and
        // the tag decides where they go.
        WindowGeometry w;
        int32_t open = 0;
        if (!r.I32(w.x) || !r.I32(w.y) || !r.I32(w.width) || !r.I32(w.height) || !r.I32(w.minimized) || !r.I32(open))
            return false;
        if (w.x != -1) w.x = ClampCoordinate(w.x);
        w.y = ClampCoordinate(w.y);
        w.width = std::clamp(w.width, 0, kMaxWindowSize);
        w.height = std::clamp(w.height, 0, kMaxWindowSize);
        w.minimized = w.minimized != 0;
        // For this window only the geometry is taken over; its open mark has to be read but opens
        // nothing.
        if (tag == kGMChat) {
            s.gmChat = w;
        } else if (tag == kMessenger) {
            // Stored before the window is opened, because OpenMessengerGump takes its position and
            // size from the state.
            s.messenger = w;
            // An open mark counts only with a live chat connection, as opening the window sends a
            // request over it.
            if (open != 0 && !FindMessengerGump() && GMChatConnected()) OpenMessengerGump();
        } else {
            s.messageList = w;
            if (open != 0 && !FindMessageList() && GMChatConnected()) OpenMessageListGump();
        }
        return true;
    }
    case kRadar: {
        int32_t x = 0, y = 0;
        bool small = false;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(small)) return false;
        // The flag chooses between two window arts, so the size of the radar follows from the art
        // and is not stored.
        const int32_t art = small ? CRadarGump::kSmallArt : CRadarGump::kLargeArt;
        if (CGump* radar = CGumpManager::OpenGump(nullptr, art, nullptr, false, false)) {
            PlaceGump(radar, x, y);
            radar->ClampToScreen();
            s.desktopRadar = radar;
        }
        return true;
    }
    case kAbilityBook: {
        int32_t x = 0, y = 0;
        bool minimized = false;
        uint8_t page = 0;
        if (!r.I32(x) || !r.I32(y) || !r.Flag(minimized) || !r.U8(page)) return false;
        CGump* g = CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false);
        // The opened window is checked for its kind before it is cast.
        if (g && g->IsAbilityBookGump()) {
            auto* book = GumpAs<CAbilityBookGump>(g);
            if (minimized && !book->minimized) book->Minimize();
            PlaceGump(book, static_cast<int16_t>(x & 0xffff), static_cast<int16_t>(y & 0xffff));
            // A page outside 1 to pageCount is ignored and the book stays on the page it opened
            // with. The pages are redrawn below, once the page and the position are final.
            if (page >= 1 && page <= book->pageCount) book->currentPage = SpellbookPages::MakeOdd(page);
            book->ClampToScreen();
            book->RedrawPages();
            SendBehindNewerWindows(book);
        }
        return true;
    }
    case kItemProps: {
        int32_t x = 0, y = 0;
        if (!r.I32(x) || !r.I32(y)) return false;
        x = static_cast<int16_t>(x & 0xffff);
        y = static_cast<int16_t>(y & 0xffff);
        CGump* shown = nullptr;
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->IsItemPropGump()) {
                shown = g;
                break;
            }
        // A window already showing is moved. Otherwise the position is handed over for the next
        // time one is shown.
        if (shown)
            PlaceGump(shown, x, y);
        else
            ItemProps::SetSavedPosition(x, y);
        return true;
    }
    default:
        // Tags 17-19 and above 23 carry nothing.
        return true;
    }
}

// The number of containing objects between an object and the player (the backpack: 1), or 0
// when the object is not inside the player.
int32_t DepthInPlayer(const CObj* object) {
    const CPlayerMobile* player = Player();
    if (!player || !object) return 0;
    int32_t depth = 0;
    // Climbs from container to container. For a pouch in the backpack, the first step reaches the
    // backpack (1) and the second the player (2). The limit on depth ends the climb if the
    // containers ever form a ring.
    for (const CObj* o = object; o != nullptr && depth <= 64; o = o->ContainerOf()) {
        const CObj* up = o->ContainerOf();
        // The top was reached without meeting the player, so the object lies elsewhere.
        if (up == nullptr) return 0;
        ++depth;
        if (up == player) return depth;
    }
    return 0;
}

void WritePosition(Writer& w, const CGump* g) {
    w.I32(g->x);
    w.I32(g->y);
}

}  // namespace

// The chat geometry lives outside State and needs its own reset; without it the next character
// would take over the last one's chat window.
void Reset() {
    Get() = State{};
    ChatSavedLayout() = ChatSavedGeometry{};
}

std::string CharacterLayoutPath() { return CharacterCopyPath(kCharacterFile); }

// Slots 0 to 4 give desktop.qx1 to desktop.qx5. Any other slot gives an empty path, which callers
// must test for before using it.
std::string SlotLayoutPath() {
    const int32_t slot = CAppCore::state().currentSlot;
    if (slot < 0 || slot > 4) return {};
    return "desktop.qx" + std::to_string(slot + 1);
}

void LoadDesktopFile() {
    // The settings files read here are mostly not there yet (a character's first entry): each
    // folder is read once for all of them.
    FileManager::LookupScope lookups;
    State& s = Get();
    // Starts the waiting time anew, so the first container is asked for no earlier than
    // kReopenInterval after this load.
    s.lastReopenRequest = GetCurrentSeconds();
    // Ends in ApplyRecord once a window record has been applied to the main window.
    s.loading = true;
    s.windowPlaced = false;

    CAppCore::LoadMacros();
    LoadSkillGroups();
    LoadSkillNames();
    CAppCore::LoadCharData();
    CMultiCache::Load();
    if (!Options().rememberAcctPW) {
        saveConfigDirectives(
            {{DirectiveId::RememberAcctPW, "no"}, {DirectiveId::AcctPassword, ""}, {DirectiveId::NumPassTries, "-1"}});
    }

    std::vector<uint8_t> bytes;
    bool opened = false;
    // The character's own file comes first, then the file of the character slot. The slot file is
    // tried only if the first could not be loaded.
    if (HaveCharacterNames()) opened = settings_io::Load(CharacterLayoutPath(), bytes);
    if (!opened && !SlotLayoutPath().empty()) opened = settings_io::Load(SlotLayoutPath(), bytes);
    // The default rules hold when no saved file was loaded, and also when the server configuration
    // is in force.
    const bool useDefault = !opened || (CServerConfigFiles::IsEnabled() && CServerConfigFiles::GetWillUse());
    if (useDefault) {
        // Must be set before LoadDesktop: it lifts the owner check there and points container
        // records at the player's own backpack.
        s.defaultDesktop = true;
        s.nextGumpAtEdge = true;
        // Cleared in both branches before the records are read, so afterwards the pointers name
        // only windows that this load opened.
        s.desktopRadar = nullptr;
        s.desktopStatusBar = nullptr;
        Options().newbieDesktop = 1;
        // Done before the layout is applied, because ApplyRecord does not use a saved window
        // rectangle in full screen.
        if (Options().fullScreen) SwitchToWindowedMode();
        // Bytes already read from a saved file are kept; the default file is read only when there
        // are none.
        if (!opened) opened = settings_io::Load(kDefaultFile, bytes);
    } else {
        s.defaultDesktop = false;
        s.nextGumpAtEdge = false;
        s.desktopRadar = nullptr;
        s.desktopStatusBar = nullptr;
    }
    if (opened) LoadDesktop(bytes);
}

void LoadDesktop(std::span<const uint8_t> bytes) {
    State& s = Get();
    Reader r(bytes);
    uint32_t serial = 0;
    // Fewer than four bytes hold no owner, so the state stays untouched.
    if (!r.U32(serial)) return;
    // A layout belongs to one player; its container serials mean nothing to another. The default
    // layout is exempt.
    if (serial != PlayerSerial() && !s.defaultDesktop) return;
    s.placementPending = true;
    s.placements.clear();
    g_load = LoadPlacements{};
    g_load.reading = true;
    uint8_t tag = 0;
    // Data that ends exactly after a record stops the loop here without a warning.
    while (r.U8(tag)) {
        if (!ApplyRecord(tag, r)) {
            QXReport::warning("CGumpManager::LoadDesktop: record %u cut short; the rest is not read.\n", tag);
            // With no record lengths there is no way to find the next tag after a short record.
            // What was applied before it stays.
            break;
        }
    }
    // Switched off before the reach check, so the list is final when it is walked.
    g_load.reading = false;
    MarkLayoutRead();
    // Waits for the last record because the window record, which brings the client size, is
    // written after most of the windows it concerns.
    KeepLoadedWindowsInReach();
    g_load = LoadPlacements{};
    // With no stored placement there is no later window to wait for.
    if (s.placements.empty()) s.placementPending = false;
}

std::vector<uint8_t> BuildDesktop() {
    State& s = Get();
    Writer w;
    CPlayerMobile* player = Player();
    const uint32_t playerSerial = PlayerSerial();
    // The owner comes first, since LoadDesktop decides by it whether to read any record.
    w.U32(playerSerial);

    bool chatOpen = false;
    {
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) {
            // Only the player's own paperdoll and status bar are saved; those of other characters
            // are passed over.
            if (g->IsPaperdollGump() && player && g->ownerSerial == playerSerial) {
                w.U8(kPaperdoll);
                WritePosition(w, g);
                w.Flag(g->minimized);
            } else if (g->IsStatusGump() && player && g->ownerSerial == playerSerial) {
                w.U8(kStatus);
                WritePosition(w, g);
                w.Flag(g->minimized);
            } else if (g->IsTextGump()) {
                w.U8(kText);
                WritePosition(w, g);
                w.Flag(g->minimized);
                w.U16(static_cast<uint16_t>(g->width));
                w.U16(static_cast<uint16_t>(g->height));
            } else if (g->IsSpellIconGump()) {
                w.U8(kSpellIcon);
                WritePosition(w, g);
                // Stored one lower, matching the 1 that ApplyRecord adds: subject 5 is written as
                // 4.
                w.U8(static_cast<uint8_t>(GumpAs<CIconGump>(g)->subject - 1));
            } else if (g->IsAbilityIconGump() || g->IsSkillIconGump()) {
                w.U8(g->IsAbilityIconGump() ? kAbilityIcon : kSkillIcon);
                WritePosition(w, g);
                w.U8(static_cast<uint8_t>(GumpAs<CIconGump>(g)->subject));
            } else if (g->IsSkillGump()) {
                w.U8(kSkills);
                WritePosition(w, g);
                w.Flag(g->minimized);
                w.U16(static_cast<uint16_t>(g->width));
                w.U16(static_cast<uint16_t>(g->height));
            } else if (g->IsOptionsGump() || g->IsFightingGump()) {
                w.U8(g->IsOptionsGump() ? kClientCfg : kFighting);
                WritePosition(w, g);
                w.Flag(g->minimized);
            } else if (g->IsGMChatGump() || g == CMessengerMainGump::Instance() || g == CMessageListGump::Instance()) {
                // The geometry also goes into the state, so a window closed later in this session
                // can reopen in the same place.
                WindowGeometry geo{g->x, g->y, g->width, g->height, g->minimized ? 1 : 0};
                uint8_t tag = kGMChat;
                if (g->IsGMChatGump()) {
                    s.gmChat = geo;
                } else if (g == CMessengerMainGump::Instance()) {
                    s.messenger = geo;
                    tag = kMessenger;
                } else {
                    s.messageList = geo;
                    tag = kMessageList;
                }
                w.U8(tag);
                w.I32(geo.x);
                w.I32(geo.y);
                w.I32(geo.width);
                w.I32(geo.height);
                w.I32(geo.minimized);
                // These records are written for open windows only, so the open mark is always 1.
                w.I32(1);
            } else if (g->IsChatGump()) {
                const auto* chat = GumpAs<ChatGump>(g);
                ChatSavedGeometry& saved = ChatSavedLayout();
                // Only gathered here. The chat record is written after the walk, so that one
                // exists even when no chat window is open.
                saved.saved = true;
                saved.x = g->x;
                saved.y = g->y;
                saved.width = g->width;
                saved.height = g->height;
                saved.listWidth = chat->listWidth;
                saved.inputHeight = chat->inputHeight;
                saved.minimized = g->minimized;
                chatOpen = true;
            } else if (g->IsRadarGump()) {
                w.U8(kRadar);
                WritePosition(w, g);
                w.Flag(GumpAs<CRadarGump>(g)->ArtId() == CRadarGump::kSmallArt);
            }
        }
    }

    // A chat window never opened leaves an empty record (x = -1).
    const ChatSavedGeometry& saved = ChatSavedLayout();
    const ChatGeometry chat = saved.saved ? ChatGeometry{saved.x,
                                                         saved.y,
                                                         saved.width,
                                                         saved.height,
                                                         saved.listWidth,
                                                         saved.inputHeight,
                                                         saved.minimized ? 1 : 0}
                                          : ChatGeometry{-1, 0, 0, 0, 0, 0, 0};
    w.U8(kChat);
    w.I32(chat.x);
    w.I32(chat.y);
    w.I32(chat.width);
    w.I32(chat.height);
    w.I32(chat.listWidth);
    w.I32(chat.inputHeight);
    w.I32(chat.minimized);
    // The geometry may come from a chat window closed earlier, so whether one is open now is told
    // separately.
    w.I32(chatOpen ? 1 : 0);

    w.U8(kWindow);
    w.I32(GameAreaOffsetX());
    w.I32(GameAreaOffsetY());
    int left = 0, top = 0;
    qxp::WindowPosition(left, top);
    const qxp::WindowSize client = qxp::ClientSize();
    w.I32(left);
    w.I32(top);
    w.I32(client.width);
    w.I32(client.height);
    // Always false, but it must be written: ApplyRecord expects the byte after this tag.
    w.Flag(false);

    // Containers and spellbooks by their depth inside the player, so that each is asked for
    // only after the container holding it opened. The ability book and the item-property
    // window are written once.
    bool wroteContainer = true;
    bool wroteSingles = false;
    // Starts at the things the player holds directly and goes one level deeper each round. With
    // the backpack and a pouch in it open, rounds 1 and 2 write one container each, round 3 writes
    // none, and the loop ends. A spellbook does not keep it going.
    for (int32_t level = 1; wroteContainer; ++level) {
        wroteContainer = false;
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) {
            if (g->IsContainerGump() || g->IsSpellbookGump()) {
                CDynamicObj* object = CObjectManager::FindObject(g->ownerSerial);
                // Skips windows whose object is gone or lies outside the player, such as a chest
                // on the ground, and those that belong to another round.
                if (!object || !object->IsInside(player) || DepthInPlayer(object) != level) continue;
                if (g->IsContainerGump()) {
                    w.U8(kContainer);
                    WritePosition(w, g);
                    w.U32(g->ownerSerial);
                    w.Flag(g->minimized);
                    wroteContainer = true;
                } else {
                    auto* book = GumpAs<CSpellbookGump>(g);
                    w.U8(kSpellbook);
                    // Negative positions are saved as 0, so a book at x = -12 comes back at the
                    // left edge.
                    w.I32(std::max(g->x, 0));
                    w.I32(std::max(g->y, 0));
                    w.Flag(g->minimized);
                    // The page has only one byte in the record.
                    w.U8(static_cast<uint8_t>(std::clamp(book->currentPage, 0, 255)));
                    w.U32(g->ownerSerial);
                }
            } else if (!wroteSingles && g->IsAbilityBookGump()) {
                auto* book = GumpAs<CAbilityBookGump>(g);
                w.U8(kAbilityBook);
                w.I32(std::max(g->x, 0));
                w.I32(std::max(g->y, 0));
                w.Flag(g->minimized);
                w.U8(static_cast<uint8_t>(std::clamp(book->currentPage, 0, 255)));
            } else if (!wroteSingles && g->IsItemPropGump()) {
                w.U8(kItemProps);
                w.I32(std::max(g->x, 0));
                w.I32(std::max(g->y, 0));
            }
        }
        // Set after the first round, which always runs, so the single windows are saved even when
        // no container is open.
        wroteSingles = true;
    }

    w.U8(kHelpPopup);
    w.I32(s.helpPopupX);
    w.I32(s.helpPopupY);
    // The buffer is a member of the local writer, so without the move it would be copied on
    // return.
    return std::move(w.out);
}

bool SaveDesktop() {
    // Only a layout of a world the player entered is worth keeping: nothing is written before
    // the world login was confirmed (the keep-alive force flag, or the in-world flag that the
    // login confirmation sets).
    if (!Net().keepAliveForced && !CurrentSession().InWorld()) return false;
    std::string path;
    if (HaveCharacterNames()) {
        path = CharacterLayoutPath();
        const std::string full = settings_io::WritePath(path);
        const size_t slash = full.find_last_of('/');
        // The character's folder has to exist before the file is written. If it cannot be made,
        // only the layout is given up: the cleared path still lets the macros and other settings
        // below be saved.
        if (slash != std::string::npos && !qxp::MakeFolders(full.substr(0, slash))) {
            QXReport::warning("Could not create directory: %s\n", full.substr(0, slash).c_str());
            path.clear();
        }
    } else {
        path = SlotLayoutPath();
    }
    CAppCore::SaveMacros();
    SaveSkillGroups();
    SaveConfigOptions();
    CMultiCache::Save();
    if (path.empty()) return false;
    // Also refreshes the remembered geometry of the open chat and messenger windows, as a side
    // effect of collecting it.
    const std::vector<uint8_t> bytes = BuildDesktop();
    if (!settings_io::WriteAtomic(path, bytes.data(), bytes.size())) {
        QXReport::warning("Could not open file for writing: %s\n", settings_io::WritePath(path).c_str());
        return false;
    }
    // The message store is left as it is: open messenger windows still show it. It is emptied
    // when the messenger socket is replaced (login refusal, logout).
    return true;
}

void ReopenSavedContainers() {
    State& s = Get();
    const uint32_t now = GetCurrentSeconds();
    // Limits the calls to one step per interval, however often this runs; a call that comes too
    // early changes nothing.
    if (now - s.lastReopenRequest < kReopenInterval) return;
    s.lastReopenRequest = now;
    // Outside the world nothing can be opened, so the whole list is given up rather than kept for
    // later.
    if (!CurrentSession().InWorld()) {
        s.reopen.clear();
        s.reopenDone = true;
        return;
    }
    if (s.reopen.empty()) return;
    // The first serial is asked for until its window opens; an unknown object, or one out of
    // the player's reach, is dropped at its turn.
    const uint32_t serial = s.reopen.front();
    CPlayerMobile* player = Player();
    CDynamicObj* object = CObjectManager::FindObject(serial);
    // The serial stays at the front after the request. PlaceReopenedContainer takes it off when
    // the window arrives, so a pouch is not asked for before the backpack listed ahead of it has
    // opened.
    if (object && player && object->IsInside(player)) {
        PacketBuffer msg;
        BuildDoubleClick(msg, serial);
        SendPacket(msg);
        return;
    }
    // The next serial is not tried at once but after another interval.
    s.reopen.erase(s.reopen.begin());
}

bool PlaceReopenedContainer(uint32_t serial, CGump* container, CGump* spellbook) {
    State& s = Get();
    // Takes off the first entry with this serial, wherever it stands, so a window the player
    // opened early is not asked for again.
    auto it = std::find(s.reopen.begin(), s.reopen.end(), serial);
    const bool found = it != s.reopen.end();
    if (found) s.reopen.erase(it);
    if (s.reopen.empty()) s.reopenDone = true;
    // A window the layout did not ask for is left to the caller, even when an old placement with
    // its serial exists.
    if (!found) return false;
    for (const Placement& p : s.placements) {
        if (p.serial != serial) continue;
        // When both windows are given, the spellbook is the one placed.
        if (spellbook) {
            auto* book = GumpAs<CBookFamilyGump>(spellbook);
            if (p.minimized && !book->minimized) book->Minimize();
            PlaceGump(book, p.x, p.y);
            // The saved page is used only if this book has it; otherwise the book keeps its
            // current page.
            if (p.openPage >= 1 && p.openPage <= book->pageCount)
                book->currentPage = SpellbookPages::MakeOdd(p.openPage);
            book->ClampToScreen();
            book->RedrawPages();
            SendBehindNewerWindows(book);
        } else if (container) {
            if (p.minimized && !container->minimized) container->Minimize();
            PlaceGump(container, p.x, p.y);
            // In the default layout the container goes to the edge of the game area, which may
            // override the position just set; a player's own layout is only kept on the screen.
            if (s.defaultDesktop)
                container->PlaceAtGameAreaEdge();
            else
                container->ClampToScreen();
            SendBehindNewerWindows(container);
        }
    }
    return true;
}

// The stored placements stay; only the requests still waiting are dropped.
void ClearReopenList() {
    Get().reopen.clear();
    Get().reopenDone = true;
}

CGump* OpenGMChatGump() {
    if (CGump* open = FindGMChat()) {
        open->BringToFront(false);
        return open;
    }
    return CGumpManager::OpenGMChatGump();
}

CGump* OpenMessengerGump() {
    // One window at most: an open one is brought forward and no new page is requested for it.
    if (CGump* open = FindMessengerGump()) {
        open->BringToFront(false);
        return open;
    }
    const WindowGeometry& at = Get().messenger;
    // Without a remembered place the window opens at 0, 0 with 640 x 480.
    const bool remembered = at.x != -1;
    auto* window =
        remembered ? new CMessengerMainGump(at.x, at.y, at.width, at.height) : new CMessengerMainGump(0, 0, 640, 480);
    if (remembered && at.minimized) window->Minimize();
    GMChatSendLineA(kGMChatPage, MessengerHomePage());
    return window;
}

CGump* OpenMessageListGump() {
    // Sent before the search for an open window, so showing a list that is already open asks for
    // its content again.
    GMChatSendLine(kGMChatMessageList, {});
    if (CGump* open = FindMessageList()) {
        // An open window may be minimised; it is restored first so that the list itself is seen.
        if (open->minimized) open->Restore();
        open->BringToFront(false);
        return open;
    }
    const WindowGeometry& at = Get().messageList;
    // Without a remembered place the list opens at 120, 90 with 400 x 400.
    const bool remembered = at.x != -1;
    auto* window =
        remembered ? new CMessageListGump(at.x, at.y, at.width, at.height) : new CMessageListGump(120, 90, 400, 400);
    if (remembered && at.minimized) window->Minimize();
    return window;
}

CGump* FindMessengerGump() { return CMessengerMainGump::Instance(); }

}  // namespace DesktopLayout
