// Drawing and picking of mobiles from the animation files the install writer makes: a
// dressed rider on a mount (golden image), the mount lift, ghosts, covered hair, bounds and
// big-image pieces, seated figures, and picking that falls through transparent pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "support/journal_lines.h"
#include "anim_test_support.h"
#include "app/app.h"
#include "support/golden_image.h"
#include "graphics_test_support.h"
#include "world/anim_select.h"
#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "graphics/hue_manager.h"
#include "world/mobile_draw.h"
#include "world/mobile_motion.h"
#include "world/picking.h"
#include "world/seated.h"
#include "world/static_draw.h"
#include "mkdata/anim_ids.h"
#include "mkdata/mkdata_writers.h"
#include "core/option_tables.h"
#include "world/transparency_circle.h"
#include "world/visibility.h"
#include "world/world_figures.h"
#include "net/message_length_table.h"
#include "net/movement_messages.h"
#include "app/handlers/movement_handlers.h"
#include "net/world_object_messages.h"
#include "app/handlers/world_object_handlers.h"
#include "testshard/shard_world.h"
#include "support/report_capture.h"
#include "world/containers.h"
#include "world/movement.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "support/world_fixture.h"
#include "support/house_design_scope.h"

using namespace animtest;
using qxgfxtest::WorldFixture;
namespace ids = mkdata::anim;

namespace {

// "anim.idx" / "anim.mul" written once by the install writer and served from memory.
class InstallAnims {
public:
    static InstallAnims& Get() {
        static InstallAnims a;
        return a;
    }
    static DataItem Source(int32_t set, int32_t record) {
        const InstallAnims& a = Get();
        if (set != 0 || record < 0 || (size_t(record) + 1) * 12 > a.idx_.size()) return {};
        auto at = [&](size_t o) {
            return int32_t(uint32_t(a.idx_[o]) | uint32_t(a.idx_[o + 1]) << 8 | uint32_t(a.idx_[o + 2]) << 16 |
                           uint32_t(a.idx_[o + 3]) << 24);
        };
        const int32_t offset = at(size_t(record) * 12), length = at(size_t(record) * 12 + 4);
        if (offset < 0 || length <= 0 || size_t(offset) + size_t(length) > a.mul_.size()) return {};
        return DataItem{a.mul_.data() + offset, length, 0};
    }
    size_t IndexEntries() const { return idx_.size() / 12; }

private:
    InstallAnims() {
        auto dir = std::filesystem::temp_directory_path() / ("qx_anims_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(mkdata::WriteAnims(dir.string()));
        idx_ = Read(dir / ids::kIndexFile);
        mul_ = Read(dir / ids::kDataFile);
        std::filesystem::remove_all(dir);
    }
    static std::vector<uint8_t> Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> idx_, mul_;
};

// A mobile in the draw lists, drawn and picked through its figure.
class FigureThing : public CDrawItem {
public:
    FigureThing(const MobileFigure& f, int16_t tx, int16_t ty, int16_t tz) : fig(f) {
        x = tx;
        y = ty;
        z = tz;
        fig.tileX = tx;
        fig.tileY = ty;
        fig.z = tz;
        fig.drawZ = tz;
    }
    void Release() override {}
    bool IsObject() const override { return true; }
    bool IsMobile() const override { return fig.kind != MobileFigure::Kind::Corpse; }
    bool IsPlayer() const override { return fig.kind == MobileFigure::Kind::Player; }
    // Like every container, the bounds come first; then the cell after equal keys.
    void AddToDrawList() override {
        rowKey = x + y;
        columnKey = x - y + GraphicManager::GetMapWidth();
        ComputeBounds();
        InsertIntoCell(z, x, y, InsertRule::AfterEqualKeys);
    }
    void ComputeBounds() override {
        fig.columnKey = columnKey;
        fig.rowKey = rowKey;
        rect = ComputeFigureBounds(fig, nullptr);
    }
    void Draw(const ScreenRect& clip) override { DrawFigure(fig, clip, FigurePiece::Whole); }
    MobileFigure fig;
};

class MobileDrawTest : public ::testing::Test {
protected:
    MobileDrawTest() : world_(640, 480) {
        world_.UseInstallArt();
        InstallAnims::Get();
        SetAnimItemSource(&InstallAnims::Source);
        // The install's own tile data: what a worn item draws comes from its record there.
        const std::vector<uint8_t> tiles = mkdata::BuildTileData();
        TileData::LoadFromBytes(tiles.data(), tiles.size());
        TileDataItem cap;
        cap.quality = 22;
        TileData::SetItemRecord(8270, cap);
        TileDataItem plainMount;  // a mount item outside the mount table: drawn from its animation
        plainMount.animation = ids::kBodyMount;
        TileData::SetItemRecord(kPlainMount, plainMount);
        // Objects are drawn and picked only while there is a player; it stands nowhere here.
        WorldLists::Reset();
        CObjectManager::startup();
        player_ = new CPlayerMobile(0x1000, ids::kBodyHumanMale, 0);
        CObjectManager::SetPlayer(player_);
    }
    ~MobileDrawTest() override {
        for (CObj* o : placed_) {
            o->Unlink();
            o->Release();
        }
        CObjectManager::SetPlayer(nullptr);
        delete player_;
        CObjectManager::shutdown();
        WorldLists::Reset();
        SetAnimItemSource(nullptr);
        ResetNotorietyHues();
    }

