// Targeting and war mode: whether a target cursor is up and what answers it, the text-command
// targets, and the war-mode request and the server's answer to it.
#include <cstdio>
#include <string>

#include "core/app.h"
#include "core/pending_services.h"
#include "net/client_builders.h"
#include "net/network.h"

namespace {

constexpr int32_t kTargetCursor = 19;
constexpr int32_t kPlainPointer = 17;
constexpr uint8_t kCommandByNumber = 47;
constexpr uint8_t kCommandByName = 39;

// FIXME: MouseManager::SetCursor once the gump layer is in the tree.
void RequestCursor(int32_t cursor) { CApp::state().requestedCursor = cursor; }

}  // namespace

void CApp::BeginTargeting() {
    state().targeting = 1;
    RequestCursor(kTargetCursor);
}

void CApp::EndTargeting() {
    state().targeting = 0;
    RequestCursor(kPlainPointer);
    // FIXME: a pending multi placement ends here (CMultiPreview::Clear, else DeleteAll) once
    // the placement preview exists.
}

void CApp::IssueTextCommand(uint8_t type, const char* text) {
    PacketBuffer msg;
    BuildTextCommand(msg, type, text ? text : "");
    SendPacket(msg);
}

void CApp::TargetByText(const char* name, int32_t kind, int32_t number) {
    State& s = state();
    s.textTargetName = name ? name : "";
    s.textTargetKind = kind;
    s.textTargetNumber = number;
    if (kind == 0) {
        OnTextTarget(nullptr);
        return;
    }
    if (kind != 1 && kind != 2) return;
    RequestCursor(kPlainPointer);  // ResetGameCursor (39)
    s.targeting = 1;
    RequestCursor(kTargetCursor);
    s.targetCallback = &CApp::OnTextTarget;
}

void CApp::OnTextTarget(const PickedObject* picked) {
    State& s = state();
    s.targetCallback = nullptr;
    const bool byNumber = s.textTargetNumber != 0;
    const uint8_t type = byNumber ? kCommandByNumber : kCommandByName;
    char text[320];
    bool send = true;
    switch (s.textTargetKind) {
    case 0:
        if (byNumber) std::snprintf(text, sizeof text, "%d", s.textTargetNumber);
        else std::snprintf(text, sizeof text, "%s", s.textTargetName.c_str());
        break;
    case 1:
        if (!picked) {
            send = false;
        } else if (byNumber) {
            std::snprintf(text, sizeof text, "%d %d %d %d", s.textTargetNumber, picked->x, picked->y, picked->z);
        } else {
            std::snprintf(text, sizeof text, "%s %d %d %d", s.textTargetName.c_str(), picked->x, picked->y, picked->z);
        }
        break;
    case 2:
        if (!picked || !picked->isMobile) {
            send = false;
        } else if (byNumber) {
            std::snprintf(text, sizeof text, "%d %d", s.textTargetNumber, static_cast<int32_t>(picked->serial));
        } else {
            std::snprintf(text, sizeof text, "%s %d", s.textTargetName.c_str(), static_cast<int32_t>(picked->serial));
        }
        break;
    default:
        send = false;
        break;
    }
    if (send) IssueTextCommand(type, text);
    EndTargeting();
}

void CApp::SetWarMode(int32_t wanted) {
    State& s = state();
    if (s.playerDead) {
        PacketBuffer death;
        BuildDeathStatus(death, 0);
        SendPacket(death);
    }
    if (wanted == -1) wanted = s.playerWarFlag == 0 ? 1 : 0;
    s.pendingWarMode = wanted;
    PacketBuffer msg;
    BuildWarMode(msg, static_cast<uint8_t>(wanted), s.fightingStyle[0], s.fightingStyle[1], s.fightingStyle[2]);
    SendPacket(msg);
    // FIXME: FreeMarkedMobiles and the game area's highlighted object join with the world model
    // and the game-area gump.
}

void CApp::ApplyWarMode(int32_t applied) {
    State& s = state();
    if (applied == s.pendingWarMode) s.pendingWarMode = -1;
    // FIXME: the player leaves and rejoins its draw list around the change, the status gump
    // refreshes, the paperdoll's war button changes art (2024-2026 war, 2021-2023 peace) and
    // automation event 0 is posted, once those exist.
    s.playerWarFlag = applied;
}
