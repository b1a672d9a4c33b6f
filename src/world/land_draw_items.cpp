/*
 * Draws the ground: flat tiles as ready-made land art, stretched tiles as two textured, lit
 * triangles. Tiles come from pools through Create and go back through Release. A stretched tile's
 * Init works out lighting, split and marked corners from the surrounding heights, so it must run
 * before the tile is sorted, measured or drawn; Draw then reuses its last picture while the inputs
 * stay equal. Textures are checked once per source and shared through one table, and both kinds of
 * tile ask the same grey rule, which a GroundWalkScope freezes for a whole walk.
 */
#include "world/land_draw_items.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/qx_report.h"
#include "graphics/art_source.h"
#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/land_tile.h"
#include "graphics/land_triangle_image.h"
#include "graphics/triangles.h"
#include "world/visibility.h"
#include "world/art_table.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/update_range.h"

namespace {

constexpr int32_t kInvisibleLand = 2;

TypeStablePool<CLandTile, 128>& LandPool() {
    static TypeStablePool<CLandTile, 128> pool;
    return pool;
}

TypeStablePool<CStretchedLandTile, 128>& StretchedPool() {
    static TypeStablePool<CStretchedLandTile, 128> pool;
    return pool;
}

// `data`, `length` and `extra` remember which source the entry was made from; `pixels` points into
// that data or into `copy`, and stays null when the source was refused.
struct TextureEntry {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t extra = 0;
    bool reported = false;
    const uint16_t* pixels = nullptr;
    int32_t sizeFlag = 0;
    std::unique_ptr<uint16_t[]> copy;
};

std::unique_ptr<TextureEntry[]> g_textures;
uint32_t g_textureGeneration = 0;

// Grey when the player is dead or, with the out-of-range colouring on, when the tile lies
// outside the player's update range: the range test of the draw items' base (land tiles keep
// it), written out so that a tile costs no virtual calls for it.
struct GreyRule {
    enum class Kind { AllGrey, NoneGrey, OutOfRange } kind = Kind::NoneGrey;
    int32_t centerX = 0, centerY = 0, range = 0;
};

GreyRule CurrentGreyRule() {
    GreyRule rule;
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player && player->IsDead()) {
        rule.kind = GreyRule::Kind::AllGrey;
    } else if (GetColorOutOfRange()) {
        rule.kind = GreyRule::Kind::OutOfRange;
        rule.range = player ? player->GetViewRange() : CPlayerMobile::kDefaultViewRange;
        rule.centerX = MapManager::GetCenterX();
        rule.centerY = MapManager::GetCenterY();
    }
    return rule;
}

// The rule of the world walk under way (walks > 0): fixed while the walk draws, since drawing
// changes neither the player nor the options nor the map's centre.
int32_t g_walks = 0;
GreyRule g_walkRule;

bool GreyGround(const CDrawItem* item) {
    const GreyRule rule = g_walks > 0 ? g_walkRule : CurrentGreyRule();
    if (rule.kind != GreyRule::Kind::OutOfRange) return rule.kind == GreyRule::Kind::AllGrey;
    // The range is a square with its edge included: with centre 100 and range 18, x 118 keeps its
    // colour and 119 is grey.
    return std::abs(rule.centerX - item->x) > rule.range || std::abs(rule.centerY - item->y) > rule.range;
}

}  // namespace

GroundWalkScope::GroundWalkScope() {
    // Only the outermost scope computes the rule; nested ones just raise the count, so the rule
    // holds until the last scope ends.
    if (g_walks++ == 0) g_walkRule = CurrentGreyRule();
}

GroundWalkScope::~GroundWalkScope() { --g_walks; }