    // A static of `graphic` placed at (x, y, z).
    CObj* Static(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
        CObj* o = NewStaticObj(graphic);
        o->PlaceInWorld(x, y, z);
        placed_.push_back(o);
        return o;
    }

    // A world mobile dressed like Dressed(), placed at (x, y, 0).
    CMobile* DressedMobile(uint32_t serial, uint16_t body, uint8_t direction, int16_t x, int16_t y) {
        const MobileFigure look = Dressed(body, direction);
        auto* m = new CMobile(serial, body, 0);
        m->drawHue = look.hue;
        m->direction = direction;
        uint32_t itemSerial = 0x40000100 + (serial << 4);
        for (int layer = 1; layer < MobileFigure::kLayers; ++layer) {
            if (!look.layers[layer].present) continue;
            auto* item = new CDynamicObj(itemSerial++, look.layers[layer].graphic, 0);
            item->drawHue = look.layers[layer].hue;
            EXPECT_TRUE(Equip(item, m, layer));
        }
        m->PlaceInWorld(x, y, 0);
        placed_.push_back(m);
        return m;
    }
    // A corpse of `body` at (x, y, 0) with the wearables of Dressed() lying in it, each named
    // by the corpse's layer table.
    CCorpse* DressedCorpse(uint32_t serial, uint16_t body, uint8_t direction, int16_t x, int16_t y) {
        const MobileFigure look = Dressed(body, direction & 7);
        auto* c = new CCorpse(serial, CObjectManager::kCorpseGraphic);
        c->amount = body;
        c->direction = direction;
        c->drawHue = look.hue;
        uint32_t itemSerial = 0x40000800 + (serial & 0xff) * 32;
        for (int layer = 1; layer < MobileFigure::kLayers; ++layer) {
            if (!look.layers[layer].present) continue;
            auto* item = new CDynamicObj(itemSerial++, look.layers[layer].graphic, 0);
            item->drawHue = look.layers[layer].hue;
            EXPECT_TRUE(PlaceInContainer(item, c, 0, 0, 0));
            EXPECT_TRUE(SetCorpseLayer(c, layer, item));
        }
        c->PlaceInWorld(x, y, 0);
        placed_.push_back(c);
        return c;
    }
    // Pixels of `region` drawn in hue `hue` (the test hue table: the top bits name the entry).
    static int CountHue(const ScreenRect& region, int32_t hue) {
        const uint16_t want = qxtest::TestHues::Colour(hue - 1, 0);
        int n = 0;
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x) n += (*TheBackBuffer().PixelAt(x, y) & 0x7fe0) == want;
        return n;
    }
    static MobileFigure FigureOf(const CDrawItem* item) {
        MobileFigure f;
        EXPECT_TRUE(FigureOfWorldObject(item, &f));
        return f;
    }

    static constexpr uint16_t kPlainMount = 0x3EA0;

    // A grass field around the view centre.
    void Ground() {
        for (int16_t y = 94; y <= 106; ++y)
            for (int16_t x = 94; x <= 106; ++x) world_.AddFlat(mkdata::gfx::kLandGrass, x, y, 0);
    }

    // A man in a shirt (hue 341) facing south-east, placed at (100, 100) on the grass.
    CMobile* PlaceShirtedMobile() {
        Ground();
        auto* mobile = new CMobile(0x100, ids::kBodyHumanMale, 0);
        mobile->drawHue = 725;
        mobile->direction = 3;
        auto* shirt = new CDynamicObj(0x40000001, 0x2042, 0);
        shirt->drawHue = 341;
        shirt->container = mobile;
        shirt->layer = 5;
        mobile->layers[5] = shirt;
        mobile->PlaceInWorld(100, 100, 0);
        return mobile;
    }

    static void Wear(MobileFigure& f, uint16_t animation, uint16_t hue) {
        for (const ids::Wearable& w : ids::kWearables)
            if (w.animation == animation) f.layers[w.layer] = FigureItem{true, 0x40000000u + w.graphic, w.graphic, hue};
    }

    static MobileFigure Dressed(int32_t body, int32_t direction) {
        MobileFigure f;
        f.serial = 0x1234;
        f.body = body;
        f.direction = direction;
        // Hues of the install's table: skin, brown hair, a blue shirt, green trousers.
        f.hue = 725;
        Wear(f, ids::kAnimHair, 365);
        Wear(f, ids::kAnimShirt, 341);
        Wear(f, ids::kAnimPants, 841);
        Wear(f, ids::kAnimBoots, 0);
        Wear(f, ids::kAnimSword, 0);
        return f;
    }

    // Draws `figure` alone into a cleared region and returns the region's pixels.
    std::vector<uint16_t> Render(const MobileFigure& figure, const ScreenRect& region) {
        FigureThing t(figure, 100, 100, 0);
        t.AddToDrawList();
        BackBuffer& bb = TheBackBuffer();
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x) *bb.PixelAt(x, y) = 0;
        DrawWorldRect(region);
        std::vector<uint16_t> px;
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x) px.push_back(*bb.PixelAt(x, y));
        t.RemoveFromDrawList();
        return px;
    }

    static int TopRow(const std::vector<uint16_t>& px, int width) {
        for (size_t i = 0; i < px.size(); ++i)
            if (px[i]) return int(i) / width;
        return -1;
    }

    WorldFixture world_;
    ScopedAnimWorld tables_;
    qxtest::TestHues hues_;  // every ramp colour non-zero and telling
    CPlayerMobile* player_ = nullptr;
    std::vector<CObj*> placed_;
};

