// The gump manager: list order, raising, the gump under a point, the modal gump, focus, the
// per-tick update walk with deletions, closing, opening by id and the tables.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/gump_fixture.h"
#include "support/report_capture.h"
#include "graphics/gump_art.h"
#include "support/graphics_seams.h"
#include "gumps/window_handles.h"
#include "gumps/window_openers.h"
#include "gumps/window_openers_client.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;
using gumptest::TopLevel;

namespace {

struct GumpManagerTest : ::testing::Test {
    GumpLayer layer;
};

class CharCreationGump : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::CharCreation> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};

class BarkGump : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Bark> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};

class InputControl : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::InputControl> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};

TEST_F(GumpManagerTest, AddLinksAtTheFrontAndDeleteUnlinks) {
    TestGump* a = AddTestGump(0, 0, 10, 10);
    TestGump* b = AddTestGump(0, 0, 10, 10);
    TestGump* c = AddTestGump(0, 0, 10, 10);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{c, b, a}));
    EXPECT_EQ(CGumpManager::GetBackGump(), a);
    delete c;
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a}));
    delete a;
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b}));
    EXPECT_EQ(CGumpManager::GetBackGump(), b);
    delete b;
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetBackGump(), nullptr);
}

TEST_F(GumpManagerTest, AddingALinkedGumpAgainIsRefused) {
    TestGump* a = AddTestGump(0, 0, 10, 10);
    AddTestGump(0, 0, 10, 10);
    qxtest::ReportCapture reports;
    CGumpManager::AddGump(a, nullptr, 1);
    EXPECT_TRUE(reports.contains("linked already"));
    EXPECT_EQ(TopLevel().size(), 2u);
}

TEST_F(GumpManagerTest, BringToFrontReordersTopLevelAndChildren) {
    TestGump* a = AddTestGump(0, 0, 10, 10);
    TestGump* b = AddTestGump(0, 0, 10, 10);
    TestGump* c = AddTestGump(0, 0, 10, 10);
    a->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a, c, b}));
    EXPECT_EQ(CGumpManager::GetBackGump(), b);
    b->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a, c}));
    EXPECT_EQ(CGumpManager::GetBackGump(), c);
    b->BringToFront(false);  // already first: unchanged
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a, c}));

    TestGump* x = AddTestGump(0, 0, 5, 5, a);
    TestGump* y = AddTestGump(0, 0, 5, 5, a);  // children y, x
    x->BringToFront(false);
    EXPECT_EQ(a->firstChild, x);
    EXPECT_EQ(a->lastChild, y);
    EXPECT_EQ(x->parent, a);
}

TEST_F(GumpManagerTest, CharacterCreationVetoesRaising) {
    auto* creation = new CharCreationGump(0, 0, 10, 10);
    CGumpManager::AddGump(creation, nullptr, 1);
    TestGump* other = AddTestGump(0, 0, 10, 10);
    creation->BringToFront(false);
    EXPECT_EQ(TopLevel().front(), other);
}

TEST_F(GumpManagerTest, RaisingKillsFocusUnlessKept) {
    TestGump* window = AddTestGump(0, 0, 50, 50);
    auto* input = new InputControl(0, 0, 10, 10);
    CGumpManager::AddGump(input, window, 1);
    TestGump* other = AddTestGump(0, 0, 50, 50);
    input->artId = 2444;
    CGumpManager::SetFocus(input);
    window->BringToFront(false);  // the focus gump's parent is raised: the focus stays
    EXPECT_EQ(CGumpManager::GetFocusGump(), input);
    other->BringToFront(true);
    EXPECT_EQ(CGumpManager::GetFocusGump(), input);
    other->BringToFront(false);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_EQ(input->artId, 2443);  // the input control commits on focus loss
}

