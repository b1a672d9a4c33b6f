/*
 * Turns the state of a mobile, gathered in a MobileFigure, into its picture, screen bounds, hit
 * tests and clip bands. A figure's anchor comes from its map keys, height and step offsets, and
 * animation frames are then picked for the body, the mount and each worn layer and placed against
 * that anchor. Standing figures use frames from a shared image cache, which those entry points
 * release before selecting new ones. Seated figures are composed on the shared SeatedCanvas, after
 * IsFigureSeated has found the seat and stored its row. Lookup tables for mounts, layer orders and
 * notoriety hues serve both paths.
 */
#include "world/mobile_draw.h"

#include <algorithm>

#include "core/app.h"
#include "graphics/anim_frames.h"
#include "world/transparency_circle.h"
#include "world/light.h"
#include "graphics/dirty_rects.h"
#include "core/option_tables.h"
#include "world/anim_select.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "world/effect_port.h"
#include "graphics/frame_host.h"
#include "world/seated.h"
#include "world/static_draw.h"
#include "world/world_figures.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "graphics/layer_cover.h"
#include "graphics/screen_windows.h"
#include "world/content_features.h"
#include "world/targeting.h"

namespace {

// Replaces the normal hue of hidden figures and of figures separated from the player by death. The
// item bit 0x8000 is never added to it.
constexpr uint16_t kGhostHue = 995;
// An item whose tile data has this flag gets bit 0x8000 added to the hue it is drawn with.
constexpr uint32_t kPartialHueFlag = 0x40000;
constexpr uint32_t kLightSourceFlag = 0x800000;

// Kept apart from the working copy below so that ResetNotorietyHues can restore it. Levels 0 and 7
// keep these values for good, because SetNotorietyHue accepts only 1 to 6.
constexpr int32_t kDefaultNotorietyHues[8] = {0, 89, 63, 946, 946, 144, 34, 53};
int32_t g_notorietyHues[8] = {0, 89, 63, 946, 946, 144, 34, 53};

// A mount listed here takes its animation body, lift and bounding box from its row; other mounts
// draw from their item's tile animation with no lift. The bodies agree with MountGraphicToBody, so
// a change to one table needs the same change in the other.
constexpr MountRow kMountRows[] = {
    {16045, 132, 4, 160, 195},  {16052, 122, 9, 160, 215},  {16056, 188, 7, 160, 200}, {16058, 187, 7, 260, 200},
    {16059, 793, 9, 120, 200},  {16060, 791, -5, 160, 180}, {16061, 794, 1, 260, 180}, {16062, 799, 1, 260, 180},
    {16028, 191, 4, 160, 195},  {16027, 192, 9, 160, 215},  {16029, 192, 9, 160, 215}, {16026, 193, 7, 160, 200},
    {16023, 195, -5, 160, 180}, {16024, 194, 1, 260, 180},
};

// Layer orders A (and B, made from A) and C, rows by direction.
constexpr uint8_t kOrderA[4][25] = {
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20},  // 0
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2},  // 1, 2, 4, 5
    {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21},  // 3
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20},  // 6, 7
};
// Against order A, layer 19 moves forward to just after 24, and layer 6 moves to the end or next
// to it, except in the row for direction 3. Directions are also grouped differently, so this table
// must be indexed with OrderCRow and not OrderARow.
constexpr uint8_t kOrderC[4][25] = {
    {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 2, 21, 20, 6},  // 0, 6, 7
    {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 2, 6},  // 1, 2
    {25, 20, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21},  // 3
    {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 6, 2},  // 4, 5
};

struct OrderB {
    uint8_t rows[4][25];
};
// Copies each row of A without its 13 and writes 13 at the chosen place instead. Row 0 turns from
// 25, 5, 4, 3, 24, 13, 8 into 25, 13, 5, 4, 3, 24, 8. Each row of A must hold 13 exactly once,
// since a row without it would write a 26th entry.
OrderB BuildOrderB() {
    OrderB b{};
    for (int r = 0; r < 4; ++r) {
        // Layer 13 moves to the second place (after 25, or after 25, 20 for direction 3).
        const int place = kOrderA[r][1] == 20 ? 2 : 1;
        int out = 0;
        for (int i = 0; i < 25; ++i) {
            // Runs once per row: writing 13 moves the output index past the place, and that index
            // never goes back.
            if (out == place) b.rows[r][out++] = 13;
            if (kOrderA[r][i] != 13) b.rows[r][out++] = kOrderA[r][i];
        }
    }
    return b;
}
// Built at program start from a constexpr table, so its contents do not depend on the order in
// which other globals are initialised.
const OrderB g_orderB = BuildOrderB();

// Only the low three bits of the direction count, so 11 is treated as 3. The default row serves
// directions 1, 2, 4 and 5.
int32_t OrderARow(int32_t d) {
    switch (d & 7) {
    case 0: return 0;
    case 3: return 2;
    case 6:
    case 7: return 3;
    default: return 1;
    }
}
int32_t OrderCRow(int32_t d) {
    switch (d & 7) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4:
    case 5: return 3;
    default: return 0;
    }
}

// May be null, so callers ask Remapped first and dereference the table only when that returned
// true.
const ArtTable* BodyRemap() { return GetArtTable(ArtTableId::Body); }

// Without a player object the answer is false, so figures are then drawn as a living player would
// see them.
bool PlayerIsDead() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->IsDead();
}

bool PlayerInWarMode() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->warMode != 0;
}

// A game master's body (987) sees hidden mobiles.
bool PlayerSeesHidden() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->graphic == 987;
}

// The range test comes before the cast because 65537 would otherwise wrap to 1 and match another
// body's entry.
bool Remapped(int32_t id) {
    const ArtTable* t = BodyRemap();
    return t && id >= 0 && id <= 0xFFFF && t->Has(static_cast<uint16_t>(id));
}

// The body remap's default hue for an id when it has one, else 0.
uint16_t RemapDefaultHue(int32_t id) {
    return Remapped(id) ? static_cast<uint16_t>(BodyRemap()->GetHue(static_cast<uint16_t>(id))) : 0;
}

