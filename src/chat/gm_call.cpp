/*
 * Turns help calls from a server-wide queue into an on-screen window and sends the answer back as
 * speech lines and text commands. A call message is decoded into a record, written out as HTML,
 * shown in one reusable window and kept in a shared state record. A popup menu over that window
 * hands its choice to a command runner, which reads the kept call and does nothing until one has
 * been stored. Escalating opens a small text editor whose send button builds the last message and
 * closes the call window. Menus and editor register themselves with the gump manager and delete
 * themselves when they are done.
 */
#include "chat/gm_call.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "chat/input_window.h"
#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/byte_reader.h"
#include "core/key_routing.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "graphics/dirty_rects.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"
#include "net/client_builders.h"
#include "net/dropped_message.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "net/speech_senders.h"
#include "gumps/target_replies.h"
#include "world/facet_table.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// The one state record for the current call. Its rectangle outlives the window, so the next call
// window opens where the last one stood.
GMCallState g_call;
// The top menu of the open chain; submenus hang off it through child_. The menu's destructor
// clears this, so it does not have to be reset after a choice.
GumpRef<CMenuGump> g_rootMenu;

void SystemLine(const char* text) { TextManager::SystemMessage(33, 3, text); }

// Each byte becomes one UTF-16 unit of the same value. The cast through unsigned char matters
// where char is signed: byte 0xE9 gives 0x00E9, not 0xFFE9.
std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (char c : s) out.push_back(char16_t(static_cast<unsigned char>(c)));
    return out;
}

// A server's text shown as written: a backslash before '<' and '\' keeps the HTML reader from
// taking it as a tag or a link.
std::u16string Escaped(const std::u16string& s) {
    // With this, "<b>" goes out as "\<b>" and a single backslash as two. Apply it to the server's
    // text before joining it with our own tags, or the <BR>s would be escaped too.
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'<' || c == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

// The attribute makes the compiler check the arguments against the format. The result is cut at
// 511 characters, since vsnprintf stops at the buffer's end and still writes the terminator.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Falls back to the serial in the application state while there is no player object.
uint32_t PlayerSerial() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p != nullptr ? p->serial : CAppCore::state().playerSerial;
}

void Say(const std::string& line) { SendSpeechNow(line.c_str(), int32_t(line.size()), 0); }

void SendTextCommand(uint8_t type, const std::string& text) {
    PacketBuffer msg;
    BuildTextCommand(msg, type, text);
    SendPacket(msg);
}

// Folds the letters A to Z only, whatever the locale; other bytes have to match exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Each text brings its own line break, so CallHTML adds none after it. The numbers have a gap: 5
// to 7 end up as UNKNOWN like every other unlisted value.
const char* TypeText(int32_t type) {
    switch (type) {
    case 0: return "STUCK<BR>";
    case 1: return "OTHER<BR>";
    case 2: return "HARASSMENT<BR>";
    case 3: return "ADVICE<BR>";
    case 4: return "TRANSFER<BR>";
    case 8: return "HELPME<BR>";
    default: return "UNKNOWN<BR>";
    }
}

void ForgetMarkedCustomer() {
    g_call.markedCustomer = 0;
    InvalidateScreen();
}

