// World effects: missiles, explosions, lightning, dragged items and the other graphic effects
// the server sends. Each effect is a CMissileGump: a gump that never draws itself as a window
// and cannot be clicked or closed, living in the top-level gump list so the gump manager's
// per-tick update advances it. An effect at a world place owns a CMissileDrawItem in the
// world draw lists (drawn in depth order); an effect attached to a mobile has none and is drawn
// by the mobile through DrawMissileArt.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "world/draw_item.h"
#include "world/effect_port.h"
#include "gumps/gump.h"

class CMobile;
class CSequence;
class CMissileGump;

struct MapLocation {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

class CMissileDrawItem : public CDrawItem {
public:
    explicit CMissileDrawItem(CMissileGump* owner);
    // Unlinks the item and clears the owner's pointer to it.
    ~CMissileDrawItem() override;

    // Items come from their own type-stable pool.
    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    bool IsMissile() const override { return true; }
    uint32_t GetTileFlags() const override { return 4; }

    // Made and given back through the pool.
    static CMissileDrawItem* New(CMissileGump* owner);
    static int32_t LiveCount();

    GumpRef<CMissileGump> owner;
    double exactX = 0, exactY = 0, exactZ = 0;
    double stepX = 0, stepY = 0, stepZ = 0;
};

class CMissileGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Missile;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kLightningFirst = 20000;
    static constexpr int32_t kLightningLast = 20009;
    static constexpr uint16_t kExplosionAtLocation = 14001;
    static constexpr uint16_t kExplosionAtMobile = 14027;
    static constexpr int32_t kArrivalDistance = 24;

    // ---- the constructors (hue 0 and render mode 0 give the plain form) ----
    static CMissileGump* MovingLocToLoc(const MapLocation& from, const MapLocation& to, uint16_t graphic, uint8_t speed,
                                        uint8_t fixedDirection, uint8_t explode, uint32_t hue = 0,
                                        uint32_t renderMode = 0);
    static CMissileGump* MovingLocToObj(const MapLocation& from, CMobile* to, uint16_t graphic, uint8_t speed,
                                        uint8_t fixedDirection, uint8_t explode, uint32_t hue = 0,
                                        uint32_t renderMode = 0);
    static CMissileGump* MovingObjToLoc(CMobile* from, const MapLocation& to, uint16_t graphic, uint8_t speed,
                                        uint8_t fixedDirection, uint8_t explode, uint32_t hue = 0,
                                        uint32_t renderMode = 0);
    static CMissileGump* MovingObjToObj(CMobile* from, CMobile* to, uint16_t graphic, uint8_t speed,
                                        uint8_t fixedDirection, uint8_t explode, uint32_t hue = 0,
                                        uint32_t renderMode = 0);
    static CMissileGump* AtLocation(const MapLocation& at, uint16_t graphic, uint8_t speed, uint8_t duration,
                                    uint8_t reverse, uint8_t bounce, uint32_t hue = 0, uint32_t renderMode = 0);
    static CMissileGump* OnMobile(CMobile* on, uint16_t graphic, uint8_t speed, uint8_t duration, uint8_t reverse,
                                  uint8_t bounce, uint32_t hue = 0, uint32_t renderMode = 0);
    static CMissileGump* Lightning(CMobile* on, uint32_t hue = 0, uint32_t renderMode = 0);
    static CMissileGump* WeatherFlash(const MapLocation& at);

    ~CMissileGump() override;

    void SaveUnder(const ScreenRect&) override {}
    void Draw(const ScreenRect&) override {}
    bool HitTest(int32_t, int32_t) override { return false; }
    void Update() override;
    bool IsClosable() override { return false; }

