// The pieces of tall mobiles and corpses: their bands and cells, who owns them (the owner
// makes and releases them; a flushed piece leaves its owner's chain), and the order they give
// the real draw: a tall creature's lower part shows over the cells in front of its own and
// over a wall there, while its upper part stays behind that wall.
#include <gtest/gtest.h>

#include <algorithm>

#include "anim_test_support.h"
#include "world/anim_select.h"
#include "world/big_mob_component.h"
#include "world/compose.h"
#include "world/draw_map.h"
#include "world/mobile_draw.h"
#include "world/world_figures.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_ids.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/world_fixture.h"

using namespace animtest;
using qxgfxtest::WorldFixture;

namespace {

constexpr int kCreature = 1;     // a monster body
constexpr int kColour = 40;      // palette entry of the test creature: (31, 8, 0)
constexpr int kReachBelow = 60;  // rows the creature reaches below its anchor
constexpr int kReachAbove = 40;
constexpr int16_t kX = 100, kY = 100;

// A creature frame: 21 columns (10 left of the anchor), from 40 rows above the anchor to 60
// below it, every pixel palette entry 40.
TestFrame TallFrame() {
    TestFrame f;
    f.cx = 10;
    f.cy = -kReachBelow;
    f.w = 21;
    f.h = kReachAbove + kReachBelow;
    for (int row = -kReachAbove; row < kReachBelow; ++row)
        f.runs.push_back({row, -10, std::vector<uint8_t>(21, kColour)});
    return f;
}

class BigImagePieces : public ::testing::Test {
protected:
    BigImagePieces() : world_(640, 480) {
        world_.UseInstallArt();
        WorldLists::Reset();
        CObjectManager::startup();
        player_ = new CPlayerMobile(0x1000, 400, 0);
        CObjectManager::SetPlayer(player_);
        baseline_ = LiveBigImagePieces();
        // The standing frame of direction 3, and the corpse's last death frame.
        source_.Put(0, kCreature * 110 + 5, RecordBytes({TallFrame()}));
        const AnimSelection death = SelectCorpseAnimation(kCreature, 3);
        source_.Put(death.fileSet, death.record,
                    RecordBytes(std::vector<TestFrame>(size_t(death.frame) + 1, TallFrame())));
    }
    ~BigImagePieces() override {
        for (CObj* o : placed_) {
            o->Unlink();
            o->Release();
        }
        CObjectManager::SetPlayer(nullptr);
        delete player_;
        CObjectManager::shutdown();
        WorldLists::Reset();
        EXPECT_EQ(LiveBigImagePieces(), baseline_);
    }

    CMobile* Creature(uint32_t serial, int16_t x, int16_t y) {
        auto* m = new CMobile(serial, kCreature, 0);
        m->direction = 3;
        m->PlaceInWorld(x, y, 0);
        placed_.push_back(m);
        return m;
    }
    void Ground() {
        for (int16_t y = 94; y <= 106; ++y)
            for (int16_t x = 94; x <= 106; ++x) world_.AddFlat(mkdata::gfx::kLandGrass, x, y, 0);
    }
    // The pieces of an owner as (cell x, cell y, first row, last row), first made first.
    static std::vector<BigImagePiece> Chain(const CContainerObj* owner) {
        std::vector<BigImagePiece> out;
        for (const CBigMobComponent* p = owner->bigMobComponents; p; p = p->nextPiece)
            out.insert(out.begin(), {p->x, p->y, p->firstRow, p->lastRow});
        return out;
    }
    static int CountColour(const ScreenRect& r) {
        const uint16_t want = TestColour(kColour);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += *TheBackBuffer().PixelAt(x, y) == want;
        return n;
    }
    static void Clear(const ScreenRect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) *TheBackBuffer().PixelAt(x, y) = 0;
    }

    WorldFixture world_;
    ScopedAnimWorld tables_;
    MemoryAnimSource source_;
    CPlayerMobile* player_ = nullptr;
    std::vector<CObj*> placed_;
    int32_t baseline_ = 0;
};

