// Small fixtures for the world table tests: each puts a module-wide table back the way
// start-up leaves it when the test ends.
#pragma once
#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/season_remap.h"
#include "world/tile_data.h"

namespace worldtest {

// Features the test switches on; the feature query reads them.
struct Features {
    static inline bool one = false;
    static inline bool two = false;
    static bool Query(int feature) { return (feature == 1 && one) || (feature == 2 && two); }
};

class ScopedWorldTables {
public:
    ScopedWorldTables() {
        Features::one = Features::two = false;
        SetFeatureQuery(&Features::Query);
        BodyConv::Clear();
        BodyTypeTable::Init();
        TileData::Clear();
        AnimDataTable::Reset();
        animCrap::ResetTick();
        SetSeason(kStartSeason);
    }
    ~ScopedWorldTables() {
        SetFeatureQuery(nullptr);
        BodyConv::Clear();
        BodyTypeTable::Reset();
        TileData::Clear();
        AnimDataTable::Reset();
        animCrap::ResetTick();
        SetSeason(kStartSeason);
        FreeArtTables();
        SetArtTableProbes(nullptr, nullptr);
    }
    ScopedWorldTables(const ScopedWorldTables&) = delete;
    ScopedWorldTables& operator=(const ScopedWorldTables&) = delete;
};

}  // namespace worldtest