// Keeps where the call window stood and how large it was, for the next one.
void KeepWindowRect() {
    // Reads from the live window, so it has to run before the window is deleted. Without a window
    // the rectangle kept earlier stays.
    HTMLBox* w = GMCallWindow();
    if (w == nullptr) return;
    g_call.rect[0] = w->x;
    g_call.rect[1] = w->y;
    g_call.rect[2] = w->width;
    g_call.rect[3] = w->height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

bool DecodeGlobalQueueCount(const uint8_t* msg, uint32_t& calls) {
    // Two bytes are passed over before the count. A message too short for either step gives false.
    ByteReader r = PacketPayload(msg);
    calls = 0;
    return r.skip(2) && r.tryReadU32BE(calls);
}

// The record is cleared first and then filled field by field, so after a false result it may be
// partly filled and must be dropped, as the handler does.
bool DecodeGlobalQueueCall(const uint8_t* msg, GlobalQueueCallRecord& out) {
    out = GlobalQueueCallRecord{};
    ByteReader r = PacketPayload(msg);
    if (!r.skip(4) || !r.tryReadU32BE(out.callId)) return false;
    // "No call" needs nothing more.
    if (out.callId == kNoCall) return true;
    if (!r.tryReadU32BE(out.queueNumber) || !r.tryReadU32BE(out.customer) || !r.tryReadU32BE(out.customerSerial))
        return false;
    // Both names carry a one-byte length, so each is at most 255 bytes. The span is reused for the
    // second name, which is why the first is copied out before the next read.
    uint8_t l1 = 0, l2 = 0;
    std::span<const uint8_t> bytes;
    if (!r.tryReadU8(l1) || !r.tryReadBytes(l1, bytes)) return false;
    out.customerName.assign(bytes.begin(), bytes.end());
    if (!r.skip(2) || !r.tryReadU8(l2) || !r.tryReadBytes(l2, bytes)) return false;
    out.serverName.assign(bytes.begin(), bytes.end());
    // A zero inside a name ends it.
    for (std::string* s : {&out.customerName, &out.serverName})
        if (const size_t z = s->find('\0'); z != std::string::npos) s->resize(z);
    if (!r.tryReadU32BE(out.seconds) || !r.tryReadU16BE(out.facet)) return false;
    // The array order is the wire order: seven signed 32-bit numbers in a row. Moving an entry
    // changes which field gets which number.
    int32_t* fields[7] = {&out.x, &out.y, &out.z, &out.volume, &out.rank, &out.unused, &out.type};
    for (int32_t* f : fields)
        if (!r.tryReadI32BE(*f)) return false;
    if (!r.tryReadU8(out.onThisServer) || !r.tryReadBytes(3, bytes)) return false;
    // Bytes 32 to 126 are kept and the rest, zero included, become '?', so the code comes out as
    // three printable characters.
    for (size_t i = 0; i < 3; ++i) out.code[i] = bytes[i] >= 32 && bytes[i] < 127 ? char(bytes[i]) : '?';
    uint16_t n = 0;
    // The byte count is checked before the loop, so a false length cannot grow the text: n = 5
    // needs 10 more bytes. The characters are little-endian, unlike the numbers before them.
    if (!r.tryReadU16BE(n) || r.remaining() < size_t(n) * 2) return false;
    for (uint16_t i = 0; i < n; ++i) out.text.push_back(char16_t(r.readU16LE()));
    return r.ok();
}

void HandleGlobalQueueCount(const uint8_t* msg) {
    uint32_t calls = 0;
    if (!DecodeGlobalQueueCount(msg, calls)) return ReportDroppedMessage("HandleGlobalQueueCount", msg);
    if (calls == 0)
        SystemLine("There are currently 0 calls in the global queue that you can answer.");
    else if (calls == 1)
        SystemLine("There is currently 1 call in the global queue that you can answer.");
    else
        SystemLine(Format("There are currently %u calls in the global queue that you can answer.", calls).c_str());
}

void HandleGlobalQueueCall(const uint8_t* msg) {
    GlobalQueueCallRecord call;
    if (!DecodeGlobalQueueCall(msg, call)) return ReportDroppedMessage("HandleGlobalQueueCall", msg);
    ShowGlobalQueueCall(call);
}

// Has to run before either message arrives, as it is what ties the two packet numbers to their
// handlers.
void RegisterGMCallHandlers() {
    PacketManager::RegisterHandler(0xCB, &HandleGlobalQueueCount, "HandleGlobalQueueCount");
    PacketManager::RegisterHandler(0xC3, &HandleGlobalQueueCall, "HandleGlobalQueueCall");
}

// A larger unit is split off when the rest exceeds it: 3725 seconds lose one hour, the remaining
// 125 lose two minutes, giving "1h 2m 5s". The comparison is strict, so exactly 60 stays "60s".
std::string CallTimeText(uint32_t seconds) {
    std::string out;
    uint32_t rest = seconds;
    if (rest > 3600) {
        out += Format("%uh ", rest / 3600);
        rest %= 3600;
    }
    if (rest > 60) {
        out += Format("%um ", rest / 60);
        rest %= 60;
    }
    out += Format("%us", rest);
    return out;
}

// Names, code and call text come from the server and pass through Escaped; the tags around them
// are ours and do not. A customer serial of 0xFFFFFFFF is shown as "Offline".
std::u16string CallHTML(const GlobalQueueCallRecord& c) {
    const std::u16string name = Escaped(Widen(c.customerName));
    const std::u16string server = Escaped(Widen(c.serverName));
    std::u16string html =
        u"Customer: " + name +
        Widen(Format(" %u (%u) %s<BR>", c.customer, c.queueNumber, c.customerSerial == 0xFFFFFFFFu ? "Offline" : ""));
    html += u"Coords: " + server +
            Widen(Format(" (%u,%u,%d) map %s<BR>", uint32_t(c.x), uint32_t(c.y), c.z, GetFacetName(c.facet)));
    html += Widen(Format("ID: %u  Rank: %u  Volume: %u<BR>", c.callId, uint32_t(c.rank), uint32_t(c.volume)));
    html += Widen(std::string("Type: ") + TypeText(c.type));
    html += Widen("Call Time: " + CallTimeText(c.seconds) + "<BR>");
    html += u"<BR>[" + Escaped(Widen(c.code)) + u"] ";
    html += Escaped(c.text);
    return html;
}

// Shows the call, stores it for the menu commands, then either moves the player to the call's
// server or marks the customer. The "no call" answer returns before any of that, so a window
// already open and the call behind it stay as they were.
void ShowGlobalQueueCall(const GlobalQueueCallRecord& call) {
    if (call.callId == kNoCall) {
        SystemLine("There is nothing in the queue available to you at this time.");
        return;
    }
    const std::u16string html = CallHTML(call);
    if (HTMLBox* window = GMCallWindow()) {
        // An open window gets the new text in place, which keeps the position and size the user
        // gave it.
        window->SetHTML(html.c_str(), 1);
    } else {
        auto* box = new HTMLBox(nullptr, 0, HTMLDocFlags::kReadOnly | HTMLDocFlags::kSmallFrame, 0, false);
        box->nameTag = "GMCallWindow";
        box->draggable = 1;
        box->resizable = 1;
        box->menu = 1;
        CGumpManager::AddGump(box, nullptr, 0);
        box->SetRect(g_call.rect[0], g_call.rect[1], g_call.rect[2], g_call.rect[3]);
        box->SetHTML(html.c_str(), 1);
        g_call.window = box;
    }
    g_call.call = call;
    g_call.haveCall = true;
    const ShardConnection* active = ActiveShardRecord();
    // The active connection names the current server; without one the name in the application
    // state is used.
    const std::string current = active != nullptr ? active->shardName : CAppCore::state().shardName;
    // The call counts as local when the server flagged it so or when the names match apart from
    // letter case. Then both the teleport and the warning are skipped.
    if (call.onThisServer == 0 && !EqualsIgnoringCase(call.serverName, current)) {
        CAppCore::SaveShardPlayerState();
        // With a connection to the named server the teleport line goes out and the function
        // returns, leaving the customer mark as it was. Without one the user is told, and the
        // customer is marked all the same.
        if (Net().connections.FindByName(call.serverName) != nullptr) {
            // x draws first, then y (never both in one argument list, whose order is unset).
            const uint32_t tx = 6000u + uint32_t(RandomInt(15));
            const uint32_t ty = 2000u + uint32_t(RandomInt(15));
            Say(Format("=tp (%u %u) f", tx, ty));
            return;
        }
        SystemLine(Format("You are not connected to %s!", call.serverName.c_str()).c_str());
    }
    g_call.markedCustomer = call.customerSerial;
    InvalidateScreen();
}

GMCallState& GMCall() { return g_call; }

HTMLBox* GMCallWindow() { return g_call.window; }

uint32_t GMCallMarkedCustomer() { return g_call.markedCustomer; }

// The menu is closed first because its choices act on the state cleared here. The kept window
// rectangle goes back to its default too.
void ResetGMCall() {
    if (CGump::IsAlive(g_rootMenu)) g_rootMenu->CloseChain();
    g_rootMenu = nullptr;
    g_call = GMCallState{};
}

// The rectangle is saved before the delete, as it is read from the window. Calling this with no
// window open does no harm. The stored call remains, so haveCall stays true.
void CloseGMCallWindow() {
    if (HTMLBox* w = GMCallWindow()) {
        KeepWindowRect();
        delete w;
    }
    g_call.window = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The menu

void ShowGMCallMenu(HTMLBox* window) {
    // Answers only for the current call window, and only while that window has its menu switched
    // on.
    if (window == nullptr || window != GMCallWindow() || window->menu == 0) return;
    // One chain at a time: the old menus are deleted before the new one is created and put in
    // g_rootMenu.
    if (CGump::IsAlive(g_rootMenu)) g_rootMenu->CloseChain();
    using C = GMCommand;
    auto item = [](const char16_t* label, GMCommand c) { return MenuGumpItem{label, int32_t(c), {}, false}; };
    MenuGumpItem player{u"&Player", 0, {}, false};
    player.submenu = {item(u"&Find Player", C::FindPlayer), item(u"Goto Scene", C::GotoScene),
                      item(u"&Transfer", C::Transfer),      item(u"&Jail", C::Jail),
                      item(u"See Skills", C::SeeSkills),    item(u"Follow", C::Follow),
                      item(u"Stop Follow", C::StopFollow)};
    // The position in this list is the code sent to the server: "&Lag" is entry 4, becomes command
    // ResolutionBase + 4, and RunGMCommand sends "4". Add new entries with kResolutionCount in
    // mind, and do not reorder the old ones. The letter after '&' is the entry's key.
    static const char16_t* const kResolutions[kResolutionCount] = {u"&Valid Counselor Call",
                                                                   u"&Harassment",
                                                                   u"&Stuck In Map",
                                                                   u"&Improper Counselor Call",
                                                                   u"&Lag",
                                                                   u"&Repeat Caller",
                                                                   u"&Done without Response",
                                                                   u"&Macroer - Done",
                                                                   u"Macroer - &Not Macroing",
                                                                   u"Macroer - &Busted",
                                                                   u"Improper H&ousing",
                                                                   u"&Treasure Chest",
                                                                   u"&Unreachable Corpse"};
    MenuGumpItem done{u"&Done", 0, {}, false};
    for (int32_t i = 0; i < kResolutionCount; ++i)
        done.submenu.push_back(MenuGumpItem{kResolutions[i], int32_t(C::ResolutionBase) + i, {}, false});
    // A separator has no label and no command; the menu draws it as a line and refuses to choose
    // it.
    done.submenu.push_back(MenuGumpItem{u"", 0, {}, true});
    done.submenu.push_back(item(u"&Escalate", C::Escalate));
    std::vector<MenuGumpItem> items = {player, done, item(u"&Close", C::Close)};
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    // The menu registers itself and is deleted through CloseChain, so the pointer kept here does
    // not have to be freed by anyone else.
    g_rootMenu = new CMenuGump(mx, my, std::move(items), &RunGMCommand, nullptr);
}

// The menu's callback. Named commands are handled in the switch and return from there; other
// numbers fall through and are tried as resolution codes. All of them act on the call stored last.
void RunGMCommand(int32_t command) {
    if (!g_call.haveCall) return;
    const GlobalQueueCallRecord& c = g_call.call;
    const uint32_t self = PlayerSerial();
    using C = GMCommand;
    switch (static_cast<C>(command)) {
    case C::FindPlayer: return Say(Format("=go #%u", c.customer));
    case C::GotoScene: {
        const char* facet = GetFacetName(c.facet);
        // The map is given by the first letter of its name in lower case, 'f' when there is no
        // name. A call at 1400, 1600, -5 on a map starting with T sends "=tp (1400 1600 -5) t".
        char letter = facet != nullptr && facet[0] != 0 ? facet[0] : 'f';
        if (letter >= 'A' && letter <= 'Z') letter = char(letter + 32);
        // z can be below the ground: it goes out signed.
        return Say(Format("=tp (%u %u %d) %c", uint32_t(c.x), uint32_t(c.y), c.z, letter));
    }
    case C::Transfer: return Say(Format("=tr #%u", c.customer));
    case C::Jail: return Say(Format("=ip #%u", c.customer));
    case C::SeeSkills: return Say(Format("=ss %u", c.customer));
    // Customer number 0 is replaced by the player's own serial, which makes the line the same as
    // the one for Stop Follow.
    case C::Follow: return Say(Format("=fl #%u", c.customer != 0 ? c.customer : self));
    case C::StopFollow: return Say(Format("=fl #%u", self));
    case C::Escalate: {
        // The editor is given the window so that it can close it after sending. It registers
        // itself in its constructor and is deleted by its own buttons.
        if (HTMLBox* w = GMCallWindow()) new CEscalateGump(kEscalateCode, w);
        return;
    }
    case C::Close: return CloseGMCallWindow();
    default: break;
    }
    // Turns the command back into a list position. Numbers outside 0 to kResolutionCount - 1 are
    // ignored, so an unknown command sends nothing.
    const int32_t code = command - int32_t(C::ResolutionBase);
    if (code < 0 || code >= kResolutionCount) return;
    // Finishing a call first undoes what working on it set up, following and the customer mark,
    // then reports the code as decimal text. The window goes last.
    Say(Format("=fl #%u", self));
    SendTextCommand(107, "vislist 0");
    ForgetMarkedCustomer();
    SendTextCommand(219, std::to_string(code));
    CloseGMCallWindow();
}

// ---------------------------------------------------------------------------------------------
// CMenuGump

namespace {
constexpr uint16_t kMenuGround = 0x0C63;
constexpr uint16_t kMenuText = 0x7FFF;
constexpr uint16_t kMenuHover = 0x2D6B;
constexpr uint16_t kMenuLine = 0x4210;
// Space to the left of a label, counted a second time in the width for the right side.
constexpr int32_t kMenuPad = 8;
// Strip at the right edge for the ">" of an entry with a submenu. Each menu's width includes it,
// even when no entry has one.
constexpr int32_t kSubmenuMark = 12;

// The 4 is two pixels above the first row and two below the last. RowTop and RowAt start at the
// same 2, so the three must change together.
int32_t MenuHeight(const std::vector<MenuGumpItem>& items) {
    int32_t h = 4;
    for (const MenuGumpItem& i : items) h += i.separator ? CMenuGump::kSeparatorHeight : CMenuGump::kRowHeight;
    return h;
}
}  // namespace

// Measures the labels, paints the picture once and puts the menu on the screen. The parent is null
// for a top menu; a submenu gets the menu it was opened from and the same callback.
CMenuGump::CMenuGump(int32_t px, int32_t py, std::vector<MenuGumpItem> items, Callback callback, CMenuGump* parentMenu)
    : items_(std::move(items)), callback_(callback), parentMenu_(parentMenu) {
    nameTag = "MenuGump";
    int32_t widest = 0;
    for (const MenuGumpItem& i : items_)
        if (!i.separator) widest = std::max(widest, UnicodeStringWidth(Shown(i.label).c_str()));
    // A widest label of 100 pixels gives 100 + 16 + 12 = 128. The lower limit of 40 keeps a menu
    // of very short labels usable.
    width = stride = std::clamp(widest + 2 * kMenuPad + kSubmenuMark, 40, 0x7fff);
    height = std::clamp(MenuHeight(items_), 8, 0x7fff);
    // Kept on the screen: a menu at the right or bottom edge opens toward the middle.
    const int32_t sw = std::max(WindowWidth(), width), sh = std::max(WindowHeight(), height);
    // The screen size used here is at least the menu's own size, so the upper limit cannot drop
    // below 0. In a window 1024 wide, a 128 wide menu asked for at 1000 lands at 896.
    x = normalX = minimizedX = std::clamp(px, 0, sw - width);
    y = normalY = minimizedY = std::clamp(py, 0, sh - height);
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "MenuGump frame0");
    Paint();
    CGumpManager::AddGump(this, nullptr, 0);
    // The newest menu takes the keyboard, so key letters go to an open submenu and not to its
    // parent.
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
}

// Deletes the open submenu first, then unhooks itself from the parent and from g_rootMenu, so
// neither is left pointing at a deleted menu. Deleting any menu therefore takes everything opened
// below it along.
CMenuGump::~CMenuGump() {
    if (CGump::IsAlive(child_)) delete child_;
    child_ = nullptr;
    if (CGump::IsAlive(parentMenu_) && parentMenu_->child_ == this) parentMenu_->child_ = nullptr;
    if (g_rootMenu == this) g_rootMenu = nullptr;
    if (frames != nullptr && frames[0] != nullptr) {
        FreePixelBlock(frames[0], "MenuGump frame0");
        frames[0] = nullptr;
    }
}

CMenuGump* CMenuGump::Root() { return CGump::IsAlive(g_rootMenu) ? g_rootMenu : nullptr; }

// Drops the '&' and keeps the character after it: "H&ousing" becomes "Housing" and "&&" a single
// '&'. An '&' at the very end stays, as it marks nothing.
std::u16string CMenuGump::Shown(const std::u16string& label) {
    std::u16string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) ++i;
        out.push_back(label[i]);
    }
    return out;
}

