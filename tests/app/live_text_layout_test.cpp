// The texts of the demo's windows as a user meets them: the whole program starts on a generated
// install (SDL's dummy video driver) against the loopback test shard, with the text drawing's
// record switched on. The tour goes through the login panel, the server list and the character
// list, into the world with the shard's tip, then through the menu bar (the paperdoll, the
// backpack, the radar), the paperdoll's buttons (status, skills with their first group open,
// journal, options with every tab), the help window the shard's forced topic opens, the shard's
// dialog, the chat service's name prompt and window, a help call in the GM call window, and the
// tooltips of the menu bar's and the paperdoll's buttons with the pointer resting on each. At
// each stop every window on screen is read back from the record and the presented frame: no
// placeholder text, no line on another, none over its window's edge or out of its box or cut
// off, no window's text showing through the ground of a window in front, and a contrast of at
// least 4.5:1 against what lies around the strokes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/golden_image.h"
#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/messenger_gump.h"
#include "chat/messenger_windows.h"
#include "gumps/party.h"
#include "app/app.h"
#include "dialogs/macro_editor.h"
#include "dialogs/options_gump.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/text_record.h"
#include "gumps/book_gump.h"
#include "gumps/bulletin_board.h"
#include "gumps/container_gump.h"
#include "gumps/context_help.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/hue_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/party_gump.h"
#include "gumps/picker_gumps.h"
#include "gumps/popup_menu.h"
#include "gumps/radar_gump.h"
#include "gumps/shop_gump.h"
#include "gumps/trade_gump.h"
#include "gumps/yes_no_gump.h"
#include "gumps/window_handles.h"
#include "login/char_select_gumps.h"
#include "login/creation_gumps.h"
#include "login/server_list_gump.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_board.h"
#include "testshard/shard_books.h"
#include "testshard/shard_chat.h"
#include "testshard/shard_choices.h"
#include "testshard/shard_house_design.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_props.h"
#include "testshard/shard_world.h"
#include "text_layout_check.h"
#include "windows/house_components_gump.h"
#include "windows/skill_gump.h"
#include "windows/spellbook_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// The one bound of a run. A fully loaded machine takes minutes over the whole tour; the shard
// serves a minute longer than the program may run, so that it never stops answering first.
constexpr auto kLimit = std::chrono::seconds(600);
constexpr uint32_t kShardLifeMs = 660000;

// The last presented frame, as the text checks read it.
qxtest::Frame ShownFrame() {
    const qxtest::PresentedFrame& f = qxtest::LastPresented();
    return qxtest::Frame{f.width, f.height, f.pixels};
}

void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

void ClickIn(CGump* g, int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    g->GumpToScreenCoords(sx, sy);
    Click(sx, sy);
}

void ClickCentre(CGump* g) { ClickIn(g, g->width / 2, g->height / 2); }

std::vector<CGump*> BarButtons() {
    std::vector<CGump*> out;
    if (CMenuBarGump* bar = CMenuBarGump::Current())
        for (CGump* c = bar->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) out.insert(out.begin(), c);
    return out;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    if (parent == nullptr) return nullptr;
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

template <typename Pick>
CGump* TopLevel(Pick pick) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (pick(g)) return g;
    return nullptr;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    return qxtest::WindowAs<CPaperdollGump>(
        TopLevel([&](CGump* g) { return g->IsPaperdollGump() && g->ownerSerial == player->serial; }));
}

// EXPECTED FAILURES: overlaps this test finds that come from the order of the windows, not
// from a layout. Each entry names the window (its name tag), a part of the line's text and the
// start of the fault; a matching fault is printed but does not fail the test.
struct Expected {
    const char* window;
    const char* text;
    const char* fault;
    const char* why;
};
constexpr Expected kExpectedFailures[] = {
    // The window order, not a layout: text over the world (speech, names, system lines) is a
    // window of its own, raised when it appears, so it stands in front of every window open
    // before it and behind every one opened or raised after. The checks find each such overlap;
    // they are listed so that everything else is held to the checks, and an entry that stops
    // matching (a change in that order) should be deleted.
    // The player's words over the world stand in front of the windows: lying over the skills
    // window's list, they let its names show between their letters.
    {"unicode bark gump", "", "shows through", "the player's words in front of the skills window's list"},
    // Speech and names over the world come in front of every window open when they appear (a
    // window opened or raised later covers them): a name over the tip window, the player's
    // words over the skills. Kept in that order on purpose; listed so the check shows it.
    {"", "", "partly under a speech label in front", "speech over the world in front of older windows"},
    // The same order for a name: a mobile's name, asked for after the tip window opened, lies
    // over the tip, whose words show between the name's outlined letters.
    {"bark gump", "", "shows through", "a name over the world in front of the older tip window"},
    // And for the world's system lines: at the gm call stop the notice of waiting calls may lie
    // over the status sheet, its letters beside the sheet's fraction bar.
    {"status gump", "___", "contrast", "a system line over the world in front of the older status sheet"},
    // A name still up when the context menu opens beside it: read against the menu's frame, or
    // behind the menu's ground, as long as it lasts (whether it is still up depends on timing).
    {"bark gump", "Oren the Guard", "contrast", "a name over the world beside the context menu"},
    {"popup menu", "Oren the Guard", "shows through", "a name over the world behind the context menu"},
    // The options window's side tabs stand apart, and the world shows between them: a system
    // line still up when the window opens (on a loaded machine the shard's welcome may come
    // late enough) is seen there, behind the tabs, as long as it lasts.
    {"OptionsGump", "", "shows through", "a system line over the world between the options window's side tabs"},
};

bool IsExpected(const qxtest::TextFault& f) {
    for (const Expected& e : kExpectedFailures)
        if ((e.window[0] == 0 || f.window == e.window) && f.text.find(e.text) != std::string::npos &&
            f.what.rfind(e.fault, 0) == 0)
            return true;
    return false;
}