TEST_F(GumpManagerTest, FocusMovesBetweenGumps) {
    auto* first = new InputControl(0, 0, 10, 10);
    auto* second = new InputControl(0, 0, 10, 10);
    CGumpManager::AddGump(first, nullptr, 1);
    CGumpManager::AddGump(second, nullptr, 1);
    first->artId = second->artId = 2444;
    CGumpManager::SetFocus(first);
    CGumpManager::SetFocus(first);  // again: nothing
    EXPECT_EQ(first->artId, 2444);
    CGumpManager::SetFocus(second);
    EXPECT_EQ(CGumpManager::GetFocusGump(), second);
    EXPECT_EQ(first->artId, 2443);
    EXPECT_EQ(second->artId, 2444);

    CApp::session().quitPending = true;  // while quitting nothing is committed
    CGumpManager::KillFocus();
    CApp::session().quitPending = false;
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_EQ(second->artId, 2444);
}

TEST_F(GumpManagerTest, GetGumpAtTakesTheFrontmostVisibleHit) {
    TestGump* back = AddTestGump(0, 0, 100, 100);
    TestGump* front = AddTestGump(50, 50, 100, 100);
    front->SetPixel(10, 10, 0);
    EXPECT_EQ(CGumpManager::GetGumpAt(70, 70, nullptr, false), front);
    EXPECT_EQ(CGumpManager::GetGumpAt(60, 60, nullptr, false), back);  // through the transparent pixel
    EXPECT_EQ(CGumpManager::GetGumpAt(70, 70, front, false), back);
    EXPECT_EQ(CGumpManager::GetGumpAt(300, 300, nullptr, false), nullptr);
    front->visible = false;
    EXPECT_EQ(CGumpManager::GetGumpAt(70, 70, nullptr, false), back);
}

TEST_F(GumpManagerTest, LeftClicksPassThroughSpeechOnlyWhenAsked) {
    TestGump* window = AddTestGump(0, 0, 100, 100);
    auto* bark = new BarkGump(0, 0, 100, 20);
    CGumpManager::AddGump(bark, nullptr, 1);
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, false), bark);
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, true), window);
}

// Kinds of gump that live over the world or under it, as the gump layer asks about them.
class WorldText : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Bark> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
    bool IsInGameArea() override { return true; }
};
class GameArea : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Map> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
    bool IsInGameArea() override { return true; }
};
class EdgeStrip : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::GameAreaEdge> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};
class DamageNumber : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::DamageNumbers> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};
class PointerArrow : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Pointer> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};
class InputLine : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Input> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
    bool IsInGameArea() override { return true; }
};
class Effect : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Missile> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};
// A message box counts from the game area too, and is a window all the same.
class Box : public TestGump {
public:
    using TestGump::TestGump;
    bool IsInGameArea() override { return true; }
};

TEST_F(GumpManagerTest, EachKindOfGumpBelongsToItsLayer) {
    using L = CGumpManager::Layer;
    const struct {
        CGump* gump;
        L layer;
    } kCases[] = {
        {new TestGump(0, 0, 5, 5), L::Windows},       {new Box(0, 0, 5, 5), L::Windows},
        {new BarkGump(0, 0, 5, 5), L::Windows},  // a text anchored to a window goes with it
        {new WorldText(0, 0, 5, 5), L::OverWorld},    {new DamageNumber(0, 0, 5, 5), L::OverWorld},
        {new PointerArrow(0, 0, 5, 5), L::OverWorld}, {new InputLine(0, 0, 5, 5), L::OverWorld},
        {new Effect(0, 0, 5, 5), L::OverWorld},       {new GameArea(0, 0, 5, 5), L::Ground},
        {new EdgeStrip(0, 0, 5, 5), L::Ground},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(CGumpManager::LayerOf(kCases[i].gump), kCases[i].layer) << "case " << i;
        delete kCases[i].gump;
    }
}

