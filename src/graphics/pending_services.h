// FIXME: what the frame composition, the frame driver, the display and the mobile drawing
// need from parts of the program that are not built yet. Every entry is a stand-in with the
// least body its callers need, kept in one place so each can be swapped for the real service
// in one edit; tests set the values directly. Replace each with its owner once it lands:
//   MouseManager / CGumpManager / DrawAllGumps / CreateGumpDC          -> gump layer
//   effect sequences attached to objects                              -> CSequence
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/screen_rect.h"

class CDrawItem;

namespace pendingsvc {

struct Services {
    // ---- MapManager ----
    // Tests may put ground of their own in place of the map's corner heights of cell (x, y):
    // top (x, y), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
    std::function<void(int32_t x, int32_t y, int8_t z[4])> cornerHeights;


    // ---- gump layer (the pointer comes from the mouse manager, the world place under it
    // from its land picking) ----
    // Tests may watch the gump pass here. Unset: CGumpManager::DrawAllGumps (only presenting
    // while the gump manager is not running).
    std::function<void(const ScreenRect& rect, int32_t flag)> drawAllGumps;
    // Whether the frame composes the world: on the login screens there is none to compose and
    // the gumps are drawn over the cleared back buffer. Unset: always (the renderer's tests).
    std::function<bool()> worldShown;
    // Tests may watch the re-making of the back buffer here. Unset: CGumpManager::CreateGumpDC.
    std::function<void()> createGumpDC;

    // ---- network ----
    // Set by tests; the running program has its main game connection (made at start-up and
    // after every disconnect, connected or not), which counts as well.
    bool haveGameConnection = false;
    int32_t deathStatusSent = 0;

    // ---- data cache ----
    // Tests put a recorder in place of CDHDCache::AddVersionedItem (index file, data file, id,
    // extra, data, length); unset: the data cache itself.
    std::function<void(int32_t indexFile, int32_t dataFile, int32_t id, int32_t extra, const uint8_t* data,
                       int32_t length)>
        addVersionedItem;

    // ---- world objects ----
    // Highlight state the mobile drawing reads: the game area's mouse-over mobile (CMapGump)
    // and the serial set of the current game connection (CApp connections).
    uint32_t mouseOverMobileSerial = 0;
    std::function<bool(uint32_t serial)> inConnectionSerialSet;
};

Services& Get();
void Reset();

// The calls, through the design's names; each uses the values above.
namespace MapManager {
// The world model's corner heights (world/map_manager.h), or the test's ground when set.
void GetTileCornerHeights(int32_t x, int32_t y, int8_t z[4]);
}  // namespace MapManager

// The placement preview (graphics/multi_preview.h) while it holds a set; placed at the tile
// under the mouse when the mouse is over the game area.
bool PreviewActive();
void PreviewPlaceAtMouse();
void PreviewDeleteAll();

void DrawAllGumps(const ScreenRect& rect, int32_t flag);
bool WorldShown();
void CreateGumpDC();

bool HaveGameConnection();
void SendDeathStatus(int32_t value);

void AddVersionedItem(int32_t indexFile, int32_t dataFile, int32_t id, int32_t extra, const uint8_t* data,
                      int32_t length);

// The current game connection's serial set (the test's set when given).
bool InConnectionSerialSet(uint32_t serial);
// The game area's mouse-over mobile (the test's serial when given).
uint32_t MouseOverMobileSerial();

}  // namespace pendingsvc