// With QX_TEXT_SHOTS naming a folder, each stop's frame goes there as a PNG to look at.
void SaveShot(const char* stop, const qxtest::Frame& frame) {
    const char* folder = std::getenv("QX_TEXT_SHOTS");
    if (folder == nullptr || frame.width == 0) return;
    std::vector<uint8_t> rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (uint16_t p : frame.pixels) {
        rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
        rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
        rgb.push_back(uint8_t((p & 31) << 3));
    }
    const std::vector<uint8_t> png = qxgfxtest::EncodePng(frame.width, frame.height, rgb);
    std::string name = std::string(folder) + "/" + stop + ".png";
    for (char& c : name)
        if (c == ' ') c = '_';
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The texts a window shows as inactive: the context menu's entries that cannot be chosen now.
std::vector<std::u16string> InactiveTexts(CGump* window) {
    if (window == nullptr || window != PopupMenuData().menu) return {};
    return PopupMenuData().menu->disabledTexts;
}

// What the stops found, one line per fault, each once.
struct Findings {
    std::vector<std::string> faults;
    std::vector<std::string> expected;
    std::set<std::string> seen;
    std::set<std::string> windows;  // name tags of the windows read
    size_t lines = 0;

    void CheckAll(const char* stop) {
        const qxtest::Frame frame = ShownFrame();
        SaveShot(stop, frame);
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
            if (!g->visible || g->IsMapGump()) continue;
            const size_t shown = qxtest::ShownTexts(g, frame).size();
            if (shown == 0) continue;
            lines += shown;
            windows.insert(g->nameTag);
            for (const qxtest::TextFault& f : qxtest::CheckWindowTexts(g, frame, InactiveTexts(g))) {
                const std::string line = qxtest::Describe(f);
                if (!seen.insert(line).second) continue;
                (IsExpected(f) ? expected : faults).push_back(std::string(stop) + ": " + line);
            }
        }
    }
};

// The rest of the demo's windows: what the shard's town offers round the start and what the
// shard's words and services bring up.
CDynamicObj* Thing(uint32_t serial) { return CObjectManager::FindObject(serial); }

CContainerGump* ChestWindow() { return ContainerGumpOf(Thing(testshard::ShardWorld::kLootChest)); }

CTradeGump* TradeWindow() {
    CDynamicObj* guard = Thing(testshard::ShardWorld::kGuard);
    if (guard == nullptr || !guard->IsMobile()) return nullptr;
    return qxtest::WindowAs<CTradeGump>(WindowHandles::Find(static_cast<CMobile*>(guard)->tradeGump));
}

CShopGump* Shop() {
    const std::vector<CShopGump*> shops = ShopGumpsOf(testshard::ShardWorld::kVendor);
    return shops.empty() ? nullptr : shops.front();
}

CBBMsgGump* BoardPost() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsBBMsgGump()) return qxtest::WindowAs<CBBMsgGump>(g);
    return nullptr;
}

CGump* CourseMap() {
    CDynamicObj* o = Thing(testshard::kCourseMapSerial);
    if (o == nullptr || !o->IsMap()) return nullptr;
    return WindowHandles::Find(static_cast<CMapObj*>(o)->mapGump);
}

CMessageGroupRowGump* MailHeader(const char16_t* text) {
    CMessageListGump* list = CMessageListGump::Instance();
    CMessageListBox* box = list != nullptr ? list->listBox() : nullptr;
    if (box == nullptr) return nullptr;
    for (CMessageGroupRowGump* row : box->HeadersBefore())
        if (row->text == text) return row;
    for (CMessageGroupRowGump* row : box->HeadersAfter())
        if (row->text == text) return row;
    return nullptr;
}

CMessageRowGump* MailRow(int32_t number) {
    CMessageListGump* list = CMessageListGump::Instance();
    CMessageListBox* box = list != nullptr ? list->listBox() : nullptr;
    if (box == nullptr) return nullptr;
    for (CMessageRowGump* row : box->MessageRows())
        if (row->messageNumber == number) return row;
    return nullptr;
}

void PointerAway() { qxp::TranslateMouseMove(5, WindowHeight() - 5); }

// Closes every window but the menu bar, so the next stop starts from the bare world.
void CloseWindows() {
    std::vector<CGump*> open;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (!g->IsMapGump() && g != CMenuBarGump::Current()) open.push_back(g);
    for (CGump* g : open)
        if (CGump::IsValid(g, __FILE__, __LINE__)) delete g;
}

// The tooltip on screen now, with the text it shows; null while none stands.
CTooltipGump* ShownTooltip() {
    CTooltipGump* tip = gumpdraw::KeptTooltip();
    return tip != nullptr && tip->visible && !tip->text.empty() ? tip : nullptr;
}

// The menu bar's button `k`, left to right; null while the bar has fewer.
CGump* BarButton(size_t k) {
    const std::vector<CGump*> buttons = BarButtons();
    return k < buttons.size() ? buttons[k] : nullptr;
}

CSpellbookGump* Spellbook() {
    return qxtest::WindowAs<CSpellbookGump>(TopLevel([](CGump* g) { return g->IsSpellbookGump(); }));
}

CButtonGump* MessengerYes() {
    auto* box = qxtest::WindowAs<CMessengerConfirmGump>(CGumpManager::FindGumpByName("MessengerConfirm"));
    return box != nullptr ? box->button(kMessengerAnswer) : nullptr;
}

CButtonGump* MessengerReply() {
    CReadMessageGump* read = CReadMessageGump::Instance();
    return read != nullptr ? read->button(kMessengerReply) : nullptr;
}

CContainerGump* Backpack() { return ContainerGumpOf(CObjectManager::FindObject(testshard::ShardWorld::kBackpack)); }

OptionsGump* Options() {
    return qxtest::WindowAs<OptionsGump>(TopLevel([](CGump* g) { return g->IsOptionsGump(); }));
}

// A double click on the world object where the picking finds it, once it is drawn there.
void UseStep(qxtest::Scenario& s, const char* name, std::string what, uint32_t serial) {
    auto at = std::make_shared<qxtest::Point>();
    s.Step(name,
           qxtest::Until(std::move(what) + " drawn where the picking finds it",
                         [serial, at] {
                             *at = qxtest::ScreenPointOfObject(Thing(serial));
                             return at->found();
                         }),
           [at] {
               qxtest::Click(*at);
               qxtest::Click(*at);
           });
}

using Stop = std::function<void(const char*)>;

// Closes every window but the menu bar, as a step of its own.
void Tidy(qxtest::Scenario& s, const char* name) {
    s.Step(name, qxtest::Now(), [] { CloseWindows(); });
}

// The pointer goes to the middle of where the control is drawn and rests there until its
// tooltip stands beside it; then the stop reads every window, the tooltip among them.
void HoverStop(qxtest::Scenario& s, const Stop& stop, const char* name, std::function<CGump*()> control) {
    s.Step(name, qxtest::Until("the control", [control] { return control() != nullptr; }), [control] {
        CGump* c = control();
        const qxtest::Point at = qxtest::ScreenPointOfGump(c, c->width / 2, c->height / 2);
        qxp::TranslateMouseMove(at.x, at.y);
    });
    // Its own tooltip: the one of the control left before may stand until the pointer's move
    // reaches the gump layer.
    s.Step("tooltip stands", qxtest::Until("the control's own tooltip", [control] {
               CGump* c = control();
               CTooltipGump* tip = ShownTooltip();
               if (c == nullptr || tip == nullptr) return false;
               const qxtest::Point at = qxtest::ScreenPointOfGump(c, c->width / 2, c->height / 2);
               CWideString own(u"");
               c->GetTooltipText(own, at.x, at.y);
               return own.GetText() != nullptr && tip->text == own.GetText();
           }));
    stop(name);
}

