// Animation selection: which animation record and which frame of it show a mobile, a piece
// of its equipment or a corpse, from the body (or equipment animation id), the direction,
// the movement state or the action playing, and the frame counter.
//
// Record layouts (record = base + body offset x records per body + action x 5 + direction
// index):
//   monster  base 0,      body offset body,        22 actions, 110 records per body
//   animal   base 22000,  body offset body - 200,  13 actions,  65 records per body
//   human    base 35000,  body offset body - 400,  35 actions, 175 records per body
// Direction index of directions 0..7: 3, 2, 1, 0, 1, 2, 3, 4; directions 0, 1 and 2 are drawn
// mirrored.
#pragma once
#include <cstdint>

#include "graphics/anim_frames.h"

// Stored direction index of direction 0..7 (any value is taken modulo 8).
int32_t AnimDirectionIndex(int32_t direction);
// Directions 0, 1 and 2 use the frames of 6, 5 and 4 flipped.
AnimMirror AnimMirrorOf(int32_t direction);

// What the choice of the movement group needs to know about the mobile being drawn. The
// mobile drawing fills it from the mobile and its layer items; a null pointer stands for a
// mobile with none of these (not moving, no items, not mounted).
struct MobileAnimFacts {
    int32_t ownBody = 0;    // the mobile's own body (not the equipment id being drawn)
    bool moving = false;    // it has steps to walk (else it stands)
    bool hasMount = false;  // an item in layer 25
    bool warMode = false;
    bool dead = false;
    int32_t layer1Anim = -1;         // tile data animation id of the layer-1 item; -1: none
    int32_t layer2Anim = -1;         // of the layer-2 item; -1: none
    bool layer2LightSource = false;  // the layer-2 item's tile data has the light-source flag
};

// Lists of tile data animation ids of weapons in the hand layers.
bool IsTwoHandedCarryAnim(int32_t animId);
bool IsWarStanceAnim(int32_t animId);

struct AnimSelection {
    int32_t body = 0;     // the body actually used (after remap and file set)
    int32_t fileSet = 0;  // 0 base files, 1 and 2 the optional sets
    int32_t record = 0;
    int32_t frame = 0;
};

// The record and frame of `body` facing `direction`. `actionFrame` is -1 while no action
// plays (the mobile walks or stands); `action` is the mobile's stored action, rewritten with
// the movement group or the mapped action as the selection decides; `actionOffset` is its
// repeat counter. Body 0 gives record 0, frame 0 and body 0.
AnimSelection SelectMobileAnimation(int32_t body, int32_t direction, int32_t frameCounter, int32_t actionFrame,
                                    int32_t* action, int32_t actionOffset, bool running, const MobileAnimFacts* mobile);

// The death frame of a corpse of `body`; bit 7 of `direction` is the fall variant.
AnimSelection SelectCorpseAnimation(int32_t body, int32_t direction);

// The animation set and body offset pieces, for the seated figure and the tests: the body
// after the body (or corpse) remap, and its file set entry.
struct RemappedBody {
    int32_t body = 0;        // after the remap: kind and set tests use it
    int32_t givenKind = -1;  // the kind of the body as given when the remap changed the kind, else -1
    int32_t recordBody = 0;  // the set entry (or the body) that the record number is built from
    int32_t fileSet = 0;
};
enum class BodyRemapTable { Body, Corpse };
RemappedBody RemapAnimBody(int32_t body, BodyRemapTable table);