// The hue table the golden image uses: the synthetic install's hues.
// The hue table of the golden images: the synthetic install's hues.
void LoadInstallHues() {
    HueManager::Clear();
    auto dir = std::filesystem::temp_directory_path() / ("qx_hues_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(mkdata::WriteHues(dir.string()));
    std::ifstream in(dir / mkdata::gfx::kHuesFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HueManager::LoadFromBytes(bytes.data(), bytes.size());
    std::filesystem::remove_all(dir);
}

TEST_F(MobileDrawTest, GoldenDressedRiderOnAMount) {
    LoadInstallHues();
    Ground();
    MobileFigure rider = Dressed(ids::kBodyHumanMale, 4);
    rider.layers[25] = FigureItem{true, 0x40000999u, ids::kMountItemGraphic, 0};
    FigureThing t(rider, 100, 100, 0);
    t.AddToDrawList();
    MobileFigure walker = Dressed(ids::kBodyHumanFemale, 1);
    walker.moving = true;
    walker.frameCounter = 2;
    walker.layers[5].hue = 1441;  // a red shirt
    FigureThing w(walker, 101, 99, 0);
    w.AddToDrawList();
    ComposeFrame();
    qxgfxtest::ExpectGolden("mounted_figure.png", ScreenRect{250, 150, 400, 270});
}

TEST_F(MobileDrawTest, MountLiftMovesTheRiderAndMountTableBodies) {
    const ScreenRect region{260, 120, 380, 270};
    MobileFigure onTable = Dressed(ids::kBodyHumanMale, 3);
    onTable.layers[25] = FigureItem{true, 1, ids::kMountItemGraphic, 0};  // lift -5
    MobileFigure onPlain = onTable;
    onPlain.layers[25] = FigureItem{true, 1, kPlainMount, 0};  // same mount body, no lift
    auto a = Render(onTable, region);
    auto b = Render(onPlain, region);
    const int width = region.Width();
    ASSERT_GE(TopRow(b, width), 0);
    EXPECT_EQ(TopRow(a, width), TopRow(b, width) + 5);
    EXPECT_EQ(MountGraphicToBody(ids::kMountItemGraphic), ids::kBodyMount);
    EXPECT_EQ(MountGraphicToBody(1234), 200);
    ASSERT_NE(FindMountRow(16060), nullptr);
    EXPECT_EQ(FindMountRow(16060)->lift, -5);
    const ScreenRect box = GetMountBounds(16060, 100, 100);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.right, 180);
    EXPECT_EQ(box.top, 10);
    const ScreenRect other = GetMountBounds(1, 100, 100);  // the row of 16045
    EXPECT_EQ(other.Width(), 160);
    EXPECT_EQ(other.Height(), 195);
}

TEST_F(MobileDrawTest, GhostsUseTheLivingFramesAndCapsHideHair) {
    const ScreenRect region{280, 140, 360, 270};
    MobileFigure living = Dressed(400, 5);
    MobileFigure ghost = living;
    ghost.body = 402;
    EXPECT_EQ(Render(living, region), Render(ghost, region));

    MobileFigure bald = Dressed(400, 3);
    bald.layers[11] = FigureItem{};
    MobileFigure capped = Dressed(400, 3);
    capped.layers[22] = FigureItem{true, 2, 8270, 0};
    EXPECT_NE(Render(bald, region), Render(Dressed(400, 3), region));
    EXPECT_EQ(Render(bald, region), Render(capped, region));
}

TEST_F(MobileDrawTest, DirectionsAndMirroring) {
    const ScreenRect region{280, 140, 360, 270};
    // Directions 2 and 4 share a stored direction; one is the other flipped.
    auto east = Render(Dressed(400, 2), region);
    auto south = Render(Dressed(400, 4), region);
    EXPECT_NE(east, south);
    auto columns = [&](const std::vector<uint16_t>& px) {
        int lo = 1000, hi = -1;
        for (size_t i = 0; i < px.size(); ++i)
            if (px[i]) lo = std::min(lo, int(i) % region.Width()), hi = std::max(hi, int(i) % region.Width());
        return std::make_pair(lo, hi);
    };
    EXPECT_NE(columns(east), std::make_pair(1000, -1));
    // Every direction draws something different from its neighbours.
    for (int d = 0; d < 8; ++d)
        EXPECT_NE(Render(Dressed(400, d), region), Render(Dressed(400, (d + 1) & 7), region)) << d;
}

TEST_F(MobileDrawTest, NotorietyHues) {
    const int32_t want[8] = {0, 89, 63, 946, 946, 144, 34, 53};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(GetNotorietyHue(i), want[i]);
    EXPECT_EQ(GetNotorietyHue(8), 0);
    EXPECT_EQ(GetNotorietyHue(-1), 0);
    SetNotorietyHue(3, 1000);
    SetNotorietyHue(7, 1000);  // only 1..6 take settings
    EXPECT_EQ(GetNotorietyHue(3), 1000);
    EXPECT_EQ(GetNotorietyHue(7), 53);
}

TEST_F(MobileDrawTest, BoundsCellOffsetAndBigImagePieces) {
    MemoryAnimSource source;
    // Creature body 1 standing, direction 3: a frame reaching 90 pixels right of the anchor
    // and 100 below it.
    TestFrame f;
    f.cx = 0;
    f.cy = -100;
    f.w = 91;
    f.h = 120;
    f.runs = {{-20, 0, {1, 1, 1}}, {99, 0, {1}}};
    source.Put(0, 110 + 5, RecordBytes({f}));
    MobileFigure m;
    m.body = 1;
    m.direction = 3;
    m.columnKey = 200;
    m.rowKey = 200;
    int32_t offset = -1;
    ScreenRect r = ComputeFigureBounds(m, &offset);
    const int32_t ax = 200 * 22 + 1, e = 200 * 22 + 20;
    EXPECT_EQ(m.storedAnchorY, e);
    EXPECT_EQ(r.right - (91 - 1 + 120 / 2), ax);  // the shadow margin adds D / 2
    EXPECT_EQ(offset, 2);                         // G = 90 + 22 = 112
    EXPECT_EQ(r.left, ax - 21);
    EXPECT_EQ(r.bottom, e + 100 - 1);

    ScreenRect tall = r;
    tall.bottom = e + 100;
    auto pieces = ComputeBigImagePieces(m, tall, 50, 60);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].top, e);
    EXPECT_EQ(pieces[0].bottom, e + 44);
    EXPECT_EQ(pieces[1].top, e + 44);
    EXPECT_EQ(pieces[2].bottom, e + 100);
    EXPECT_EQ(pieces[2].cellX, 53);
    EXPECT_EQ(pieces[2].cellY, 63);
    // A human without a creature mount gets none.
    MobileFigure human = Dressed(400, 3);
    EXPECT_TRUE(ComputeBigImagePieces(human, tall, 50, 60).empty());

    // Shadowless bodies and bodies of 1000 and above.
    MobileFigure big;
    big.body = 1000;
    big.columnKey = 10;
    big.rowKey = 10;
    ScreenRect p = ComputeFigureBounds(big, nullptr);
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.left, 10 * 22 + 1);
    EXPECT_FALSE(HasShadow(150));
    EXPECT_TRUE(HasShadow(400));
}