// The pointer leaves the control until no tooltip stands.
void TooltipGoes(qxtest::Scenario& s, const char* name) {
    s.Step(name, qxtest::Until("no tooltip", [] {
               PointerAway();
               return ShownTooltip() == nullptr;
           }));
}

void AddTheOtherStops(qxtest::Scenario& s, const Stop& stop) {
    Tidy(s, "tidy for the bar");
    // Each of the menu bar's buttons, left to right.
    static const char* const kBarStops[] = {"bar tooltip 1", "bar tooltip 2", "bar tooltip 3", "bar tooltip 4",
                                            "bar tooltip 5", "bar tooltip 6", "bar tooltip 7"};
    for (size_t k = 0; k < std::size(kBarStops); ++k) HoverStop(s, stop, kBarStops[k], [k] { return BarButton(k); });
    TooltipGoes(s, "bar tooltip goes");

    // The paperdoll's buttons, top to bottom.
    s.Step("paperdoll for its tooltips", qxtest::Until("the menu bar's paperdoll button", [] { return BarButton(1); }),
           [] { ClickCentre(BarButton(1)); });
    s.Step("paperdoll stands", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [] {
               PlayerPaperdoll()->MoveTo(10, 40, true, true);
               PointerAway();
           });
    struct DollButton {
        int32_t art;
        const char* stop;
    };
    static constexpr DollButton kDollButtons[] = {
        {2031, "paperdoll tooltip help"},    {2006, "paperdoll tooltip options"}, {2009, "paperdoll tooltip log out"},
        {2012, "paperdoll tooltip journal"}, {2015, "paperdoll tooltip skills"},  {2018, "paperdoll tooltip chat"},
        {2021, "paperdoll tooltip war"},     {2027, "paperdoll tooltip status"},
    };
    for (const DollButton& b : kDollButtons)
        HoverStop(s, stop, b.stop, [art = b.art]() -> CGump* { return ChildButtonWithArt(PlayerPaperdoll(), art); });
    TooltipGoes(s, "paperdoll tooltip goes");
    Tidy(s, "tidy for the chest");

    // The chest east of the fountain, and a pile dragged out of it.
    UseStep(s, "chest", "the chest", testshard::ShardWorld::kLootChest);
    s.Step("chest opens",
           qxtest::Network("the chest's window with the coins and the shirt",
                           [] {
                               return ChestWindow() != nullptr && Thing(testshard::ShardWorld::kLootCoins) != nullptr &&
                                      Thing(testshard::ShardWorld::kLootShirt) != nullptr;
                           }),
           PointerAway);
    stop("chest");
    auto coinsAt = std::make_shared<qxtest::Point>();
    s.Step("press the coins",
           qxtest::Until("the coins in the chest's window",
                         [coinsAt] {
                             *coinsAt =
                                 qxtest::ScreenPointInWindow(ChestWindow(), Thing(testshard::ShardWorld::kLootCoins));
                             return coinsAt->found();
                         }),
           [coinsAt] { qxtest::Press(*coinsAt); });
    s.Step("drag the coins", qxtest::Now(), [coinsAt] { qxp::TranslateMouseMove(coinsAt->x + 6, coinsAt->y + 6); });
    s.Step("amount box",
           qxtest::Until("the coins' amount box",
                         [] {
                             CDynamicObj* coins = Thing(testshard::ShardWorld::kLootCoins);
                             return coins != nullptr && coins->amountGump != nullptr;
                         }),
           [coinsAt] {
               qxtest::Release({coinsAt->x + 6, coinsAt->y + 6});
           });
    stop("amount box");
    s.Step("the whole pile", qxtest::Now(), [] { qxtest::PostKey(qxp::VK_RETURN, u'\r'); });
    auto dropAt = std::make_shared<qxtest::Point>();
    s.Step("pile held",
           qxtest::Until("the pile held, the chest's window open",
                         [] { return CDragGump::Current() != nullptr && ChestWindow() != nullptr; }),
           [dropAt] {
               *dropAt = qxtest::ScreenPointOfGump(ChestWindow(), 150, 160);
               qxp::TranslateMouseMove(dropAt->x, dropAt->y);
           });
    s.Step("settle the pile", qxtest::Frames(2));
    s.Step("pile back", qxtest::Now(), [dropAt] { qxtest::Click(*dropAt); });
    s.Step("pile in the chest", qxtest::Until("nothing held", [] { return CDragGump::Current() == nullptr; }));

    // The chest's shirt dragged onto the guard opens a trade.
    auto shirtAt = std::make_shared<qxtest::Point>();
    s.Step("press the shirt",
           qxtest::Until("the shirt in the chest's window",
                         [shirtAt] {
                             *shirtAt =
                                 qxtest::ScreenPointInWindow(ChestWindow(), Thing(testshard::ShardWorld::kLootShirt));
                             return shirtAt->found();
                         }),
           [shirtAt] { qxtest::Press(*shirtAt); });
    s.Step("drag the shirt", qxtest::Now(), [shirtAt] { qxp::TranslateMouseMove(shirtAt->x + 6, shirtAt->y + 6); });
    s.Step("shirt held", qxtest::Until("the shirt held", [] { return CDragGump::Current() != nullptr; }));
    auto guardAt = std::make_shared<qxtest::Point>();
    s.Step("to the guard",
           qxtest::Until("the guard drawn where the picking finds it",
                         [guardAt] {
                             *guardAt = qxtest::ScreenPointOfObject(Thing(testshard::ShardWorld::kGuard));
                             return guardAt->found();
                         }),
           [guardAt] { qxp::TranslateMouseMove(guardAt->x, guardAt->y); });
    s.Step("settle the shirt", qxtest::Frames(2));
    s.Step("drop on the guard", qxtest::Now(), [guardAt] { qxtest::Release(*guardAt); });
    s.Step("trade opens", qxtest::Network("the trade window", [] { return TradeWindow() != nullptr; }), PointerAway);
    stop("trade");
    s.Step("trade cancelled", qxtest::Now(), [] {
        if (CTradeGump* w = TradeWindow()) qxtest::RightClick(qxtest::ScreenPointOfGump(w, w->width / 2, 10));
    });
    s.Step("trade gone", qxtest::Network("the trade window closed", [] { return TradeWindow() == nullptr; }));
    Tidy(s, "tidy for the guard");

    // The guard's context menu, short and long.
    s.Step("settle for the guard", qxtest::Frames(10));
    // A click the program takes for part of a double click (the drag before it) is made again,
    // when no menu has come in 60 frames.
    auto clickedAt = std::make_shared<size_t>(0);
    s.Step("context menu", qxtest::Network("the guard's context menu", [clickedAt] {
               if (IsPopupMenuOpen() && PopupMenuData().menu != nullptr) return true;
               const size_t frames = qxtest::LastPresented().count;
               if (*clickedAt != 0 && frames < *clickedAt + 60) return false;
               const qxtest::Point at = qxtest::ScreenPointOfObject(Thing(testshard::ShardWorld::kGuard));
               if (!at.found()) return false;
               qxtest::Click(at);
               *clickedAt = frames;
               return false;
           }));
    stop("context menu");
    s.Step("longer context menu",
           qxtest::Until("the menu's first entry",
                         [] {
                             CPopupMenuMgr* menu = PopupMenuData().menu;
                             return menu != nullptr && menu->firstChild != nullptr;
                         }),
           [] {
               ClickCentre(PopupMenuData().menu->firstChild);
               PointerAway();
           });
    s.Step("longer menu opens", qxtest::Network("the longer menu", [] {
               CPopupMenuMgr* menu = PopupMenuData().menu;
               return menu != nullptr && menu->mode == PopupMenuMode::Full;
           }));
    stop("longer context menu");
    s.Step("context menu closes", qxtest::Now(), [] { ClosePopupMenu(); });

    // The vendor's shop and bill, with a ware on the bill.
    UseStep(s, "shop", "the vendor", testshard::ShardWorld::kVendor);
    s.Step("shop opens", qxtest::Network("the shop with its bill and three rows", [] {
               CShopGump* shop = Shop();
               return shop != nullptr && shop->bill != nullptr && shop->RowCount() >= 3;
           }));
    auto wareAt = std::make_shared<qxtest::Point>();
    // The shard's stock message may open the shop again: the ware is looked for in the shop
    // open now.
    s.Step("a ware on the bill",
           qxtest::Until("the shop's first ware",
                         [wareAt] {
                             CShopGump* shop = Shop();
                             if (shop == nullptr) return false;
                             int32_t rowY = -1;
                             for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom && rowY < 0; ++y)
                                 if (shop->RowAt(40, y) == 0) rowY = y + 20;
                             if (rowY < 0) return false;
                             *wareAt = qxtest::ScreenPointOfGump(shop, 40, rowY);
                             return true;
                         }),
           [wareAt] {
               qxtest::Click(*wareAt);
               qxtest::Click(*wareAt);
               PointerAway();
           });
    s.Step("ware billed", qxtest::Until("the ware on the bill", [] {
               CShopGump* shop = Shop();
               return shop != nullptr && shop->bill != nullptr && shop->bill->total > 0;
           }));
    stop("shop and bill");
    Tidy(s, "tidy for the board");

    // The town board, and its first post.
    UseStep(s, "board", "the board", testshard::ShardBoard::kBoard);
    s.Step("board opens", qxtest::Network("the board's window with five lines", [] {
               CBBGump* w = BulletinBoard::BoardWindowOf(Thing(testshard::ShardBoard::kBoard));
               return w != nullptr && w->Lines().size() >= 5;
           }));
    stop("bulletin board");
    auto postAt = std::make_shared<qxtest::Point>();
    s.Step("post",
           qxtest::Until("the board's first post",
                         [postAt] {
                             CBBGump* w = BulletinBoard::BoardWindowOf(Thing(testshard::ShardBoard::kBoard));
                             CBBLineGump* first =
                                 w != nullptr ? w->FindLineOf(testshard::ShardBoard::kFirstPost) : nullptr;
                             if (first == nullptr) return false;
                             *postAt = qxtest::ScreenPointOfGump(first, 100, 9);
                             return true;
                         }),
           [postAt] {
               qxtest::Click(*postAt);
               qxtest::Click(*postAt);
               PointerAway();
           });
    s.Step("post opens", qxtest::Network("the post's window", [] { return BoardPost() != nullptr; }));
    stop("bulletin board post");
    Tidy(s, "tidy for the books");

    // The writable journal and the sealed book; each opens under the menu bar and is moved down.
    auto book = [&](const char* name, const char* opens, uint32_t serial) {
        UseStep(s, name, "the book", serial);
        s.Step(opens,
               qxtest::Network("the book's window with its first line",
                               [serial] {
                                   CBookGump* b = BookGumpOf(serial);
                                   return b != nullptr && !b->LineText(1, 0).empty();
                               }),
               [serial] {
                   BookGumpOf(serial)->MoveTo(20, 60, true, true);
                   PointerAway();
               });
        stop(name);
        Tidy(s, "book closes");
    };
    book("writable book", "writable book opens", testshard::ShardBooks::kJournal);
    book("sealed book", "sealed book opens", testshard::ShardBooks::kSealedBook);

    // The spellbook the shard lays beside the player.
    s.Step("spellbook", qxtest::Now(), [] { qxtest::Say("props"); });
    s.Step("spellbook lies", qxtest::Network("the spellbook beside the player", [] {
               CDynamicObj* item = Thing(testshard::kPropsBook);
               return item != nullptr && item->IsSpellbook();
           }));
    s.Step("settle the spellbook", qxtest::Frames(4));
    UseStep(s, "use the spellbook", "the spellbook", testshard::kPropsBook);
    s.Step("spellbook opens", qxtest::Network("the spellbook's window", [] { return Spellbook() != nullptr; }), [] {
        Spellbook()->MoveTo(20, 60, true, true);
        PointerAway();
    });
    stop("spellbook");
    // An index row turns to its spell's spread (a single click acts after the double-click time).
    s.Step("spell row", qxtest::Until("the spellbook's window", [] { return Spellbook() != nullptr; }), [] {
        int32_t tw = 0, rh = 0, top = 0;
        FontManager::GetStringExtent(9, "Aq", &tw, &rh, &top);
        ClickIn(Spellbook(), 80, 48 + rh + 1);
    });
    s.Step("spell spread",
           qxtest::Until("the spell's spread",
                         [] {
                             CSpellbookGump* w = Spellbook();
                             return w != nullptr && w->currentPage != 1;
                         }),
           PointerAway);
    stop("spellbook spread");
    Tidy(s, "tidy for the map");

    // The map lying east of the start.
    UseStep(s, "course map", "the map", testshard::kCourseMapSerial);
    s.Step("course map opens", qxtest::Network("the map's window", [] { return CourseMap() != nullptr; }), [] {
        CourseMap()->MoveTo(150, 60, true, true);
        PointerAway();
    });
    stop("course map");
    Tidy(s, "tidy for the party");

    // The paperdoll's party gem, and a party made with Add.
    s.Step("paperdoll again", qxtest::Until("the menu bar's paperdoll button", [] { return BarButton(1); }),
           [] { ClickCentre(BarButton(1)); });
    s.Step("party gem", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }), [] {
        CPaperdollGump* doll = PlayerPaperdoll();
        doll->MoveTo(10, 40, true, true);
        const qxtest::Point gem =
            qxtest::ScreenPointOfGump(doll, CPaperdollGump::kSecondGemX + 4, CPaperdollGump::kGemY + 4);
        qxtest::Click(gem);
        qxtest::Click(gem);
    });
    s.Step("party opens",
           qxtest::Until("the party window's Add button",
                         [] {
                             PartyGump* w = PartyGump::Instance();
                             return w != nullptr && w->addMemberButton != nullptr;
                         }),
           [] {
               ClickCentre(PartyGump::Instance()->addMemberButton);
               PointerAway();
           });
    s.Step("party made", qxtest::Network("a party of two", [] {
               return Party::Get().members[1].serial != 0 && PartyGump::Instance() != nullptr;
           }));
    stop("party");
    Tidy(s, "tidy for the messenger");

    // The messenger service: a GM chat it asks for, then the mail macro's windows.
    s.Step("messenger connects",
           qxtest::Network("the messenger's connection", [] { return IsGMChatSocketConnected(); }));
    s.Step("gm chat request", qxtest::Now(), [] { qxtest::Say("gmchat"); });
    s.Step("gm chat box", qxtest::Network("the messenger's question",
                                          [] { return CGumpManager::FindGumpByName("MessengerConfirm") != nullptr; }));
    stop("gm chat request");
    s.Step("gm chat accepted", qxtest::Until("the question's yes button", [] { return MessengerYes() != nullptr; }),
           [] {
               ClickCentre(MessengerYes());
               PointerAway();
           });
    s.Step("gm chat opens", qxtest::Network("the GM chat window", [] { return CGMChatGump::Instance() != nullptr; }));
    stop("gm chat");
    Tidy(s, "tidy for the mail");
    s.Step("mail", qxtest::Now(), [] { qxtest::PostKey(qxp::VK_F10, 0); });
    s.Step("mail list", qxtest::Network("the mail list with Ann's group", [] {
               return MailHeader(u"2 Messages for Ann") != nullptr && MessageListState() == 2;
           }));
    s.Step("mail group", qxtest::Now(), [] {
        ClickCentre(MailHeader(u"2 Messages for Ann"));
        PointerAway();
    });
    s.Step("mail group opens", qxtest::Network("the group's message 11", [] { return MailRow(11) != nullptr; }));
    stop("messenger list");
    s.Step("mail message", qxtest::Now(), [] {
        ClickCentre(MailRow(11));
        PointerAway();
    });
    s.Step("mail read",
           qxtest::Network("the message's window", [] { return CReadMessageGump::Instance() != nullptr; }));
    stop("messenger message");
    s.Step("mail reply", qxtest::Until("the message's reply button", [] { return MessengerReply() != nullptr; }), [] {
        ClickCentre(MessengerReply());
        PointerAway();
    });
    s.Step("mail compose",
           qxtest::Until("the reply's window", [] { return CMessengerComposeBase::Instance() != nullptr; }));
    stop("messenger reply");
    Tidy(s, "tidy for the house");

    // The house tool bar.
    s.Step("house design", qxtest::Now(), [] { qxtest::Say(testshard::kDesignWord); });
    s.Step("house tool bar",
           qxtest::Network("the house tool bar", [] { return CHouseComponentsGump::Instance() != nullptr; }),
           PointerAway);
    stop("house tool bar");
}

