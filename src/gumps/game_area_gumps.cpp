/*
 * Builds the four border strips around the game area and the arrow that points from the player to
 * a map location. Dragging a strip changes the game area offset within the window, and Layout
 * places the strips just outside the area's edges. The arrow moves, turns and pulses in Update,
 * and reports its clicks through a replaceable sender. The strips register themselves in Edges,
 * which Strip, RefreshAll and CreateGameAreaEdgeGumps share.
 */
#include "gumps/game_area_gumps.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/qx_report.h"
#include "core/session_view.h"
#include "graphics/dirty_rects.h"
#include "graphics/graphic_tables.h"
#include "graphics/hue_manager.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

struct EdgeState {
    GumpRef<GameAreaEdgeGump> strips[4] = {};
};
// The static is built on first use, so it does not depend on the order in which other globals are
// initialised.
EdgeState& Edges() {
    static EdgeState s;
    return s;
}

// The player's tile; (0, 0) while there is no player.
void PlayerTileOfWorld(int32_t* x, int32_t* y) {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    *x = player ? player->x : 0;
    *y = player ? player->y : 0;
}

// 0xBF sub-command 7: which button clicked the pointer.
void SendPointerGumpClick(uint8_t button) {
    PacketBuffer msg;
    PacketBegin(msg, 0xBF);
    PacketWriteWord(msg, 7);
    PacketWriteByte(msg, button);
    SendPacket(msg);
}

// The sender is never null, because SetClickSender puts the default back in place of null; the
// click handlers call it unchecked.
struct PointerState {
    CPointerGump::ClickSender clickSender = &SendPointerGumpClick;
};
PointerState& Pointer() {
    static PointerState s;
    return s;
}

// Lays gump art `art` into the block from (0, 0) every `step` pixels along x (or y), the
// last piece clipped to the block.
void Tile(uint16_t* block, int32_t width, int32_t height, int32_t art, bool alongX) {
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(art, aw, ah);
    uint16_t* pixels = PixelBlockPixels(block);
    // An art size of 0 must stop here, or the step would be 0 and the loop below would never end.
    if (!pixels || aw <= 0 || ah <= 0) return;
    const int32_t step = alongX ? aw : ah;
    // With a width of 100 and art 40 wide, pieces start at 0, 40 and 80, and the last keeps 20
    // columns.
    for (int32_t at = 0; at < (alongX ? width : height); at += step) {
        for (int32_t y = 0; y < ah; ++y) {
            for (int32_t x = 0; x < aw; ++x) {
                const int32_t tx = alongX ? at + x : x, ty = alongX ? y : at + y;
                if (tx >= width || ty >= height) continue;
                pixels[size_t(ty) * size_t(width) + size_t(tx)] = GetGumpArtPixel(art, x, y);
            }
        }
    }
}

}  // namespace

GameAreaEdgeGump::GameAreaEdgeGump(int32_t whichStrip) {
    QXReport::message("GameAreaEdgeGump::GameAreaEdgeGump(int which): begin.\n");
    nameTag = "GameAreaEdgeGump";
    which = whichStrip;
    AllocFrameTable(1);
    Layout(whichStrip);
    // Only strips 0 to 3 are registered, so Strip and RefreshAll do not see one made with another
    // number.
    if (whichStrip >= 0 && whichStrip < 4) Edges().strips[whichStrip] = this;
    CGumpManager::AddGump(this, nullptr, 1);
}

// Emptying the slot lets CreateGameAreaEdgeGumps build this strip again.
GameAreaEdgeGump::~GameAreaEdgeGump() {
    for (GumpRef<GameAreaEdgeGump>& s : Edges().strips)
        if (s == this) s = nullptr;
}

GameAreaEdgeGump* GameAreaEdgeGump::Strip(int32_t whichStrip) {
    return whichStrip >= 0 && whichStrip < 4 ? Edges().strips[whichStrip] : nullptr;
}

