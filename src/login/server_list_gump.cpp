/*
 * Runs the server choice screen: it shows the listed servers with their ping and loss figures in
 * sorted rows, and turns a row click, a button or Enter into one chosen server. A sort changes
 * only the display order; UpdateServerRows then rebuilds both the kept rows and the list widget
 * from it. The ping monitor's thread touches nothing but a flag, and the next Draw does the
 * rebuild on the main thread. Every choice ends in SelectServer, which may delete the window. The
 * monitor has to be running before the window is built, because the constructor attaches its
 * callback only to an existing one.
 */
#include "login/server_list_gump.h"

#include <atomic>

#include "core/qx_report.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "login/choice_gumps.h"
#include "login/cliloc_label.h"
#include "login/ping_monitor.h"

namespace {

GumpRef<CServerListGump> g_current;
// Written by the ping monitor's thread, read by the main thread when the window draws.
std::atomic<bool> g_refresh{false};

constexpr int32_t kListArt = 3500;
constexpr int32_t kEnterKey = 13;

// Null when the parent is another kind of gump or fails the validity check; the button action then
// does nothing.
CServerListGump* WindowOf(CGump* parent) {
    auto* w = GumpCast<CServerListGump>(parent);
    return w && CGump::IsValid(w, "server_list_gump", __LINE__) ? w : nullptr;
}

void ChooseSelectedServerAction(CGump* parent) {
    if (auto* w = WindowOf(parent)) w->ChooseSelectedServer();
}
void ChooseLastServerAction(CGump* parent) {
    if (auto* w = WindowOf(parent)) w->ChooseLastServer();
}
void LeaveServerListAction(CGump* parent) {
    if (auto* w = WindowOf(parent)) w->Leave();
}

CButtonGump* PushButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        ButtonCallback action, int32_t tooltip) {
    auto* b = new CButtonGump(x, y, parent, kPushButton, 0, action, normal, pressed, false);
    b->hoverArt = hover;
    if (tooltip >= 0) b->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(b, parent, 0);
    return b;
}

}  // namespace

ServerListActions& ServerListScreenActions() {
    static ServerListActions actions;
    return actions;
}

CServerListGump* CServerListGump::Current() { return g_current; }

bool CServerListGump::RefreshPending() { return g_refresh.load(std::memory_order_acquire); }

// Runs on the monitor's thread, so it leaves the rows and gumps alone: they have no lock.
void CServerListGump::PingCallback(int32_t) { g_refresh.store(true, std::memory_order_release); }

CServerListGump::CServerListGump(std::vector<ServerColumns> servers, int64_t lastServerId)
    : CGump(0, 0, nullptr, nullptr, 1, 640, 480), servers_(std::move(servers)) {
    nameTag = "ServerList gump";
    g_current = this;
    // Reset before the callback is attached; the other way round, a notification arriving in
    // between would be lost.
    g_refresh.store(false, std::memory_order_release);
    if (CPingMonitor* monitor = GetPingMonitor()) monitor->SetCallback(&CServerListGump::PingCallback);
    // The window takes Enter: it is the focus gump from the start.
    CGumpManager::SetFocus(this);

    preselected_ = PreselectServer(servers_, lastServerId);
    // With a last server id of 7 and listed ids 3 and 5, PreselectServer falls back to the first
    // entry, so Enter and both choice buttons start out with 3.
    enterId_ = preselected_.id;

    // One cleared frame: only the children show.
    frames[0] = AllocPixelBlock(width, height, "text frame0");

    list_ = new CScrollChoiceGump(this, kListArt, 150, 90, 400, 316, nullptr, true, false);
    // Must follow the creation of the list: UpdateServerRows does nothing without one, and there
    // are no rows before a first sort.
    SortServersByTimeZone();
    // The list shows as the screen opens: its rows are painted now, once, as the sort left them.
    list_->PaintedBlock();
    CGumpManager::AddGump(list_, this, 0);
    list_->rightButtonCloses = false;

    // A decoration without an action.
    auto* decoration = new CButtonGump(150, 390, this, kPushButton, 0, nullptr, 1417, 1417, false);
    decoration->hoverArt = 1417;
    CGumpManager::AddGump(decoration, this, 0);

    lastServerButton = PushButton(this, 160, 400, 5608, 5610, 5609, &ChooseLastServerAction, 100015);

    preselectedLabel = new CInputControlGump(240, 418, this, 160, 30, kInputSelect, 16, 9, 1153, false, false, false);
    preselectedLabel->SetText(preselected_.name.c_str());
    CGumpManager::AddGump(preselectedLabel, this, 0);
    preselectedLabel->Redraw();

    okButton = PushButton(this, 610, 445, 5540, 5542, 5541, &ChooseSelectedServerAction, 100019);
    backButton = PushButton(this, 586, 445, 5537, 5539, 5538, &LeaveServerListAction, 100018);
    // Column headers above the list: server name, ping, loss.
    AddClilocLabel(this, 1044579, 155, 70, 300, 30, 30, 88);
    AddClilocLabel(this, 1044577, 400, 70, 300, 30, 30, 14);
    AddClilocLabel(this, 1044578, 470, 70, 300, 30, 30, 995);
}