TEST_F(GumpManagerTest, WindowsStandInFrontOfTheWorldsTextsWhateverOpenedFirst) {
    auto* area = new GameArea(0, 0, 640, 480);
    CGumpManager::AddGump(area, nullptr, 1);
    TestGump* older = AddTestGump(100, 100, 200, 200);
    auto* name = new WorldText(150, 150, 80, 12);
    CGumpManager::AddGump(name, nullptr, 1);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{older, name, area}));

    // Later windows go to the front, later texts to the front of the texts.
    TestGump* newer = AddTestGump(400, 100, 100, 100);
    auto* speech = new WorldText(160, 170, 80, 12);
    CGumpManager::AddGump(speech, nullptr, 1);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{newer, older, speech, name, area}));

    // Raising a text (the pointer over it) keeps it behind the windows; raising the game area
    // keeps it behind everything; a raised window goes in front of all.
    name->BringToFront(true);
    area->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{newer, older, name, speech, area}));
    older->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{older, newer, name, speech, area}));
    EXPECT_EQ(CGumpManager::GetBackGump(), area);

    // A click where a name lies under a window reaches the window, with or without passing
    // speech; beside the window it reaches the text.
    EXPECT_EQ(CGumpManager::GetGumpAt(170, 155, nullptr, false), older);
    EXPECT_EQ(CGumpManager::GetGumpAt(170, 155, nullptr, true), older);
    older->x = 300;
    EXPECT_EQ(CGumpManager::GetGumpAt(170, 155, nullptr, false), name);

    // Every layer goes on working once the others are gone.
    delete older;
    delete newer;
    auto* last = new WorldText(0, 0, 10, 10);
    CGumpManager::AddGump(last, nullptr, 1);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{last, name, speech, area}));
    delete area;
    auto* strip = new EdgeStrip(640, 0, 4, 480);
    CGumpManager::AddGump(strip, nullptr, 1);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{last, name, speech, strip}));
    EXPECT_EQ(CGumpManager::GetBackGump(), strip);
}

TEST_F(GumpManagerTest, MoveBehindReordersWithinALayerOnly) {
    TestGump* a = AddTestGump(0, 0, 10, 10);
    TestGump* b = AddTestGump(0, 0, 10, 10);
    TestGump* c = AddTestGump(0, 0, 10, 10);
    auto* text = new WorldText(0, 0, 10, 10);
    CGumpManager::AddGump(text, nullptr, 1);
    CGumpManager::MoveBehind(c, a);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a, c, text}));
    EXPECT_EQ(CGumpManager::GetBackGump(), text);
    CGumpManager::MoveBehind(b, c);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a, c, b, text}));
    EXPECT_EQ(CGumpManager::GetFrontGump(), a);
    CGumpManager::MoveBehind(text, a);  // into another layer: refused
    CGumpManager::MoveBehind(a, text);
    CGumpManager::MoveBehind(a, a);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a, c, b, text}));
    TestGump* child = AddTestGump(0, 0, 5, 5, a);
    CGumpManager::MoveBehind(child, b);  // a child is not moved among the top-level gumps
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a, c, b, text}));
    EXPECT_EQ(child->parent, a);
}

TEST_F(GumpManagerTest, ModalGumpTakesAllInput) {
    TestGump* window = AddTestGump(0, 0, 640, 480);
    TestGump* box = AddTestGump(200, 200, 100, 50);
    TestGump* button = AddTestGump(10, 10, 20, 20, box);
    CGumpManager::SetModalGump(box);
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, true), nullptr);  // the window behind is dead
    EXPECT_EQ(CGumpManager::GetGumpAt(250, 240, nullptr, true), box);
    EXPECT_EQ(CGumpManager::GetGumpAt(215, 215, nullptr, true), button);
    window->BringToFront(false);  // even raised above the box
    EXPECT_EQ(CGumpManager::GetGumpAt(250, 240, nullptr, true), box);
    delete box;  // a modal gump deleted any way frees the screen again
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, true), window);
}

TEST_F(GumpManagerTest, UpdateWalkSurvivesDeletions) {
    TestGump* c = AddTestGump(0, 0, 10, 10);
    TestGump* b = AddTestGump(0, 0, 10, 10);
    TestGump* a = AddTestGump(0, 0, 10, 10);  // a, b, c
    std::vector<std::string> order;
    a->onUpdate = [&] {
        order.push_back("a");
        delete b;  // the next gump of the walk
    };
    c->onUpdate = [&] {
        order.push_back("c");
        delete c;  // itself
    };
    CGumpManager::Update();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a}));
    EXPECT_EQ(GumpWalk::ActiveWalks(), 0);
}

