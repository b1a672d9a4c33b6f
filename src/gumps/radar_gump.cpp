/*
 * Draws the land, statics and multi parts around the player as a small map turned by 45 degrees
 * inside a frame picture. Rebuild decides whether a new picture is due and records the position,
 * light and facet it is for; BuildMap then fills the upright mapImage from them, with heights
 * settling what lies on top, and TurnMap copies it into the frame. BlinkPlayer toggles the centre
 * pixel between ticks. One radar is current at a time, held in g_radar, and the static functions
 * act on it.
 */
#include "gumps/radar_gump.h"

#include <cstring>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/file_manager.h"
#include "core/main_window_ops.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "world/light.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "platform/clock.h"
#include "world/art_table.h"
#include "world/map_data.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// The current radar. A new one deletes and replaces it in the constructor, and the destructor
// clears it if it still points to the radar being destroyed.
GumpRef<CRadarGump> g_radar;
int32_t g_rebuildRequests = 0;

// Non-negative remainder: tiles left of or above the facet's origin wrap to its far side.
int32_t Wrap(int32_t v, int32_t m) {
    // A size of 0 or less gives 0 instead of a division by zero. In C++ the remainder keeps the
    // sign of v, so -3 by 100 gives -3 and is lifted to 97.
    if (m <= 0) return 0;
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

uint16_t RemapArt(uint16_t id) { return RemapId(ArtTableId::Art, id); }

// A frame larger than this is no radar anyone drew; it would only cost memory.
constexpr int32_t kLargestFrame = 2048;

}  // namespace

CRadarGump::CRadarGump(int32_t px, int32_t py, int32_t art) {
    nameTag = "radar gump";
    x = normalX = px;
    y = normalY = py;
    frameArt = art;
    // The darkest grey, one step of each channel, in the screen's format: 0x0421 in 555 becomes
    // 0x0841 in 565. Frame pixels of exactly this value are the window through which TurnMap shows
    // the map, so it must match what DrawFrameArt produces.
    keyColour = PixelFormat::Is565() ? uint16_t(0x0841) : uint16_t(0x0421);
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // The lower bound keeps mapW and mapH at 1 or more even when the art has no size.
    width = stride = std::clamp(w, 2, kLargestFrame);
    height = std::clamp(h, 2, kLargestFrame);
    // Half the frame's size is enough, since turning spreads the map: a step along a row goes one
    // pixel right and one down, and each row is drawn twice.
    mapW = width / 2;
    mapH = height / 2;
    minimizedWidth = 40;
    minimizedHeight = 20;
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "radar turned");
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "radar frame1");
    if (uint16_t* px1 = PixelBlockPixels(frames[1]))
        std::fill(px1, px1 + size_t(minimizedWidth) * size_t(minimizedHeight), keyColour);
    mapImage.assign(size_t(mapW) * size_t(mapH), 0);
    heights.assign(size_t(mapW) * size_t(mapH), 0);
    DrawFrameArt();
    LoadColours();
    // Deleting the old radar clears g_radar through its destructor; this one takes the place
    // afterwards.
    if (g_radar != nullptr && g_radar != this && CGump::IsAlive(g_radar)) delete g_radar;
    g_radar = this;
    // built is still false, so this draws at once without waiting for the interval. The frame art
    // and the colours must be ready by now.
    Rebuild();
}

CRadarGump::~CRadarGump() {
    if (g_radar == this) g_radar = nullptr;
    if (frames != nullptr) {
        FreePixelBlock(frames[0], "radar turned");
        FreePixelBlock(frames[1], "radar frame1");
        frames[0] = frames[1] = nullptr;
    }
}

CRadarGump* CRadarGump::Open() { return CGump::IsAlive(g_radar) ? g_radar : nullptr; }

int32_t CRadarGump::RebuildRequests() { return g_rebuildRequests; }

void CRadarGump::RebuildOpen() {
    // Counts the requests themselves, even when no radar is open or Rebuild finds nothing to do.
    ++g_rebuildRequests;
    if (CRadarGump* r = Open()) r->Rebuild();
}

