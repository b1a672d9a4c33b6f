// The application's answer to AppPort: CApp's session operations, which every caller reaches as
// CAppCore's.
#include "app/app.h"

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
    void SwitchShard(ShardConnection* record) override { CApp::SwitchShard(record); }
    void ConnectShard(const char* name) override { CApp::ConnectShard(name); }
    void DisconnectShard() override { CApp::DisconnectShard(); }
    void SelectShard(int32_t id) override { CApp::SelectShard(id); }
    void SaveShardPlayerState() override { CApp::SaveShardPlayerState(); }
    ShardConnection* ActiveRecord() override { return CApp::ActiveRecord(); }
    bool CreateLoginConnection() override { return CApp::CreateLoginConnection(); }
    void EndSession() override { CApp::EndSession(); }
    void EnterWorld(const char* characterName, const char* unused, int32_t slot) override {
        CApp::EnterWorld(characterName, unused, slot);
    }
    void MakeClientInformation(uint8_t out[30], uint8_t profession) override {
        CApp::MakeClientInformation(out, profession);
    }
    void SetMainWindowTitle(const char* text) override { CApp::SetMainWindowTitle(text); }
    void VerifyAccount(const char* account, const char* password, uint8_t loginKey) override {
        CApp::VerifyAccount(account, password, loginKey);
    }
};

namespace {

ClientAppPort g_appPort;

}  // namespace

void InstallClientAppPort() { AppPort::Install(g_appPort); }
void UninstallClientAppPort() { AppPort::Uninstall(); }