TEST_F(GumpManagerTest, UpdateMayCloseEverythingFromInside) {
    TestGump* b = AddTestGump(0, 0, 10, 10);
    TestGump* a = AddTestGump(0, 0, 10, 10);
    int updates = 0;
    a->onUpdate = [&] {
        ++updates;
        CGumpManager::CloseClosableGumps();  // a nested walk deletes a and b
    };
    b->onUpdate = [&] { ++updates; };
    CGumpManager::Update();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

TEST_F(GumpManagerTest, CloseOperationsPickTheirGumps) {
    TestGump* keep = AddTestGump(0, 0, 10, 10);
    keep->closable = false;
    AddTestGump(0, 0, 10, 10);
    AddTestGump(0, 0, 10, 10);
    CGumpManager::CloseClosableGumps();
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{keep}));
    CGumpManager::CloseAllGumps();  // closable or not
    EXPECT_TRUE(TopLevel().empty());
}

TEST_F(GumpManagerTest, FindGumpByNameIgnoresCaseAndPrefersTheRearmost) {
    TestGump* rear = AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "waiting gump");
    AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "waiting gump");
    TestGump* parent = AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "dumb gump");
    AddTestGump(0, 0, 5, 5, parent, 0x7fff, "child gump");
    EXPECT_EQ(CGumpManager::FindGumpByName("WAITING GUMP"), rear);
    EXPECT_EQ(CGumpManager::FindGumpByName("dumb gump"), parent);
    EXPECT_EQ(CGumpManager::FindGumpByName("child gump"), nullptr);  // children are not searched
    EXPECT_EQ(CGumpManager::FindGumpByName("waiting"), nullptr);
    EXPECT_EQ(CGumpManager::FindGumpByName(nullptr), nullptr);
}

TEST_F(GumpManagerTest, OpenGumpMakesPlainArtGumpsAtTheRightEdge) {
    Options().offsetGumps = 0;
    GumpArtTestSeam().size = [](int32_t id, int32_t& w, int32_t& h) {
        if (id != 1234) return false;
        w = 200, h = 100;
        return true;
    };
    CGump* g = CGumpManager::OpenGump(nullptr, 1234, nullptr, false, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, 440);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, 200);
    EXPECT_EQ(g->frameCount, 1);
    EXPECT_EQ(CGumpManager::GetFrontGump(), g);

    CGump* container = CGumpManager::OpenGump(nullptr, 1234, nullptr, true, false);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->x, 640 - 200 - 10);
    EXPECT_EQ(container->y, 10);
}

TEST_F(GumpManagerTest, ContainerCascadeRestartsNearTheEdges) {
    Options().offsetGumps = 1;
    GumpArtTestSeam().size = [](int32_t, int32_t& w, int32_t& h) {
        w = 200, h = 100;
        return true;
    };
    std::vector<int32_t> xs;
    for (int i = 0; i < 28; ++i) xs.push_back(CGumpManager::OpenGump(nullptr, 60, nullptr, true, false)->x);
    EXPECT_EQ(xs[0], 32);
    EXPECT_EQ(xs[1], 48);
    // x + 200 >= 640 - 16 first at x = 432: the cascade returns to 16.
    EXPECT_EQ(xs[24], 416);
    EXPECT_EQ(xs[25], 16);
    int32_t cx, cy;
    CGumpManager::GetCascadePosition(cx, cy);
    EXPECT_LT(cy + 100, 480 - 16);
}

TEST_F(GumpManagerTest, OpenGumpRefusesBadIdsAndShopsWithoutOwner) {
    qxtest::ReportCapture reports;
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, -1, nullptr, false, false), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 0x10000, nullptr, false, false), nullptr);
    EXPECT_TRUE(reports.contains("CGumpManager::OpenGump: gump id -1 out of range"));
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, false, false), nullptr);
    EXPECT_TRUE(reports.contains("Prevented client crash by not calling 'NEW CShopGump(150, 5, pObj);'"));
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

