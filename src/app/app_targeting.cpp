// The target cursor's look, the text-command targets, and the war-mode request and the
// server's answer to it.
#include <cstdio>
#include <string>

#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "core/hive_events.h"
#include "app/app.h"
#include "world/draw_item.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/static_draw.h"
#include "world/targeting.h"

namespace {

// Command types for the two forms of a text target: OnTextTarget picks the first when the stored
// number is not zero, the second when it is.
constexpr uint8_t kCommandByNumber = 47;
constexpr uint8_t kCommandByName = 39;

class ClientTargetingHost final : public TargetingHost {
public:
    // Hiding the target cursor puts the plain pointer back, whichever cursor was showing before.
    void ShowTargetCursor(bool shown) override {
        MouseManager::SetCursor(shown ? MouseManager::kTargetCursor : MouseManager::kPlainPointer);
    }
};

ClientTargetingHost g_targetingHost;

}  // namespace

void InstallClientTargetingHost() { TargetingHost::Install(g_targetingHost); }

void CApp::IssueTextCommand(uint8_t type, const char* text) {
    PacketBuffer msg;
    // A null text goes out as an empty string, so the builder never receives a null pointer.
    BuildTextCommand(msg, type, text ? text : "");
    SendPacket(msg);
}

// Stores the request in the session, then either completes it at once (kind 0 needs no pick) or
// starts targeting with OnTextTarget as the receiver. Kind 1 takes a picked item's position, kind
// 2 a picked mobile's serial. Other kinds are stored but start nothing.
void CApp::TargetByText(const char* name, int32_t kind, int32_t number) {
    // Assigning a null pointer to a std::string is undefined, so null becomes an empty name.
    CApp::session().textTargetName = name ? name : "";
    CApp::session().textTargetKind = kind;
    CApp::session().textTargetNumber = number;
    if (kind == 0) {
        OnTextTarget(nullptr);
        return;
    }
    if (kind != 1 && kind != 2) return;
    MouseManager::SetCursor(MouseManager::kPlainPointer);  // ResetGameCursor (39)
    Targeting::Begin();
    Targeting::SetReceiver(&CApp::OnTextTarget);
}

// Builds the command from the stored request and the pick. For kind 2 and a mobile with serial
// 1234, number 5 sends type 47 with "5 1234"; number 0 and the name "abc" send type 39 with "abc
// 1234". A null pick is valid for kind 0 and sends nothing for kinds 1 and 2.
void CApp::OnTextTarget(CDrawItem* picked) {
    Session& s = session();
    // The receiver is removed before anything else, so the Cancel at the end cannot call back into
    // this method.
    Targeting::SetReceiver(nullptr);
    const bool byNumber = s.textTargetNumber != 0;
    const uint8_t type = byNumber ? kCommandByNumber : kCommandByName;
    // snprintf limits the result to 319 characters and the terminator; a longer name is cut off.
    char text[320];
    bool send = true;
    switch (s.textTargetKind) {
    case 0:
        if (byNumber)
            std::snprintf(text, sizeof text, "%d", s.textTargetNumber);
        else
            std::snprintf(text, sizeof text, "%s", s.textTargetName.c_str());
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
        // The mobile test must come before the cast to CMobile below, which checks nothing itself.
        if (!picked || !picked->IsMobile()) {
            send = false;
        } else {
            const auto serial = static_cast<int32_t>(static_cast<CMobile*>(picked)->serial);
            if (byNumber)
                std::snprintf(text, sizeof text, "%d %d", s.textTargetNumber, serial);
            else
                std::snprintf(text, sizeof text, "%s %d", s.textTargetName.c_str(), serial);
        }
        break;
    default: send = false; break;
    }
    if (send) IssueTextCommand(type, text);
    // Targeting ends on each path, also when the pick was unsuitable and nothing was sent.
    Targeting::Cancel();
}

// Only asks the server for the change: the player's own warMode stays as it is until ApplyWarMode
// runs. A dead player sends a death status of 0 first, and the war-mode request still follows.
void CApp::SetWarMode(int32_t wanted) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player && player->IsDead()) {
        PacketBuffer death;
        BuildDeathStatus(death, 0);
        SendPacket(death);
    }
    // -1 means toggle: a warMode of 1 asks for 0, while 0 or a missing player asks for 1. It is
    // resolved before being stored, because -1 in pendingWarMode means that no request is waiting.
    if (wanted == -1) wanted = (player && player->warMode != 0) ? 0 : 1;
    CApp::session().pendingWarMode = wanted;
    PacketBuffer msg;
    const FightingStyle& style = session().fightingStyle;
    BuildWarMode(msg, static_cast<uint8_t>(wanted), static_cast<uint8_t>(style.style),
                 static_cast<uint8_t>(style.first), static_cast<uint8_t>(style.second));
    SendPacket(msg);
    FreeMarkedMobiles();
    // The item highlighted under the pointer is drawn plain again.
    ClearGameAreaHighlight();
}

void CApp::ApplyWarMode(int32_t applied) {
    // An answer that differs from the request leaves the request pending, but is still applied
    // below.
    if (applied == CApp::session().pendingWarMode) CApp::session().pendingWarMode = -1;
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        // Out of its draw list and back, so it is drawn in the new stance.
        const bool listed = player->inList != 0;
        // Listing is noted beforehand so that a player who was not in a draw list is not added to
        // one.
        if (listed) player->RemoveFromDrawList();
        player->warMode = applied;
        if (listed) player->AddToDrawList();
        CStatusGump::RefreshSerial(player->serial, true, true, true, true);
        SetPaperdollWarButtons(applied != 0);
    }
    // Posted even when there is no player object to update.
    HiveEvents::Server()->PostEvent(0, "i", int32_t(applied));
}
