// The walk code's whole world for tests: a player on an open plain (tiles in `blocked` refuse steps),
// a map centre, and a record of every message the walk code sent.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/movement.h"

namespace qxtest {

// Stands in for everything the walk code asks of the game, with one object playing all six
// interfaces it calls through. The answers come from plain public fields, so a test sets fields
// such as `stamina` or `blocked`, runs the walk code, then reads back the position, the map centre
// and the recorded requests, texts and sounds. The walk queue lives outside the object and is
// shared, so construction and destruction both reset it.
class WalkTestWorld : public Movement::PlayerObject,
                      public Movement::Surroundings,
                      public Movement::View,
                      public Movement::StepRules,
                      public Movement::Wire,
                      public Movement::ClockAndSound {
public:
    // SendWalkRequest fills this by position, so the field order must match its argument order.
    struct Sent {
        uint8_t directionAndRun;
        uint8_t sequence;
        uint32_t key;
    };

    WalkTestWorld() {
        Movement::PlayerObject::Install(*this);
        Movement::Surroundings::Install(*this);
        Movement::View::Install(*this);
        Movement::StepRules::Install(*this);
        Movement::Wire::Install(*this);
        Movement::ClockAndSound::Install(*this);
        Movement::ResetWalkQueue();
        Movement::Queue().resyncRequested = false;
    }
    // Uninstalls first, so the walk code is not left calling into an object that is going away.
    ~WalkTestWorld() override {
        Movement::UninstallWorld();
        Movement::ResetWalkQueue();
        Movement::Queue().resyncRequested = false;
    }

    bool HavePlayer() override { return true; }
    void GetPlayerPosition(int32_t* x, int32_t* y, int32_t* z) override {
        *x = px;
        *y = py;
        *z = pz;
    }
    void SetPlayerPosition(int32_t x, int32_t y, int32_t z) override {
        px = x;
        py = y;
        pz = z;
    }
    uint8_t GetPlayerFacing() override { return facing; }
    void SetPlayerFacing(uint8_t f) override { facing = f; }
    bool IsPlayerAlive() override { return alive; }
    uint32_t GetPlayerStamina() override { return stamina; }
    bool IsPlayerMounted() override { return mounted; }
    void ShowOverPlayer(const char* text, uint16_t, uint16_t) override { texts.emplace_back(text); }
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    bool IsFollowing() override { return following; }
    void StopFollowing() override { following = false; }
    void GetMapCenter(int32_t* x, int32_t* y) override {
        *x = cx;
        *y = cy;
    }
    // The x and y are offsets but z is the new height itself, so it is assigned, not added.
    void MoveMapCenterBy(int32_t dx, int32_t dy, int32_t z) override {
        cx += dx;
        cy += dy;
        cz = z;
    }
    void SetMapCenter(int32_t x, int32_t y, int32_t z) override {
        cx = x;
        cy = y;
        cz = z;
    }
    // A plain at height `ground` (or the height set for a tile); blocked tiles refuse.
    bool CheckStep(int32_t* direction, int32_t* z, Movement::StepKind kind) override {
        const uint8_t last = Movement::Queue().LastDirection(facing);
        if (kind == Movement::StepKind::TurnOnly) return *direction != last;
        int32_t sx = 0, sy = 0, sz = 0;
        // The step is measured from the projected start, not from px and py. From (100, 100), a
        // direction with offsets (1, 0) tests tile (101, 100).
        Movement::ProjectedStart(&sx, &sy, &sz);
        const int32_t tx = sx + Movement::kStepDx[*direction], ty = sy + Movement::kStepDy[*direction];
        // A blocked tile still allows a change of direction: the result is true when the direction
        // differs from the last one, and z stays untouched because nothing is climbed.
        if (blocked.count({tx, ty})) return *direction != last;
        *z = HeightAt(tx, ty);
        return true;
    }
    int32_t WalkFrames(uint16_t) override { return walkFrames; }
    int32_t RunFrames(uint16_t) override { return runFrames; }
    bool HaveGameConnection() override { return connected; }
    // Keys run 0x1000, 0x1001 and so on, so a recorded request shows which key it used.
    uint32_t TakeWalkKey() override { return 0x1000 + keysTaken++; }
    void SendWalkRequest(uint8_t d, uint8_t s, uint32_t k) override { sent.push_back({d, s, k}); }
    void SendResyncRequest() override { ++resyncRequests; }
    bool MouseNearCenter() override { return mouseNearCenter; }
    bool AlwaysRun() override { return alwaysRun; }
    // The clock stands still, so no time passes between two calls.
    uint32_t TickCount() override { return 1000; }
    int32_t Random(int32_t) override { return 0; }

    int32_t HeightAt(int32_t x, int32_t y) const {
        // The first entry for a tile wins; a later duplicate has no effect.
        for (const auto& [place, h] : heights)
            if (place.first == x && place.second == y) return h;
        return ground;
    }

    // Player and map centre start on the same tile but move separately, so a test can catch one
    // moving without the other.
    int32_t px = 100, py = 100, pz = 0;
    int32_t cx = 100, cy = 100, cz = 0;
    uint8_t facing = 0;
    bool alive = true;
    uint32_t stamina = 50;
    bool mounted = false;
    bool following = false;
    bool connected = true;
    bool mouseNearCenter = true;
    bool alwaysRun = false;
    int32_t walkFrames = 4;
    int32_t runFrames = 2;
    int32_t ground = 0;
    std::set<std::pair<int32_t, int32_t>> blocked;
    std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> heights;
    std::vector<Sent> sent;
    std::vector<std::string> texts;
    std::vector<int32_t> sounds;
    int32_t resyncRequests = 0;
    uint32_t keysTaken = 0;
};

}  // namespace qxtest
