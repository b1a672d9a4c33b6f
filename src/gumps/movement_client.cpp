// The walk's client half: the running client's answers to the walk's ports and their install.
// The rules half, which asks these questions, is world/movement.cpp with world/step_checks.cpp.
#include "gumps/movement_client.h"

#include <cstdlib>

#include "gumps/text_manager.h"
#include "world/mobile_draw.h"
#include "world/light.h"
#include "core/app.h"
#include "core/option_tables.h"
#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "gumps/missile_gump.h"
#include "gumps/weather.h"
#include "world/visibility.h"
#include "gumps/container_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "net/app_hooks.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/last_fight.h"
#include "net/world_calls.h"
#include "world/map_manager.h"
#include "world/mobile_motion.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/path_finding.h"
#include "world/step_checks.h"
#include "world/view_position.h"

namespace {

// Answers the walk rules' questions from the running client: each class below implements one
// Movement or PathManager interface, and InstallClientWorld hands over the single instance of
// each. The instances hold no data of their own. The player is looked up again on every call
// instead of being kept, so each answer copes with there being no player. Position, facing and
// draw order are separate calls, and their sequence is left to the caller; only UpdatePlayerStepZ
// reads the walk queue itself, to turn the running step into a draw height and a view position.
CPlayerMobile* ThePlayer() { return CObjectManager::GetPlayer(); }

// The player object as the walk moves it.
class ClientPlayerObject final : public Movement::PlayerObject {
public:
    bool HavePlayer() override { return ThePlayer() != nullptr; }
    void GetPlayerPosition(int32_t* x, int32_t* y, int32_t* z) override {
        const CPlayerMobile* p = ThePlayer();
        *x = p ? p->x : 0;
        *y = p ? p->y : 0;
        *z = p ? p->z : 0;
    }
    // Stores the coordinates only; the draw list, the view and the map centre have their own
    // calls. The fields take 16 bits, so values must lie within -32768 to 32767 to survive the
    // casts.
    void SetPlayerPosition(int32_t x, int32_t y, int32_t z) override {
        if (CPlayerMobile* p = ThePlayer()) {
            p->x = static_cast<int16_t>(x);
            p->y = static_cast<int16_t>(y);
            p->z = static_cast<int16_t>(z);
        }
    }
    // Masks to the low three bits, giving 0 to 7 even when direction holds higher bits: 0x83 gives
    // 3.
    uint8_t GetPlayerFacing() override { return ThePlayer() ? ThePlayer()->direction & 7 : 0; }
    // Overwrites the whole field, so any bits of direction above the low three are cleared, not
    // kept.
    void SetPlayerFacing(uint8_t facing) override {
        if (CPlayerMobile* p = ThePlayer()) p->direction = facing & 7;
    }
    uint16_t GetPlayerBody() override { return ThePlayer() ? ThePlayer()->graphic : 400; }
    bool IsPlayerAlive() override { return ThePlayer() && !ThePlayer()->IsDead(); }
    uint32_t GetPlayerStamina() override { return ThePlayer() ? ThePlayer()->stamina : 0; }
    bool IsPlayerMounted() override { return ThePlayer() && ThePlayer()->GetLayerItem(25) != nullptr; }
    // Skips a detached player just as PutPlayerOnDrawList does, so the two calls stay a matched
    // pair as long as detached does not change between them.
    void TakePlayerOffDrawList() override {
        if (CPlayerMobile* p = ThePlayer(); p && !p->detached) p->RemoveFromDrawList();
    }
    void PutPlayerOnDrawList() override {
        if (CPlayerMobile* p = ThePlayer(); p && !p->detached) p->AddToDrawList();
    }
    void OnPlayerFrame() override {
        if (CPlayerMobile* p = ThePlayer()) {
            // A step ends the action the player was playing, and the animation list lets go
            // of it.
            MobileMotion::StopAction(*p);
            // Its worn lights and the circle of transparency move with it.
            RefreshEquipmentLight(p);
            // Takes the time from the installed clock, so the stamp is on the same clock the walk
            // code uses.
            p->lastMoveTime = Movement::ClockAndSound::Current().TickCount();
            p->idle = 0;
        }
    }
    // Works out the tile being left and the tile being entered, lets ViewPosition choose between
    // them by frame, derives drawZ from that choice, then places the view. With no step running
    // both tiles are the player's own.
    void UpdatePlayerStepZ() override {
        CPlayerMobile* p = ThePlayer();
        if (!p) return;
        const WalkQueue& q = Movement::Queue();
        // An index equal to count means no step is being played; the test also keeps the entries
        // read below within the queued steps.
        const bool animating = q.animatedIndex < q.count;
        int32_t dx = 0, dy = 0, dz = p->z;
        if (animating) {
            const WalkQueueEntry& e = q.entries[q.animatedIndex];
            // A turn leaves dx and dy at 0, so the player stays on the same tile. For a move from
            // 100, 200 whose deltas are 1 and 0, the destination passed on is 101, 200.
            if (e.IsMove()) {
                dx = Movement::kStepDx[e.direction];
                dy = Movement::kStepDy[e.direction];
            }
            dz = e.targetZ;
        }
        const ViewPosition::StepTile tile = ViewPosition::PlayerStepTile(p->x, p->y, p->z, p->direction & 7, q.frame,
                                                                         animating, p->x + dx, p->y + dy, dz);
        p->drawZ = ViewPosition::PlayerDrawZ(tile, MobileMotion::ObjectStoodOn(tile.x, tile.y, tile.z), q.fall.active,
                                             q.fall.startZ, q.fall.endZ, q.frame, q.framesForStep);
        // Must follow the drawZ assignment, since the view is placed from the new height.
        ViewPosition::ApplyPlayerView(p->x, p->y, p->drawZ, q.stepOffsetX, q.stepOffsetY);
        // The player's own light follows the walking figure, not its tile.
        LightMap::SetPlayerWalkOffsets(q.stepOffsetX, q.stepOffsetY);
    }
};

// The followed mobile, the combatant and the containers around the player.
class ClientSurroundings final : public Movement::Surroundings {
public:
    void CloseFarContainers() override { CloseFarContainerGumps(); }
    bool IsFollowing() override { return ThePlayer() && ThePlayer()->followMode != 0; }
    void StopFollowing() override {
        if (CPlayerMobile* p = ThePlayer()) {
            p->followMode = 0;
            p->followedSerial = 0;
        }
    }
    // On false, x and y are left untouched, so the caller must test the result first. The player
    // never counts as a combatant.
    bool CombatantPosition(int32_t* x, int32_t* y) override {
        const CMobile* m = WorldCalls::FindMobile(LastFightSerial());
        if (!m || m->IsPlayer()) return false;
        *x = m->x;
        *y = m->y;
        return true;
    }
};

// The screen, the map centre and the texts over the player.
class ClientView final : public Movement::View {
public:
    void GetViewPosition(int32_t* x, int32_t* y) override {
        *x = GraphicManager::GetViewScrollX();
        *y = GraphicManager::GetViewScrollY();
    }
    void OnViewMoved(int32_t dx, int32_t dy) override {
        // A zero move returns before any scrolling, redraw or repositioning of barks.
        if (dx == 0 && dy == 0) return;
        // Scrolling is used only for moves shorter than the screen's width and half its height;
        // anything larger redraws everything. On a 640 by 480 screen, a move of 44, 22 scrolls by
        // -44, -22, while a dy of 240 redraws.
        if (std::abs(dx) < GraphicManager::GetScreenWidth() && std::abs(dy) < GraphicManager::GetScreenHeight() / 2)
            ScrollScreen(-dx, -dy);
        else
            ::InvalidateScreen();
        // Effects and weather keep their place in the world.
        ShiftMissileGumps(-dx, -dy);
        WeatherManager::Scroll(-dx, -dy);
        // Barks are placed afresh and take no offset, unlike the missiles and weather shifted
        // above.
        CGumpManager::RepositionBarks();
    }
    // The leading colons are needed: without them the name would find this member and call itself
    // without end.
    void InvalidateScreen() override { ::InvalidateScreen(); }
    void OnPlayerPlaceChanged() override { ComputeRoofCutoff(); }
    void ShowOverPlayer(const char* text, uint16_t hue, uint16_t font) override {
        if (CPlayerMobile* p = ThePlayer()) AddOverheadText(p, text, hue, font, nullptr, 0);
    }
    uint16_t PlayerSpeechHue() override { return CAppCore::state().speechHue; }
    uint16_t PlayerSpeechFont() override { return CAppCore::state().speechFont; }
    void GetMapCenter(int32_t* x, int32_t* y) override {
        *x = MapManager::GetCenterX();
        *y = MapManager::GetCenterY();
    }
    void MoveMapCenterBy(int32_t dx, int32_t dy, int32_t z) override { MapManager::MoveCenterBy(dx, dy, z); }
    // Passes the current server index back in, so only the centre changes.
    void SetMapCenter(int32_t x, int32_t y, int32_t z) override {
        MapManager::SetCenter(x, y, z, MapManager::GetServerIndex());
    }
};

// The step checks, the animation table's frames and the options that choose running.
class ClientStepRules final : public Movement::StepRules {
public:
    // Every kind other than MayMove becomes a turn-only check. Both pointers go straight through,
    // so the caller's direction and z are what CheckStep works on.
    bool CheckStep(int32_t* direction, int32_t* z, Movement::StepKind kind) override {
        return Movement::CheckStep(
            direction, z,
            kind == Movement::StepKind::MayMove ? Movement::StepCheck::Full : Movement::StepCheck::TurnOnly);
    }
    int32_t WalkFrames(uint16_t body) override { return AnimInfoTable::Get(body).walkFrames; }
    int32_t RunFrames(uint16_t body) override { return AnimInfoTable::Get(body).runFrames; }
    bool MouseNearCenter() override { return MouseManager::IsNearCenter(); }
    bool AlwaysRun() override { return Options().alwaysRun != 0; }
    bool PrivilegedClient() override { return IsPrivilegedClient(); }
};

// The game connection.
class ClientWire final : public Movement::Wire {
public:
    bool HaveGameConnection() override { return IsConnected(); }
    uint32_t TakeWalkKey() override { return Movement::Keys().Take(); }
    // Sends the key it is given and fetches none, so the caller obtains one through TakeWalkKey
    // beforehand.
    void SendWalkRequest(uint8_t directionAndRun, uint8_t sequence, uint32_t key) override {
        PacketBuffer msg;
        BuildMoveRequest(msg, directionAndRun, sequence, key);
        SendPacket(msg);
    }
    void SendResyncRequest() override {
        PacketBuffer msg;
        BuildResyncRequest(msg);
        SendPacket(msg);
    }
};

// The frame's seconds clock; the tick, chance and sound stay the program's.
class ClientClockAndSound final : public Movement::ClockAndSound {
public:
    uint64_t SecondsClock() override { return AppHooks().CurrentSeconds(); }
};

// The path search stands where a step of the player could.
class ClientStandingZSource final : public PathManager::StandingZSource {
public:
    bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t* out) override {
        return Movement::FindStandingZ(x, y, z, direction, out);
    }
};

// These objects have static lifetime, so the references installed below stay valid while the
// program runs.
ClientPlayerObject g_playerObject;
ClientSurroundings g_surroundings;
ClientView g_view;
ClientStepRules g_stepRules;
ClientWire g_wire;
ClientClockAndSound g_clockAndSound;
ClientStandingZSource g_standingZ;

}  // namespace

namespace Movement {

void InstallClientWorld() {
    PlayerObject::Install(g_playerObject);
    Surroundings::Install(g_surroundings);
    View::Install(g_view);
    StepRules::Install(g_stepRules);
    Wire::Install(g_wire);
    ClockAndSound::Install(g_clockAndSound);
    PathManager::StandingZSource::Install(g_standingZ);
    // The path search gets the privilege as it stands at this call, whereas PrivilegedClient asks
    // again each time; a later change does not reach the path search through this line.
    PathManager::SetPrivileged(IsPrivilegedClient());
}

// Compares addresses, not types, so it is true only while the very object installed above is
// current.
bool ClientClockAndSoundInstalled() { return &ClockAndSound::Current() == &g_clockAndSound; }

}  // namespace Movement
