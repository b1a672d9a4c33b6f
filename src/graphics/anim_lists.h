// The animation list: world objects whose action animation plays (a mobile swinging,
// casting, bowing, dying) advance one frame per presented frame and leave the list when the
// animation is done.
//
// The list holds draw items in insertion order; each object's animation fields live in the
// object and are reached through ObjectAnimationOf.
#pragma once
#include <cstdint>

class CDrawItem;

// The animation fields of a world object.
struct ObjectAnimation {
    int32_t listFlag = -1;  // -1: not on the animation list
    bool actionActive = false;
    uint16_t frame = 0;
    uint16_t frameCount = 0;
    uint16_t action = 0;
    uint16_t timer = 0;
    uint16_t delay = 0;
    uint16_t backward = 0;
    uint16_t repeat = 0;
    uint16_t repeatCount = 0;
    uint16_t repeatCounter = 0;
    void* sequence = nullptr;  // the attached effect sequence
    bool dying = false;
};

namespace AnimationLists {

// Appends the object unless it is already on the list; sets its list flag.
void AddAnimation(CDrawItem* object);
// Ends the object's animation (see the source). Returns true when the object was dying and
// has been handed to its corpse link.
bool RemoveAnimation(CDrawItem* object, int32_t runFlag);
// Once per drawn frame, before presentation: every object's timer counts up and the objects
// whose timer passed their delay advance one frame.
void StepAnimations();
// Advances one object by one frame (forward, backward, repeating or turning round).
void StepAnimation(CDrawItem* object);

bool IsOnList(const CDrawItem* object);
int32_t Count();
// Empties the list without touching the objects (they may be gone already: shutdown and
// tests); objects still alive keep their list flag.
void Clear();

}  // namespace AnimationLists

// The angle in 1/256 turns, truncated: angle * 128.0 * 0.31831724770174946 (the factor is
// 1 / 3.14152, kept as the missiles have always turned).
int32_t RadiansToTurns256(float angle);