int32_t AnimOfItem(const FigureItem& item) { return GetItemTileData(item.graphic).animation; }

// Bodies 402 and 403 use the frames of 400 and 401.
int32_t FrameBody(int32_t body) { return body == 402 ? 400 : body == 403 ? 401 : body; }

// Animation 538 is swapped for 986 on bodies 401 and 745; on body 400 the same item keeps 538.
// Bounds, drawing and hit tests all go through here, so they agree on which picture is meant.
int32_t EquipmentAnim(const MobileFigure& f, const FigureItem& item) {
    int32_t anim = AnimOfItem(item);
    if (anim == 538 && (f.body == 401 || f.body == 745)) anim = 986;
    return anim;
}

// Since present is 0 or 1, present - 1 is 0 for a worn layer, which leaves the graphic as it is,
// and -1 for an empty one, whose set bits turn the result into -1 whatever the graphic holds.
void LayerGraphics(const MobileFigure& f, int32_t out[26]) {
    // Without a branch: which layers are worn differs from one figure to the next, so a
    // branch per layer is mispredicted often.
    for (int i = 0; i < 26; ++i) out[i] = int32_t(f.layers[i].graphic) | (int32_t(f.layers[i].present) - 1);
}

// Gathers all 26 graphics on every call. ForEachDrawnLayer does that once for its whole loop and
// calls the cover rules directly.
bool Covered(const MobileFigure& f, int32_t layer) {
    int32_t g[26];
    LayerGraphics(f, g);
    return ::IsLayerCovered(layer, g);
}

// Adds to the cover rules: with graphic 8270 on layer 22, items whose tile data puts them on a
// hair layer are left out.
bool HairUnderCap(const MobileFigure& f, const FigureItem& item) {
    return f.layers[22].present && f.layers[22].graphic == 8270 && IsHairLayerItem(item.graphic);
}

// The facts describe the whole figure and are passed unchanged for the body and for each worn
// item, so that all of them are selected under the same conditions. The animations of layers 1 and
// 2 keep their defaults when nothing is worn there.
MobileAnimFacts FactsOf(const MobileFigure& f) {
    MobileAnimFacts m;
    m.ownBody = f.body;
    m.moving = f.moving;
    m.hasMount = f.layers[25].present;
    m.warMode = f.warMode;
    m.dead = f.dead;
    if (f.layers[1].present) m.layer1Anim = AnimOfItem(f.layers[1]);
    if (f.layers[2].present) {
        m.layer2Anim = AnimOfItem(f.layers[2]);
        m.layer2LightSource = (GetItemTileData(f.layers[2].graphic).flags & kLightSourceFlag) != 0;
    }
    return m;
}

// A frame chosen by the animation selection and found in the cache of frames made ready to
// draw (valid until the cache's next release: each entry point below releases it first).
struct Frame {
    const AnimFrameImage* image = nullptr;
    int32_t frameCount = 0;  // of the record
    AnimMirror mirror = AnimMirror::No;
    // Separates an animation that does not exist from one whose chosen frame has no image.
    // DrawFigure tells the player about the first case and silently draws nothing in the second.
    bool haveRecord = false;
    int32_t action = 0;  // the action the selection stored
    int32_t frameIndex = 0;

    bool Valid() const { return image != nullptr; }
    // Left edge of the frame for an anchor column.
    int32_t Left(int32_t ax) const {
        // A mirrored frame measures its centre from the other side. With width 40, centerX 10 and
        // anchor column 100 the left edge is 90 unmirrored and 100 - (40 - 10) = 70 mirrored.
        return ax - (mirror == AnimMirror::Yes ? image->width - image->centerX : image->centerX);
    }
};

// The selection may rewrite the action through the pointer, so the caller reads the action really
// chosen from the result and the figure itself stays unchanged.
Frame SelectFrame(int32_t animBody, const MobileFigure& f, const MobileAnimFacts& facts) {
    Frame out;
    out.action = f.action;
    AnimSelection s = SelectMobileAnimation(animBody, f.direction, f.frameCounter, f.actionFrame, &out.action,
                                            f.actionOffset, f.running, &facts);
    // Tested after the selection, so a figure without an animation body still reports its action,
    // but it has no image and does not fall back to the resting picture.
    if (animBody == 0) return out;
    out.mirror = AnimMirrorOf(f.direction);
    out.frameIndex = s.frame;
    const AnimFrameLookup look = LookUpAnimFrame(s.fileSet, s.record, s.frame, out.mirror);
    out.haveRecord = look.haveRecord;
    if (!out.haveRecord && f.actionFrame != -1) {
        // An action the install holds no frames for (an idle fidget chosen on its own, or one
        // the server asked for) would leave the figure undrawn until it ends: it shows its
        // resting picture instead.
        MobileFigure resting = f;
        // This also ends the recursion: the inner call no longer meets the condition above, so it
        // nests one level at most even when the resting picture is missing too.
        resting.actionFrame = -1;
        resting.action = 0;
        resting.actionOffset = 0;
        // Returned through `out` like every other path, so that the frame is made in the
        // caller's place and not copied there from a local.
        out = SelectFrame(animBody, resting, facts);
        return out;
    }
    out.frameCount = look.frameCount;
    out.image = look.image;
    return out;
}

// The mount of a figure: which animation it draws from, its lift and its hue.
struct Mount {
    bool present = false;
    int32_t graphic = 0;
    int32_t animBody = 0;
    int32_t lift = 0;
    // Set only when the body came from kMountRows. It makes the rider's action go through
    // MapMountAction and lets ComputeFigureBounds use the fixed box. A remapped mount leaves it
    // false even when it takes its lift from a row.
    bool tableRow = false;
    uint16_t hue = 0;
};