class LiveTextLayout : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.tips = true;
        OfferTheWholeTown(o);
        StartShard(o, kShardLifeMs);
        if (HasFatalFailure()) return;
        PointTheClientAtTheMessenger();
    }

    // The demo's town: the vendor, the board, the books, the map, the guard's context menu and
    // the messenger service, with the "Mail" macro on F10.
    void OfferTheWholeTown(testshard::ShardOptions& o) {
        o.vendor = true;
        o.board = true;
        o.books = true;
        o.courseMap = true;
        o.contextMenus = true;
        o.spellbookContent = true;
        o.messenger = true;
        std::string mail = "+";
        for (char16_t c : std::u16string(u"Open Mail")) {
            mail.push_back(static_cast<char>(c & 0xff));
            mail.push_back(static_cast<char>(c >> 8));
        }
        install.write("macros.txt", "F10 0 0 0\r\n" + mail + "\r\n########\r\n");
    }
    void PointTheClientAtTheMessenger() {
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }
    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }
};

// The end of a tour: where it stopped, the faults found, the windows read.
void Report(bool timedOut, int exitCode, const qxtest::Scenario& s, const Findings& found, size_t leastLines,
            const char* linesWhy) {
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_GT(found.lines, leastLines) << linesWhy;
    for (const std::string& f : found.expected) std::printf("expected failure: %s\n", f.c_str());
    std::string list;
    for (const std::string& f : found.faults) list += "  " + f + "\n";
    EXPECT_TRUE(found.faults.empty()) << found.faults.size() << " text faults:\n" << list;
}

