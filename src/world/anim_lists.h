// The animation list: world objects whose action animation plays (a mobile swinging,
// casting, bowing, dying) advance one frame per presented frame and leave the list when the
// animation is done.
//
// The list holds draw items in insertion order. The animation fields (action active, the
// action's frame, frame count, timer, delay, backward and repeat flags, repeat count and
// counter, the list slot and the dying flag) are the mobile's own; other objects never
// animate here.
#pragma once
#include <cstdint>

class CDrawItem;

namespace AnimationLists {

// Appends the object unless it is already on the list; sets its list flag.
void AddAnimation(CDrawItem* object);
// Ends the object's animation (see the source). Returns true when the object was dying and
// has been handed to its corpse: it is gone then unless `runFlag` keeps it.
bool RemoveAnimation(CDrawItem* object, int32_t runFlag);
// Once per drawn frame, before presentation: every object's timer counts up and the objects
// whose timer passed their delay advance one frame.
void StepAnimations();
// Advances one object by one frame (forward, backward, repeating or turning round).
void StepAnimation(CDrawItem* object);

// Takes a departing object off the list without touching it (its destructor calls this).
void Forget(const CDrawItem* object);
bool IsOnList(const CDrawItem* object);
int32_t Count();
// Empties the list without touching the objects (they may be gone already: shutdown and
// tests); objects still alive keep their list flag.
void Clear();

}  // namespace AnimationLists

// The angle in 1/256 turns, truncated: angle * 128.0 * 0.31831724770174946 (the factor is
// 1 / 3.14152, kept as the missiles have always turned).
int32_t RadiansToTurns256(float angle);