// Three sources are tried in order: the body remap, the mount table, then the item's own tile
// animation. The remap must come first, because a mount with a table row would otherwise never
// show its substitute.
Mount ResolveMount(const MobileFigure& f) {
    Mount m;
    const FigureItem& item = f.layers[25];
    if (!item.present) return m;
    m.present = true;
    m.graphic = item.graphic;
    m.hue = item.hue;
    const MountRow* row = FindMountRow(item.graphic);
    const int32_t mountBody = MountGraphicToBody(item.graphic);
    if (Remapped(mountBody)) {
        // A remapped mount body draws the animation of the mount item its substitute stands for.
        const int32_t r = BodyRemap()->Remap(static_cast<uint16_t>(mountBody), 0);
        // The cases reverse pairs of MountGraphicToBody: substitute 204 gives item 16034, which
        // that function maps back to 204. Any other substitute uses 16031, which is not listed
        // there and so stands for its fallback body 200.
        int32_t g = 16031;
        switch (r) {
        case 204: g = 16034; break;
        case 210: g = 16035; break;
        case 218: g = 16036; break;
        case 219: g = 16037; break;
        case 220: g = 16038; break;
        case 226: g = 16032; break;
        case 228: g = 16033; break;
        default: break;
        }
        m.animBody = GetItemTileData(g).animation;
        // A hue on the mount item wins; the remap's default fills in only for hue 0, and it is
        // looked up by the original body, not the substitute.
        if (m.hue == 0) m.hue = RemapDefaultHue(mountBody);
        m.lift = row ? row->lift : 0;
        return m;
    }
    if (row) {
        m.animBody = row->body;
        m.lift = row->lift;
        m.tableRow = true;
    } else {
        m.animBody = AnimOfItem(item);
    }
    return m;
}

// Translates a rider's action into one for a table mount. For an animal 24 becomes 1, 23 becomes
// 0, and 26 to 29 become 5, or 9 for bodies 187, 188 and 791. What is left is capped at 13, which
// SelectMountFrame takes as no picture, so an action of 40 hides the mount.
int32_t MapMountAction(int32_t mountBody, int32_t a) {
    if (!BodyTypeTable::IsAnimal(mountBody)) return std::min(a, 13);
    if (a == 5 || a == 6 || a == 25) return 2;
    if (a == 23) return 0;
    if (a == 24) return 1;
    if (a >= 26 && a <= 29) return (mountBody == 187 || mountBody == 188 || mountBody == 791) ? 9 : 5;
    return std::min(a, 13);
}

// The mount's frame for a rider whose selection stored `riderAction` and shows `riderFrame`.
Frame SelectMountFrame(const Mount& m, const MobileFigure& f, int32_t riderAction, int32_t riderFrame) {
    Frame out;
    if (!m.present || m.animBody <= 0) return out;
    const int32_t action = m.tableRow ? MapMountAction(m.animBody, riderAction) : riderAction;
    // Reached by the cap in MapMountAction and also by a mount outside the table whose rider
    // stores action 13 itself.
    if (action == 13) return out;
    MobileFigure mf;
    mf.direction = f.direction;
    mf.frameCounter = f.frameCounter;
    // The rider's frame number is handed over as the mount's action frame, which ties the mount's
    // picture to the rider's.
    mf.actionFrame = riderFrame;
    mf.action = action;
    mf.running = f.running;
    // Only the body and the movement are filled in. The rider's weapons, war mode and death must
    // not influence which animation the mount gets.
    MobileAnimFacts none;
    none.ownBody = m.animBody;
    none.moving = f.moving;
    return SelectFrame(m.animBody, mf, none);
}

bool MountIsCreature(const Mount& m) { return m.present && m.animBody > 0 && BodyTypeTable::IsCreature(m.animBody); }

ScreenRect Point(int32_t x, int32_t y) { return ScreenRect{x, y, x, y}; }

void Widen(ScreenRect& r, const ScreenRect& o) {
    r.left = std::min(r.left, o.left);
    r.top = std::min(r.top, o.top);
    r.right = std::max(r.right, o.right);
    r.bottom = std::max(r.bottom, o.bottom);
}

// The frame's rectangle at an anchor (no shift, no shadow).
ScreenRect FrameRect(const Frame& fr, int32_t ax, int32_t ay) {
    // Needs a valid frame, as the image is dereferenced. The centre lies below the picture: with
    // ay 200, centerY 10 and height 60 the frame spans rows 130 to 190.
    const int32_t left = fr.Left(ax);
    return ScreenRect{left, ay - fr.image->centerY - fr.image->height, left + fr.image->width, ay - fr.image->centerY};
}

bool IsPlayer(const MobileFigure& f) { return f.kind == MobileFigure::Kind::Player; }

// The rider's action and frame as the body selection left them.
struct RiderState {
    int32_t action;
    int32_t frame;
};

// With actionFrame -1 the selection picked the action itself, so its stored result counts;
// otherwise the action was requested from outside and is the figure's action plus its offset.
RiderState RiderOf(const MobileFigure& f, const Frame& body) {
    RiderState r;
    r.action = f.actionFrame == -1 ? body.action : f.action + f.actionOffset;
    r.frame = body.frameIndex;
    return r;
}

// Equipment of a standing figure in drawing order: each call gets the layer and the item.
template <typename Fn>
void ForEachDrawnLayer(const MobileFigure& f, Fn&& fn) {
    const uint8_t* order = GetLayerOrder(ChooseLayerOrder(f), f.direction);
    int32_t graphics[26];  // what the cover rules read, gathered once for every layer
    LayerGraphics(f, graphics);
    // Place 0 holds layer 25, the mount, in every row of every order. DrawFigure adds the mount
    // itself before the body, so the walk starts at 1.
    for (int i = 1; i < 25; ++i) {
        const int32_t layer = order[i];
        if (layer == 21 || layer == 25) continue;
        const FigureItem& item = f.layers[layer];
        if (!item.present) continue;
        if (::IsLayerCovered(layer, graphics) || HairUnderCap(f, item)) continue;
        const int32_t anim = EquipmentAnim(f, item);
        // Worn items are drawn only from animations 400 to 999. The bounds and hit tests use the
        // same limits, so an item outside them neither shows nor takes up room.
        if (anim < 400 || anim > 999) continue;
        fn(layer, item, anim);
    }
}

// ---- seated figures ----
const CDrawItem* g_seatItem = nullptr;

struct SeatedHues {
    bool draw = true;
    int32_t highlight = -1;  // applied highlight hue, or -1
    uint16_t body = 0;
    // True when exactly one of the player and the figure is dead. The ghost hue then replaces
    // body, items and any highlight.
    bool oneDead = false;
    bool allGhost = false;  // hidden player
};