// The character after the first '&' in lower case, so "Macroer - &Busted" gives 'b'. The result is
// 0 for a label without a key.
char16_t CMenuGump::KeyOf(const std::u16string& label) {
    const size_t at = label.find(u'&');
    if (at == std::u16string::npos || at + 1 >= label.size()) return 0;
    char16_t c = label[at + 1];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return c;
}

// Adds up the rows above, since separators are lower than entries and a plain multiplication would
// not do. A row past the end gives the bottom of the list.
int32_t CMenuGump::RowTop(int32_t row) const {
    int32_t top = 2;
    for (int32_t i = 0; i < row && size_t(i) < items_.size(); ++i)
        top += items_[size_t(i)].separator ? kSeparatorHeight : kRowHeight;
    return top;
}

// The reverse of RowTop. Separators, the edge strips and points outside give -1, which Choose
// ignores and Paint shows as no highlighted row.
int32_t CMenuGump::RowAt(int32_t py) const {
    int32_t top = 2;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int32_t h = items_[i].separator ? kSeparatorHeight : kRowHeight;
        if (py >= top && py < top + h) return items_[i].separator ? -1 : int32_t(i);
        top += h;
    }
    return -1;
}

// Draws the whole menu again into its pixel block; run at creation and when the highlighted row
// changes. Without a pixel block nothing is drawn.
void CMenuGump::Paint() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    uint16_t* px = PixelBlockPixels(block);
    if (px == nullptr) return;
    std::fill_n(px, size_t(width) * size_t(height), kMenuGround);
    const ScreenRect clip{0, 0, width, height};
    for (size_t i = 0; i < items_.size(); ++i) {
        const int32_t top = RowTop(int32_t(i));
        if (items_[i].separator) {
            // One line halfway down the separator, kept two pixels clear of both sides.
            std::fill_n(px + size_t(top + kSeparatorHeight / 2) * size_t(width) + 2, size_t(width - 4), kMenuLine);
            continue;
        }
        // The highlight is filled before the label is drawn, as it would cover the text otherwise.
        if (int32_t(i) == hover_)
            for (int32_t r = top; r < top + kRowHeight && r < height; ++r)
                std::fill_n(px + size_t(r) * size_t(width), size_t(width), kMenuHover);
        const std::u16string shown = Shown(items_[i].label);
        UnicodeDrawText(px, width, shown.c_str(), kMenuPad, top + 2, kMenuText, clip);
        // The key letter is underlined.
        const size_t amp = items_[i].label.find(u'&');
        if (amp != std::u16string::npos && amp + 1 < items_[i].label.size()) {
            // With the first '&' gone, the key letter sits in the shown text at the index the '&'
            // had in the label: in "Macroer - &Busted" that is 10, and character 10 of the shown
            // text is 'B'. The line starts after the width of the characters before it.
            const int32_t left = kMenuPad + UnicodeCharsWidth(int32_t(amp), shown.c_str());
            const int32_t w = UnicodeCharWidth(shown[amp]);
            const int32_t row = top + kRowHeight - 3;
            if (row < height && left + w <= width)
                std::fill_n(px + size_t(row) * size_t(width) + left, size_t(w), kMenuText);
        }
        if (!items_[i].submenu.empty())
            UnicodeDrawText(px, width, u">", width - kSubmenuMark, top + 2, kMenuText, clip);
    }
}

