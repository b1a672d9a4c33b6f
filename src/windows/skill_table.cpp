/*
 * Keeps one load flag that Load sets and Free clears.
 */
#include "windows/skill_table.h"

namespace {
bool gLoaded = false;
}  // namespace

void SkillTable::Load() { gLoaded = true; }
void SkillTable::Free() { gLoaded = false; }
bool SkillTable::IsLoaded() { return gLoaded; }
