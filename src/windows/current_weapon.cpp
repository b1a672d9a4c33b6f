/*
 * Supplies an empty body, so a call changes no state.
 */
#include "windows/current_weapon.h"

void UpdateCurrentWeapon() {}