const uint16_t* GetTexture(int32_t textureId, int32_t* sizeFlag) {
    if (textureId <= 0 || textureId >= TextureFiles::kCount) return nullptr;
    // A new art generation drops every entry, with the copies and the reported marks, so a pointer
    // handed out earlier must not be kept across it.
    if (!g_textures || g_textureGeneration != ValidatedArtGeneration()) {
        g_textures.reset(new TextureEntry[TextureFiles::kCount]);
        g_textureGeneration = ValidatedArtGeneration();
    }
    DataItem item = FetchDataItem(TextureFiles::kIndex, TextureFiles::kData, textureId);
    if (!item.data) return nullptr;
    TextureEntry& e = g_textures[textureId];
    // The source is fetched on each call but checked and converted only when it differs from the
    // remembered one. A refused source is remembered too, so it returns null without being checked
    // again.
    if (e.data != item.data || e.length != item.length || e.extra != item.extra) {
        e.data = item.data;
        e.length = item.length;
        e.extra = item.extra;
        e.copy.reset();
        e.pixels = nullptr;
        e.sizeFlag = item.extra == 1 ? 1 : 0;
        const int32_t side = TextureSide(e.sizeFlag);
        const int32_t need = side * side * 2;
        if ((item.extra != 0 && item.extra != 1) || item.length < need) {
            if (!e.reported) {
                e.reported = true;
                QXReport::error(
                    "CStretchedLandTile::Draw: texture 0x%x holds %d bytes with size flag %d, needs %d; "
                    "not drawn.\n",
                    textureId, item.length, item.extra, need);
            }
        } else if (reinterpret_cast<uintptr_t>(item.data) % alignof(uint16_t) != 0) {
            // A uint16_t must not be read from an odd address, so the pixels are assembled byte by
            // byte, low byte first, into an aligned copy.
            e.copy.reset(new uint16_t[side * side]);
            for (int32_t i = 0; i < side * side; ++i)
                e.copy[i] = static_cast<uint16_t>(item.data[2 * i] | (item.data[2 * i + 1] << 8));
            e.pixels = e.copy.get();
        } else {
            e.pixels = reinterpret_cast<const uint16_t*>(item.data);
        }
    }
    if (sizeFlag) *sizeFlag = e.sizeFlag;
    return e.pixels;
}

// ---- CLandTile ----

CLandTile* CLandTile::Create() { return LandPool().New(); }

void CLandTile::Release() {
    if (!LandPool().Delete(this))
        QXReport::warning("CLandTile::Release: tile %p is not from the pool.\n", static_cast<void*>(this));
}

void CLandTile::Init(uint16_t g, int16_t tx, int16_t ty, int16_t tz) {
    graphic = g;
    x = tx;
    y = ty;
    z = tz;
}

void CLandTile::AddToDrawList() { InsertSorted(z - 1); }

void CLandTile::ComputeBounds() {
    rect.left = columnKey * 22 - 22;
    rect.right = rect.left + 44;
    rect.top = rowKey * 22 - z * 4;
    rect.bottom = rect.top + 44;
}

void CLandTile::Draw(const ScreenRect& clip) {
    if (graphic == kInvisibleLand) return;
    const int32_t art = RemapId(ArtTableId::Art, graphic);
    if (art == kInvisibleLand) return;
    const int32_t sx = rect.left - GraphicManager::GetViewScrollX();
    const int32_t sy = rect.top - GraphicManager::GetViewScrollY();
    if (GreyGround(this))
        DrawLandTileGrey(art, sx, sy, clip);
    else
        DrawLandTile(art, sx, sy, clip);
}

// ---- CStretchedLandTile ----

bool IsSteepLine(const int8_t z[4]) { return std::abs(z[1] - z[3]) >= std::abs(z[0] - z[2]); }

// Expects a normal scaled to length 256. Level ground, (0, 0, 256), gives 5888 / 1000 = 5; the
// clamp keeps steep slopes within 0 to 15.
int32_t CornerLightOfNormal(int32_t nx, int32_t ny, int32_t nz) {
    int32_t light = (nx * 100 + ny * -30 + nz * 23) / 1000;
    if (light < 0) light = 0;
    if (light > 15) light = 15;
    return light;
}

namespace {
GroundHeightSource g_groundSource = nullptr;
}

void SetGroundHeightSource(GroundHeightSource source) { g_groundSource = source; }

void GetGroundCornerHeights(int32_t x, int32_t y, int8_t z[4]) {
    if (g_groundSource != nullptr) {
        g_groundSource(x, y, z);
        return;
    }
    const int8_t* corners = MapManager::GetTileCornerHeights(x, y);
    for (int i = 0; i < 4; ++i) z[i] = corners[i];
}

CStretchedLandTile* CStretchedLandTile::Create() { return StretchedPool().New(); }

void CStretchedLandTile::Release() {
    if (!StretchedPool().Delete(this))
        QXReport::warning("CStretchedLandTile::Release: tile %p is not from the pool.\n", static_cast<void*>(this));
}

