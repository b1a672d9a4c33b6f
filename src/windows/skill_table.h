// SkillTable: the skill names, loaded at start-up.
// FIXME: only the load and the release exist so far; reading the skill names comes with the
// character windows.
#pragma once

class SkillTable {
public:
    static void Load();
    static void Free();
    static bool IsLoaded();
};