void CMenuGump::Draw(const ScreenRect& clip) { DrawFrameZero(this, clip); }

bool CMenuGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

// Moving within a row costs nothing; the picture is redone when the row changes. Over a separator
// the row is -1, which takes the highlight away.
void CMenuGump::HandleMouseMove(int32_t, int32_t py) {
    const int32_t row = RowAt(py);
    if (row == hover_) return;
    hover_ = row;
    Paint();
}

// The choice falls on release, not on press. The mouse capture is given up first because Choose
// may delete this menu.
void CMenuGump::OnLButtonUp(int32_t, int32_t py) {
    MouseManager::ReleaseCaptureOf(this);
    Choose(RowAt(py));
}

void CMenuGump::Choose(int32_t row) {
    if (row < 0 || size_t(row) >= items_.size() || items_[size_t(row)].separator) return;
    const MenuGumpItem& item = items_[size_t(row)];
    if (!item.submenu.empty()) {
        // A menu has at most one submenu open, so another one, or the same one chosen again,
        // replaces it.
        if (CGump::IsAlive(child_)) delete child_;
        // Opens four pixels over the parent's right edge, level with the chosen row. The
        // constructor moves it back if it would leave the screen.
        child_ = new CMenuGump(x + width - 4, y + RowTop(row), item.submenu, callback_, this);
        return;
    }
    // Command and callback are copied before the chain closes: CloseChain deletes this menu, and
    // the item reference dies with it. Closing first also lets the command open windows with no
    // menu left in the way.
    const int32_t command = item.command;
    const Callback callback = callback_;
    CloseChain();
    if (callback != nullptr) callback(command);
}