void CStretchedLandTile::Init(uint16_t g, int16_t tx, int16_t ty, int16_t tz, const int8_t corners[4]) {
    graphic = g;
    x = tx;
    y = ty;
    z = tz;
    // Forces the next Draw to build its picture anew instead of trying the one kept for the former
    // ground.
    inputsKept_ = false;
    for (int i = 0; i < 4; ++i) cornerZ[i] = corners[i];
    // On level ground the bottom corner lies 44 pixels below the top one, and each unit of height
    // lifts a corner by 4, so 11 units more bring both to the same screen row; Draw skips such a
    // tile.
    turnedAway = cornerZ[2] >= cornerZ[0] + 11 ? 1 : 0;

    // Face normals of the 3 x 3 cells around the tile, [dy + 1][dx + 1].
    int32_t face[3][3][3];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int8_t c[4];
            GetGroundCornerHeights(x + dx, y + dy, c);
            int32_t a = 4 * c[0], b = 4 * c[1], cc = 4 * c[2], d = 4 * c[3];
            // Half the cross product of the cell's two screen diagonals, each 44 pixels long, with
            // heights in pixels; 968 is 22 * 44. Level ground gives (0, 0, 968).
            face[dy + 1][dx + 1][0] = 22 * (d - b);
            face[dy + 1][dx + 1][1] = 22 * (a - cc);
            face[dy + 1][dx + 1][2] = 968;
        }
    // The four cells sharing each corner, as (dx, dy).
    static constexpr int kCornerCells[4][4][2] = {
        {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},  // top
        {{0, -1}, {1, -1}, {0, 0}, {1, 0}},    // right
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},      // bottom
        {{-1, 0}, {0, 0}, {-1, 1}, {0, 1}},    // left
    };
    for (int corner = 0; corner < 4; ++corner) {
        int32_t n[3] = {0, 0, 0};
        for (const auto& cell : kCornerCells[corner])
            for (int k = 0; k < 3; ++k) n[k] += face[cell[1] + 1][cell[0] + 1][k];
        // The shift turns the sum of four into their average. The z part is then 968 whatever the
        // heights, so the length below is never zero.
        for (int32_t& v : n) v >>= 2;
        double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        for (int32_t& v : n) v = static_cast<int32_t>(v * 256.0 / length);
        cornerLight[corner] = CornerLightOfNormal(n[0], n[1], n[2]);
    }

    // The tile is split along the diagonal whose ends differ less in height. Heights {0, 10, 0, 0}
    // give 10 >= 0, so the cut runs from top to bottom.
    if (IsSteepLine(cornerZ)) {
        const int32_t a[3] = {0, 1, 2}, b[3] = {2, 3, 0};
        for (int i = 0; i < 3; ++i) firstTriangle[i] = a[i], secondTriangle[i] = b[i];
    } else {
        const int32_t a[3] = {0, 1, 3}, b[3] = {1, 2, 3};
        for (int i = 0; i < 3; ++i) firstTriangle[i] = a[i], secondTriangle[i] = b[i];
    }
    // The marked corner is the highest of its triangle; Draw compares it with the cutoff height,
    // so a triangle loses its drawn bit as soon as one corner is above that height.
    firstMarkedCorner = cornerZ[1] > cornerZ[0] ? 1 : 0;
    if (cornerZ[firstTriangle[2]] > cornerZ[firstMarkedCorner]) firstMarkedCorner = firstTriangle[2];
    secondMarkedCorner = cornerZ[3] > cornerZ[2] ? 3 : 2;
    const int32_t secondThird = secondTriangle[0] == 1 ? 1 : 0;  // (1, 2, 3) or (2, 3, 0)
    if (cornerZ[secondThird] > cornerZ[secondMarkedCorner]) secondMarkedCorner = secondThird;
}

// Height halfway along the split line, by the same choice of diagonal as IsSteepLine, ties
// included. The shift rounds down: corners -1 and -2 give -2.
int32_t CStretchedLandTile::GetTopZ() const {
    if (std::abs(cornerZ[0] - cornerZ[2]) <= std::abs(cornerZ[1] - cornerZ[3])) return (cornerZ[0] + cornerZ[2]) >> 1;
    return (cornerZ[1] + cornerZ[3]) >> 1;
}

int32_t CStretchedLandTile::GetLowZ() const {
    int32_t low = cornerZ[0];
    for (int i = 1; i < 4; ++i)
        if (cornerZ[i] < low) low = cornerZ[i];
    return low;
}

// Even directions are edges, averaged from their two corners; odd ones are single corners.
// Direction 6 averages corners 3 and 0, direction 7 is corner 0.
int32_t CStretchedLandTile::GetEdgeZ(int32_t direction) const {
    const int32_t d = direction & 7;
    if (d % 2 == 0) return (cornerZ[d / 2] + cornerZ[(d / 2 + 1) % 4]) >> 1;
    return cornerZ[((d - 1) / 2 + 1) % 4];
}

void CStretchedLandTile::AddToDrawList() { InsertSorted(GetTopZ() - 1); }