// A manager running without the windows built on it (no openers installed) still opens its
// plain art windows, and refuses every window of a concrete class with nothing half made.
TEST_F(GumpManagerTest, WithoutTheWindowsOpenersOnlyPlainWindowsOpen) {
    WindowOpeners::Uninstall();
    GumpArtTestSeam().size = [](int32_t, int32_t& w, int32_t& h) {
        w = 200, h = 100;
        return true;
    };
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 1234, nullptr, true, false), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 49, nullptr, false, false), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);

    CGump* plain = CGumpManager::OpenGump(nullptr, 1234, nullptr, false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(TopLevel(), std::vector<CGump*>{plain});
    // The per-tick and per-frame steps run on without the texts, radar and menu bar above.
    CGumpManager::Update();
    CGumpManager::RepositionBarks();
    CGumpManager::PlaceNewWindows();
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    InstallClientWindowOpeners();
}

TEST(GumpTables, ContainerGumpIdsAndItemAreas) {
    struct Case {
        uint16_t graphic;
        int32_t art;
    } cases[] = {{2448, 65}, {3645, 68},    {2625, 81},  {2617, 72}, {3612, 2350},
                 {6871, 62}, {9755, 10851}, {16057, 76}, {0, 9},     {65535, 9}};
    for (const Case& c : cases) EXPECT_EQ(GetContainerGumpId(c.graphic), c.art) << c.graphic;

    ScreenRect r;
    GetContainerItemArea(10851, r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.bottom, 348);
    GetContainerItemArea(80, r);
    EXPECT_EQ(r.right, 200);
    GetContainerItemArea(-5, r);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(GetGumpText(-1), nullptr);
}

TEST(GumpManagerLifecycle, ShutdownDeletesEveryGumpAndStartsClean) {
    qxtest::ResetGraphicsSeams();
    CGumpManager::startup();
    AddTestGump(0, 0, 10, 10);
    TestGump* parent = AddTestGump(0, 0, 10, 10);
    AddTestGump(0, 0, 5, 5, parent);
    CGumpManager::SetFocus(parent);
    CGumpManager::shutdown();
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_FALSE(CGumpManager::IsStarted());
}

}  // namespace