// Climbs to the top menu and deletes that. This menu is part of the chain, so a caller must not
// touch its members afterwards.
void CMenuGump::CloseChain() {
    CMenuGump* top = this;
    while (CGump::IsAlive(top->parentMenu_)) top = top->parentMenu_;
    delete top;  // takes its open submenus with it
}

// Every path that closes the chain avoids the members afterwards, since the menu no longer exists.
void CMenuGump::HandleKey(uint32_t key) {
    if (key == 27) return CloseChain();
    if (key <= 0xFFFF) {
        char16_t c = char16_t(key);
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        // Letter case is ignored and the first entry with the letter wins. An entry with a submenu
        // opens it, just as a click would.
        for (size_t i = 0; i < items_.size(); ++i)
            if (!items_[i].separator && KeyOf(items_[i].label) == c) return Choose(int32_t(i));
    }
    // A typed character that is none of the menu's closes it and is not lost: it goes on to the
    // chat input line, which takes the keyboard once no window holds it.
    if (key < 32 || key >= uint32_t(kFocusKeyBase)) return;
    CloseChain();  // this menu is gone from here on
    if (CInputWindow* input = GetInputWindow()) input->OnChar(int(key));
}

// ---------------------------------------------------------------------------------------------
// CEscalateGump

namespace {
constexpr char16_t kEscalatePrompt[] = u"Enter call escalation text to be passed to the GQ menu.";
constexpr int32_t kEscalateMargin = 16;
// Top of the editable text; the prompt is drawn above it. The scroll track starts at the same
// height.
constexpr int32_t kTextTop = 50;
constexpr uint16_t kEscalateText = 0x7FFF;
// The scroll thumb and the resize grip are the chat family's.
constexpr int32_t kEscalateThumbArt = 254;
constexpr int32_t kEscalateGripArt = 2703;

}  // namespace