TEST_F(MobileDrawTest, MissingBodyAnimationOfThePlayerIsReported) {
    MemoryAnimSource source;  // holds nothing
    qxtest::ScopedJournalFonts journal;
    MobileFigure player;
    player.kind = MobileFigure::Kind::Player;
    player.body = 400;
    DrawFigure(player, ScreenRect{0, 0, 640, 480}, FigurePiece::Whole);
    EXPECT_EQ(qxtest::JournalLines(), std::vector<std::string>{"Missing animation!"});
    MobileFigure other;
    other.body = 400;
    DrawFigure(other, ScreenRect{0, 0, 640, 480}, FigurePiece::Whole);
    EXPECT_EQ(qxtest::JournalLines().size(), 1u);
}

TEST_F(MobileDrawTest, PickingFallsThroughTransparentPixels) {
    Ground();
    TileDataItem tall;  // rises above the player: the circle of transparency may take it
    tall.height = 20;
    TileData::SetItemRecord(mkdata::gfx::kItemTreeOak, tall);
    CObj* tree = Static(mkdata::gfx::kItemTreeOak, 100, 100, 0);
    const ScreenRect tr = tree->ScreenRectOf();
    // Find an opaque and a transparent pixel of the tree's art inside its rectangle.
    const RleImage* art = GetArtImage(0x4000 + mkdata::gfx::kItemTreeOak);
    ASSERT_NE(art, nullptr);
    int ox = -1, oy = -1, tx = -1, ty = -1;
    for (int y = 0; y < art->Height() && (ox < 0 || tx < 0); ++y)
        for (int x = 0; x < art->Width(); ++x) {
            if (RleGetPixel(art, x, y) && ox < 0) ox = x, oy = y;
            if (!RleGetPixel(art, x, y) && tx < 0 && y > art->Height() / 2) tx = x, ty = y;
        }
    ASSERT_GE(ox, 0);
    ASSERT_GE(tx, 0);
    EXPECT_EQ(PickObjectAtScreenPoint(tr.left + ox, tr.top + oy, PickLand::Include), tree);
    CDrawItem* behind = PickObjectAtScreenPoint(tr.left + tx, tr.top + ty, PickLand::Include);
    ASSERT_NE(behind, nullptr);
    EXPECT_TRUE(behind->IsLand());
    EXPECT_EQ(PickObjectAtScreenPoint(tr.left + tx, tr.top + ty, PickLand::Ignore), nullptr);

    // A static inside the circle of transparency is passed over, except while a house is
    // being designed.
    const int32_t circleWas = Options().useCircleTrans;
    Options().useCircleTrans = 1;
    TransparencyCircle::SetCentre(tr.left + ox, tr.top + oy);
    EXPECT_NE(PickObjectAtScreenPoint(tr.left + ox, tr.top + oy, PickLand::Ignore), tree);
    {
        qxtest::DesigningHouse designing;
        ASSERT_TRUE(HouseDesign::IsActive());
        EXPECT_EQ(PickObjectAtScreenPoint(tr.left + ox, tr.top + oy, PickLand::Ignore), tree);
    }
    Options().useCircleTrans = circleWas;
    TransparencyCircle::Reset();
    tree->Unlink();

    // A mobile: its body is hit, the transparent corner of its rectangle falls through.
    CMobile* man = DressedMobile(0x200, 400, 3, 100, 100);
    int32_t ax, ay;
    man->GetScreenAnchor(&ax, &ay);
    const int32_t sx = ax - GraphicManager::GetViewScrollX(), sy = ay - GraphicManager::GetViewScrollY();
    EXPECT_EQ(PickObjectAtScreenPoint(sx, sy - 40, PickLand::Include), man);  // the chest
    const ScreenRect mr = man->ScreenRectOf();
    CDrawItem* corner = PickObjectAtScreenPoint(mr.left + 1, mr.top + 1, PickLand::Include);
    EXPECT_TRUE(corner == nullptr || corner->IsLand());
    // Objects in a drawing mode of 4 or 8 are passed over.
    for (int32_t mode : {4, 8}) {
        man->drawMode = mode;
        EXPECT_NE(PickObjectAtScreenPoint(sx, sy - 40, PickLand::Ignore), man) << mode;
    }
    man->drawMode = 0;
    EXPECT_EQ(PickObjectAtScreenPoint(sx, sy - 40, PickLand::Ignore), man);
}

