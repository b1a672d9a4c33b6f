#include "net/app_hooks.h"

#include "core/session_view.h"
#include "world/frame_driver.h"
#include "platform/clock.h"

namespace {

uint64_t CurrentSeconds() { return qxp::WallTimeMillis() / 1000; }

// The screen goes on showing the lost-connection box while the connection is retried.
void RedrawScreen() { GraphicManager::DrawFrame(); }

bool NoWaitingBox() { return false; }
void Nothing() {}
void NoShardSwitch(ShardConnection*) {}
void NoSystemMessage(uint16_t, uint16_t, const char16_t*) {}
void NoTextOver(CObj*, const char*, uint16_t, uint16_t) {}
// A party that was never joined: looting allowed, no invitation.
uint8_t NoPartyLootPermission() { return 1; }
uint32_t NoPartyInviteLeader() { return 0; }

const NetAppHooks kDefaults = {
    .connectGameServer = &CAppCore::ConnectGameServer,
    .clearWorld = &CAppCore::ClearWorld,
    .switchShard = &NoShardSwitch,
    .currentSeconds = &CurrentSeconds,
    .waitingBoxOpen = &NoWaitingBox,
    .openConnectionLostBox = &Nothing,
    .connectionLost = &Nothing,
    .redrawScreen = &RedrawScreen,
    .pollGMChat = &Nothing,
    .systemMessageUnicode = &NoSystemMessage,
    .textOver = &NoTextOver,
    .partyLootPermission = &NoPartyLootPermission,
    .partyInviteLeader = &NoPartyInviteLeader,
};

NetAppHooks g_installed = kDefaults;
NetAppHooks g_hooks = kDefaults;

}  // namespace

namespace NetSession {
uint16_t SpeechHue() { return CAppCore::state().speechHue; }
uint16_t EmoteHue() { return CAppCore::state().emoteHue; }
uint16_t SpeechFont() { return CAppCore::state().speechFont; }
uint16_t EmoteFont() { return CAppCore::state().emoteFont; }
uint32_t PlayerSerial() { return CAppCore::state().playerSerial; }
bool InWorld() { return CurrentSession().InWorld(); }
bool LoginConnection() { return CurrentSession().LoginConnection(); }
bool QuitPending() { return CurrentSession().QuitPending(); }
}  // namespace NetSession
NetAppHooks& AppHooks() { return g_hooks; }
const NetAppHooks& DefaultAppHooks() { return kDefaults; }

void InstallAppHooks(const NetAppHooks& hooks) {
    g_installed = hooks;
    g_hooks = hooks;
}

void ResetAppHooks() { g_hooks = g_installed; }

bool AppHooksInstalled() {
    const NetAppHooks& h = g_installed;
    const NetAppHooks& d = kDefaults;
    return h.connectGameServer != d.connectGameServer || h.clearWorld != d.clearWorld ||
           h.switchShard != d.switchShard || h.currentSeconds != d.currentSeconds ||
           h.waitingBoxOpen != d.waitingBoxOpen || h.openConnectionLostBox != d.openConnectionLostBox ||
           h.connectionLost != d.connectionLost || h.redrawScreen != d.redrawScreen || h.pollGMChat != d.pollGMChat ||
           h.systemMessageUnicode != d.systemMessageUnicode || h.textOver != d.textOver ||
           h.partyLootPermission != d.partyLootPermission || h.partyInviteLeader != d.partyInviteLeader;
}