// Writes the code as decimal text, then the text's length in bytes, then its characters: "abc" is
// announced as 6. The cut to kMaxText comes first, so the length matches what is written.
void BuildEscalation(PacketBuffer& msg, int32_t code, const std::u16string& text) {
    const std::u16string t = text.substr(0, CEscalateGump::kMaxText);
    BuildTextCommand(msg, 239, std::to_string(code));
    PacketWriteWord(msg, uint32_t(t.size() * 2));
    PacketWriteUnicode(msg, t.data(), t.size());
}

// Builds the children, registers the editor, takes the keyboard and lays everything out. The
// resolution is sent with the text, and the window is kept to be closed after sending.
CEscalateGump::CEscalateGump(int32_t resolution, HTMLBox* window) : code(resolution), callWindow(window) {
    nameTag = "EscalateGump";
    x = normalX = minimizedX = 170;
    y = normalY = minimizedY = 90;
    width = stride = std::max(GumpArtSize(kBackgroundArt).w, 300);
    height = std::max(GumpArtSize(kBackgroundArt).h, 300);
    AllocFrameTable(1);
    // Redraw frees whatever stands here before storing a new picture, so the slot must be null
    // until the first one exists.
    frames[0] = nullptr;
    auto* send = new CButtonGump(0, 0, this, kPushButton, 0, &CallHandleButtonPress, 2074, 2075, false);
    send->hoverArt = 2076;
    // 21 is send and 20 is cancel. Layout tells the two buttons apart by these numbers and
    // HandleButtonPress acts on them.
    send->parameter = 21;
    send->storeParameter = true;
    auto* cancel = new CButtonGump(0, 0, this, kPushButton, 0, &CallHandleButtonPress, 2071, 2072, false);
    cancel->hoverArt = 2073;
    cancel->parameter = 20;
    cancel->storeParameter = true;
    CGumpManager::AddGump(send, this, 1);
    CGumpManager::AddGump(cancel, this, 1);
    thumb = new CThumbGump(0, kTextTop, true, kTextTop, this, kEscalateThumbArt);
    CGumpManager::AddGump(thumb, this, 1);
    resizeGrip = new CButtonGump(0, 0, this, kPushButton, 0, &ResizeCallbacks::OnResizeEscalate, kEscalateGripArt,
                                 kEscalateGripArt, false);
    CGumpManager::AddGump(resizeGrip, this, 1);
    CGumpManager::AddGump(this, nullptr, 0);
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    // Comes last because it looks for the buttons among the children and draws the caret only when
    // the editor already has the focus.
    Layout();
}