std::string WindowsRead(const Findings& found) {
    std::string windows;
    for (const std::string& w : found.windows) windows += " [" + w + "]";
    std::printf("windows read:%s\n", windows.c_str());
    return windows;
}

TEST_F(LiveTextLayout, EveryWindowOfTheTourShowsReadableTextsInsideTheirBoxes) {
    qxtest::DummySdlVideo video;
    textrec::Start();
    Findings found;
    qxtest::Scenario s;
    s.CaptureFrames();

    // Settles a few frames, then reads every window on screen.
    const Stop stop = [&](const char* name) {
        s.Step(name, qxtest::Frames(4), [&found, name] { found.CheckAll(name); });
    };

    s.Step("login panel", qxtest::Frames(5));
    stop("login panel");
    s.Step("log in", qxtest::Now(), [] {
        qxtest::TypeAccountAndPassword("tester", "secret");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("server list", qxtest::Network("the server list", [] { return CServerListGump::Current() != nullptr; }));
    stop("server list");
    s.Step("choose server", qxtest::Until("the server list", [] { return CServerListGump::Current() != nullptr; }),
           [] { CServerListGump::Current()->ChooseSelectedServer(); });
    s.Step("character list", qxtest::Network("the character list", [] { return CLoginGump::Current() != nullptr; }));
    stop("character list");
    s.Step("play", qxtest::Until("the character list", [] { return CLoginGump::Current() != nullptr; }),
           [] { CLoginGump::Current()->PlayCharacter(); });
    s.Step("world", qxtest::Network("the world with the menu bar and the player", [] {
               return CApp::session().inWorld && CMenuBarGump::Current() != nullptr &&
                      CObjectManager::GetPlayer() != nullptr;
           }));
    s.Step("tip", qxtest::Network("the shard's tip", [] {
               return TopLevel([](CGump* g) { return std::strcmp(g->nameTag, "tips gump") == 0; }) != nullptr;
           }));
    stop("world and tip");

    s.Step("paperdoll", qxtest::Until("the menu bar's paperdoll button", [] { return BarButton(1); }),
           [] { ClickCentre(BarButton(1)); });
    s.Step("paperdoll opens", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [] {
               PlayerPaperdoll()->MoveTo(10, 40, true, true);
               PointerAway();
           });
    stop("paperdoll");

    s.Step("backpack", qxtest::Until("the menu bar's backpack button", [] { return BarButton(2); }),
           [] { ClickCentre(BarButton(2)); });
    s.Step("backpack opens", qxtest::Network("the backpack's window", [] { return Backpack() != nullptr; }), [] {
        CContainerGump* pack = Backpack();
        pack->MoveTo(WindowWidth() - pack->width - 10, 300, true, true);
    });
    stop("backpack");

    s.Step("radar", qxtest::Until("the menu bar's radar button", [] { return BarButton(0); }),
           [] { ClickCentre(BarButton(0)); });
    s.Step("radar opens", qxtest::Until("the radar", [] { return CRadarGump::Open() != nullptr; }));
    stop("radar");

    auto paperdollButton = [&](const char* name, int32_t art) {
        s.Step(name,
               qxtest::Until("the paperdoll's button",
                             [art] { return ChildButtonWithArt(PlayerPaperdoll(), art) != nullptr; }),
               [art] {
                   PlayerPaperdoll()->BringToFront(false);
                   ClickCentre(ChildButtonWithArt(PlayerPaperdoll(), art));
                   PointerAway();
               });
    };

    paperdollButton("status", 2027);
    s.Step("status opens", qxtest::Network("the status sheet", [] {
               return TopLevel([](CGump* g) { return g->IsStatusGump(); }) != nullptr;
           }));
    stop("status");

    paperdollButton("skills", 2015);
    s.Step("skills open", qxtest::Network("the skills window", [] { return CSkillGump::Player() != nullptr; }), [] {
        CSkillGump* g = CSkillGump::Player();
        g->MoveTo(290, 30, true, true);
        int32_t sx = 35, sy = CSkillGump::kListTop + 2 + 6;
        g->GumpToScreenCoords(sx, sy);
        Click(sx, sy);
        PointerAway();
    });
    s.Step("skill group open", qxtest::Until("the first skill group open", [] {
               return CSkillGump::Player() != nullptr && CSkillGump::Player()->expanded[0];
           }));
    stop("skills");

    paperdollButton("journal", 2012);
    s.Step("journal opens",
           qxtest::Until("the journal", [] { return TopLevel([](CGump* g) { return g->IsTextGump(); }) != nullptr; }));
    stop("journal");

    paperdollButton("options", 2006);
    // The window stays where the client puts it: centred, which on this 640-pixel screen is
    // its left edge, so its tabs on both sides are on screen.
    s.Step("options open", qxtest::Until("the options window", [] { return Options() != nullptr; }));
    static const char* const kTabStops[OptionsSectionContent::kTabCount] = {
        "options tab 0", "options tab 1", "options tab 2", "options tab 3", "options tab 4",
        "options tab 5", "options tab 6", "options tab 7", "options tab 8", "options tab 9"};
    for (int32_t k = 0; k < OptionsSectionContent::kTabCount; ++k) {
        s.Step(kTabStops[k], qxtest::Until("the options window", [] { return Options() != nullptr; }), [k] {
            OptionsGump* o = Options();
            int32_t tx = 0, ty = 0;
            o->TabPlace(k, tx, ty);
            ClickIn(o, tx + 20, ty + 20);
            PointerAway();
        });
        stop(kTabStops[k]);
    }
    s.Step("options close", qxtest::Now(), [] {
        if (OptionsGump* o = Options())
            if (CButtonGump* cancel = ChildButtonWithArt(o, 243)) ClickCentre(cancel);
    });
    s.Step("options gone", qxtest::Until("the options window closed", [] { return Options() == nullptr; }));

    s.Step("help", qxtest::Now(), [] { qxtest::Say("help"); });
    s.Step("help opens", qxtest::Network("the help window", [] { return ContextHelpWindow != nullptr; }));
    stop("help");
    s.Step("help closes", qxtest::Now(), [] {
        if (ContextHelpWindow == nullptr) return;
        int32_t sx = 200, sy = 8;
        ContextHelpWindow->GumpToScreenCoords(sx, sy);
        qxp::TranslateMouseMove(sx, sy);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, sx, sy);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, false, sx, sy);
    });

    // The server's dialog, every layout command of it.
    s.Step("dialog", qxtest::Now(), [] { qxtest::Say("dialog"); });
    s.Step("dialog opens", qxtest::Network("the shard's dialog", [] {
               return TopLevel([](CGump* g) { return g->IsGenericGump(); }) != nullptr;
           }));
    stop("dialog");
    s.Step("dialog closes", qxtest::Now(), [] { qxtest::Say("closedialogs"); });
    s.Step("dialog gone", qxtest::Network("the shard's dialog closed", [] {
               return TopLevel([](CGump* g) { return g->IsGenericGump(); }) == nullptr;
           }));

    // The chat service: its name prompt, then its window.
    s.Step("chat", qxtest::Now(), [] { qxtest::Say(testshard::kChatWord); });
    s.Step("chat name prompt", qxtest::Network("the chat's name prompt",
                                               [] { return CGumpManager::FindGumpByName("ChatDialog") != nullptr; }));
    stop("chat name prompt");
    s.Step("chat name", qxtest::Now(), [] { qxtest::Say("Tessa"); });
    s.Step("chat window", qxtest::Network("the chat window placed, two users listed", [] {
               ChatGump* chat = ChatGump::Instance();
               return chat != nullptr && chat->placementChecked && chat->userList->Lines().size() >= 2;
           }));
    stop("chat window");
    s.Step("chat closes", qxtest::Now(), [] {
        if (ChatGump* chat = ChatGump::Instance()) ClickCentre(chat->closeButton);
    });
    s.Step("chat gone", qxtest::Until("the chat window closed", [] { return ChatGump::Instance() == nullptr; }));

    // A help call handed to the game master.
    s.Step("gm call", qxtest::Now(), [] { qxtest::Say(testshard::kGMCallWord); });
    s.Step("gm call opens", qxtest::Network("the GM call window", [] { return GMCallWindow() != nullptr; }));
    stop("gm call");

    AddTheOtherStops(s, stop);

    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    Report(timedOut, exitCode, s, found, 50, "the record holds the windows' texts");
    RecordProperty("windows", WindowsRead(found));
}