TEST_F(BigImagePieces, BandsAndCells) {
    struct Case {
        const char* name;
        int body;
        MobileFigure::Kind kind;
        uint16_t mountGraphic;            // 0: none
        int reach;                        // rect bottom - e
        std::vector<BigImagePiece> want;  // rows relative to e
    };
    const Case cases[] = {
        {"no reach below the anchor", kCreature, MobileFigure::Kind::Mobile, 0, 0, {}},
        {"one band", kCreature, MobileFigure::Kind::Mobile, 0, 30, {{51, 61, 0, 30}}},
        {"exactly one band", kCreature, MobileFigure::Kind::Mobile, 0, 44, {{51, 61, 0, 44}}},
        {"three bands",
         kCreature,
         MobileFigure::Kind::Mobile,
         0,
         100,
         {{51, 61, 0, 44}, {52, 62, 44, 88}, {53, 63, 88, 100}}},
        {"a human has none", 400, MobileFigure::Kind::Mobile, 0, 100, {}},
        {"a human corpse has them", 400, MobileFigure::Kind::Corpse, 0, 50, {{51, 61, 0, 44}, {52, 62, 44, 50}}},
        {"a human on a creature mount", 400, MobileFigure::Kind::Mobile, 16060, 10, {{51, 61, 0, 10}}},
        {"the tall mounts add a band above the anchor",
         400,
         MobileFigure::Kind::Mobile,
         16024,
         30,
         {{51, 61, -22, 22}, {51, 61, 0, 30}}},
        {"a tall mount and no reach", 400, MobileFigure::Kind::Mobile, 16062, 0, {{51, 61, -22, 0}}},
    };
    for (const Case& c : cases) {
        MobileFigure f;
        f.kind = c.kind;
        f.body = c.body;
        f.rowKey = 300;
        f.columnKey = 250;
        if (c.mountGraphic) f.layers[25] = FigureItem{true, 0x40000999u, c.mountGraphic, 0};
        const int32_t e = 300 * 22 + 20;
        const ScreenRect rect{0, e - 80, 40, e + c.reach};
        const auto got = ComputeBigImagePieces(f, rect, 50, 60);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cellX, c.want[i].cellX) << c.name << " " << i;
            EXPECT_EQ(got[i].cellY, c.want[i].cellY) << c.name << " " << i;
            EXPECT_EQ(got[i].top, e + c.want[i].top) << c.name << " " << i;
            EXPECT_EQ(got[i].bottom, e + c.want[i].bottom) << c.name << " " << i;
        }
    }
}

TEST_F(BigImagePieces, TheOwnerMakesAndReleasesItsPieces) {
    Ground();
    CMobile* m = Creature(0x200, kX, kY);
    const int32_t e = m->anchorY;
    ASSERT_EQ(m->rect.bottom, e + kReachBelow - 1);  // a mobile's rectangle is shifted up one row
    auto chain = Chain(m);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].cellX, kX + 1);
    EXPECT_EQ(chain[0].cellY, kY + 1);
    EXPECT_EQ(chain[0].top, e);
    EXPECT_EQ(chain[0].bottom, e + 44);
    EXPECT_EQ(chain[1].cellX, kX + 2);
    EXPECT_EQ(chain[1].bottom, e + kReachBelow - 1);
    EXPECT_EQ(LiveBigImagePieces(), baseline_ + 2);

    // Each piece stands before its cell's land tile with that tile's key, spans the owner's
    // columns and sorts as the owner's column.
    for (const CBigMobComponent* p = m->bigMobComponents; p; p = p->nextPiece) {
        EXPECT_TRUE(p->inList);
        EXPECT_EQ(DrawMapThingie::table[p->y & 63][p->x & 63], p);
        ASSERT_NE(p->next, nullptr);
        EXPECT_TRUE(p->next->IsLand());
        EXPECT_EQ(p->drawKey, p->next->drawKey);
        EXPECT_EQ(p->rect.left, m->rect.left);
        EXPECT_EQ(p->rect.right, m->rect.right);
        EXPECT_EQ(p->columnKey, m->columnKey);
        EXPECT_EQ(p->IsHidden(), m->IsHidden());
    }

    // Putting the owner in again replaces its pieces rather than adding to them.
    m->AddToDrawList();
    m->AddToDrawList();
    EXPECT_EQ(Chain(m).size(), 2u);
    EXPECT_EQ(LiveBigImagePieces(), baseline_ + 2);

    // The draw window flushing a piece's cell releases the piece, which leaves the chain.
    for (CDrawItem* i = DrawMapThingie::table[(kY + 2) & 63][(kX + 2) & 63]; i; i = i->next)
        if (i->IsLand()) world_.Forget(i);  // released by the flush too
    FlushCell(kX + 2, kY + 2);
    chain = Chain(m);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].cellX, kX + 1);
    EXPECT_EQ(LiveBigImagePieces(), baseline_ + 1);

    // Leaving the draw list releases them all; so does the owner going away while listed.
    m->RemoveFromDrawList();
    EXPECT_EQ(m->bigMobComponents, nullptr);
    EXPECT_EQ(LiveBigImagePieces(), baseline_);
    m->AddToDrawList();
    EXPECT_EQ(LiveBigImagePieces(), baseline_ + 2);
    std::erase(placed_, m);
    m->Unlink();
    m->Release();
    EXPECT_EQ(LiveBigImagePieces(), baseline_);
    EXPECT_EQ(DrawMapThingie::table[(kY + 1) & 63][(kX + 1) & 63]->IsBigMobComponent(), false);
}