CServerListGump::~CServerListGump() {
    // The callback goes first; stopping the monitor then waits for its thread, so no
    // notification outlives the window.
    if (CPingMonitor* monitor = GetPingMonitor()) monitor->ClearCallback();
    StopPingMonitor();
    // A newer window may already have taken this place, so only the window's own entry is cleared.
    if (g_current == this) g_current = nullptr;
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

void CServerListGump::SortServersByTimeZone() {
    order_.SortServersByTimeZone(servers_);
    UpdateServerRows();
}

void CServerListGump::SortServersByLoad() {
    order_.SortServersByLoad(servers_);
    UpdateServerRows();
}

// Orders by the figures of this moment. Later redraws refresh the numbers but keep the order until
// the next sort.
void CServerListGump::SortServersByPing() {
    order_.SortServersByPing(servers_, GetPingMonitor(), ServerListPingTargets());
    UpdateServerRows();
}

// Adds one list row per entry of rows_, in the same order; HandleChildSelect relies on this to
// turn a row number back into a server.
void CServerListGump::UpdateServerRows() {
    if (!list_ || !order_.HasOrder()) return;
    rows_ = order_.Rows(servers_, GetPingMonitor(), ServerListPingTargets());
    list_->Clear();
    for (const ServerRow& r : rows_) list_->AddRow(r.id, r.name.c_str(), 0, r.ping.c_str(), r.loss.c_str());
    // Each marker is a server id, not a row number, or -1 when that sort has none.
    for (int32_t m = 0; m < 3; ++m) list_->rows.marked[m] = order_.Marker(static_cast<ServerSort>(m));
    list_->Fill();
}

// Takes the first choice only: chosen_ is set before the action runs, so a second click or a
// nested call returns at once. After the action this object may be gone, so no member may be used
// until g_current confirms it is still here.
void CServerListGump::SelectServer(uint16_t id) {
    if (chosen_) return;
    chosen_ = true;
    if (list_) list_->cancelled = false;
    ServerListActions& actions = ServerListScreenActions();
    if (actions.selectServer) {
        actions.selectServer(id);
    } else {
        QXReport::warning("CServerListGump::SelectServer: no login road to choose server %u with\n", unsigned(id));
    }
    // The login road may already have closed the window.
    if (g_current == this) delete this;
}

// Takes the preselected server, not a row of the list. Hiding comes first because the window may
// not survive the call.
void CServerListGump::ChooseSelectedServer() {
    visible = false;
    SelectServer(preselected_.id);
}

void CServerListGump::ChooseLastServer() {
    // An id that no named server carries leaves the window open and visible.
    if (ServerNameOf(servers_, enterId_).empty()) return;
    visible = false;
    SelectServer(enterId_);
}

void CServerListGump::Leave() {
    ServerListActions& actions = ServerListScreenActions();
    if (actions.leave) {
        actions.leave();
        return;  // the login road deletes the window
    }
    delete this;
}

void CServerListGump::Draw(const ScreenRect& clip) {
    if (RefreshPending()) UpdateServerRows();
    CGump::Draw(clip);
}

bool CServerListGump::HitTest(int32_t px, int32_t py) {
    // Accepts a wide margin around the window: at 640 by 480, px from -200 to 839 and py from -150
    // to 629.
    return px >= -200 && py >= -150 && px < width + 200 && py < height + 150;
}

void CServerListGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CServerListGump::HandleKey(uint32_t key) {
    if (key == kEnterKey) HandleEnter();
}

void CServerListGump::HandleEnter() { SelectServer(enterId_); }

void CServerListGump::HandleChildSelect(CGump* child) {
    if (child != list_ || !list_) return;
    const int32_t row = list_->ChosenRow();
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    // Rows are in display order, so the click goes through the row's stored position: if the sort
    // put server 2 on top, row 0 gives servers_[2].
    const size_t server = rows_[static_cast<size_t>(row)].server;
    // A nameless entry has no id to ask for.
    if (server >= servers_.size() || !servers_[server].present) return;
    SelectServer(servers_[server].id);
}

void CServerListGump::HandleButtonPress(int32_t parameter) {
    // The list's sort buttons count up from kSortButtonBase, so base + 1 sorts by load; other
    // parameters are ignored.
    const int32_t sort = parameter - CScrollChoiceGump::kSortButtonBase;
    switch (sort) {
    case 0: SortServersByTimeZone(); break;
    case 1: SortServersByLoad(); break;
    case 2: SortServersByPing(); break;
    default: break;
    }
}
