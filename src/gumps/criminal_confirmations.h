// The two questions the game area asks before an act that may cost the player: a harmful
// target on an innocent or a helpful one on a criminal ("This may flag you criminal!"), and an
// attack on an innocent. Each is a yes/no box; the serial it asks about is kept until answered.
#pragma once
#include <cstdint>

class CGump;

// Yes hands the object to the target handler that was kept when targeting ended; no cancels
// the target request.
void ConfirmCriminalAction(uint32_t serial);
void ConfirmCriminalActionYes(CGump* box);
void ConfirmCriminalActionNo(CGump* box);
// Yes sends the attack request; no only closes the box. Worded by the attack-warning flag.
void ConfirmAttack(uint32_t serial);
void ConfirmAttackYes(CGump* box);