void GameAreaEdgeGump::Layout(int32_t whichStrip) {
    int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    GetGumpArtSize(kHorizontalArt, w0, h0);
    GetGumpArtSize(kVerticalArt, w1, h1);
    const int32_t W = GraphicManager::GetScreenWidth(), H = GraphicManager::GetScreenHeight();
    const bool horizontal = whichStrip == kTop || whichStrip == kBottom;
    // The top and bottom strips also cover the corners. With a screen 640 wide and side art 8
    // wide, they are 656 wide and run from -8 to 648, so the side strips need only the screen
    // height.
    width = horizontal ? W + 2 * w1 : w1;
    height = horizontal ? h0 : H;
    switch (whichStrip) {
    case kTop:
        x = -w1;
        y = -h0;
        break;
    case kBottom:
        x = -w1;
        y = H;
        break;
    case kLeft:
        x = -w1;
        y = 0;
        break;
    default:
        x = W;
        y = 0;
        break;
    }
    stride = width;
    AllocFrameTable(1);
    if (width > 0 && height > 0) {
        frames[0] = AllocPixelBlock(width, height, "frame pBMP");
        Tile(frames[0], width, height, horizontal ? kHorizontalArt : kVerticalArt, horizontal);
    }
}

void GameAreaEdgeGump::RefreshAll() {
    for (GameAreaEdgeGump* s : Edges().strips)
        if (s) s->Layout(s->which);
}

// Stores the press relative to the current offset, so that a drag can be measured after the area
// has moved.
void GameAreaEdgeGump::OnLButtonDown(int32_t px, int32_t py) {
    pressOffsetX = px - GameAreaOffsetX();
    pressOffsetY = py - GameAreaOffsetY();
    moving = 1;
}

void GameAreaEdgeGump::OnRButtonDown(int32_t px, int32_t py) {
    pressOffsetX = px - GameAreaOffsetX();
    pressOffsetY = py - GameAreaOffsetY();
    moving = 0;
}

void GameAreaEdgeGump::OnLButtonUp(int32_t, int32_t) {
    moving = 0;
    MouseManager::SetCapture(nullptr);
}

void GameAreaEdgeGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

// Turns the mouse movement into an offset change, limited so the game area stays in the window.
// With an offset of 300, a screen of 640 and a window of 1000, a move of 100 is cut to 60.
void GameAreaEdgeGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!moving) return;
    const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    int32_t dx = px - gx - pressOffsetX;
    int32_t dy = py - gy - pressOffsetY;
    if (gx + dx < 0) dx = -gx;
    if (gy + dy < 0) dy = -gy;
    const int32_t screenW = GraphicManager::GetScreenWidth(), screenH = GraphicManager::GetScreenHeight();
    const int32_t windowW = WindowWidth(), windowH = WindowHeight();
    if (gx + screenW + dx > windowW) dx = windowW - gx - screenW;
    if (gy + screenH + dy > windowH) dy = windowH - gy - screenH;
    if (dx == 0 && dy == 0) return;
    // The offset grows by what the press offset loses, so their sum stays the pressed position:
    // 100 + 50 becomes 120 + 30 after a move of 20.
    pressOffsetX -= dx;
    pressOffsetY -= dy;
    SetGameAreaOffset(gx + dx, gy + dy);
    InvalidateScreen();
}

// Strips that exist are kept, so repeated calls add only missing ones. The constructor registers
// each new strip, so the pointer is not needed here.
void CreateGameAreaEdgeGumps() {
    for (int32_t which = 0; which < 4; ++which)
        if (!Edges().strips[which]) new GameAreaEdgeGump(which);
}