// The player's own figure returns early and never gets a highlight. For others each later rule
// overrides the earlier ones: hidden, under the pointer, in the connection set, marked customer.
SeatedHues SeatedHueRules(const MobileFigure& f) {
    SeatedHues h;
    const uint16_t own = f.hue ? f.hue : RemapDefaultHue(f.body);
    if (IsPlayer(f)) {
        h.allGhost = f.hidden;
        h.body = f.hidden ? kGhostHue : own;
        return h;
    }
    int32_t hue = -1;
    if (f.hidden) {
        // A hidden figure is left out completely here, unless the player's body is 987, which sees
        // it in the ghost hue.
        if (!PlayerSeesHidden()) {
            h.draw = false;
            return h;
        }
        hue = kGhostHue;
    }
    if (f.serial != 0 && f.serial == GetFrameHost().MouseOverMobileSerial()) hue = GetNotorietyHue(f.notoriety);
    if (GetFrameHost().InConnectionSerialSet(f.serial)) hue = 8;
    // Must follow the connection test, whose hue 8 it reads: a marked figure in that set gets 368,
    // any other marked figure 53.
    if (f.serial != 0 && f.serial == GetScreenWindows().MarkedCustomerSerial()) hue = hue == 8 ? 368 : 53;
    h.highlight = hue;
    h.body = hue >= 0 ? static_cast<uint16_t>(hue) : own;
    h.oneDead = PlayerIsDead() != f.dead;
    if (h.oneDead) h.body = kGhostHue;
    return h;
}

// An empty layer yields -1, which matches none of the tested animations. Animation 528 on layer 19
// or 538 on layer 13 is tested first and selects A; unlike for standing figures, the fallback is
// C.
LayerOrder SeatedOrder(const MobileFigure& f) {
    auto animAt = [&](int l) { return f.layers[l].present ? AnimOfItem(f.layers[l]) : -1; };
    if (animAt(19) == 528 || animAt(13) == 538) return LayerOrder::A;
    if (animAt(13) >= 921 && animAt(13) <= 925 && GetContentFeatures().NewerContent()) return LayerOrder::B;
    return LayerOrder::C;
}

bool LoadSeatedFrame(int32_t body, int32_t facing, AnimRecord* rec, AnimFrame* frame) {
    const SeatedRecord r = GetSeatedAnimRecord(body, facing);
    return LoadAnimFrame(r.fileSet, r.record, r.frame, rec, frame);
}

