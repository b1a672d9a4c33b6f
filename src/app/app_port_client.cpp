// The application's answer to AppPort (CApp's session operations, which every caller reaches as
// CAppCore's) and to SessionView (what the floors below see of CApp::Session).
#include "app/app.h"

// Each override forwards its arguments unchanged to the CApp static of the same name and hands
// back its result. The class holds no state of its own, so one shared instance is enough.
class ClientAppPort final : public AppPort {
public:
    void TargetByText(const char* name, int32_t kind, int32_t number) override {
        CApp::TargetByText(name, kind, number);
    }
    void SetWarMode(int32_t state) override { CApp::SetWarMode(state); }
    int32_t LoadMacros() override { return CApp::LoadMacros(); }
    bool SaveMacros() override { return CApp::SaveMacros(); }
    void ClearWorld() override { CApp::ClearWorld(); }
    void ConnectGameServer(uint32_t address, uint16_t port) override { CApp::ConnectGameServer(address, port); }
    void ConnectShard(const char* name) override { CApp::ConnectShard(name); }
    void DisconnectShard() override { CApp::DisconnectShard(); }
    void SelectShard(int32_t id) override { CApp::SelectShard(id); }
    void SaveShardPlayerState() override { CApp::SaveShardPlayerState(); }
    bool CreateLoginConnection() override { return CApp::CreateLoginConnection(); }
    void EndSession() override { CApp::EndSession(); }
    void EnterWorld(const char* characterName, const char* unused, int32_t slot) override {
        CApp::EnterWorld(characterName, unused, slot);
    }
    // The 30 in the parameter is not enforced by the language: out arrives as a plain pointer, so
    // the caller must provide 30 writable bytes.
    void MakeClientInformation(uint8_t out[30], uint8_t profession) override {
        CApp::MakeClientInformation(out, profession);
    }
    void SetMainWindowTitle(const char* text) override { CApp::SetMainWindowTitle(text); }
    void VerifyAccount(const char* account, const char* password, uint8_t loginKey) override {
        CApp::VerifyAccount(account, password, loginKey);
    }
};

// What the floors below see of CApp::Session, and the few changes they make to it.
class ClientSessionView final : public SessionView {
public:
    bool InWorld() const override { return CApp::session().inWorld; }
    // Both flags are needed: a worldShown still set while inWorld is false reads as not shown.
    bool WorldShown() const override { return CApp::session().inWorld && CApp::session().worldShown; }
    bool LoginConnection() const override { return CApp::session().loginConnection; }
    bool QuitPending() const override { return CApp::session().quitPending; }
    uint8_t NextLoginKey() const override { return CApp::session().nextLoginKey; }
    // Returned by value, so the caller holds a snapshot that a later SetFighting does not change.
    FightingStyle Fighting() const override { return CApp::session().fightingStyle; }

    // Moves both flags together: entering the world also marks it shown, and leaving it hides it
    // again.
    void SetInWorld(bool inWorld) override {
        CApp::session().inWorld = inWorld;
        CApp::session().worldShown = inWorld;
    }
    // With gameLoginToo false, gameLoginSent keeps its value and only the login connection is
    // forgotten. These are session flags; no connection is closed here.
    void DropLoginConnection(bool gameLoginToo) override {
        CApp::session().loginConnection = false;
        if (gameLoginToo) CApp::session().gameLoginSent = false;
    }
    // Puts the five flags into the state of a client that has not logged in. quitPending,
    // nextLoginKey and the fighting style are left as they were.
    void BackToLoginScreens() override {
        CApp::Session& s = CApp::session();
        s.loginScreens = true;
        s.inWorld = false;
        s.worldShown = false;
        s.loginConnection = false;
        s.gameLoginSent = false;
    }
    void SetNextLoginKey(uint8_t key) override { CApp::session().nextLoginKey = key; }
    void SetFighting(const FightingStyle& style) override { CApp::session().fightingStyle = style; }
};

namespace {

// Static storage keeps both objects alive until the program ends, so a reference handed to Install
// does not dangle while the ports are in use.
ClientAppPort g_appPort;
ClientSessionView g_sessionView;

}  // namespace

void InstallClientAppPort() { AppPort::Install(g_appPort); }
void UninstallClientAppPort() { AppPort::Uninstall(); }
void InstallClientSessionView() { SessionView::Install(g_sessionView); }