// Gives the direction from a to b on a circle of 256 units, clockwise from straight up with y
// growing downwards: right is 64, down 128, left 192. atan2 scaled by 128 over pi gives -128 to
// 128, and adding 64 moves zero from right to up. Up-left is -96, then -32, and wraps to 224.
// Equal points give 64.
int32_t AngleToPoint256(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const double t = std::atan2(static_cast<double>(by - ay), static_cast<double>(bx - ax));
    int32_t a = static_cast<int32_t>(t * 128 * 0.3183172477);
    a += 64;
    if (a < 0) a += 256;
    return a;
}

CPointerGump::CPointerGump(int32_t locX, int32_t locY, int32_t gumpKind) {
    nameTag = "pointer gump";
    locationX = locX;
    locationY = locY;
    // The kind indexes kBaseArt, so a value outside 0 to 2 falls back to 0.
    kind = (gumpKind >= 0 && gumpKind < 3) ? gumpKind : 0;
    pulseCounter = 0;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBaseArt[kind], w, h);
    width = stride = w;
    height = h;
    AllocFrameTable(1);
    if (w > 0 && h > 0) frames[0] = AllocPixelBlock(w, h, "framedata for pointgump");
    Paint(kBaseArt[kind], false);
}

void CPointerGump::SetClickSender(ClickSender sender) {
    Pointer().clickSender = sender ? sender : &SendPointerGumpClick;
}

// The block keeps the size of the base art, so larger art is cut off and smaller art is padded
// with transparent pixels.
void CPointerGump::Paint(int32_t art, bool highlight) {
    shownArt = art;
    highlighted = highlight;
    uint16_t* pixels = frames ? PixelBlockPixels(frames[0]) : nullptr;
    if (!pixels) return;
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(art, aw, ah);
    const HueEntry& hue = HueManager::GetEntry(kPulseHue);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint16_t p = (x < aw && y < ah) ? GetGumpArtPixel(art, x, y) : 0;
            // The pulse recolours by the red channel; transparent pixels stay so.
            if (highlight && p != 0) p = hue.colors[(p >> 10) & 0x1F];
            pixels[size_t(y) * size_t(width) + size_t(x)] = p;
        }
    }
}

void CPointerGump::Update() {
    bool highlight = false;
    // One update in eleven is highlighted: the counter passes 10 on the eleventh call and starts
    // again.
    if (++pulseCounter > 10) {
        pulseCounter = 0;
        highlight = true;
    }
    int32_t sx = 0, sy = 0;
    GraphicManager::TileToScreen(locationX, locationY, &sx, &sy);
    if (CMapGump::Instance()) {
        const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
        sx += gx;
        sy += gy;
        const int32_t right = gx + GraphicManager::GetScreenWidth() - width;
        const int32_t bottom = gy + GraphicManager::GetScreenHeight() - height;
        // The lower limit is applied last, so an arrow larger than the area lines up with its left
        // or top edge.
        sx = std::max(gx, std::min(sx, right));
        sy = std::max(gy, std::min(sy, bottom));
    }
    MoveBy(sx - x, sy - y, true, true);
    int32_t px = 0, py = 0;
    PlayerTileOfWorld(&px, &py);
    // Each of the eight sectors spans 32 units. Right is 64, so k is 2 and the art is base + 3; k
    // 7, which starts at up-left, uses the base art itself.
    const int32_t k = AngleToPoint256(px, py, locationX, locationY) / 32;
    Paint(kBaseArt[kind] + (k < 7 ? k + 1 : 0), highlight);
}

void CPointerGump::Draw(const ScreenRect& clip) {
    if (!visible || !CurrentSession().InWorld()) return;
    CGump::Draw(clip);
}

// Tests the frame as last painted, so transparent parts around the arrow do not take the click.
bool CPointerGump::HitTest(int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return false;
    uint16_t* pixels = frames ? PixelBlockPixels(frames[0]) : nullptr;
    return pixels && pixels[size_t(py) * size_t(width) + size_t(px)] != 0;
}

void CPointerGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Button 0 stands for the left button, and OnRButtonUp sends 1 for the right.
    Pointer().clickSender(0);
}

void CPointerGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    Pointer().clickSender(1);
}
