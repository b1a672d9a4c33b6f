// The drawn height of a mobile during a step, and the view position that follows the player.
//
// A mobile's z is the z of the tile it stands on, but while it walks it is drawn partly over
// the tile it left and partly over the tile it goes to; on a stair its drawn height follows
// the stair, and a long drop is drawn as a fall over the frames of the step. The player's
// drawn position also sets the view scroll position every other part of the world is drawn
// relative to.
//
// Land tiles are not objects, so the height on a tile never follows sloped land: a mobile
// on land is drawn at its own z. That keeps the drawn height equal to the height the step
// checks chose, which is what the server uses too.
#pragma once
#include <cstdint>

namespace ViewPosition {

// The tile, direction and phase (0 start, 1 half way, 2 edge) whose height a mobile is
// drawn at for the present frame.
struct StepTile {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t direction = 0;
    int32_t phase = 0;
};

// The object a mobile stands on at a tile: the first object of the tile's cell whose top
// is the tile's z.
struct StandingObject {
    bool found = false;
    uint32_t tileFlags = 0;
    int32_t z = 0;
    int32_t height = 0;
    int32_t topZ = 0;
};

constexpr uint32_t kStairFlag = 0x400;

// The direction a stair or bridge rises towards, from the top two bits of its tile flags:
// 0 -> 0, 0x40000000 -> 2, 0x80000000 -> 6, 0xC0000000 -> 4.
int32_t StairRiseDirection(uint32_t tileFlags);
// Height over a stair of base b and height h, seen from direction d at phase p.
int32_t StairDrawZ(int32_t d, int32_t rise, int32_t phase, int32_t base, int32_t height);
// A mobile stepping down a drop D onto z: the higher z for the first two frames, then down
// evenly over the rest of the step.
int32_t DescendingDrawZ(int32_t z, int32_t drop, int32_t framesDone, int32_t frames);
// The player falling from start to end z: the start for frames 0 and 1, then evenly down.
int32_t FallDrawZ(int32_t startZ, int32_t endZ, int32_t frame, int32_t frames);

// Other mobiles: s steps left of n.
StepTile MobileStepTile(int32_t x, int32_t y, int32_t z, int32_t prevX, int32_t prevY, int32_t prevZ, int32_t facing,
                        int32_t stepsLeft, int32_t frames);
// The player at frame f; `animating` when an entry is being animated, whose destination
// (dx, dy from the player's tile, target z) is passed.
StepTile PlayerStepTile(int32_t x, int32_t y, int32_t z, int32_t facing, int32_t frame, bool animating, int32_t destX,
                        int32_t destY, int32_t destZ);

// Height rules on the chosen tile.
int32_t MobileDrawZ(const StepTile& tile, const StandingObject& on, int32_t mobileZ, bool descending, int32_t drop,
                    int32_t stepsLeft, int32_t frames);
int32_t PlayerDrawZ(const StepTile& tile, const StandingObject& on, bool falling, int32_t fallStartZ, int32_t fallEndZ,
                    int32_t frame, int32_t frames);

// The view scroll position (view pixels) for the player's tile, drawn z and step offset.
void ScrollPosition(int32_t playerX, int32_t playerY, int32_t drawZ, int32_t mapWidth, int32_t screenCenterX,
                    int32_t screenCenterY, int32_t stepOffsetX, int32_t stepOffsetY, int32_t* outX, int32_t* outY);

// Sets the projection's view scroll position from the player's tile, drawn z and step
// offset (the screen centre and map width as the graphics layer keeps them).
void ApplyPlayerView(int32_t playerX, int32_t playerY, int32_t drawZ, int32_t stepOffsetX, int32_t stepOffsetY);

}  // namespace ViewPosition