namespace {

// A window of one of the kinds the object search tells apart.
class KindGump : public gumptest::TestGump {
public:
    enum Kind { kPlain, kContainer, kStatus, kPaperdoll, kCourse };
    KindGump(Kind k, CObj* showing) : TestGump(0, 0, 10, 10), kind(k) {
        owner = showing;
        if (kind == kContainer) AnswerAs(GumpKind::Container);
        if (kind == kStatus) AnswerAs(GumpKind::Status);
        if (kind == kPaperdoll) AnswerAs(GumpKind::Paperdoll);
        if (kind == kCourse) AnswerAs(GumpKind::Course);
    }
    Kind kind;
};

KindGump* AddKind(KindGump::Kind kind, CObj* showing, CGump* parent = nullptr) {
    auto* g = new KindGump(kind, showing);
    CGumpManager::AddGump(g, parent, 1);
    return g;
}

TEST_F(GumpManagerTest, FindObjectGumpTellsTheWindowsOfAnObjectApart) {
    CContainerObj chest(0x40000010, 0x0e75, 0);
    CMobile horse(0x00000020, 0xC8, 0);
    // Back to front: a window holding another window of the horse, the chest, the bar, the doll.
    KindGump* holder = AddKind(KindGump::kPlain, nullptr);
    KindGump* nested = AddKind(KindGump::kPlain, &horse, holder);
    KindGump* chestWindow = AddKind(KindGump::kContainer, &chest);
    KindGump* bar = AddKind(KindGump::kStatus, &horse);
    KindGump* doll = AddKind(KindGump::kPaperdoll, &horse);
    CGump* front = CGumpManager::GetFrontGump();
    struct Case {
        CObj* object;
        bool paperdoll, shop, statusBar;
        CGump* want;
    } cases[] = {
        {&chest, false, false, false, chestWindow},
        {&chest, false, false, true, nullptr},  // a container has no status bar
        {&horse, false, false, true, bar},
        {&horse, true, false, false, doll},
        {&horse, false, false, false, nested},  // its other windows, searched among children too
        {nullptr, false, false, false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGumpManager::FindObjectGump(c.object, c.paperdoll, c.shop, front, c.statusBar), c.want);

    // A status bar that lost its object still answers for the serial.
    bar->owner = nullptr;
    bar->ownerSerial = horse.serial;
    EXPECT_EQ(CGumpManager::FindObjectGump(&horse, false, false, front, true), bar);
    // Opening a paperdoll that is open raises it instead of making another.
    EXPECT_EQ(CGumpManager::OpenGump(&horse, 10, nullptr, false, false), doll);
    EXPECT_EQ(CGumpManager::GetFrontGump(), doll);
    // The windows go before the objects they show.
    for (CGump* g : {static_cast<CGump*>(holder), static_cast<CGump*>(chestWindow), static_cast<CGump*>(bar),
                     static_cast<CGump*>(doll)})
        delete g;
}

TEST_F(GumpManagerTest, ClosingAWindowClearsTheObjectsLinksToIt) {
    CContainerObj chest(0x40000010, 0x0e75, 0);
    KindGump* window = AddKind(KindGump::kContainer, &chest);
    KindGump* other = AddKind(KindGump::kPlain, &chest);
    chest.openGump = WindowHandles::Of(window);
    chest.attachedGump = WindowHandles::Of(window);
    chest.amountGump = WindowHandles::Of(other);
    delete window;
    EXPECT_EQ(chest.openGump, nullptr);
    EXPECT_EQ(chest.attachedGump, nullptr);
    EXPECT_EQ(WindowHandles::Find(chest.amountGump), other) << "a link to another window stays";
    delete other;
}

// An object may still name a window that closed without telling it (one that did not show the
// object, so its going cleared nothing), and window storage builds the next window in the freed
// block. The object's next use of the name finds nothing; it must not close or raise the
// stranger now standing at the old address.
TEST_F(GumpManagerTest, AnObjectNamingAClosedWindowLeavesTheWindowBuiltInItsPlaceAlone) {
    struct Case {
        const char* what;
        CDynamicObj* (*make)();
        void (*name)(CDynamicObj* object, WindowHandle window);
        // Uses the name and lets the object go; answers whether the use reached a window.
        bool (*use)(CDynamicObj* object);
    };
    const Case cases[] = {
        {"a pile going closes its amount window",
         []() -> CDynamicObj* { return new CDynamicObj(0x40000020, 0x0eed, 0); },
         [](CDynamicObj* o, WindowHandle w) { o->amountGump = w; },
         [](CDynamicObj* o) {
             delete o;
             return false;
         }},
        {"a container going closes its open window",
         []() -> CDynamicObj* { return new CContainerObj(0x40000021, 0x0e75, 0); },
         [](CDynamicObj* o, WindowHandle w) { static_cast<CContainerObj*>(o)->openGump = w; },
         [](CDynamicObj* o) {
             delete o;
             return false;
         }},
        {"a map raises its window", []() -> CDynamicObj* { return new CMapObj(0x40000022, 0x14eb, 0); },
         [](CDynamicObj* o, WindowHandle w) { static_cast<CMapObj*>(o)->mapGump = w; },
         [](CDynamicObj* o) {
             const bool raised = static_cast<CMapObj*>(o)->RaiseMapGump();
             delete o;
             return raised;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDynamicObj* object = c.make();
        KindGump* closed = AddKind(KindGump::kPlain, nullptr);
        c.name(object, WindowHandles::Of(closed));
        const CGump* address = closed;
        delete closed;
        KindGump* stranger = AddKind(KindGump::kPlain, nullptr);
        ASSERT_EQ(static_cast<const CGump*>(stranger), address) << "window storage reuses the freed block";
        KindGump* front = AddKind(KindGump::kPlain, nullptr);
        const uint32_t strangersGeneration = stranger->generation;

        EXPECT_FALSE(c.use(object)) << "the closed window is not found";
        EXPECT_TRUE(CGump::IsAlive(stranger, strangersGeneration)) << "the window built in its place stays open";
        EXPECT_EQ(CGumpManager::GetFrontGump(), front) << "and stays where it was";
        if (CGump::IsAlive(stranger, strangersGeneration)) delete stranger;
        delete front;
    }
}

}  // namespace