// The windows the shard's questions open and the ones a user's own choices bring up: the text
// query, the string and the object picker, the hue picker, the log-out question, the vendor's
// sell form with its bill, and the options window's macro page with its action list open. A
// suite of its own, so that it runs beside the long tour.
class LiveTextLayoutAsked : public LiveTextLayout {};

TEST_F(LiveTextLayoutAsked, TheQuestionsAndChoicesShowReadableTextsInsideTheirBoxes) {
    qxtest::DummySdlVideo video;
    textrec::Start();
    Findings found;
    qxtest::Scenario s;
    s.CaptureFrames();
    const Stop stop = [&](const char* name) {
        s.Step(name, qxtest::Frames(4), [&found, name] { found.CheckAll(name); });
    };
    // A question the shard asks when the player says its word: the window it opens is read, then
    // closed with the rest.
    auto asked = [&](const char* word, const char* name, std::function<bool(CGump*)> pick) {
        s.Step(name, qxtest::Now(), [word] { qxtest::Say(word); });
        s.Step("the window opens", qxtest::Network(name, [pick] { return TopLevel(pick) != nullptr; }), PointerAway);
        stop(name);
        Tidy(s, "closes");
    };

    s.Step("login panel", qxtest::Frames(5));
    s.Step("log in", qxtest::Now(), [] {
        qxtest::TypeAccountAndPassword("tester", "secret");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("choose server", qxtest::Network("the server list", [] { return CServerListGump::Current() != nullptr; }),
           [] { CServerListGump::Current()->ChooseSelectedServer(); });
    s.Step("play", qxtest::Network("the character list", [] { return CLoginGump::Current() != nullptr; }),
           [] { CLoginGump::Current()->PlayCharacter(); });
    s.Step("world", qxtest::Network("the world with the menu bar and the player", [] {
               return CApp::session().inWorld && CMenuBarGump::Current() != nullptr &&
                      CObjectManager::GetPlayer() != nullptr;
           }));
    s.Step("tip", qxtest::Network("the shard's tip", [] {
               return TopLevel([](CGump* g) { return std::strcmp(g->nameTag, "tips gump") == 0; }) != nullptr;
           }));
    Tidy(s, "tidy for the questions");

    // The query's description is read beside its field: none of its glyphs may lie where the
    // field is drawn (its face would cover them, and no check of the strokes sees under it).
    std::string descriptionUnderField = "the query never opened";
    s.Step("text query", qxtest::Now(), [] { qxtest::Say("query"); });
    s.Step("the query opens",
           qxtest::Network(
               "text query",
               [] { return TopLevel([](CGump* g) { return GumpCast<CStringQueryGump>(g) != nullptr; }) != nullptr; }),
           PointerAway);
    stop("text query");
    s.Step("the description beside the field", qxtest::Now(), [&descriptionUnderField] {
        auto* query =
            GumpCast<CStringQueryGump>(TopLevel([](CGump* g) { return GumpCast<CStringQueryGump>(g) != nullptr; }));
        if (query == nullptr || query->input == nullptr) return;
        descriptionUnderField = "the description was not read";
        const qxtest::Point corner = qxtest::ScreenPointOfGump(query->input, 0, 0);
        const ScreenRect field{corner.x, corner.y, corner.x + query->input->width, corner.y + query->input->height};
        for (const qxtest::ShownText& t : qxtest::ShownTexts(query, ShownFrame()))
            if (t.text == u"A number from 0 to 100")
                descriptionUnderField =
                    t.screen.Intersect(field).IsEmpty() ? "" : "the description lies under the field";
    });
    Tidy(s, "closes");
    asked("pick", "string picker", [](CGump* g) { return GumpCast<CStringPickerGump>(g) != nullptr; });
    asked("pickitem", "object picker", [](CGump* g) { return GumpCast<CObjPickerGump>(g) != nullptr; });
    asked("hue", "hue picker", [](CGump* g) { return g->IsHuePicker(); });
    asked("sell", "sell form and bill", [](CGump* g) { return g->IsBillGump(); });

    // The paperdoll's log-out button asks first; No keeps the player in the world.
    s.Step("paperdoll", qxtest::Until("the menu bar's paperdoll button", [] { return BarButton(1); }),
           [] { ClickCentre(BarButton(1)); });
    s.Step("log out",
           qxtest::Network("the paperdoll's log-out button",
                           [] { return ChildButtonWithArt(PlayerPaperdoll(), 2009) != nullptr; }),
           [] {
               PlayerPaperdoll()->MoveTo(10, 40, true, true);
               ClickCentre(ChildButtonWithArt(PlayerPaperdoll(), 2009));
               PointerAway();
           });
    auto yesNo = [] {
        return qxtest::WindowAs<CYesNoGump>(
            TopLevel([](CGump* g) { return std::strcmp(g->nameTag, "YesNo gump") == 0; }));
    };
    s.Step("the question", qxtest::Until("the log-out question", [yesNo] { return yesNo() != nullptr; }));
    stop("log-out question");
    s.Step("no", qxtest::Now(), [yesNo] {
        if (CYesNoGump* box = yesNo(); box != nullptr && box->noButton != nullptr) ClickCentre(box->noButton);
    });
    s.Step("question gone", qxtest::Until("the question answered", [yesNo] { return yesNo() == nullptr; }));

    // The macro page: a new macro, and its action list opened from the row's action box.
    s.Step("options",
           qxtest::Until("the paperdoll's options button",
                         [] { return ChildButtonWithArt(PlayerPaperdoll(), 2006) != nullptr; }),
           [] {
               PlayerPaperdoll()->BringToFront(false);
               ClickCentre(ChildButtonWithArt(PlayerPaperdoll(), 2006));
               PointerAway();
           });
    s.Step("macro tab", qxtest::Until("the options window", [] { return Options() != nullptr; }), [] {
        OptionsGump* o = Options();
        int32_t tx = 0, ty = 0;
        o->TabPlace(OptionsGump::kMacroTab, tx, ty);
        ClickIn(o, tx + 20, ty + 20);
        PointerAway();
    });
    s.Step("new macro",
           qxtest::Until("the macro page",
                         [] { return Options() != nullptr && Options()->Page() == OptionsGump::kMacroPage; }),
           [] {
               for (CGump* c = Options()->firstChild; c != nullptr; c = c->nextSibling)
                   if (c->IsButtonGump() && c->visible && qxtest::WindowAs<CButtonGump>(c)->parameter == 10)
                       ClickCentre(c);
               PointerAway();
           });
    auto firstRow = []() -> CMacroCmdGump* {
        OptionsGump* o = Options();
        return o != nullptr && o->commandList != nullptr && !o->commandList->Rows().empty()
                   ? qxtest::WindowAs<CMacroCmdGump>(o->commandList->Rows().front())
                   : nullptr;
    };
    s.Step("action box",
           qxtest::Until("the new macro's row",
                         [firstRow] { return firstRow() != nullptr && firstRow()->actionSelector != nullptr; }),
           [firstRow] { ClickCentre(firstRow()->actionSelector); });
    s.Step("action list", qxtest::Until("the action list", [] {
               return TopLevel([](CGump* g) { return g->IsListBoxControlGump() && g->visible; }) != nullptr;
           }));
    stop("macro action list");

    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    Report(timedOut, exitCode, s, found, 20, "the record holds the windows' texts");
    EXPECT_EQ(descriptionUnderField, "");
    WindowsRead(found);
}

// The creation screens as a new player meets them: New on the character list, the professions,
// the advanced page, the notice that Next too soon brings up, the page's three skill lists, the
// appearance page with a name typed, and the city map, every one read with the same checks.
TEST_F(LiveTextLayout, TheCreationScreensShowReadableTextsInsideTheirBoxes) {
    qxtest::DummySdlVideo video;
    textrec::Start();
    Findings found;
    qxtest::Scenario s;
    s.CaptureFrames();
    int32_t field = 0;
    qxtest::Point row{};

    const Stop stop = [&](const char* name) {
        s.Step(name, qxtest::Frames(4), [&found, name] { found.CheckAll(name); });
    };
    auto screen = [] {
        ProfessionGump* g = ProfessionGump::Current();
        return g != nullptr && g->visible ? g : nullptr;
    };

    s.Step("login panel", qxtest::Frames(5));
    s.Step("log in", qxtest::Now(), [] {
        qxtest::TypeAccountAndPassword("tester", "secret");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("choose server", qxtest::Network("the server list", [] { return CServerListGump::Current() != nullptr; }),
           [] { CServerListGump::Current()->ChooseSelectedServer(); });
    s.Step("character list", qxtest::Network("the character list shown", [] {
               return CLoginGump::Current() != nullptr && CLoginGump::Current()->visible;
           }));
    s.Step(
        "new",
        qxtest::Until("the New button",
                      [] { return CLoginGump::Current() != nullptr && CLoginGump::Current()->newButton != nullptr; }),
        [] { ClickCentre(CLoginGump::Current()->newButton); });
    s.Step("professions open",
           qxtest::Until("the professions", [&] { return screen() != nullptr && !screen()->buttons.empty(); }));
    stop("professions");
    s.Step("advanced", qxtest::Now(), [&] { ClickCentre(screen()->buttons.back()); });
    s.Step("advanced page",
           qxtest::Until("the advanced page", [&] { return screen() != nullptr && screen()->advanced; }));
    stop("skills page");
    // Next before three different skills are chosen: the notice that asks for them.
    s.Step("next too soon", qxtest::Now(), [&] { ClickCentre(screen()->nextButton); });
    s.Step("three skills notice", qxtest::Until("the notice", [] {
               return TopLevel([](CGump* g) { return g->IsWaitingGump(); }) != nullptr;
           }));
    stop("three skills notice");
    s.Step("notice closes", qxtest::Now(), [] { qxtest::PostKey(qxp::VK_RETURN, u'\r'); });
    s.Step("skills page again", qxtest::Until("the advanced page without the notice", [&] {
               return screen() != nullptr && TopLevel([](CGump* g) { return g->IsWaitingGump(); }) == nullptr;
           }));
    // Each of the three skill fields: its list opened, read, and a different row picked.
    for (int32_t k = 0; k < 3; ++k) {
        s.Step("open a skill list", qxtest::Now(), [&] { ClickCentre(screen()->fields[field]); });
        s.Step("skill list shown", qxtest::Until("the skill list", [&] {
                   return screen()->skillList != nullptr && screen()->skillList->visible;
               }));
        if (k == 0) stop("skill list");
        s.Step("press a row", qxtest::Now(), [&] {
            CProfessionChoiceGump* list = screen()->skillList;
            const int32_t h = list->RowHeight();
            row = qxtest::ScreenPointOfGump(list, list->rows.list.left + 10,
                                            list->rows.list.top + h * (2 * field) + h / 2);
            qxtest::Press(row);
        });
        // The row is chosen on a GUI tick while the button is held.
        s.Step("release the row", qxtest::Until("the row chosen", [&] { return !screen()->skillList->visible; }), [&] {
            qxtest::Release(row);
            ++field;
        });
    }
    stop("skills chosen");
    s.Step("next", qxtest::Now(), [&] { ClickCentre(screen()->nextButton); });
    s.Step("appearance", qxtest::Until("the appearance page", [] {
               return CCharCreationGump::Current() != nullptr && CCharCreationGump::Current()->visible;
           }));
    s.Step("name", qxtest::Now(), [] { qxtest::Type("Odo"); });
    stop("appearance");
    s.Step("to the map",
           qxtest::Until("the appearance page's Next button",
                         [] { return ChildButtonWithArt(CCharCreationGump::Current(), 5540) != nullptr; }),
           [] { ClickCentre(ChildButtonWithArt(CCharCreationGump::Current(), 5540)); });
    s.Step("city map", qxtest::Until("the city map", [] {
               return CCaldMapGump::Current() != nullptr && CCaldMapGump::Current()->visible;
           }));
    stop("city choice");

    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    Report(timedOut, exitCode, s, found, 20, "the record holds the screens' texts");
    WindowsRead(found);
}

}  // namespace