CEscalateGump::~CEscalateGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (frames != nullptr && frames[0] != nullptr) {
        FreePixelBlock(frames[0], "EscalateGump frame0");
        frames[0] = nullptr;
    }
}

int32_t CEscalateGump::ThumbWidth() const { return std::max(GumpArtSize(kEscalateThumbArt).w, 1) + 4; }
// Leaves the margin and 24 more pixels for the button row: a height of 300 ends the text at 260.
int32_t CEscalateGump::TextBottom() const { return height - kEscalateMargin - 24; }

void CEscalateGump::Layout() {
    CGump* send = nullptr;
    CGump* cancel = nullptr;
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling) {
        // The resize grip is a button too and has to be left out here. Of the others, one whose
        // number is not 21 is taken for cancel, so a further button needs its own test.
        if (!CGump::IsAlive(c) || !c->IsButtonGump() || c == resizeGrip) continue;
        const int32_t p = GumpAs<CButtonGump>(c)->parameter;
        (p == 21 ? send : cancel) = c;
    }
    // The grip in the bottom-right corner; the thumb runs down the right edge of the text.
    if (CGump::IsAlive(resizeGrip)) {
        resizeGrip->x = width - std::max(GumpArtSize(kEscalateGripArt).w, 1);
        resizeGrip->y = height - std::max(GumpArtSize(kEscalateGripArt).h, 1);
    }
    if (CGump::IsAlive(thumb)) {
        thumb->x = width - kEscalateMargin - std::max(GumpArtSize(kEscalateThumbArt).w, 1);
        thumb->trackStartX = thumb->trackEndX = thumb->x;
        thumb->trackStartY = kTextTop;
        // The lowest thumb position keeps the whole thumb above the end of the text: at height 300
        // a 20 pixel thumb stops at 240. In a low window the track shrinks to nothing instead of
        // turning upside down.
        thumb->trackEndY = std::max(TextBottom() - std::max(GumpArtSize(kEscalateThumbArt).h, 1), kTextTop);
    }
    // Both buttons share this line, worked out from the send button's height.
    const int32_t bottom = height - kEscalateMargin - std::max(GumpArtSize(2074).h, 20);
    if (CGump::IsAlive(send)) {
        send->x = width - kEscalateMargin - std::max(GumpArtSize(2074).w, 20);
        send->y = bottom;
    }
    if (CGump::IsAlive(cancel)) {
        cancel->x = kEscalateMargin;
        cancel->y = bottom;
    }
    Redraw();
}

void CEscalateGump::Relayout() { Layout(); }

void CEscalateGump::Resize(int32_t w, int32_t h, int32_t) {
    // The lower limits keep the editor usable: at a height of 150 the text still has 60 pixels,
    // from 50 to 110.
    width = stride = std::clamp(w, 200, 0x7fff);
    height = std::clamp(h, 150, 0x7fff);
    Layout();
}

// Paints background, frame, prompt and text anew and updates the scroll state. The new block is
// allocated before the old one is freed, so a failed allocation leaves the old picture in place.
void CEscalateGump::Redraw() {
    uint16_t* block = AllocPixelBlock(width, height, "EscalateGump frame0");
    if (block == nullptr) return;
    if (frames[0] != nullptr) FreePixelBlock(frames[0], "EscalateGump frame0");
    frames[0] = block;
    uint16_t* px = PixelBlockPixels(block);
    std::fill_n(px, size_t(width) * size_t(height), uint16_t(1));
    DrawTiled(kBackgroundArt, block);
    DrawResizeFrame(0, 0, width, height, kFrameArt, block, FrameOrnaments::None);
    // The right side stops short of the scroll thumb's column, and the text wraps at that same
    // width.
    const ScreenRect clip{kEscalateMargin, kEscalateMargin, width - kEscalateMargin - ThumbWidth(), TextBottom()};
    const int32_t textWidth = std::max(clip.right - kEscalateMargin, 1);
    UnicodeDrawTextWrapped(px, textWidth, width, kEscalatePrompt, kEscalateMargin, kEscalateMargin, kEscalateText, clip,
                           TextAlign::Left);
    // The text with the caret drawn in it; the view follows the caret.
    std::u16string shown = text;
    // The caret is an underscore put into a copy, so it does not reach the text that is sent. It
    // shows only while the editor has the keyboard.
    if (CGumpManager::GetFocusGump() == this) shown.insert(size_t(std::clamp(caret, 0, int32_t(text.size()))), 1, u'_');
    int32_t cx = 0, cy = 0;
    UnicodeGetCharPos(caret, shown.c_str(), textWidth, &cx, &cy);
    const int32_t visible = std::max(clip.bottom - kTextTop, 18);
    int32_t endX = 0, endY = 0;
    UnicodeGetCharPos(int32_t(shown.size()), shown.c_str(), textWidth, &endX, &endY);
    // Height of the wrapped text, with 18 pixels for the last line. It is kept together with the
    // visible height because HandleThumbMove needs both.
    textHeight = endY + 18;
    textView = visible;
    if (followCaret_) {
        // Scrolls just far enough to show the caret's line: with 210 pixels visible and the caret
        // at 216, the offset becomes 216 + 18 - 210 = 24. After the thumb has been dragged this is
        // skipped.
        if (cy - scrollOffset + 18 > visible) scrollOffset = cy + 18 - visible;
        if (cy < scrollOffset) scrollOffset = cy;
    }
    // Needed when text was deleted or the window grew, as the old offset could then lie past the
    // end.
    scrollOffset = std::clamp(scrollOffset, 0, std::max(textHeight - visible, 0));
    if (CGump::IsAlive(thumb)) thumb->SetPosition(scrollOffset, std::max(textHeight - visible, 1));
    // This clip starts at the text's top, so lines scrolled upwards do not run into the prompt.
    UnicodeDrawTextWrapped(px, textWidth, width, shown.c_str(), kEscalateMargin, kTextTop - scrollOffset, kEscalateText,
                           ScreenRect{clip.left, kTextTop, clip.right, clip.bottom}, TextAlign::Left);
}

void CEscalateGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    // Children go on top of the editor's own picture, drawn from the last in the list to the
    // first.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        if (child->visible) child->Draw(clip);
    }
}

bool CEscalateGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CEscalateGump::OnLButtonDown(int32_t px, int32_t py) {
    // The grab point, relative to the editor. HandleMouseDrag moves by the distance from it, which
    // keeps the same spot under the pointer.
    pressX = px;
    pressY = py;
    pressed_ = true;
    MouseManager::SetCapture(this);
    // Taking the focus calls for a redraw because the caret is drawn only with it.
    if (CGumpManager::GetFocusGump() != this) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        Redraw();
    }
}

void CEscalateGump::OnLButtonUp(int32_t, int32_t) {
    pressed_ = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CEscalateGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (pressed_) MoveBy(px - pressX, py - pressY, true, true);
}

// Scales the thumb's position to the hidden part of the text: with 400 pixels of text and 210
// visible, position 50 of 100 gives 95. The product is formed in 64 bits so it cannot overflow.
void CEscalateGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (range <= 0) return;
    const int64_t hidden = std::max(textHeight - textView, 0);
    scrollOffset = int32_t(std::clamp<int64_t>(int64_t(position) * hidden / range, 0, hidden));
    // Without this, Redraw would scroll straight back to the caret. The next key turns following
    // on again.
    followCaret_ = false;
    Redraw();
}

// Edits the text at the caret, which stays between 0 and the text's length. Keys that change
// nothing, such as Backspace at the start, return without a redraw.
void CEscalateGump::HandleKey(uint32_t key) {
    followCaret_ = true;
    const int32_t len = int32_t(text.size());
    caret = std::clamp(caret, 0, len);
    switch (key) {
    case 8:
        if (caret == 0) return;
        // The caret steps back first and the character it then stands on goes: in "abc" with the
        // caret at 2, 'b' is removed and the caret is at 1.
        text.erase(size_t(--caret), 1);
        break;
    case 0xE02E:  // Delete
        if (caret >= len) return;
        text.erase(size_t(caret), 1);
        break;
    case 0xE024:  // Home, Up
    case 0xE026: caret = 0; break;
    case 0xE023:  // End, Down
    case 0xE028: caret = len; break;
    case 0xE025: caret = std::max(caret - 1, 0); break;
    case 0xE027: caret = std::min(caret + 1, len); break;
    case 27: CGumpManager::KillFocus(); return;
    default: {
        // A full text takes no more characters, but moving and deleting still work, as they are
        // handled above.
        if (len >= kMaxText) return;
        // Stays 0 for a key that gives no character. Codes 0xE000 to 0xE0FF are special keys such
        // as the arrows and are left out though they fit in 16 bits; characters the font has no
        // glyph for are dropped too.
        char16_t c = 0;
        if (key == 13)
            c = u'\n';
        else if (key >= 32 && key <= 0xFFFF && !(key >= 0xE000 && key <= 0xE0FF) && UnicodeHasGlyph(char16_t(key)))
            c = char16_t(key);
        if (c == 0) return;
        text.insert(size_t(caret), 1, c);
        ++caret;
        break;
    }
    }
    Redraw();
}

// Send and cancel both end in deleting the editor, so nothing may use a member after that. Any
// other number leaves it open.
void CEscalateGump::HandleButtonPress(int32_t parameter) {
    if (parameter == 21) {
        PacketBuffer msg;
        BuildEscalation(msg, code, text);
        SendPacket(msg);
        // Closes the call window only if it is still the one this editor was opened for, so a
        // window opened since then stays.
        if (callWindow != nullptr && callWindow == GMCallWindow()) CloseGMCallWindow();
    } else if (parameter != 20) {
        return;
    }
    delete this;
}
