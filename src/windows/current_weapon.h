// The player's current weapon, rechecked once per world step.
// FIXME: nothing is checked yet; the weapon special abilities come with the character windows.
#pragma once

void UpdateCurrentWeapon();
