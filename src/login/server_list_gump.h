// The server list screen: a transparent full-screen window holding the server-mode choice list
// (name, mean round-trip time and loss of each server), its three sorts, the last-server button
// with the preselected server's name, OK and back. The ping monitor's notification sets a flag
// and the rows are rebuilt on the main thread when the window draws.
//
// What a choice and the back button do to the connection belongs to the login road; the window
// reaches it through ServerListScreenActions.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"
#include "login/choice_gumps.h"
#include "login/server_list.h"

class CButtonGump;
class CInputControlGump;

struct ServerListActions {
    // The chosen server: the login road sends 0xA0 and waits for the relay.
    void (*selectServer)(uint16_t id) = nullptr;
    // The back button: the login road closes the connection and shows the main menu.
    void (*leave)() = nullptr;
};
ServerListActions& ServerListScreenActions();

class CServerListGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ServerList;
    const GumpKindMark<kKind> kindMark_{this};
    // `servers` in the order the server list message gave them; `lastServerId` is the
    // configuration's `LastServerID` (-1 when unset).
    CServerListGump(std::vector<ServerColumns> servers, int64_t lastServerId);
    ~CServerListGump() override;

    // The one window, or null.
    static CServerListGump* Current();

    // Rebuilds the rows from the servers and the ping monitor in the display order.
    void UpdateServerRows();
    // Chooses a server: hands it to the login road; the window then deletes itself.
    void SelectServer(uint16_t id);
    // The actions of the list's three sort buttons.
    void SortServersByTimeZone();
    void SortServersByLoad();
    void SortServersByPing();

    // The buttons.
    void ChooseSelectedServer();
    void ChooseLastServer();
    void Leave();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;
    void HandleEnter() override;
    void HandleChildSelect(CGump* child) override;
    void HandleButtonPress(int32_t parameter) override;

    const std::vector<ServerColumns>& Servers() const { return servers_; }
    const ServerListOrder& Order() const { return order_; }
    const ServerPreselection& Preselection() const { return preselected_; }
    const std::vector<ServerRow>& Rows() const { return rows_; }
    CScrollChoiceGump* List() const { return list_; }
    static bool RefreshPending();

    // The ping monitor's notification (its thread): the next draw rebuilds the rows. It sets a
    // process-wide flag and never touches the window, which the main thread may be freeing.
    static void PingCallback(int32_t);

    GumpRef<CButtonGump> okButton;
    GumpRef<CButtonGump> backButton;
    GumpRef<CButtonGump> lastServerButton;
    GumpRef<CInputControlGump> preselectedLabel;

private:
    std::vector<ServerColumns> servers_;
    ServerListOrder order_;
    ServerPreselection preselected_;
    uint16_t enterId_ = 0;  // the second copy of the preselected id: Enter and the last-server button
    std::vector<ServerRow> rows_;
    GumpRef<CScrollChoiceGump> list_;
    bool chosen_ = false;
};