void CRadarGump::TickOpen() {
    if (CRadarGump* r = Open()) {
        r->Update();
        r->BlinkPlayer();
    }
}

void CRadarGump::CloseOpen() {
    if (CRadarGump* r = Open()) delete r;
    g_radar = nullptr;
}

void CRadarGump::ColoursFromBytes(const uint8_t* data, size_t size, std::vector<uint16_t>& table) {
    // All 65536 colours start at 0: copied in from a zero table in one block, not set one by one.
    static const std::array<uint16_t, size_t(kColourCount)> kNone{};
    table.assign(kNone.begin(), kNone.end());
    if (data == nullptr) return;
    const size_t count = std::min(size / 2, table.size());
    // Colours are stored low byte first: 0x34 0x12 becomes 0x1234. An odd last byte and anything
    // past the table's end are ignored.
    for (size_t i = 0; i < count; ++i) table[i] = uint16_t(data[i * 2] | (data[i * 2 + 1] << 8));
}

void CRadarGump::LoadColours() {
    // The table is the install's, the same for every radar: it is read when the first radar
    // of a file-manager start opens and shared by the radars after it (the desktop can open
    // and close the radar many times, and the table is 128 KB). Without the file (or with a
    // short one) the missing colours stay 0, which the finishing turns into the darkest
    // visible pixel: the radar opens, dark where nothing is known.
    static std::vector<uint16_t> table;
    static uint32_t readAtStart = 0;
    // A new start of the file manager makes the table stale, and while it is not started the table
    // is never taken as present.
    const bool present = FileManager::isStarted() && !table.empty() && readAtStart == FileManager::startCount();
    if (!present) {
        uint8_t* bytes = nullptr;
        const int32_t size = FileManager::exists("radarcol.mul") ? FileManager::load("radarcol.mul", &bytes) : 0;
        if (size <= 0) QXReport::warning("CRadarGump::CRadarGump: cannot read \"radarcol.mul\"\n");
        ColoursFromBytes(bytes, size_t(std::max(size, 0)), table);
        delete[] bytes;
        readAtStart = FileManager::startCount();
    }
    // The radar borrows the static table and must not free it. A later reload refills the same
    // vector, so the pointer stays good.
    colours = &table;
}

void CRadarGump::DrawFrameArt() {
    uint16_t* px = PixelBlockPixels(frames != nullptr ? frames[0] : nullptr);
    if (px == nullptr) return;
    const size_t n = size_t(width) * size_t(height);
    std::memset(px, 0, sizeof(uint16_t) * n);
    DrawGumpArt(&SpanCopy, frameArt, 0, 0, px, width, height);
    // The art is in 555. Pixels at 0 are skipped because 0 marks the places outside the frame,
    // which HitTest relies on.
    if (PixelFormat::Is565())
        for (size_t i = 0; i < n; ++i)
            if (px[i] != 0) px[i] = PixelFormat::To565(px[i]);
}

const uint16_t* CRadarGump::TurnedPixels() const { return frames != nullptr ? PixelBlockPixels(frames[0]) : nullptr; }

uint16_t CRadarGump::FinishColour(uint16_t c, int32_t light) {
    if (c == 0x7fff) c = GraphicManager::RGBToPixel(243, 243, 243);
    if (light > 0) {
        // A higher light level means darker: level 8 keeps 24 of 32 parts, so a channel at 31
        // falls to 23, and 32 or more gives black.
        const int32_t keep = 32 - std::min(light, 32);
        const int32_t r = ((c >> 10) & 31) * keep / 32, g = ((c >> 5) & 31) * keep / 32, b = (c & 31) * keep / 32;
        c = uint16_t((r << 10) | (g << 5) | b);
    }
    if (PixelFormat::Is565()) c = PixelFormat::To565(c);
    // The lowest bit is set so that no map pixel is 0, which would make a hole in the radar for
    // HitTest.
    return uint16_t(c | 1);
}

