/*
 * Works out the height a mobile is drawn at in each frame of a step and turns the player's height
 * into the view scroll position. MobileStepTile or PlayerStepTile first picks the tile, direction
 * and phase; that result and the object stood on there then go to MobileDrawZ or PlayerDrawZ.
 * ApplyPlayerView passes the player's drawn height on to the projection. Apart from
 * ApplyPlayerView, the functions depend only on their arguments.
 */
#include "world/view_position.h"

#include "graphics/graphic_tables.h"

namespace ViewPosition {
namespace {

bool WithinOne(int32_t d, int32_t r) {
    // The mask makes directions wrap: 0 against 7 gives -7 & 7 = 1, so they count as neighbours.
    const int32_t diff = (d - r) & 7;
    return diff == 0 || diff == 1 || diff == 7;
}

}  // namespace

int32_t StairRiseDirection(uint32_t tileFlags) {
    switch (tileFlags & 0xC0000000u) {
    case 0x40000000u: return 2;
    case 0x80000000u: return 6;
    case 0xC0000000u: return 4;
    default: return 0;
    }
}

// For base 0 and height 10, phases 0, 1 and 2 give 5, 8, 10 going up and 5, 2, 0 going down;
// crossing sideways stays at 5.
int32_t StairDrawZ(int32_t d, int32_t rise, int32_t phase, int32_t base, int32_t height) {
    if (WithinOne(d, rise)) {  // going up
        if (phase == 1) return base + height - (height >> 2);
        if (phase == 2) return base + height;
        return base + (height >> 1);
    }
    if (WithinOne(d, (rise + 4) & 7)) {  // going down
        if (phase == 1) return base + (height >> 2);
        if (phase == 2) return base;
        return base + (height >> 1);
    }
    return base + (height >> 1);
}

int32_t DescendingDrawZ(int32_t z, int32_t drop, int32_t framesDone, int32_t frames) {
    // Steps of two frames or fewer have no frames to spread the drop over, so they are handled
    // here, before the division.
    if (framesDone < 2 || frames - 2 <= 0) return framesDone < 2 ? z + drop : z;
    // With z 0, a drop of 20 and 10 frames, frame 6 gives 20 - 20 * 4 / 8 = 10.
    return (z + drop) - drop * (framesDone - 2) / (frames - 2);
}

int32_t FallDrawZ(int32_t startZ, int32_t endZ, int32_t frame, int32_t frames) {
    if (frame < 2) return startZ;
    if (frames - 2 <= 0) return endZ;
    return startZ + (endZ - startZ) * (frame - 2) / (frames - 2);
}

StepTile MobileStepTile(int32_t x, int32_t y, int32_t z, int32_t prevX, int32_t prevY, int32_t prevZ, int32_t facing,
                        int32_t stepsLeft, int32_t frames) {
    StepTile t;
    if (stepsLeft <= 0) {
        t = {x, y, z, facing & 7, 0};
    } else if (stepsLeft > frames / 2) {
        // With 4 frames, 4 and 3 steps left give the old tile at phases 0 and 1.
        t = {prevX, prevY, prevZ, facing & 7, frames - stepsLeft};
    } else {
        // The second half looks back from the new tile, so the direction is reversed and the phase
        // runs down: 2 and 1 steps left give phases 2 and 1.
        t = {x, y, z, (facing + 4) & 7, stepsLeft};
    }
    return t;
}

StepTile PlayerStepTile(int32_t x, int32_t y, int32_t z, int32_t facing, int32_t frame, bool animating, int32_t destX,
                        int32_t destY, int32_t destZ) {
    // Frames 3 and 4 give phases 1 and 0 on the destination tile, mirroring the approach; frame 2
    // is still the edge of the player's own tile.
    if (frame >= 3 && animating) return {destX, destY, destZ, (facing + 4) & 7, 4 - frame};
    return {x, y, z, facing & 7, frame};
}

int32_t MobileDrawZ(const StepTile& tile, const StandingObject& on, int32_t mobileZ, bool descending, int32_t drop,
                    int32_t stepsLeft, int32_t frames) {
    // The stair rule comes first, so a descending step onto a stair follows the stair's shape.
    if (on.found && (on.tileFlags & kStairFlag))
        return StairDrawZ(tile.direction, StairRiseDirection(on.tileFlags), tile.phase, on.z, on.height);
    if (descending) return DescendingDrawZ(mobileZ, drop, frames - stepsLeft, frames);
    return on.found ? on.topZ : tile.z;
}

int32_t PlayerDrawZ(const StepTile& tile, const StandingObject& on, bool falling, int32_t fallStartZ, int32_t fallEndZ,
                    int32_t frame, int32_t frames) {
    if (on.found && (on.tileFlags & kStairFlag))
        return StairDrawZ(tile.direction, StairRiseDirection(on.tileFlags), tile.phase, on.z, on.height);
    if (falling) return FallDrawZ(fallStartZ, fallEndZ, frame, frames);
    return on.found ? on.topZ : tile.z;
}

// One unit of z moves the view by 4 pixels. At tile (100, 100) with z 0, screen centre y 240 and
// no offset, outY is 4400 - 217 = 4183.
void ScrollPosition(int32_t playerX, int32_t playerY, int32_t drawZ, int32_t mapWidth, int32_t screenCenterX,
                    int32_t screenCenterY, int32_t stepOffsetX, int32_t stepOffsetY, int32_t* outX, int32_t* outY) {
    *outX = (playerX - playerY + mapWidth) * 22 - (screenCenterX - 1) + stepOffsetX;
    *outY = (playerX + playerY) * 22 - drawZ * 4 - (screenCenterY - 23) + stepOffsetY;
}

void ApplyPlayerView(int32_t playerX, int32_t playerY, int32_t drawZ, int32_t stepOffsetX, int32_t stepOffsetY) {
    const int32_t mapWidth = GraphicManager::GetMapWidth();
    int32_t x = 0, y = 0;
    ScrollPosition(playerX, playerY, drawZ, mapWidth, GraphicManager::GetScreenCenterX(),
                   GraphicManager::GetScreenCenterY(), stepOffsetX, stepOffsetY, &x, &y);
    GraphicManager::SetProjection(mapWidth, x, y);
}

}  // namespace ViewPosition