// A mobile in the world carries exactly the pieces its figure gives: people on foot none,
// creatures and the ridden their bands.
TEST_F(BigImagePieces, AMobileInTheWorldHasThePiecesItsFigureGives) {
    Ground();
    struct Case {
        const char* name;
        int body;
        uint16_t mountGraphic;  // 0: none
        bool deathAnnounced;
        bool wantPieces;
    };
    const Case cases[] = {
        {"a creature", kCreature, 0, false, true},
        {"a person on foot", 400, 0, false, false},
        {"a person on a tall mount", 400, 16024, false, true},
        {"a person whose death was announced", 400, 0, true, false},
        {"a creature whose death was announced", kCreature, 0, true, true},
    };
    uint32_t serial = 0x300;
    for (const Case& c : cases) {
        ++serial;
        CMobile* m = Creature(c.deathAnnounced ? serial | CObjectManager::kDeadMarkBit : serial, kX, kY);
        m->graphic = uint16_t(c.body);
        if (c.mountGraphic) {
            ASSERT_TRUE(CObjectManager::HandleEquip(0x40000100 + serial, c.mountGraphic, 25, m->serial, 0));
        }
        m->AddToDrawList();
        MobileFigure f;
        ASSERT_TRUE(FigureOfWorldObject(m, &f)) << c.name;
        const auto want = ComputeBigImagePieces(f, m->rect, m->x + m->drawCellShift, m->y - m->drawCellShift);
        EXPECT_EQ(!want.empty(), c.wantPieces) << c.name;
        const auto got = Chain(m);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cellX, want[i].cellX) << c.name << " " << i;
            EXPECT_EQ(got[i].cellY, want[i].cellY) << c.name << " " << i;
            EXPECT_EQ(got[i].top, want[i].top) << c.name << " " << i;
            EXPECT_EQ(got[i].bottom, want[i].bottom) << c.name << " " << i;
        }
        std::erase(placed_, m);
        m->Unlink();
        m->Release();
        EXPECT_EQ(LiveBigImagePieces(), baseline_) << c.name;
    }
}

TEST_F(BigImagePieces, ATallCorpseReleasesItsChainOnLeavingTheDrawList) {
    Ground();
    auto* corpse = new CCorpse(0x300, CObjectManager::kCorpseGraphic);
    corpse->amount = kCreature;
    corpse->direction = 3;
    corpse->PlaceInWorld(kX, kY, 0);
    placed_.push_back(corpse);
    EXPECT_EQ(corpse->rect.bottom, corpse->anchorY + kReachBelow);
    EXPECT_EQ(CountBigImagePieces(corpse), 2);
    corpse->RemoveFromDrawList();
    EXPECT_EQ(CountBigImagePieces(corpse), 0);
    EXPECT_EQ(LiveBigImagePieces(), baseline_);
    corpse->AddToDrawList();
    EXPECT_EQ(CountBigImagePieces(corpse), 2);
    // Drawn through its pieces, the corpse shows below its anchor row.
    const ScreenRect screen{0, 0, 640, 480};
    Clear(screen);
    DrawWorldRect(screen);
    const int32_t sy = GraphicManager::GetViewScrollY(), sx = GraphicManager::GetViewScrollX();
    const int32_t ax = corpse->columnKey * 22 + 1 - sx, e = corpse->anchorY - sy;
    EXPECT_GT(CountColour(ScreenRect{ax - 10, e, ax + 11, e + 20}), 0);
}

// The creature at (100, 100) with a wall on the tile east of it (drawn after the creature's
// own cell): above the anchor row the wall hides the creature, below it the piece in the cell
// further down draws the creature over the wall.
TEST_F(BigImagePieces, ATallCreatureNextToAWallDrawsInOrder) {
    Ground();
    CMobile* m = Creature(0x200, kX, kY);
    const int32_t sy = GraphicManager::GetViewScrollY(), sx = GraphicManager::GetViewScrollX();
    const int32_t ax = m->columnKey * 22 + 1 - sx, e = m->anchorY - sy;
    const ScreenRect screen{0, 0, 640, 480};
    const ScreenRect above{ax - 10, e - kReachAbove, ax + 11, e};
    const ScreenRect band0{ax - 10, e, ax + 11, e + 24};  // over the two tiles beside the piece's cell

    // Alone on the grass: the whole upper part, and the lower part over the tiles beside.
    Clear(screen);
    DrawWorldRect(screen);
    const int aboveAlone = CountColour(above), bandAlone = CountColour(band0);
    EXPECT_EQ(aboveAlone, 21 * kReachAbove);
    EXPECT_EQ(bandAlone, 21 * 24);
    // The land of the piece's own cell is drawn after the piece: the creature is under it.
    EXPECT_NE(*TheBackBuffer().PixelAt(ax, e + 40), TestColour(kColour));

    CObj* wall = NewStaticObj(mkdata::gfx::kItemStoneWallEast);
    wall->PlaceInWorld(kX + 1, kY, 0);
    placed_.push_back(wall);
    Clear(screen);
    DrawWorldRect(screen);
    EXPECT_LT(CountColour(above), aboveAlone);  // the wall stands in front of the upper part
    EXPECT_EQ(CountColour(band0), bandAlone);   // the lower part stands in front of the wall

    // Without its pieces (taken out of the lists), the lower part is not drawn at all.
    while (CBigMobComponent* p = m->bigMobComponents) p->Release();
    Clear(screen);
    DrawWorldRect(screen);
    EXPECT_EQ(CountColour(band0), 0);
}

}  // namespace
