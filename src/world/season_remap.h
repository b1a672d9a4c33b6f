// The season (0 to 4, 1 at start-up) and the graphic changes it brings: some land tiles
// turn to snow in season 3, and some statics change in seasons 0, 2 and 4. A change of
// season takes effect for land and statics made afterwards.
#pragma once
#include <cstdint>

constexpr int kStartSeason = 1;

int GetSeason();
// Stores the season as given; values other than 0..4 change nothing in the remaps.
void SetSeason(int season);

// Land graphic in the current season; ids outside 0..16383 are returned unchanged.
int SeasonRemap(int landGraphic);
// Static graphic in the current season.
int StaticSeasonRemap(int graphic);