uint16_t CRadarGump::StaticColour(uint16_t graphic, uint16_t hue) const {
    // Item colours follow the land colours in the same table. The id is masked again after
    // remapping to keep the index inside the item part.
    const uint16_t entry = (*colours)[size_t(kItemColours + (RemapArt(uint16_t(graphic & 0x3fff)) & 0x3fff))];
    if (hue == 0) return entry;
    // A hue replaces the colour by one from its own ramp, chosen by the low four bits: an entry
    // ending in 0xA takes colour 15. Hue numbers start at 1, the hue table at 0.
    return HueManager::GetEntry(int32_t(hue & 0x3fff) - 1).colors[5 + (entry & 0x0f)];
}

void CRadarGump::Rebuild() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const int32_t px = player != nullptr ? player->x : 0;
    const int32_t py = player != nullptr ? player->y : 0;
    const int32_t light = LightMap::GetOverallLevel();
    const int32_t facet = MapManager::isStarted() ? MapManager::GetFacet() : 0;
    // The last values are stored only after both checks pass. A change that comes too soon thus
    // still counts as a change when Update calls again after the interval.
    if (built && px == lastX && py == lastY && light == lastLight && facet == lastFacet) return;
    const uint32_t now = qxp::TickCount();
    // Walking changes the position every step; the picture follows at most twice a second.
    if (built && qxp::TickElapsed(now, lastBuildTick) < kRebuildInterval) return;
    built = true;
    lastX = px;
    lastY = py;
    lastLight = light;
    lastFacet = facet;
    // Reads lastX, lastY and lastLight rather than the player's position, so they must be set
    // before this.
    BuildMap();
    lastBuildTick = now;
    ++builds;
    TurnMap();
}

void CRadarGump::Update() {
    if (qxp::TickElapsed(qxp::TickCount(), lastBuildTick) >= kRebuildInterval) Rebuild();
}