    // ---- fields ----
    MapLocation target;
    CMobile* targetMobile = nullptr;
    uint32_t targetSerial = 0;  // the followed or carrying mobile, found again by serial
    CMissileDrawItem* drawItem = nullptr;
    int32_t targetScreenX = 0;
    int32_t targetScreenY = 0;
    double stepX = 0, stepY = 0;
    double currentX = 0, currentY = 0;
    uint8_t angle = 0;
    uint8_t ticksLeft = 0;
    uint8_t frameDelay = 0;
    uint8_t frameTick = 0;
    uint8_t pixelSpeed = 0;
    uint16_t firstGraphic = 0;
    uint16_t lastGraphic = 0;  // the frame index for animation-data effects
    uint16_t currentGraphic = 0;
    bool explode = false;
    bool trackDirection = false;
    bool stationary = false;
    bool reverse = false;
    bool bounce = false;
    bool animationData = false;
    bool randomFrames = false;
    CMissileGump* nextOnMobile = nullptr;
    CSequence* owningSequence = nullptr;
    uint32_t hue = 0;
    uint32_t renderMode = 0;

private:
    CMissileGump();
    // What every moving effect starts with; the caller sets the target and aims.
    static CMissileGump* NewMoving(uint16_t graphic, uint8_t speed, uint8_t fixedDirection, uint8_t explode,
                                   uint32_t hue, uint32_t renderMode);
    void SetUpFrames(uint16_t graphic, bool moving, bool fixedDirection, uint8_t speed);
    void AimAtLocation(int32_t sx, int32_t sy, int32_t tx, int32_t ty, const MapLocation& fromMap,
                       const MapLocation& toMap, uint8_t speed, bool fixedDirection);
    void AimAtMobile(int32_t sx, int32_t sy, const MapLocation& fromMap, uint8_t speed, bool fixedDirection);
    void MakeDrawItem(const MapLocation& at);
    // A stationary effect: placed, and aimed, where `at` projects (`low`: as Project takes it).
    void StandAt(const MapLocation& at, bool low);
    CMobile* FollowedMobile() const;
    void StepFrame();
    void RefreshDrawing(bool moveDrawItem);
    void Explode(uint16_t graphic, uint8_t duration, int16_t zLift);
};

// ---- factories (the effect messages) ----
// Both act by kind 0..3 (moving, lightning, at a location, on a mobile; others do nothing).
// While a sequence is being recorded they add its step instead.
void CreateGraphicEffect(uint8_t kind, CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
                         const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
                         uint8_t fixedDirection, uint8_t explode);
void CreateEffect(uint8_t kind, CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
                  const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
                  uint8_t fixedDirection, uint8_t explode, uint32_t hue, uint32_t renderMode);
CMissileGump* CreateMovingEffectLocToLoc(uint16_t graphic, const MapLocation& from, const MapLocation& to,
                                         uint8_t speed, uint8_t fixedDirection, uint8_t explode);
CMissileGump* CreateMovingEffectLocToObj(uint16_t graphic, const MapLocation& from, CMobile* to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode);
CMissileGump* CreateMovingEffectObjToLoc(uint16_t graphic, CMobile* from, const MapLocation& to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode);
CMissileGump* CreateMovingEffectObjToObj(uint16_t graphic, CMobile* from, CMobile* to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode);

// Adds (dx, dy) to every top-level effect's position, current point and target point: the
// view moved by the opposite amount.
void ShiftMissileGumps(int32_t dx, int32_t dy);
// Deletes every top-level effect; sequences waiting on them end rather than go on.
void DeleteAllMissileGumps();
// Number of top-level effects (tests, diagnostics).
int32_t CountMissileGumps();

// Draws art graphic + 0x4000 with its top-left at the rectangle's (view pixels), clipped.
void DrawMissileArt(uint16_t graphic, int32_t angle, const ScreenRect& rect, const ScreenRect& clip, uint32_t hue,
                    uint32_t renderMode);
// The effects attached to a mobile, drawn centred on its rectangle (view pixels) and widening it.
void DrawMobileEffects(const CMissileGump* chain, const ScreenRect& mobileRect, const ScreenRect& clip);
void WidenByMobileEffects(const CMissileGump* chain, ScreenRect& mobileRect);
// The mobile's destructor: deletes its chain and every effect that follows it.
void DeleteEffectsOfMobile(CMobile* mobile);

// Installs the effects' answers to the renderer, the world and the wire (world/effect_port.h):
// start-up, the server message handlers, and every test.
void InstallClientEffects();
