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
struct Features : public FeatureQuery {
    static inline bool one = false;
    static inline bool two = false;
    bool Available(int feature) override { return (feature == 1 && one) || (feature == 2 && two); }
};

class ScopedWorldTables {
public:
    ScopedWorldTables() {
        Features::one = Features::two = false;
        FeatureQuery::Install(features_);
        BodyConv::Clear();
        BodyTypeTable::Init();
        TileData::Clear();
        AnimDataTable::Reset();
        animCrap::ResetTick();
        SetSeason(kStartSeason);
    }
    ~ScopedWorldTables() {
        FeatureQuery::Uninstall();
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

private:
    Features features_;
};

}  // namespace worldtest
