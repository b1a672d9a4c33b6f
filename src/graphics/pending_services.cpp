// FIXME: stand-ins for services of parts not built yet; see pending_services.h.
#include "graphics/pending_services.h"

#include "core/data_cache.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/multi_preview.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/shard_connection.h"
#include "world/house_design.h"
#include "world/map_manager.h"

namespace pendingsvc {

namespace {
// Holds the overrides that the functions below consult before the real managers; a member left
// unset lets the call through.
Services g_services;
}

Services& Get() { return g_services; }
// Assigning a fresh value clears every override together with the count of death statuses.
void Reset() { g_services = Services{}; }

namespace MapManager {
// Fills the caller's four heights from the override alone when one is set, otherwise by copying
// them out of the map manager's array.
void GetTileCornerHeights(int32_t x, int32_t y, int8_t z[4]) {
    if (g_services.cornerHeights) {
        g_services.cornerHeights(x, y, z);
        return;
    }
    const int8_t* corners = ::MapManager::GetTileCornerHeights(x, y);
    for (int i = 0; i < 4; ++i) z[i] = corners[i];
}
}  // namespace MapManager

bool PreviewActive() {
    const CMultiPreview* preview = CMultiPreview::Instance();
    return preview && preview->HasSet();
}

// Moves the preview piece to the tile under the mouse, and leaves it where it was when there is no
// preview, the topmost hit is not the map gump, or the tool places nothing.
void PreviewPlaceAtMouse() {
    CMultiPreview* preview = CMultiPreview::Instance();
    if (!preview) return;
    CGump* under = CGumpManager::GetMouseonGump();
    if (under == nullptr || !under->IsMapGump()) return;
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    const int32_t tool = HouseDesign::GetTool();
    if (tool == kHouseToolPlace || tool == kHouseToolWall || tool == kHouseToolStairs || tool == kHouseToolStairPiece) {
        // The placing tools look up the tile from a position relative to the game area, with y
        // shifted by the floor's pixel offset; with no tool chosen the mouse position is used as
        // it is.
        mx -= GameAreaOffsetX();
        my = my - GameAreaOffsetY() + HouseDesign::GetFloorPixelOffset();
    } else if (tool != kHouseToolNone) {
        return;  // the other design tools show no piece
    }
    int32_t tx = 0, ty = 0;
    MouseManager::GetWorldPositionAt(mx, my, tx, ty);
    // A negative tile coordinate is not a place on the map, so the piece keeps its last position.
    if (tx >= 0 && ty >= 0) preview->PlaceAt(tx, ty);
}

void PreviewDeleteAll() { CMultiPreview::DeleteAll(); }

// Tries the override, then the gump manager once it has started; before that it presents the back
// buffer itself, so the frame still reaches the screen.
void DrawAllGumps(const ScreenRect& rect, int32_t flag) {
    if (g_services.drawAllGumps)
        g_services.drawAllGumps(rect, flag);
    else if (CGumpManager::IsStarted())
        CGumpManager::DrawAllGumps(rect, flag != 0);
    else
        PresentBackBuffer();
}

// Without an override the world counts as shown.
bool WorldShown() { return g_services.worldShown ? g_services.worldShown() : true; }

void CreateGumpDC() {
    if (g_services.createGumpDC)
        g_services.createGumpDC();
    else
        CGumpManager::CreateGumpDC();
}


bool HaveGameConnection() { return g_services.haveGameConnection || Net().mainConnection != nullptr; }
void SendDeathStatus(int32_t value) {
    // Counted before the connection test, so a call under the override registers even when no
    // packet can go out.
    if (g_services.haveGameConnection) ++g_services.deathStatusSent;
    if (Net().mainConnection == nullptr) return;
    PacketBuffer msg;
    BuildDeathStatus(msg, static_cast<uint8_t>(value));
    SendPacket(msg);
}

void AddVersionedItem(int32_t indexFile, int32_t dataFile, int32_t id, int32_t extra, const uint8_t* data,
                      int32_t length) {
    if (g_services.addVersionedItem) {
        g_services.addVersionedItem(indexFile, dataFile, id, extra, data, length);
        return;
    }
    // Until the cache is initialised the item is dropped without a report.
    if (CDHDCache::isInitialised()) CDHDCache::AddVersionedItem(indexFile, dataFile, id, extra, data, length);
}

bool InConnectionSerialSet(uint32_t serial) {
    if (g_services.inConnectionSerialSet) return g_services.inConnectionSerialSet(serial);
    const ShardConnection* record = Net().current;
    return record != nullptr && record->semiVisible.count(serial) != 0;
}

uint32_t MouseOverMobileSerial() {
    // Zero means no override here, so it falls through to the map gump's hovered mobile.
    if (g_services.mouseOverMobileSerial != 0) return g_services.mouseOverMobileSerial;
    const CMapGump* area = CMapGump::Instance();
    return area ? area->HoveredMobileSerial() : 0;
}

}  // namespace pendingsvc