void CRadarGump::BuildMap() {
    std::fill(heights.begin(), heights.end(), uint8_t(0));
    std::fill(mapImage.begin(), mapImage.end(), uint16_t(0));
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // The personal light is taken out of the overall level. A negative result, or a dead player,
    // gives the undimmed map.
    int32_t light = lastLight - WorldLists::personalLightSum;
    if (light < 0 || (player != nullptr && player->IsDead())) light = 0;
    const bool haveMap = MapManager::isStarted();
    const int32_t wrapW = haveMap ? MapManager::GetRWRAP() : 0;
    const int32_t wrapH = haveMap ? MapManager::GetBWRAP() : 0;
    const int32_t mapWidth = haveMap ? MapManager::GetMapWidth() : 0;
    const int32_t mapHeight = haveMap ? MapManager::GetMapHeight() : 0;
    // The facet has two sides, split at wrapW. Left of it the map wraps: with wrapW 5120, tile -3
    // shows tile 5117. From wrapW on nothing wraps, and tiles across the split count as outside.
    const bool wrapping = lastX < wrapW;
    const int32_t left = lastX - mapW / 2, top = lastY - mapH / 2;

    // Land.
    MapBlock block;
    // Remembers the last block, so neighbouring cells of one block share a single load. -1 matches
    // no real block and forces the first one.
    int32_t blockNumber = -1;
    bool blockOk = false;
    uint16_t id = 0;
    int8_t z = 0;
    for (int32_t j = 0; j < mapH; ++j) {
        for (int32_t i = 0; i < mapW; ++i) {
            int32_t tx = left + i, ty = top + j;
            const size_t cell = size_t(j) * size_t(mapW) + size_t(i);
            bool outside = !haveMap;
            if (!outside && !wrapping) {
                outside = tx < wrapW || tx >= mapWidth || ty < 0 || ty >= mapHeight;
            } else if (!outside) {
                tx = Wrap(tx, wrapW);
                ty = Wrap(ty, wrapH);
                outside = tx >= mapWidth || ty >= mapHeight;
            }
            if (outside) {
                mapImage[cell] = keyColour;
                // 128 is the stored form of z 0.
                heights[cell] = 128;
                continue;
            }
            const int32_t number = MapBlockNumber(tx, ty, mapHeight);
            if (number != blockNumber) {
                blockNumber = number;
                blockOk = MapManager::GetMapBlock(number, block);
            }
            // A block that is not there keeps the previous cell's land.
            if (blockOk) {
                const MapCell& c = block.cells[MapCellNumber(tx, ty)];
                id = RemapArt(c.graphic);
                z = c.z;
            }
            // Shifts z from -128..127 to 0..255 so it fits the byte: z -5 is stored as 123.
            heights[cell] = uint8_t(int32_t(z) + 128);
            // Land ids that would reach into the item colours, and id 2, show as keyColour instead
            // of a looked-up colour.
            mapImage[cell] = (id >= kItemColours || id == 2) ? keyColour : FinishColour((*colours)[size_t(id)], light);
        }
    }
    if (!haveMap) return;

    auto plot = [&](int32_t tx, int32_t ty, int32_t tz, uint16_t graphic, uint16_t hue) {
        const int32_t i = tx - left, j = ty - top;
        if (i < 0 || j < 0 || i >= mapW || j >= mapH) return;
        const size_t cell = size_t(j) * size_t(mapW) + size_t(i);
        // heights works as a depth buffer. Over land at z 10, stored as 138, a static at z 5 is
        // hidden while one at z 10 is drawn; at equal height the later one wins, so the order of
        // land, statics and multi parts matters.
        if (tz + 128 < heights[cell]) return;
        heights[cell] = uint8_t(std::clamp(tz + 128, 0, 255));
        mapImage[cell] = FinishColour(StaticColour(graphic, hue), light);
    };

    // Statics, from the blocks under the window on the player's side of the wrap width.
    const int32_t blocksAcross = MapManager::GetBlocksAcross(), blocksDown = MapManager::GetBlocksDown();
    const bool beyond = lastX >= wrapW;
    const int32_t bx0 = std::max(left / 8, 0), by0 = std::max(top / 8, 0);
    const int32_t bx1 = std::min(left / 8 + mapW / 8, blocksAcross - 1),
                  by1 = std::min(top / 8 + mapH / 8, blocksDown - 1);
    for (int32_t bx = bx0; bx <= bx1; ++bx) {
        // Skips blocks across the split from the player, matching the rule used for the land.
        if ((bx * 8 >= wrapW) != beyond) continue;
        for (int32_t by = by0; by <= by1; ++by) {
            int32_t length = 0, extra = 0;
            // Blocks are numbered down the columns: with 512 blocks down, column 3 and row 10 is
            // block 1546.
            const uint8_t* recs = MapManager::GetStaticBlock(bx * blocksDown + by, &length, &extra);
            if (recs == nullptr) continue;
            // Stops before an incomplete record at the end, so the byte reads below stay within
            // length.
            for (int32_t k = 0; k + int32_t(StaticRecord::kSize) <= length; k += int32_t(StaticRecord::kSize)) {
                const uint8_t* r = recs + k;
                const uint16_t graphic = uint16_t(r[0] | (r[1] << 8));
                const uint16_t hue = uint16_t(r[5] | (r[6] << 8));
                // The record holds the tile's place inside its block, 0 to 7 each way, and a
                // signed z. Blocks may reach past the window, and plot drops those tiles.
                plot(bx * 8 + (r[2] & 7), by * 8 + (r[3] & 7), int8_t(r[4]), graphic, hue);
            }
        }
    }
    // House and boat parts, by the same rule.
    for (CObj* o = WorldLists::multiComponents.head; o != nullptr; o = o->multiNext)
        plot(o->x, o->y, o->z, o->graphic, o->hue);
}