TEST_F(MobileDrawTest, LandTilesAtAPoint) {
    Ground();
    // The tile at (100, 100): its rectangle's top-left corner lies outside its own diamond,
    // on the diamond of the tile up and to the left, (99, 100).
    CDrawItem* centre = DrawMapThingie::GetTopItem(100, 100);
    ASSERT_NE(centre, nullptr);
    const ScreenRect r = centre->ScreenRectOf();
    CDrawItem* mid = PickObjectAtScreenPoint(r.left + 22, r.top + 22, PickLand::Include);
    EXPECT_EQ(mid, centre);
    CDrawItem* corner = PickObjectAtScreenPoint(r.left + 2, r.top + 2, PickLand::Include);
    ASSERT_NE(corner, nullptr);
    EXPECT_NE(corner, centre);
    EXPECT_TRUE(corner->IsLand());
    EXPECT_EQ(corner->x, 99);
    EXPECT_EQ(corner->y, 100);
    EXPECT_EQ(GetLandTileAtScreenPoint(r.left + 22, r.top + 22), centre);
    // Below-land cut-off: tiles above the cut-off height are not picked.
    Visibility::SetBelowLandCutoff(1, -5);
    EXPECT_EQ(PickObjectAtScreenPoint(r.left + 22, r.top + 22, PickLand::Include), nullptr);
    Visibility::SetBelowLandCutoff(0, 0);
    EXPECT_TRUE(InLandDiamond(22, 22));
    EXPECT_FALSE(InLandDiamond(2, 2));
    EXPECT_TRUE(IsNeverDrawnGraphic(8612));
    EXPECT_FALSE(IsNeverDrawnGraphic(8611));
}

TEST_F(MobileDrawTest, SeatedFigures) {
    Ground();
    CObj* chair = Static(2896, 100, 100, 0);  // seat for facing 0 only, with a back
    CMobile* sitter = DressedMobile(0x300, 400, 6, 100, 100);
    const MobileFigure seated = FigureOf(sitter);
    EXPECT_TRUE(IsFigureSeated(seated, sitter));
    EXPECT_EQ(SeatedCanvas::FindSeatFacing(6), 0);
    struct Case {
        const char* name;
        void (*change)(MobileFigure&);
    } notSeated[] = {
        {"within a step", [](MobileFigure& f) { f.stepAnimating = true; }},
        {"mounted",
         [](MobileFigure& f) {
             f.layers[25] = FigureItem{true, 1, 16060, 0};
         }},
        {"dead", [](MobileFigure& f) { f.dead = true; }},
        {"two above the seat", [](MobileFigure& f) { f.z = 2; }},
        {"not human", [](MobileFigure& f) { f.body = 1; }},
    };
    for (const Case& c : notSeated) {
        MobileFigure f = seated;
        c.change(f);
        EXPECT_FALSE(IsFigureSeated(f, sitter)) << c.name;
    }
    // The seated figure draws and is picked by its canvas pixels.
    MobileFigure f = seated;
    ASSERT_TRUE(IsFigureSeated(f, sitter));
    const ScreenRect sb = ComputeSeatedFigureBounds(f);
    EXPECT_FALSE(sb.IsEmpty());
    // The mobile's own bounds are the seated ones.
    EXPECT_EQ(sitter->rect.left, sb.left);
    EXPECT_EQ(sitter->rect.bottom, sb.bottom);
    int hits = 0;
    for (int y = sb.top; y < sb.bottom; ++y)
        for (int x = sb.left; x < sb.right; ++x) hits += sitter->SeatedPixelAt(x, y) != 0;
    EXPECT_GT(hits, 100);
    BackBuffer& bb = TheBackBuffer();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) *bb.PixelAt(x, y) = 0;
    SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    sitter->DrawSeated(ScreenRect{0, 0, 640, 480});
    int drawn = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) drawn += *bb.PixelAt(x, y) != 0;
    EXPECT_GT(drawn, 100);
    ComposeFrame();  // draws the seated figure and the chair's back over it
    sitter->Unlink();
    chair->Unlink();

    // An idle-only seat seats only idle characters.
    Static(3315, 100, 100, 0);
    MobileFigure g = Dressed(400, 4);
    g.tileX = 100;
    g.tileY = 100;
    EXPECT_FALSE(IsFigureSeated(g, nullptr));
    g.idle = true;
    EXPECT_TRUE(IsFigureSeated(g, nullptr));
}