// Fills the canvas with the seated figure; false when the figure shows nothing.
bool ComposeSeated(const MobileFigure& f) {
    const int32_t facing = SeatedCanvas::FindSeatFacing(f.direction);
    // Dropping the low bit leaves an even facing: 3 becomes 2 and 7 becomes 6.
    SeatedCanvas::facing = facing & 6;
    SeatedCanvas::mirrored = AnimMirrorOf(facing) == AnimMirror::Yes ? 1 : 0;
    // Cleared before the first early return, so a figure that shows nothing does not leave the
    // previous figure on the shared canvas.
    SeatedCanvas::Clear();
    AnimRecord rec;
    AnimFrame frame;
    if (!LoadSeatedFrame(FrameBody(f.body), SeatedCanvas::facing, &rec, &frame)) return false;
    const SeatedHues h = SeatedHueRules(f);
    if (!h.draw) return false;
    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    // Scroll is subtracted to get from world to screen pixels, and the anchor cell of the canvas
    // is subtracted so that it lands exactly on the figure's anchor.
    SeatedCanvas::canvasLeft = ax - GraphicManager::GetViewScrollX() - SeatedCanvas::kAnchorColumn;
    SeatedCanvas::canvasTop = ay - GraphicManager::GetViewScrollY() - SeatedCanvas::kAnchorRow;
    SeatedCanvas::ComposeFrame(h.body, rec.Palette(), frame);
    // Other bodies are complete after the body frame: they show no worn items, and that still
    // counts as a composed figure.
    if (!BodyTypeTable::IsHuman(f.body)) return true;
    const uint8_t* order = GetLayerOrder(SeatedOrder(f), f.direction);
    for (int i = 1; i < 25; ++i) {
        const int32_t layer = order[i];
        if (layer == 21) continue;
        const FigureItem& item = f.layers[layer];
        if (!item.present || Covered(f, layer) || HairUnderCap(f, item)) continue;
        const int32_t anim = EquipmentAnim(f, item);
        if (anim < 400 || anim > 999) continue;
        uint16_t hue;
        if (IsPlayer(f)) {
            hue = h.allGhost ? kGhostHue : (item.hue ? item.hue : RemapDefaultHue(anim));
            if (!h.allGhost && (GetItemTileData(item.graphic).flags & kPartialHueFlag)) hue |= 0x8000;
        } else if (h.oneDead) {
            hue = kGhostHue;
        } else {
            hue = h.highlight >= 0 ? static_cast<uint16_t>(h.highlight) : (item.hue ? item.hue : RemapDefaultHue(anim));
            // Applies to highlights as well: hue 53 on a flagged item becomes 53 + 32768 = 32821.
            if (GetItemTileData(item.graphic).flags & kPartialHueFlag) hue |= 0x8000;
        }
        AnimRecord irec;
        AnimFrame iframe;
        // An item without a seated frame is skipped, and the rest of the figure is still composed.
        if (LoadSeatedFrame(anim, SeatedCanvas::facing, &irec, &iframe))
            SeatedCanvas::ComposeFrame(hue, irec.Palette(), iframe);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tables

void RefreshEquipmentLight(const CMobile* mobile) {
    // A null mobile, or one that is not in the list, is accepted and has no effect.
    if (mobile == nullptr || !mobile->inList) return;
    for (int32_t layer = 0; layer <= 25; ++layer) {
        const CDynamicObj* item = mobile->GetLayerItem(layer);
        if (item != nullptr && item->inLightList) InvalidateObjectLight(item);
    }
    if (mobile->IsPlayer() && Options().useCircleTrans)
        DirtyRect(ScreenRect{TransparencyCircle::left, TransparencyCircle::top, TransparencyCircle::right,
                             TransparencyCircle::bottom});
}

int32_t GetNotorietyHue(int32_t level) {
    // Out-of-range levels fall back to level 0, whose hue is 0. Callers treat 0 as a real
    // highlight because they test for >= 0, so it replaces the figure's own hue.
    if (level < 0 || level > 7) return g_notorietyHues[0];
    return g_notorietyHues[level];
}

void SetNotorietyHue(int32_t level, int32_t hue) {
    // Other levels are ignored without a report.
    if (level >= 1 && level <= 6) g_notorietyHues[level] = hue;
}

void ResetNotorietyHues() {
    std::copy(std::begin(kDefaultNotorietyHues), std::end(kDefaultNotorietyHues), g_notorietyHues);
}

// Several graphics may share a body, as 16027 and 16029 do with 192, so the mapping cannot be
// reversed in general. Unlisted graphics give 200.
int32_t MountGraphicToBody(int32_t graphic) {
    static constexpr int32_t kPairs[][2] = {
        {16023, 195}, {16024, 194}, {16026, 193}, {16027, 192}, {16028, 191}, {16029, 192}, {16030, 190}, {16032, 226},
        {16033, 228}, {16034, 204}, {16035, 210}, {16036, 218}, {16037, 219}, {16038, 220}, {16039, 116}, {16040, 117},
        {16041, 114}, {16042, 115}, {16043, 170}, {16044, 171}, {16045, 132}, {16047, 120}, {16048, 121}, {16049, 119},
        {16050, 118}, {16051, 144}, {16052, 122}, {16053, 177}, {16054, 178}, {16055, 179}, {16056, 188}, {16058, 187},
        {16059, 793}, {16060, 791}, {16061, 794}, {16062, 799},
    };
    for (const auto& p : kPairs)
        if (p[0] == graphic) return p[1];
    return 200;
}

const MountRow* FindMountRow(int32_t graphic) {
    for (const MountRow& r : kMountRows)
        if (r.graphic == graphic) return &r;
    return nullptr;
}

ScreenRect GetMountBounds(int32_t graphic, int32_t anchorX, int32_t anchorY) {
    const MountRow* row = FindMountRow(graphic);
    // The row for 16045 is always in the table, so the pointer is not null after this line. The
    // box is centred on the anchor: 160 by 200 around (300, 200) covers columns 220 to 380 and
    // rows 100 to 300.
    if (!row) row = FindMountRow(16045);
    const int32_t left = anchorX - row->width / 2, top = anchorY - row->height / 2;
    return ScreenRect{left, top, left + row->width, top + row->height};
}

bool IsHairLayerItem(uint16_t graphic) {
    // The quality byte of the tile data is read as the layer number.
    const uint8_t layer = GetItemTileData(graphic).quality;
    return layer == 11 || layer == 16;
}

// Drawing and bounds both ask this. If they disagreed, a shadow could be drawn outside the
// rectangle reserved for the figure.
bool HasShadow(int32_t body) {
    switch (body) {
    case 21:
    case 52:
    case 95:
    case 150:
    case 151:
    case 221: return false;
    default: return true;
    }
}

const uint8_t* GetLayerOrder(LayerOrder order, int32_t direction) {
    switch (order) {
    // B was made from A row by row, so it shares A's grouping of directions.
    case LayerOrder::B: return g_orderB.rows[OrderARow(direction)];
    case LayerOrder::C: return kOrderC[OrderCRow(direction)];
    default: return kOrderA[OrderARow(direction)];
    }
}

LayerOrder ChooseLayerOrder(const MobileFigure& f) {
    if (f.layers[13].present) {
        const int32_t anim = AnimOfItem(f.layers[13]);
        if (anim >= 921 && anim <= 925 && GetContentFeatures().NewerContent()) return LayerOrder::B;
    }
    return LayerOrder::A;
}

// ---------------------------------------------------------------------------------------
// Standing figures

void GetFigureAnchor(const MobileFigure& f, int32_t* x, int32_t* y) {
    // A key step is 22 pixels and a unit of height lifts the figure by 4: row key 100 at height 10
    // gives 2200 - 40 + 20 = 2180. Step offsets are added for the player and subtracted for
    // everyone else, so the two kinds hold them with opposite signs.
    const int32_t stored = f.rowKey * 22 - f.drawZ * 4 + 20;
    if (IsPlayer(f)) {
        *x = f.columnKey * 22 + f.offsetX + 1;
        *y = stored + f.offsetY;
    } else {
        *x = f.columnKey * 22 - f.offsetX + 1;
        *y = stored - f.offsetY;
    }
}

ScreenRect ComputeFigureBounds(MobileFigure& f, int32_t* bigImageCellOffset) {
    ReleaseAnimFrameImages();
    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    // Keeps the anchor row without the step offset, unlike ay, which already contains it.
    f.storedAnchorY = f.rowKey * 22 - f.drawZ * 4 + 20;
    if (bigImageCellOffset) *bigImageCellOffset = 0;
    if (f.body >= 1000) return Point(ax, ay);
    const MobileAnimFacts facts = FactsOf(f);
    Frame body = SelectFrame(FrameBody(f.body), f, facts);
    // Written back to the figure as a side effect; 0 tells that the body has no animation record.
    f.bodyFrameCount = body.haveRecord ? body.frameCount : 0;
    if (!body.Valid()) return Point(ax, ay);

    const bool player = IsPlayer(f);
    const int32_t w = body.image->width, h = body.image->height, cy = body.image->centerY;
    const int32_t F = body.Left(ax);
    ScreenRect r;
    if (player) {
        r = ScreenRect{F, ay - cy - h, F + w, ay - cy};
    } else {
        // Other mobiles get a box one pixel up and left that reaches down to the anchor when
        // centerY is not negative. With ay 200, cy 10 and h 60 it spans rows 129 to 200, where the
        // player's would span 130 to 190.
        r = ScreenRect{F - 1, ay - cy - h - 1, F + w - 1, cy >= 0 ? ay : ay - cy - 1};
    }
    const int32_t D = cy >= 0 ? h + cy : h;
    if (bigImageCellOffset) {
        // Counts whole 44-pixel cells to the right of the anchor, plus half a cell. A right edge
        // 80 pixels from the anchor gives 102 / 44 = 2. It has to be taken before the shadow
        // widens the rectangle.
        const int32_t G = r.right - ax + 22;
        *bigImageCellOffset = G > 44 ? G / 44 : 0;
    }
    if (HasShadow(f.body)) {
        if (!player) {
            // The shadow leans right by half of the height above the anchor: 60 + 10 = 70 rows
            // give 35 more columns. For the player the condition below matches the one DrawFigure
            // uses.
            r.right += D / 2;
            r.left = F - 21;
        } else if (!f.hidden && !f.dead) {
            r.right += D / 2;
        }
    }
    if (BodyTypeTable::IsHuman(f.body)) {
        const RiderState rider = RiderOf(f, body);
        for (int layer = 1; layer <= 25; ++layer) {
            if (layer == 21) continue;
            const FigureItem& item = f.layers[layer];
            if (!item.present) continue;
            // Covered layers are dropped only for the player; for others they still widen the box,
            // which can make it larger than the picture.
            if (player && Covered(f, layer)) continue;
            if (layer == 25) {
                const Mount m = ResolveMount(f);
                if (m.tableRow) {
                    Widen(r, GetMountBounds(m.graphic, ax, ay));
                    continue;
                }
                if (m.animBody < 400 || m.animBody > 999) continue;
                Frame mf = SelectMountFrame(m, f, rider.action, rider.frame);
                if (!mf.Valid()) continue;
                ScreenRect mr = FrameRect(mf, ax, ay);
                // Leaves room on the right for the shadow that DrawFigure puts under the mount.
                mr.right += mf.image->width / 2;
                Widen(r, mr);
                continue;
            }
            const int32_t anim = EquipmentAnim(f, item);
            if (anim < 400 || anim > 999) continue;
            Frame ef = SelectFrame(anim, f, facts);
            if (ef.Valid()) Widen(r, FrameRect(ef, ax, ay));
        }
    }
    Effects().WidenByMobileEffects(f.effects, r);
    return r;
}

// Gives the plain union of frame rectangles, without shadows, effects or the one-pixel shift of
// ComputeFigureBounds. A body without a frame starts from the anchor point and can still grow
// through worn items. On false the output is left untouched.
bool ComputeFigureAnimBounds(MobileFigure& f, ScreenRect* out) {
    ReleaseAnimFrameImages();
    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    f.storedAnchorY = f.rowKey * 22 - f.drawZ * 4 + 20;
    if (f.body >= 1000) return false;
    const MobileAnimFacts facts = FactsOf(f);
    Frame body = SelectFrame(FrameBody(f.body), f, facts);
    ScreenRect r = body.Valid() ? FrameRect(body, ax, ay) : Point(ax, ay);
    if (BodyTypeTable::IsHuman(f.body)) {
        const RiderState rider = RiderOf(f, body);
        for (int layer = 1; layer <= 25; ++layer) {
            if (layer == 21 || !f.layers[layer].present) continue;
            if (layer == 25) {
                Mount m = ResolveMount(f);
                // Always drawn from the mount body here, never from the mount-table boxes.
                if (m.tableRow) m.animBody = MountGraphicToBody(m.graphic);
                Frame mf = SelectMountFrame(m, f, rider.action, rider.frame);
                if (mf.Valid()) Widen(r, FrameRect(mf, ax, ay));
                continue;
            }
            const int32_t anim = EquipmentAnim(f, f.layers[layer]);
            if (anim < 400 || anim > 999) continue;
            Frame ef = SelectFrame(anim, f, facts);
            if (ef.Valid()) Widen(r, FrameRect(ef, ax, ay));
        }
    }
    *out = r;
    return true;
}

void DrawFigure(MobileFigure& f, const ScreenRect& clip, FigurePiece piece) {
    ReleaseAnimFrameImages();
    const bool player = IsPlayer(f);
    uint16_t base = f.hue;
    if (base == 0 && Remapped(f.body)) base = RemapDefaultHue(f.body);
    if (f.body >= 1000 || !f.inWorld) return;

    // Highlight rules of other mobiles, each later one overriding.
    int32_t highlight = -1;
    // Set for the hues of the connection set and of the marked customer, which stay visible when
    // the figure or the player is dead; other highlights give way to the ghost hue.
    bool keepOnDeath = false;
    if (!player) {
        // The game area highlights the mobile under the pointer in war mode and while a target
        // is asked for.
        if (((PlayerInWarMode() || Targeting::Active()) && f.serial != 0 &&
             f.serial == GetFrameHost().MouseOverMobileSerial()) ||
            (f.serial != 0 && (f.serial == CObjectManager::CurrentOpponent() || f.serial == PlayerHighlightedSerial())))
            highlight = GetNotorietyHue(f.notoriety);
        if (f.hidden) highlight = kGhostHue;
        if (GetFrameHost().InConnectionSerialSet(f.serial)) {
            highlight = 8;
            keepOnDeath = true;
        }
        if (f.serial != 0 && f.serial == GetScreenWindows().MarkedCustomerSerial()) {
            highlight = highlight == 8 ? 368 : 53;
            keepOnDeath = true;
        }
    }
    // For the player only being hidden counts, since death does not change the hue here. Other
    // figures turn to ghosts when either side is dead.
    const bool ghost = player ? f.hidden : ((PlayerIsDead() || f.dead) && !keepOnDeath);

    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    const int32_t stored = f.rowKey * 22 - f.drawZ * 4 + 20;
    const Mount mount = ResolveMount(f);
    ScreenRect c = clip;
    // Creatures are cut off at their anchor row, converted to screen pixels; what hangs below is
    // drawn by separate calls with the bands of ComputeBigImagePieces, which continue from the
    // same row.
    if (piece != FigurePiece::BigImagePiece && (BodyTypeTable::IsCreature(f.body) || MountIsCreature(mount)))
        c.bottom = std::min(c.bottom, stored - GraphicManager::GetViewScrollY());

    const MobileAnimFacts facts = FactsOf(f);
    Frame body = SelectFrame(FrameBody(f.body), f, facts);
    if (!body.haveRecord) {
        if (player) GetScreenWindows().SystemMessage(0, 3, "Missing animation!");
        return;
    }
    if (!body.Valid()) return;

    uint16_t bodyHue = highlight >= 0 ? static_cast<uint16_t>(highlight) : base;
    if (ghost) bodyHue = kGhostHue;

    // The layers in drawing order, drawn together at the end (as one sprite where that is the
    // same picture).
    // At most the body's shadow, the mount's shadow and picture, the body and a worn item in
    // each of the other layers.
    AnimLayer layers[MobileFigure::kLayers + 3];
    int32_t count = 0;
    // A shadow goes in before anything else so that every later layer covers it.
    const bool shadow = HasShadow(f.body) && (!player || (!f.hidden && !f.dead));
    if (shadow) layers[count++] = AnimLayer{body.image, 0, 0, true};

    int32_t lift = 0;
    if (mount.present) {
        const RiderState rider = RiderOf(f, body);
        Frame mf = SelectMountFrame(mount, f, rider.action, rider.frame);
        if (mf.Valid()) {
            uint16_t mountHue = mount.hue;
            if (player ? f.hidden : ghost) mountHue = kGhostHue;
            layers[count++] = AnimLayer{mf.image, 0, 0, true};
            layers[count++] = AnimLayer{mf.image, mountHue, 0, false};
        }
        // Taken even when the mount has no frame to draw, so the rider's height does not depend on
        // that.
        lift = mount.lift;
    }
    // Lift is subtracted because rows grow downwards: 9 raises the rider by 9 pixels and -5 lowers
    // it by 5. Worn items use the same shift to stay on the body, while the mount remains at the
    // anchor.
    layers[count++] = AnimLayer{body.image, bodyHue, -lift, false};

    if (BodyTypeTable::IsHuman(f.body)) {
        ForEachDrawnLayer(f, [&](int32_t, const FigureItem& item, int32_t anim) {
            Frame ef = SelectFrame(anim, f, facts);
            if (!ef.Valid()) return;
            uint16_t hue;
            if (player) {
                hue = item.hue ? item.hue : RemapDefaultHue(anim);
                if (GetItemTileData(item.graphic).flags & kPartialHueFlag) hue |= 0x8000;
                // Assigned last, so it also removes the 0x8000 bit set just above.
                if (f.hidden) hue = kGhostHue;
            } else if (ghost) {
                hue = kGhostHue;
            } else {
                hue = highlight >= 0 ? static_cast<uint16_t>(highlight) : (item.hue ? item.hue : RemapDefaultHue(anim));
                if (GetItemTileData(item.graphic).flags & kPartialHueFlag) hue |= 0x8000;
            }
            layers[count++] = AnimLayer{ef.image, hue, -lift, false};
        });
    }
    DrawAnimLayers(layers, count, ax, ay, c);
    // Effects are drawn for human bodies only, and with the full clip instead of the one shortened
    // for creatures.
    if (!BodyTypeTable::IsHuman(f.body)) return;
    Effects().DrawMobileEffects(f.effects, f.itemRect, clip);
}

bool FigureHitTest(MobileFigure& f, int32_t px, int32_t py) {
    ReleaseAnimFrameImages();
    if (f.body >= 1000) return false;
    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    const MobileAnimFacts facts = FactsOf(f);
    Frame body = SelectFrame(FrameBody(f.body), f, facts);
    if (body.Valid() && HitTestAnimImage(px, py, ax, ay, *body.image)) return true;
    if (!BodyTypeTable::IsHuman(f.body)) return false;
    // One hit anywhere is enough, so the order only decides what is tested first, not the answer.
    // The loop begins at place 0 because the mount counts as part of the figure.
    const uint8_t* order = GetLayerOrder(LayerOrder::A, f.direction);
    for (int i = 0; i < 25; ++i) {
        const int32_t layer = order[i];
        if (layer == 21) continue;
        const FigureItem& item = f.layers[layer];
        if (!item.present || Covered(f, layer)) continue;
        Frame fr;
        if (layer == 25) {
            const RiderState rider = RiderOf(f, body);
            fr = SelectMountFrame(ResolveMount(f), f, rider.action, rider.frame);
        } else {
            const int32_t anim = EquipmentAnim(f, item);
            if (anim < 400 || anim > 999) continue;
            fr = SelectFrame(anim, f, facts);
        }
        if (fr.Valid() && HitTestAnimImage(px, py, ax, ay, *fr.image)) return true;
    }
    return false;
}

std::vector<BigImagePiece> ComputeBigImagePieces(const MobileFigure& f, const ScreenRect& rect, int32_t cellX,
                                                 int32_t cellY) {
    std::vector<BigImagePiece> pieces;
    const Mount m = ResolveMount(f);
    const bool corpse = f.kind == MobileFigure::Kind::Corpse;
    if (!corpse && !BodyTypeTable::IsCreature(f.body) && !MountIsCreature(m)) return pieces;
    // Same row as the cut in DrawFigure, except that a corpse lies at its z and not at drawZ.
    const int32_t e = f.rowKey * 22 - (corpse ? f.z : f.drawZ) * 4 + 20;
    // These three mounts get an extra piece from 22 pixels above the row to 22 below it, in the
    // same cell as the first band.
    if (m.present && (m.graphic == 16024 || m.graphic == 16061 || m.graphic == 16062))
        pieces.push_back({cellX + 1, cellY + 1, e - 22, std::min(rect.bottom, e + 22)});
    // One band of 44 pixels per cell along the diagonal. With e 2180 and a bottom of 2300 the
    // bands are 2180 to 2224, 2224 to 2268 and 2268 to 2300, one, two and three cells on. A
    // rectangle ending at or above e gives none.
    for (int32_t k = 0; e + 44 * k < rect.bottom; ++k)
        pieces.push_back({cellX + 1 + k, cellY + 1 + k, e + 44 * k, std::min(rect.bottom, e + 44 * (k + 1))});
    return pieces;
}

// ---------------------------------------------------------------------------------------
// Seated figures

bool IsFigureSeated(const MobileFigure& f, const CDrawItem* self) {
    // Reset first, so a false answer leaves no seat from an earlier figure for DrawSeated to
    // redraw. The stored seat row, however, changes only on success.
    g_seatItem = nullptr;
    if (!BodyTypeTable::IsHuman(f.body) || !f.linked) return false;
    if (f.body < 400 || f.body > 999 || f.dead || f.stepAnimating || f.layers[25].present) return false;
    for (CDrawItem* item = DrawMapThingie::table[f.tileY & 63][f.tileX & 63];
         item && reinterpret_cast<uintptr_t>(item) != CDrawItem::kFreedPattern; item = item->next) {
        if (item == self || !item->IsObject() || item->IsMobile()) continue;
        // Table cells repeat every 64 tiles, so x 6 and x 70 share a list and the full coordinates
        // have to be compared.
        if (item->x != f.tileX || item->y != f.tileY) continue;
        const int32_t dz = item->z - f.z;
        if (dz < -1 || dz > 1) continue;
        const auto* seat = static_cast<const CObj*>(item);  // IsObject: a CObj
        const int32_t row = FindSeatRow(seat->graphic);
        if (row < 0) continue;
        // Such a seat is passed over for a figure that is not idle, and the search goes on with
        // the next item on the tile.
        if ((SeatTable()[row].facingBits & kSeatIdleOnly) && !f.idle) continue;
        SeatedCanvas::seatRow = row;
        g_seatItem = item;
        return true;
    }
    return false;
}

ScreenRect ComputeSeatedFigureBounds(MobileFigure& f) {
    int32_t ax, ay;
    GetFigureAnchor(f, &ax, &ay);
    f.storedAnchorY = f.rowKey * 22 - f.drawZ * 4 + 20;
    // Matches SeatedHueRules, which draws nothing in this case, so only the anchor point is
    // claimed.
    if (!IsPlayer(f) && f.hidden && !PlayerSeesHidden()) return Point(ax, ay);
    const int32_t facing = SeatedCanvas::FindSeatFacing(f.direction) & 6;
    const AnimMirror mirror = AnimMirrorOf(facing);
    auto rectOf = [&](const AnimFrame& fr) {
        const int32_t left = ax - (mirror == AnimMirror::Yes ? fr.width - fr.centerX : fr.centerX);
        const int32_t bottom = ay - fr.centerY;
        return ScreenRect{left, bottom - fr.height, left + fr.width, bottom};
    };
    AnimRecord rec;
    AnimFrame frame;
    if (!LoadSeatedFrame(FrameBody(f.body), facing, &rec, &frame)) return Point(ax, ay);
    ScreenRect r = rectOf(frame);
    for (int layer = 1; layer <= 25; ++layer) {
        if (layer == 21 || !f.layers[layer].present) continue;
        if (IsPlayer(f) && Covered(f, layer)) continue;
        const int32_t anim = EquipmentAnim(f, f.layers[layer]);
        if (anim < 400 || anim > 999) continue;
        AnimRecord irec;
        AnimFrame iframe;
        if (LoadSeatedFrame(anim, facing, &irec, &iframe)) Widen(r, rectOf(iframe));
    }
    // Fixed margins around the frames: 16 pixels on three sides and 32 below.
    r.top -= 16;
    r.left -= 16;
    r.bottom += 32;
    r.right += 16;
    return r;
}

void CMobile::DrawSeated(const ScreenRect& clip) {
    MobileFigure f;
    // The order matters: the figure is filled in first, then the seat is found and stored, and
    // composing comes last. The first step that fails ends the drawing.
    if (!FigureOfWorldObject(this, &f) || !IsFigureSeated(f, this) || !ComposeSeated(f)) return;
    SeatedCanvas::clip = clip;
    SeatedCanvas::Draw();
    // A seat with a back redraws its own art over a figure facing away from the viewer.
    [&] {
        const int32_t row = SeatedCanvas::seatRow;
        if (row < 0 || !g_seatItem) return;
        const uint32_t margin = SeatTable()[row].backMargin;
        const int32_t facing = SeatedCanvas::facing;
        // Facings 0 and 6 are the ones drawn with the back of the seat in front, and a margin of 0
        // marks a seat without a back.
        if ((facing != 0 && facing != 6) || margin == 0) return;
        CDrawItem* seat = const_cast<CDrawItem*>(g_seatItem);
        const ScreenRect& sr = seat->rect;
        const int32_t width = sr.right - sr.left;
        ScreenRect narrowed = clip;
        const int32_t scrollX = GraphicManager::GetViewScrollX();
        // Facing 0 redraws the left half of the seat plus the margin, facing 6 the right half plus
        // the margin. For a seat at columns 100 to 144 with margin 6 and no scroll, the right edge
        // becomes 144 - 22 + 6 = 128, or the left edge 100 + 22 - 6 = 116.
        if (facing == 0)
            narrowed.right = sr.right - width / 2 + static_cast<int32_t>(margin) - scrollX;
        else
            narrowed.left = sr.left + width / 2 - static_cast<int32_t>(margin) - scrollX;
        if (!narrowed.IsEmpty()) seat->Draw(narrowed);
    }();
    Effects().DrawMobileEffects(f.effects, f.itemRect, clip);
}

// Composes the whole figure again and so overwrites the shared canvas. It does not search for a
// seat itself; 0 is returned when the figure shows nothing.
uint16_t SeatedFigurePixelAt(MobileFigure& f, int32_t px, int32_t py) {
    if (!ComposeSeated(f)) return 0;
    return SeatedCanvas::PixelAt(px, py);
}

// ---------------------------------------------------------------------------------------
// The player's anchor follows its step within the walk queue, on the row its bounds stored.

void CPlayerMobile::GetScreenAnchor(int32_t* outX, int32_t* outY) const {
    // Reads the live step offsets from the queue but otherwise uses the player's column formula of
    // GetFigureAnchor: column key 30 with offset 11 gives 660 + 11 + 1 = 672.
    const WalkQueue& q = Movement::Queue();
    *outX = columnKey * 22 + q.stepOffsetX + 1;
    *outY = anchorY + q.stepOffsetY;
}
