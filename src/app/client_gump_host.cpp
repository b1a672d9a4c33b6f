/*
 * Lets the window layer query and act on the application without depending on it directly. Queries
 * read the session, options and configuration at the time of the call. The menu requests look up
 * the player, build a packet and send it, and do nothing when there is no player. The windows
 * themselves are not opened here. The host holds no state and is reached through GumpHost once
 * installed.
 */
#include "app/client_gump_host.h"

#include "chat/input_window.h"
#include "app/app.h"
#include "core/config.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "graphics/display.h"
#include "world/draw_item.h"
#include "world/picking.h"
#include "gumps/gump_host.h"
#include "login/login_state.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "windows/item_props.h"
#include "windows/skill_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr int32_t kBackpackLayer = 21;
constexpr uint8_t kSkillsStatusRequest = 5;

class ClientHost final : public GumpHost {
public:
    bool ApplicationClosing() override { return IsMainWindowClosing() || CApp::session().quitPending; }
    bool MouseOption() override { return Options().mouseThread != 0; }
    // The mask keeps the low 15 bits: 0xFFFF becomes 0x7FFF.
    uint16_t CombatHueColor() override { return static_cast<uint16_t>(Config().combatHueColor & 0x7fff); }

    // Returns the dynamic object under a screen point, or null when there is none, when land or a
    // non-object is there, or when validation rejects the item.
    CObj* HelpCandidateAt(int32_t x, int32_t y) override {
        // Outside the world there is no object to point at: the world is not searched.
        if (!CApp::session().inWorld) return nullptr;
        // Picking works in game area coordinates, so the area's offset is taken off the screen
        // point first.
        CDrawItem* item = PickObjectAtScreenPoint(x - GameAreaOffsetX(), y - GameAreaOffsetY(), PickLand::Ignore);
        if (item == nullptr || !item->IsObject()) return nullptr;
        if (!ValidateDrawItem(item, "MouseManager::UpdateHelpHovering")) return nullptr;
        // Valid only because IsObject was checked above; IsDynamic is then asked of the object
        // itself.
        auto* object = static_cast<CObj*>(item);
        return object->IsDynamic() ? object : nullptr;
    }

    void RedrawInputLine() override {
        if (CInputWindow* input = GetInputWindow()) input->Redraw();
    }
    void ItemPropsHide() override { ItemProps::Hide(); }

    // The paperdoll request is a double click on the player's serial with the top bit set.
    void RequestOwnPaperdoll() override {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        if (player == nullptr) return;
        PacketBuffer msg;
        // For example, serial 0x00001234 is sent as 0x80001234.
        BuildDoubleClick(msg, player->serial | 0x80000000u);
        SendPacket(msg);
    }
    void OpenBackpack() override {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        // The player is tested before the layer lookup; an empty backpack layer also gives null,
        // and then no packet is sent.
        const CDynamicObj* pack = player != nullptr ? GetLayerItem(player, kBackpackLayer) : nullptr;
        if (pack == nullptr) return;
        PacketBuffer msg;
        BuildDoubleClick(msg, pack->serial);
        SendPacket(msg);
    }
    void RequestSkills() override {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        if (player == nullptr) return;
        PacketBuffer msg;
        BuildStatusRequest(msg, kSkillsStatusRequest, player->serial);
        SendPacket(msg);
        // Set only after a request has gone out: with no player the early return leaves the flag
        // untouched.
        SetSkillGumpRequested(true);
    }

    void DisconnectAll() override { LoginScreens::DisconnectAll(); }
};

}  // namespace

// The host is created on the first call and the same instance is returned from then on.
GumpHost& ClientGumpHost() {
    static ClientHost host;
    return host;
}

void InstallClientGumpHost() { GumpHost::Install(ClientGumpHost()); }
void UninstallClientGumpHost() { GumpHost::Uninstall(); }