TEST_F(MobileDrawTest, GoldenCorpseWithEquipment) {
    LoadInstallHues();
    Ground();
    DressedCorpse(0x40000500, ids::kBodyHumanMale, 4, 100, 100);
    DressedCorpse(0x40000501, ids::kBodyHumanFemale, 0x80 | 2, 101, 99);  // the other fall
    ComposeFrame();
    qxgfxtest::ExpectGolden("corpse.png", ScreenRect{240, 200, 420, 264});
}

// The test shard's mobiles as the running client builds them: its own 0x78 messages go
// through the handler onto the install's tile data, and each figure wears what was sent, in
// the hues sent, with every worn item drawn from its animation.
TEST_F(MobileDrawTest, GoldenShardMobilesDressedByTheirIncomingMessages) {
    LoadInstallHues();
    CApp::resetState();
    CApp::state().playerSerial = player_->serial;
    testshard::ShardWorld shard(player_->serial, 100, 100, 0, 0);
    // The player's own look and place come with 0x20; every mobile's clothes with its 0x78.
    int incoming = 0;
    for (testshard::WireMessage m : shard.Populate()) {
        if (IsVariableLengthId(m[0])) {
            const uint16_t n = static_cast<uint16_t>((m[1] << 8) | m[2]);  // a handler holds it in host order
            std::memcpy(m.data() + 1, &n, 2);
        }
        if (m[0] == 0x20) HandlePlayerUpdate(m.data());
        if (m[0] != 0x78) continue;
        HandleMobileIncoming(m.data());
        ++incoming;
    }
    ASSERT_EQ(incoming, 3) << "the player, the guard and the walker";
    ASSERT_EQ(player_->x, 100);
    Ground();

    std::vector<std::pair<uint32_t, std::vector<testshard::ShardWorld::Item>>> sent = {
        {player_->serial, shard.playerWorn()}};
    for (const auto& o : shard.objects())
        if (o.mobile) sent.emplace_back(o.serial, o.worn);
    for (const auto& [serial, worn] : sent) {
        SCOPED_TRACE(serial);
        const CDynamicObj* found = CObjectManager::FindObject(serial);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->IsMobile());
        const MobileFigure f = FigureOf(found);
        EXPECT_EQ(f.hue, testshard::ShardWorld::kSkinHue) << "the body keeps its partial-hue bit";
        int drawn = 0;
        for (const auto& item : worn) {
            const FigureItem& layer = f.layers[item.layer];
            ASSERT_TRUE(layer.present) << "layer " << int(item.layer);
            EXPECT_EQ(layer.serial, item.serial);
            EXPECT_EQ(layer.graphic, item.graphic);
            EXPECT_EQ(layer.hue, item.hue);
            if (item.layer == 21) continue;  // the backpack is never drawn on the body
            const int32_t animation = GetItemTileData(layer.graphic).animation;
            EXPECT_GE(animation, 400) << std::hex << item.graphic;
            EXPECT_LE(animation, 999) << std::hex << item.graphic;
            ++drawn;
        }
        EXPECT_GE(drawn, 3);
    }

    // The player stands at the centre, the guard three tiles south-east of it.
    ComposeFrame();
    qxgfxtest::ExpectGolden("shard_mobiles.png", ScreenRect{280, 150, 360, 400});
    CObjectManager::ClearWorld();
    CApp::resetState();
}

TEST_F(MobileDrawTest, CorpsesDrawTheDeathFrameAndWhatLiesInThem) {
    const ScreenRect screen{0, 0, 640, 480};
    CCorpse* corpse = DressedCorpse(0x40000500, ids::kBodyHumanMale, 4, 100, 100);
    // The anchor, the rectangle around the body and the clothes, and the picking.
    EXPECT_EQ(corpse->anchorY, 200 * 22 + 20);
    const ScreenRect dressed = corpse->rect;
    EXPECT_FALSE(dressed.IsEmpty());
    EXPECT_LE(dressed.bottom, corpse->anchorY);
    ComposeFrame();
    EXPECT_GT(CountHue(screen, 725), 20);  // the body
    EXPECT_GT(CountHue(screen, 341), 20);  // the shirt lying in the corpse
    EXPECT_GT(CountHue(screen, 841), 20);  // the trousers
    bool picked = false;
    for (int y = dressed.top; y < dressed.bottom && !picked; ++y)
        for (int x = dressed.left; x < dressed.right && !picked; ++x)
            picked = PickObjectAtScreenPoint(x - GraphicManager::GetViewScrollX(), y - GraphicManager::GetViewScrollY(),
                                             PickLand::Ignore) == corpse;
    EXPECT_TRUE(picked);

    // An item taken out of the corpse is no longer drawn on the body.
    CObj* shirt = CorpseLayerItem(corpse, 5);
    ASSERT_NE(shirt, nullptr);
    shirt->Unlink();
    placed_.push_back(shirt);
    corpse->AddToDrawList();
    InvalidateScreen();
    ComposeFrame();
    EXPECT_EQ(CountHue(screen, 341), 0);
    EXPECT_GT(CountHue(screen, 841), 20);

    // While the dying mobile still plays its death the corpse is not shown.
    AddCorpseLink(corpse->serial, 0x80000010, 4, 0);
    InvalidateScreen();
    ComposeFrame();
    EXPECT_EQ(CountHue(screen, 725), 0);
    CorpseLinks::Clear();

    // While the player is dead everything of it is grey.
    player_->dead = 1;
    InvalidateScreen();
    ComposeFrame();
    EXPECT_EQ(CountHue(screen, 725), 0);
    EXPECT_EQ(CountHue(screen, 841), 0);
    EXPECT_GT(CountHue(screen, 995), 40);
    player_->dead = 0;

    // Bodies of 1000 and above have neither a frame nor a rectangle.
    corpse->amount = 1000;
    corpse->AddToDrawList();
    EXPECT_TRUE(corpse->rect.IsEmpty());
    EXPECT_EQ(corpse->rect.left, corpse->columnKey * 22 + 1);
}