void CStretchedLandTile::ComputeBounds() {
    rect.left = columnKey * 22 - 22;
    rect.right = rect.left + 44;
    const int32_t r = rowKey * 22;
    const int32_t rows[4] = {r - cornerZ[0] * 4, r - cornerZ[1] * 4 + 22, r - cornerZ[2] * 4 + 44,
                             r - cornerZ[3] * 4 + 22};
    rect.top = rect.bottom = rows[0];
    for (int32_t row : rows) {
        if (row < rect.top) rect.top = row;
        if (row > rect.bottom) rect.bottom = row;
    }
}

void CStretchedLandTile::Draw(const ScreenRect& clip) {
    if (graphic == kInvisibleLand || turnedAway) return;
    const int32_t g = RemapId(ArtTableId::TextErr, graphic);
    if (g == kInvisibleLand) return;
    const int32_t textureId = GetLandTileData(g & 0x3fff).texture;
    if (textureId <= 0 || textureId >= TextureFiles::kCount) return;
    int32_t sizeFlag = 0;
    const uint16_t* texture = GetTexture(textureId, &sizeFlag);
    if (!texture) return;

    // Corners relative to the anchor (e, r): e the left edge of the tile's column, r its row.
    const int32_t e = rect.left - GraphicManager::GetViewScrollX();
    const int32_t r = rowKey * 22 - GraphicManager::GetViewScrollY();
    TriangleVertex v[4] = {
        {22, -cornerZ[0] * 4 - 1, 1},
        {46, -cornerZ[1] * 4 + 22, 2},
        {23, -cornerZ[2] * 4 + 45, 3},
        {0, -cornerZ[3] * 4 + 22, 4},
    };
    // Whatever changes the picture has to be among these inputs, or a stale one would be drawn.
    // The position stays out: e and r go to each draw separately, so scrolling alone does not
    // rebuild it.
    PictureInputs in;
    in.texture = texture;
    in.generation = ValidatedArtGeneration();
    in.sizeFlag = sizeFlag;
    in.grey = GreyGround(this);
    in.cutoff = Visibility::BelowLandCutoffOn();
    if (in.cutoff) {
        const int32_t cut = Visibility::BelowLandHeight();
        // Bit 0 stands for the first triangle, bit 1 for the second: with a cut of 20 and marked
        // corners at 20 and 25 the value is 1.
        in.drawn = static_cast<uint8_t>((cut >= cornerZ[firstMarkedCorner] ? 1 : 0) |
                                        (cut >= cornerZ[secondMarkedCorner] ? 2 : 0));
    }
    std::memcpy(in.cornerZ, cornerZ, sizeof cornerZ);
    std::memcpy(in.cornerLight, cornerLight, sizeof cornerLight);
    // The picture made from the same inputs the frame before is drawn as it is.
    if (inputsKept_ && in == inputs_) return image_.DrawKept(e, r, TheBackBuffer(), clip);

    LandTriangles t;
    t.texture = texture;
    t.sizeFlag = sizeFlag;
    t.grey = in.grey;
    t.textureGeneration = in.generation;
    t.drawn = in.drawn;
    auto place = [&](int k, const int32_t corners[3]) {
        for (int i = 0; i < 3; ++i) {
            t.vertex[k][i] = v[corners[i]];
            t.light[k][i] = cornerLight[corners[i]];
        }
    };
    if (in.cutoff) {
        place(0, firstTriangle);
        place(1, secondTriangle);
    } else {
        place(0, firstTriangle);
        // `place` copies the vertices, so this nudge must come between the two calls: with heights
        // {0, 0, 0, 21} the top corner is at x 22 in the first triangle and 23 in the second.
        if (cornerZ[0] == cornerZ[1] && cornerZ[1] == cornerZ[2] && cornerZ[3] > cornerZ[0] + 20) v[0].x += 1;
        place(1, secondTriangle);
    }
    image_.Draw(t, e, r, TheBackBuffer(), clip);
    inputs_ = in;
    inputsKept_ = true;
}

// Returns -1 for null and for items that are not land, a value no uint16_t graphic can have. The
// casts rely on IsLand and IsStretchedLand matching the real class.
int32_t LandGraphicOf(const CDrawItem* item) {
    if (!item || !item->IsLand()) return -1;
    if (item->IsStretchedLand()) return static_cast<const CStretchedLandTile*>(item)->graphic;
    return static_cast<const CLandTile*>(item)->graphic;
}

int32_t LiveLandTiles() { return LandPool().LiveCount(); }
int32_t LiveStretchedLandTiles() { return StretchedPool().LiveCount(); }