void CRadarGump::TurnMap() {
    // The previous picture has overwritten the keyColour pixels, so the frame must be drawn
    // afresh. That also wipes the player's marker, hence savedCentre is reset.
    DrawFrameArt();
    savedCentre = 0;
    uint16_t* img = PixelBlockPixels(frames != nullptr ? frames[0] : nullptr);
    if (img != nullptr) {
        const int32_t s0 = width / 2 - 1;
        const int32_t passes = std::min(2 * mapH, height);
        for (int32_t p = 0; p < passes; ++p) {
            const int32_t m = p / 2;
            // Row m runs down to the right from a start that moves left by one per row. One pass
            // would reach just every second pixel, so the odd pass repeats the row one pixel
            // lower: with width 200, row 10 and column 5 fill (94,15) and (94,16).
            const int32_t x0 = s0 - m, y0 = m + (p & 1);
            for (int32_t k = 1; k < mapW; ++k) {
                const int32_t tx = x0 + k, ty = y0 + k;
                if (tx < 0 || ty < 0 || tx >= width || ty >= height) break;
                uint16_t& dst = img[size_t(ty) * size_t(width) + size_t(tx)];
                // Only keyColour pixels take the map, so the frame's border and the empty corners
                // stay as drawn.
                if (dst == keyColour) dst = mapImage[size_t(m) * size_t(mapW) + size_t(k)];
            }
        }
    }
    // Past the limit on purpose, so the marker appears at once with the new picture.
    blinkCounter = 100;
    BlinkPlayer();
}

void CRadarGump::BlinkPlayer() {
    // Four calls pass and the fifth toggles the pixel.
    if (++blinkCounter <= 4) return;
    blinkCounter = 0;
    uint16_t* img = PixelBlockPixels(frames != nullptr ? frames[0] : nullptr);
    if (img == nullptr) return;
    uint16_t& centre = img[size_t(height / 2) * size_t(width) + size_t(width / 2)];
    if (savedCentre == 0) {
        // savedCentre doubles as the state: 0 means the map pixel is showing. A real pixel of 0 is
        // therefore saved as 1, or the marker would not be taken away again.
        savedCentre = centre != 0 ? centre : 1;
        centre = PixelFormat::Is565() ? uint16_t(0xffff) : uint16_t(0x7fff);
    } else {
        centre = savedCentre;
        savedCentre = 0;
    }
}

void CRadarGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameBlock(this, frames != nullptr ? frames[minimized ? 1 : 0] : nullptr, clip);
}

bool CRadarGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr && frameCount > 1 ? frames[minimized ? 1 : 0] : CurrentFrameBlock();
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    // Empty pixels around the frame do not count as the radar. The minimised frame is filled with
    // keyColour, so it is hit everywhere.
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CRadarGump::OnLButtonDown(int32_t px, int32_t py) {
    SharedPressDown(this, press, px, py);
    longPress = false;
}

void CRadarGump::HandleMouseIdle() {
    if (press.clickState != 1) return;
    SharedPressIdle(press);
    // A press that has become a drag by waiting must not act as a click when it is released.
    if (press.dragging) longPress = true;
}

void CRadarGump::HandleMouseDrag(int32_t px, int32_t py) {
    ::ResetGameCursor(0);
    if (!press.mouseDown) return;
    // Moving more than 4 pixels either way turns the press into a drag and cancels the pending
    // double click; smaller jitter does not.
    if (press.clickState == 1 && (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4)) {
        press.clickState = 0;
        longPress = true;
    }
    // Some of the radar always stays within reach: 160 pixels of it inside the window.
    const int32_t W = WindowWidth(), H = WindowHeight();
    // Moves by the pointer's distance from the pressed point. A radar 200 wide in a window 800
    // wide may have its left edge from -40 to 640.
    int32_t nx = x + px - press.pressX, ny = y + py - press.pressY;
    nx = std::max(nx, 160 - width);
    ny = std::max(ny, 160 - height);
    nx = std::min(nx, W - 160);
    ny = std::min(ny, H - 160);
    MoveTo(nx, ny, true, false);
}

void CRadarGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    MouseManager::ReleaseCaptureOf(this);
    // The end of a drag or long press just clears the state. Otherwise a second press counts as a
    // double click, and a single one stays pending in clickState.
    if (longPress) {
        longPress = false;
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        // Cleared before the call below, since this object may be gone when it returns.
        press.clickState = 0;
        // Swaps the radar for the other size (this window goes).
        CGumpManager::OpenGump(nullptr, kLargeArt, nullptr, false, false);
    }
}

void CRadarGump::OnRButtonUp(int32_t, int32_t) {
    // The capture is given up first so that it does not point to a deleted gump; nothing may
    // follow the delete.
    MouseManager::SetCapture(nullptr);
    delete this;
}