TEST_F(MobileDrawTest, WalkingMobilesAreListedInTheCellTheyAreDrawnFrom) {
    qxtest::ReportCapture reports;
    struct Case {
        bool player;
        uint8_t direction;
        bool walking;
        int dx, dy;
    };
    const Case cases[] = {
        {false, 0, true, 0, 1}, {false, 1, true, 0, 1}, {false, 5, true, 1, 0},  {false, 6, true, 1, 0},
        {false, 7, true, 1, 1}, {false, 3, true, 0, 0}, {false, 0, false, 0, 0}, {true, 1, true, 1, 0},
        {true, 2, true, 1, 0},  {true, 3, true, 1, 1},  {true, 4, true, 0, 1},   {true, 5, true, 0, 1},
        {true, 6, true, 0, 0},  {true, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        CMobile* m = player_;
        if (!c.player) m = new CMobile(0x400, ids::kBodyHumanMale, 0);
        m->direction = c.direction;
        if (c.player)
            Movement::Queue().playerWalking = c.walking;
        else
            m->stepsLeft = c.walking ? 2 : 0;
        m->PlaceInWorld(100, 100, 0);
        ASSERT_EQ(m->drawCellShift, 0);
        EXPECT_EQ(DrawMapThingie::table[(100 + c.dy) & 63][(100 + c.dx) & 63], m)
            << (c.player ? "player " : "mobile ") << int(c.direction) << " " << c.walking;
        m->Unlink();
        EXPECT_EQ(DrawMapThingie::table[(100 + c.dy) & 63][(100 + c.dx) & 63], nullptr);
        Movement::Queue().playerWalking = false;
        if (!c.player) m->Release();
    }
    // The walk code marks the player walking before it takes it off its list: its own tile is
    // found without the whole-table search.
    player_->direction = 2;
    player_->PlaceInWorld(100, 100, 0);
    Movement::Queue().playerWalking = true;
    player_->RemoveFromDrawList();
    EXPECT_EQ(DrawMapThingie::table[100 & 63][100 & 63], nullptr);
    player_->AddToDrawList();
    EXPECT_EQ(DrawMapThingie::table[100 & 63][101 & 63], player_);
    // The player's anchor moves with its step offsets; other mobiles' with their own.
    int32_t ax = 0, ay = 0;
    player_->GetScreenAnchor(&ax, &ay);
    Movement::Queue().stepOffsetX = 11;
    Movement::Queue().stepOffsetY = -5;
    int32_t bx = 0, by = 0;
    player_->GetScreenAnchor(&bx, &by);
    EXPECT_EQ(bx, ax + 11);
    EXPECT_EQ(by, ay - 5);
    EXPECT_EQ(ax, player_->columnKey * 22 + 1);
    EXPECT_EQ(ay, player_->anchorY);
    Movement::Queue().stepOffsetX = Movement::Queue().stepOffsetY = 0;
    Movement::Queue().playerWalking = false;
    player_->Unlink();
    EXPECT_FALSE(reports.contains("would have asserted"));
}

// The world's own mobile class draws, bounds and is picked through the figure code.
TEST_F(MobileDrawTest, WorldMobilesDrawAndArePickedThroughTheirClass) {
    CMobile* mobile = PlaceShirtedMobile();
    ASSERT_TRUE(mobile->inList);
    EXPECT_GT(mobile->rect.Height(), 60);
    EXPECT_EQ(mobile->anchorY, 200 * 22 + 20);

    int32_t ax, ay;
    mobile->GetScreenAnchor(&ax, &ay);
    const int32_t sx = ax - GraphicManager::GetViewScrollX(), sy = ay - GraphicManager::GetViewScrollY();
    ComposeFrame();
    EXPECT_EQ(*TheBackBuffer().PixelAt(sx, sy - 40), qxtest::TestHues::Colour(340, 29));  // the shirt
    // Singled out by the player: body and clothes in the mobile's notoriety hue (level 1, 89).
    mobile->SetNotoriety(1);
    player_->HoverHighlightSerial = 0x100;
    InvalidateDrawItem(mobile);
    ComposeFrame();
    EXPECT_EQ(*TheBackBuffer().PixelAt(sx, sy - 40), qxtest::TestHues::Colour(88, 29));
    // Ending the highlight redraws the mobile: the next frame shows it plain again.
    ClearPlayerHighlight();
    EXPECT_EQ(player_->HoverHighlightSerial, 0u);
    EXPECT_EQ(player_->HoverHighlightGump, nullptr);
    ComposeFrame();
    EXPECT_EQ(*TheBackBuffer().PixelAt(sx, sy - 40), qxtest::TestHues::Colour(340, 29));
    EXPECT_EQ(PickObjectAtScreenPoint(sx, sy - 40, PickLand::Include), mobile);
    const ScreenRect mr = mobile->ScreenRectOf();
    CDrawItem* corner = PickObjectAtScreenPoint(mr.left + 1, mr.top + 1, PickLand::Include);
    EXPECT_TRUE(corner == nullptr || corner->IsLand());

    ScreenRect anim;
    mobile->ComputeAnimBounds(&anim);
    EXPECT_FALSE(anim.IsEmpty());
    EXPECT_LE(anim.Width(), mobile->rect.Width());  // no shadow margin
    ScreenRect box;
    mobile->GetMountBounds(&box);  // no mount: the row of 16045 around the anchor
    EXPECT_EQ(box.Width(), 160);
    EXPECT_EQ(box.left, ax - 80);
    EXPECT_EQ(mobile->SeatedPixelAt(ax, ay - 40), 0);  // not seated

    mobile->Release();
}

// A standing mobile may start an idle fidget on its own, and the server may ask for any action;
// an install without that action's frames must not make the figure vanish while it plays (the
// demo's vendor disappeared for half a second at a time). It keeps its resting picture, and
// stays pickable.
TEST_F(MobileDrawTest, AnActionTheInstallLacksLeavesTheMobileDrawnAtRest) {
    CMobile* mobile = PlaceShirtedMobile();
    ASSERT_TRUE(mobile->inList);
    int32_t ax, ay;
    mobile->GetScreenAnchor(&ax, &ay);
    const int32_t sx = ax - GraphicManager::GetViewScrollX(), sy = ay - GraphicManager::GetViewScrollY();
    const uint16_t shirtColour = qxtest::TestHues::Colour(340, 29);
    ComposeFrame();
    ASSERT_EQ(*TheBackBuffer().PixelAt(sx, sy - 40), shirtColour);
    const ScreenRect resting = mobile->rect;

    struct Case {
        const char* what;
        MobileMotion::ActionRequest request;
    };
    const Case cases[] = {
        {"idle fidget, first choice", MobileMotion::IdleAction(kBodyHuman, ids::kBodyHumanMale, 0)},
        {"idle fidget, second choice", MobileMotion::IdleAction(kBodyHuman, ids::kBodyHumanMale, 1)},
        {"an action the server asked for", MobileMotion::ActionRequest{10, 7, 0, 1, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimRecord rec;
        ASSERT_FALSE(LoadAnimRecord(0, ids::AnimRecordNumber(ids::kBodyHumanMale, c.request.action, 1), &rec))
            << "the install holds this action after all";
        MobileMotion::PlayAction(*mobile, c.request);
        ASSERT_EQ(mobile->actionActive, 1);
        InvalidateDrawItem(mobile);
        ComposeFrame();
        EXPECT_EQ(*TheBackBuffer().PixelAt(sx, sy - 40), shirtColour);
        EXPECT_EQ(mobile->rect.left, resting.left);
        EXPECT_EQ(mobile->rect.top, resting.top);
        EXPECT_EQ(mobile->rect.right, resting.right);
        EXPECT_EQ(mobile->rect.bottom, resting.bottom);
        EXPECT_EQ(PickObjectAtScreenPoint(sx, sy - 40, PickLand::Include), mobile);
        EXPECT_FALSE(MobileMotion::StopAction(*mobile)) << "the mobile is still there";
        EXPECT_EQ(mobile->actionActive, 0);
    }
    mobile->Release();
}

TEST(MkdataAnims, EveryWrittenRecordDecodes) {
    InstallAnims::Get();
    EXPECT_EQ(InstallAnims::Get().IndexEntries(), size_t(ids::kIndexCount));
    SetAnimItemSource(&InstallAnims::Source);
    struct Id {
        uint16_t id;
        const int* actions;
        size_t count;
    } idsToCheck[] = {
        {ids::kBodyCreature, ids::kMonsterActions, std::size(ids::kMonsterActions)},
        {ids::kBodyMount, ids::kAnimalActions, std::size(ids::kAnimalActions)},
        {ids::kBodyHumanMale, ids::kHumanActions, std::size(ids::kHumanActions)},
        {ids::kBodyHumanFemale, ids::kHumanActions, std::size(ids::kHumanActions)},
        {ids::kAnimSword, ids::kHumanActions, std::size(ids::kHumanActions)},
        {ids::kAnimBoots, ids::kHumanActions, std::size(ids::kHumanActions)},
    };
    for (const Id& id : idsToCheck)
        for (size_t a = 0; a < id.count; ++a)
            for (int d = 0; d < 5; ++d) {
                const int32_t number = ids::AnimRecordNumber(id.id, id.actions[a], d);
                AnimRecord rec;
                ASSERT_TRUE(LoadAnimRecord(0, number, &rec)) << id.id << " " << id.actions[a] << " " << d;
                EXPECT_EQ(rec.FrameCount(), ids::FrameCountOf(id.id, id.actions[a]));
                for (int f = 0; f < rec.FrameCount(); ++f) {
                    AnimFrame frame;
                    EXPECT_TRUE(rec.GetFrame(f, &frame)) << id.id << " " << id.actions[a] << " " << d << " " << f;
                }
            }
    // Nothing for bodies the install has no animations for.
    AnimRecord rec;
    EXPECT_FALSE(LoadAnimRecord(0, ids::AnimRecordNumber(ids::kBodyHumanMale, 5, 0), &rec));
    EXPECT_EQ(ids::AnimRecordNumber(2, 0, 0), -1);
    EXPECT_TRUE(ids::MakeAnimRecord(ids::kBodyHumanMale, 0, 5).empty());
    SetAnimItemSource(nullptr);
}

}  // namespace
