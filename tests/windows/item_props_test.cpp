// The item properties display: its modes and timings, the hover delay, the click display's
// time, the mode cycle and what it saves, the icon gump, the title colours and the automation
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "app/app.h"
#include "core/app.h"
#include "core/option_tables.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/mouse_manager.h"
#include "gumps/feature_flags.h"
#include "net/network.h"
#include "support/fake_clock.h"
#include "support/hive_event_recorder.h"
#include "windows/item_props.h"
#include "world/containers.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "graphics/display.h"
#include "graphics/unicode_font.h"
#include "mkdata/write_language.h"

namespace {

constexpr uint32_t kSword = 0x40000A01;
constexpr uint32_t kShield = 0x40000A02;

// Each test starts with a sword and a shield held under the player's serial, no display and a
// clock the test moves itself. The members are built before the constructor body, so the player
// exists when the items are added, and they are destroyed after the destructor body has reset the
// display.
class ItemPropsTest : public testing::Test {
protected:
    ItemPropsTest() {
        ItemProps::Reset();
        CItemPropertyCache::Reset();
        // The display needs these flags: after ResetFeatureFlags a request shows nothing unless
        // the server is unciphered.
        SetCharacterListFlags(0x20);
        Options().itemPropsIcon = 1;
        CObjectManager::AddToContainer(kSword, 0x0F5E, 0, 1, 10, 10, player.player->serial, 0);
        CObjectManager::AddToContainer(kShield, 0x1B76, 0, 1, 20, 10, player.player->serial, 0);
        CItemPropertyCache::AddProperty(kSword, 1, 1050039, u"1\tbroadsword");
        // With its name the sword has four properties, while the shield has only a name. The hide
        // time and the tests of a display with or without a body rest on this difference.
        for (uint32_t cliloc : {1060400u, 1060401u, 1060402u}) CItemPropertyCache::AddProperty(kSword, 1, cliloc, u"");
        CItemPropertyCache::AddProperty(kShield, 1, 1050039, u"1\tbuckler");
        MouseManager::SetPosition(300, 200);
    }
    ~ItemPropsTest() override {
        ItemProps::Reset();
        CItemPropertyCache::Reset();
        ResetFeatureFlags();
        // One test sets this address to let the display through without the feature flags. Left
        // set, it would do the same for later tests.
        Net().unencryptedAddress = 0;
    }
    // Sets the mode without saving it, so a test that later finds a label in the options knows the
    // code under test wrote it.
    void Mode(int32_t m) { ItemProps::SetMode(m, false); }
    // A display object also exists in its small form, so a pointer that is not null does not mean
    // open.
    bool Open() const {
        const CNewItemPropGump* d = ItemProps::Display();
        return d != nullptr && !d->minimized && d->visible;
    }

    gumptest::ControlLayer layer;
    gumptest::ScopedPlayer player{0x1000};
    qxtest::FakeClock clock{50'000};
};

TEST_F(ItemPropsTest, IgnoredGraphicsIncludeBothBoundsOfEveryRange) {
    struct Case {
        uint32_t graphic;
        bool ignored;
    };
    // Five ranges are tested, each at its first and last graphic and at the neighbours just
    // outside, such as 2978 and 3087 around 2979 to 3086. A bound that is off by one fails on
    // exactly one row.
    const Case cases[] = {{2978, false}, {2979, true},  {3086, true},   {3087, false}, {4758, false}, {4759, true},
                          {4766, true},  {4767, false}, {15945, false}, {15946, true}, {15957, true}, {15958, false},
                          {3795, false}, {3796, true},  {3806, true},   {3807, false}, {4452, false}, {4453, true},
                          {4484, true},  {4485, false}, {0, false}};
    for (const Case& c : cases) EXPECT_EQ(ItemProps::IsIgnoredGraphic(c.graphic), c.ignored) << c.graphic;
}

TEST_F(ItemPropsTest, TitleColoursFollowTheNotorietyHue) {
    // The colours hold five bits each of red, green and blue, so 0x03E0 is full green and 0x7FE0
    // is red with green. Hues 0 and 33 both get 0x7FE0; 33 sits right below the special hue 34 and
    // catches a comparison that is too wide.
    const std::pair<int32_t, uint16_t> cases[] = {{34, 0x5C00},  {63, 0x03E0}, {89, 0x03FF}, {144, 0x7DE0},
                                                  {946, 0x5AD6}, {0, 0x7FE0},  {33, 0x7FE0}};
    for (const auto& [hue, colour] : cases) EXPECT_EQ(ItemProps::TitleColourForHue(hue), colour) << hue;
}

TEST_F(ItemPropsTest, TheShownObjectKeepsItsPropertiesWhenTheCacheMakesRoom) {
    Mode(ItemProps::kFollowMouse);
    ItemProps::ShowForObject(kSword, false, false);
    // The sword has to be shown, not just pending, before the cache is filled, since it is the
    // open window that keeps its entry.
    clock.advance(ItemProps::kHoverDelayMs);
    ItemProps::Update();
    ASSERT_EQ(ItemProps::ShownSerial(), kSword);
    // Objects with properties fill the player's pack past the cache's cap; the sword's entry is
    // the oldest but its window is open.
    for (uint32_t i = 0; i < 2 * CItemPropertyCache::kMaxEntries; ++i) {
        // These serials start well above those of the sword and the shield, so the loop adds new
        // entries and never renews either of theirs.
        const uint32_t serial = 0x40100000 + i;
        CObjectManager::AddToContainer(serial, 0x0F5E, 0, 1, 10, 10, player.player->serial, 0);
        CItemPropertyCache::AddProperty(serial, 1, 1050039, u"1\tdagger");
    }
    // One entry over the cap is allowed, which leaves room for the one kept for the open window.
    EXPECT_LE(CItemPropertyCache::CountEntries(), CItemPropertyCache::kMaxEntries + 1);
    EXPECT_EQ(CItemPropertyCache::CountProperties(kSword), 4);
    EXPECT_EQ(CItemPropertyCache::CountProperties(kShield), 0) << "older, and in no window";
}

TEST_F(ItemPropsTest, HoveringShowsOnlyAfterTheDelayAndAtTheMouse) {
    Mode(ItemProps::kFollowMouse);
    MouseManager::SetPosition(620, 200);
    ItemProps::ShowForObject(kSword, false, false);
    EXPECT_EQ(ItemProps::PendingSerial(), kSword);
    EXPECT_FALSE(Open());
    // The request came at 50,000 and is repeated at 50,399. The display must still open at 50,400:
    // if the repeat restarted the delay, nothing would show until 50,799.
    clock.advance(ItemProps::kHoverDelayMs - 1);
    ItemProps::Update();
    ItemProps::ShowForObject(kSword, false, false);  // a repeated request before the time
    EXPECT_FALSE(Open()) << "not before 400 ms";
    clock.advance(1);
    ItemProps::Update();
    ASSERT_TRUE(Open());
    EXPECT_EQ(ItemProps::ShownSerial(), kSword);
    EXPECT_EQ(ItemProps::PendingTime(), 0u);
    const CNewItemPropGump* d = ItemProps::Display();
    // The window has to fit to the left of the mouse, or the position expected on the next line
    // would be negative.
    ASSERT_LE(d->width, 620);
    // The display stands to the left of the pointer with its right edge on it, and ten pixels
    // below: 200 + 10 = 210.
    EXPECT_EQ(d->x, 620 - d->width);
    EXPECT_EQ(d->y, 210);
    EXPECT_TRUE(d->hasBody);
    EXPECT_FALSE(d->title.empty());
    EXPECT_EQ(d->title.find(u"No Data"), std::u16string::npos);
    // The icon keeps the display's place while it is open.
    EXPECT_NE(ItemProps::Icon(), nullptr);

    // Moving to another object starts the delay again; leaving every object minimises.
    ItemProps::ShowForObject(kShield, false, false);
    // The pending and the shown object are kept apart: the sword stays up while the shield waits
    // out its delay.
    EXPECT_EQ(ItemProps::PendingSerial(), kShield);
    EXPECT_EQ(ItemProps::ShownSerial(), kSword);
    // In this mode hiding takes effect at once and drops both the shown and the pending object.
    // The click display instead stays until its hide time.
    ItemProps::Hide();
    EXPECT_TRUE(ItemProps::Display()->minimized);
    EXPECT_EQ(ItemProps::ShownSerial(), 0u);
    EXPECT_EQ(ItemProps::PendingSerial(), 0u);
    EXPECT_EQ(ItemProps::Icon(), nullptr) << "the display takes the icon's place";
}

TEST_F(ItemPropsTest, OnTheScreenEdgeTheDisplayFlipsToTheOtherSideOfTheMouse) {
    Mode(ItemProps::kFollowMouse);
    // Five pixels above the lower edge there is no room below the pointer, so the display goes
    // above it. Across there is room, and it stands ten pixels to the right: 5 + 10 = 15.
    MouseManager::SetPosition(5, WindowHeight() - 5);
    ItemProps::ShowForObject(kSword, false, false);
    clock.advance(ItemProps::kHoverDelayMs);
    ItemProps::Update();
    ASSERT_TRUE(Open());
    const CNewItemPropGump* d = ItemProps::Display();
    EXPECT_EQ(d->x, 15);
    EXPECT_EQ(d->y, WindowHeight() - 5 - d->height);
}

TEST_F(ItemPropsTest, ModeTimingsAndRequestsByMode) {
    struct Case {
        int32_t mode;
        bool click;
        uint32_t wait;  // ms after the request, with an update
        bool shown;
    };
    // At Icon and Follow Mouse wait out the hover delay and Always Up shows at once. A click does
    // nothing in Follow Mouse, and a hover does nothing in Single Click.
    const Case cases[] = {
        {ItemProps::kAtIcon, false, 0, false},       {ItemProps::kAtIcon, false, 400, true},
        {ItemProps::kAlwaysUp, false, 0, true},      {ItemProps::kFollowMouse, false, 399, false},
        {ItemProps::kFollowMouse, true, 400, false}, {ItemProps::kSingleClick, false, 400, false},
        {ItemProps::kSingleClick, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.click ? " click" : " hover") + " wait " +
                     std::to_string(c.wait));
        // Without the reset, the sword shown by one case would still be the shown object in the
        // next. The clock is not set back, so each wait counts from that case's own request.
        ItemProps::Reset();
        Mode(c.mode);
        ItemProps::ShowForObject(kSword, c.click, false);
        clock.advance(c.wait);
        ItemProps::Update();
        EXPECT_EQ(ItemProps::ShownSerial() == kSword, c.shown);
    }
}

TEST_F(ItemPropsTest, TheClickDisplayStaysThreeSecondsAndHalfASecondPerProperty) {
    Mode(ItemProps::kSingleClick);
    ItemProps::ShowForObject(kSword, true, false);
    ASSERT_TRUE(Open());
    // The sword's name counts as a property too: 50,000 + 3,000 + 4 x 500 = 55,000.
    EXPECT_EQ(ItemProps::HideTime(), 50'000u + 3000u + 4u * 500u);
    ItemProps::Hide();  // the mouse left: nothing before the hide time
    EXPECT_TRUE(Open());
    // At 54,999 the display is still open and one millisecond later it is gone, so reaching the
    // hide time is enough to close it.
    clock.advance(4999);
    ItemProps::Update();
    EXPECT_TRUE(Open());
    clock.advance(1);
    ItemProps::Update();
    EXPECT_FALSE(Open());
    EXPECT_EQ(ItemProps::ShownSerial(), 0u);
}

TEST_F(ItemPropsTest, AnObjectOutsideTheWorldIsIgnoredExceptAlwaysUpWhichSaysNoData) {
    Mode(ItemProps::kSingleClick);
    // No object was added under this serial. The click mode drops the request, while Always Up
    // opens with a title that says so and no body.
    ItemProps::ShowForObject(0x40000FFF, true, false);
    EXPECT_EQ(ItemProps::ShownSerial(), 0u);
    Mode(ItemProps::kAlwaysUp);
    ItemProps::ShowForObject(0x40000FFF, false, false);
    ASSERT_TRUE(Open());
    EXPECT_NE(ItemProps::Display()->title.find(u"No Data"), std::u16string::npos);
    EXPECT_FALSE(ItemProps::Display()->hasBody);
    // Always up: an open display stays when the mouse leaves.
    ItemProps::Hide();
    EXPECT_TRUE(Open());
}

TEST_F(ItemPropsTest, WithoutTheNewerFeaturesNothingShowsUnlessTheServerIsUnciphered) {
    // This takes back the flags set by the fixture. The refused request does not even create the
    // small form, so there is no display at all until the address is set and the same request is
    // made again.
    ResetFeatureFlags();
    Mode(ItemProps::kSingleClick);
    ItemProps::ShowForObject(kSword, true, false);
    EXPECT_EQ(ItemProps::ShownSerial(), 0u);
    EXPECT_EQ(ItemProps::Display(), nullptr);
    Net().unencryptedAddress = 0x7F000001;
    ItemProps::ShowForObject(kSword, true, false);
    EXPECT_EQ(ItemProps::ShownSerial(), kSword);
}

TEST_F(ItemPropsTest, SizesByMode) {
    struct Case {
        int32_t mode;
        bool click;
    };
    for (const Case& c :
         {Case{ItemProps::kAtIcon, false}, Case{ItemProps::kAlwaysUp, false}, Case{ItemProps::kSingleClick, true}}) {
        SCOPED_TRACE(c.mode);
        ItemProps::Reset();
        Mode(c.mode);
        // The shield is used because it has only a name: whether a body appears then depends on
        // the mode and not on the properties.
        ItemProps::ShowForObject(kShield, c.click, false);
        // Only At Icon has a delay to wait out here; the other two requests open the display at
        // once.
        if (c.mode == ItemProps::kAtIcon) {
            clock.advance(400);
            ItemProps::Update();
        }
        ASSERT_TRUE(Open());
        const CNewItemPropGump* d = ItemProps::Display();
        if (c.mode == ItemProps::kAlwaysUp) {
            EXPECT_GE(d->width, 278);
            EXPECT_EQ(d->height, 120 + 24);
            EXPECT_TRUE(d->closeButton->visible);
            EXPECT_TRUE(d->bodyBox->visible) << "modes 0 and 1 show 'No significant properties...'";
        } else if (c.mode == ItemProps::kAtIcon) {
            EXPECT_TRUE(d->hasBody);
            EXPECT_FALSE(d->closeButton->visible);
        } else {
            EXPECT_FALSE(d->hasBody) << "a name alone has no body in the click mode";
            EXPECT_EQ(d->height, 22);
            EXPECT_FALSE(d->bodyBox->visible);
        }
    }
}

// The open display's picture is a block of the display's own size, in every mode, and a redraw
// paints all of it again: nothing an earlier picture (or a stray write) left in it shows, also
// after it was an icon in between.
TEST_F(ItemPropsTest, TheOpenDisplayIsDrawnWholeInABlockOfItsSize) {
    for (const int32_t mode : {ItemProps::kAtIcon, ItemProps::kAlwaysUp, ItemProps::kSingleClick}) {
        SCOPED_TRACE(mode);
        ItemProps::Reset();
        Mode(mode);
        ItemProps::ShowForObject(kSword, mode == ItemProps::kSingleClick, false);
        if (mode == ItemProps::kAtIcon) {
            clock.advance(400);
            ItemProps::Update();
        }
        ASSERT_TRUE(Open());
        CNewItemPropGump* d = ItemProps::Display();
        // Reads the frame that is current when called, so it serves both the open picture and the
        // icon. It returns a copy, because the next redraw writes over the same block.
        auto pixels = [d] {
            uint16_t* block = d->frames[d->currentFrame];
            return std::vector<uint16_t>(PixelBlockPixels(block),
                                         PixelBlockPixels(block) + size_t(d->width) * size_t(d->height));
        };
        uint16_t* block = d->frames[0];
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(d->currentFrame, 0);
        EXPECT_EQ(PixelBlockWidth(block), d->width);
        EXPECT_EQ(PixelBlockHeight(block), d->height);
        const std::vector<uint16_t> first = pixels();
        // Every pixel is overwritten first, so a spot that the redraw leaves alone keeps the
        // filler and the comparison with the first picture fails.
        std::fill(PixelBlockPixels(block), PixelBlockPixels(block) + first.size(), uint16_t{0x7BDE});
        d->Redraw();
        EXPECT_EQ(pixels(), first);
        // Shrinking changes the display's size, so the open size is kept here to open it again
        // with the same dimensions.
        const int32_t w = d->width, h = d->height;
        d->ShrinkToIcon();
        EXPECT_EQ(d->currentFrame, 1);
        const std::vector<uint16_t> icon = pixels();
        // The icon has a frame of its own, number 1, which gets the same treatment as the open
        // picture in frame 0.
        std::fill(PixelBlockPixels(d->frames[1]), PixelBlockPixels(d->frames[1]) + icon.size(), uint16_t{0x7BDE});
        d->Redraw();
        EXPECT_EQ(pixels(), icon);
        d->OpenAt(w, h);
        d->Redraw();
        EXPECT_EQ(pixels(), first);
    }
}

TEST_F(ItemPropsTest, SetModeSavesItsLabelAndCyclesPastThreeToZero) {
    // The index of a label is its mode number, so the loop checks the number and the saved text
    // together.
    const char* labels[] = {"At Icon", "Always Up", "Follow Mouse", "Single Click"};
    for (int32_t m = 0; m < 4; ++m) {
        ItemProps::SetMode(m, true);
        EXPECT_EQ(ItemProps::GetMode(), m);
        EXPECT_STREQ(Options().itemPropsMode, labels[m]);
    }
    // Mode 4 wraps round to 0, and the label saved is that of the mode reached, not of the number
    // passed in.
    ItemProps::SetMode(4, true);
    EXPECT_EQ(ItemProps::GetMode(), ItemProps::kAtIcon);
    EXPECT_STREQ(Options().itemPropsMode, "At Icon");
    ItemProps::SetMode(2, false);
    EXPECT_STREQ(Options().itemPropsMode, "At Icon") << "unsaved";
}

TEST_F(ItemPropsTest, DoubleClickingTheIconInClickModeSwitchesToAtIcon) {
    Mode(ItemProps::kSingleClick);
    // Opening the display with no object requested gives the small form, which is what the clicks
    // below are aimed at.
    ItemProps::OpenDisplay();
    CNewItemPropGump* d = ItemProps::Display();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->minimized);
    // Two press and release pairs at one point, with the clock standing still between them, make
    // the double click.
    d->OnLButtonDown(2, 2);
    d->OnLButtonUp(2, 2);
    d->OnLButtonDown(2, 2);
    d->OnLButtonUp(2, 2);
    EXPECT_EQ(ItemProps::GetMode(), ItemProps::kAtIcon);
    // The fixture set its mode without saving, so this label can only come from the switch made by
    // the double click.
    EXPECT_STREQ(Options().itemPropsMode, "At Icon");
}

// The small form starts at the screen's corner, where the menu bar (always in front) would
// cover it: it stands just below the bar whether the bar came first or after, keeps that place
// when it opens and when it shrinks again, and explains itself in a tooltip a user can read.
TEST_F(ItemPropsTest, TheIconStandsClearOfTheMenuBarAndSaysWhatItIs) {
    enum class First { Bar, Display };
    // The bar is wanted on screen here, unlike in the other tests, so the session is put in the
    // world and the bar option is left on. The session mark is taken back after the loop.
    CApp::session().inWorld = true;
    Options().disableMenubar = 0;
    for (First first : {First::Bar, First::Display}) {
        SCOPED_TRACE(first == First::Bar ? "bar first" : "display first");
        ItemProps::Reset();
        // The corner is the very place the bar covers, so the form has to be moved to pass the
        // checks below.
        ItemProps::SetSavedPosition(0, 0);
        Mode(ItemProps::kAtIcon);
        if (first == First::Bar) gumpdraw::KeepMenuBar();
        ItemProps::OpenDisplay();
        if (first == First::Display) gumpdraw::KeepMenuBar();
        // When the display came first, the bar appears over a form that is already placed. The
        // position is checked after this update, so both orders must have reached the same result
        // by then.
        ItemProps::Update();
        CMenuBarGump* bar = CMenuBarGump::Current();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->visible);
        CNewItemPropGump* d = ItemProps::Display();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->minimized);
        EXPECT_EQ(d->x, 0);
        EXPECT_EQ(d->y, bar->y + bar->height) << "just below the bar";
        // Starting from -1, a call that wrote nothing could not pass for a position at the corner.
        int32_t sx = -1, sy = -1;
        ItemProps::GetSavedPosition(sx, sy);
        EXPECT_EQ(sy, d->y) << "the display opens there too";

        EXPECT_EQ(d->tooltipTextNumber, CNewItemPropGump::kIconTooltip);
        // Open on an object, the display shows the properties and no tooltip over them.
        ItemProps::ShowForObject(kSword, false, false);
        clock.advance(ItemProps::kHoverDelayMs + 1);
        ItemProps::Update();
        ASSERT_TRUE(Open());
        EXPECT_EQ(d->y, sy);
        CWideString openTip;
        d->GetTooltipText(openTip, 2, 2);
        EXPECT_TRUE(openTip.isEmpty());
        d->Minimize();
        EXPECT_EQ(d->y, sy);
        // The second round needs a display made before any bar exists, so the bar of this round
        // must not survive it.
        delete bar;
    }
    CApp::session().inWorld = false;

    // The install's tooltip table holds the words the small form asks for.
    const std::vector<mkdata::LanguageSectionData>& sections = mkdata::LanguageSectionTable();
    const auto tooltips = std::find_if(sections.begin(), sections.end(),
                                       [](const mkdata::LanguageSectionData& d) { return d.name == "tooltips"; });
    ASSERT_NE(tooltips, sections.end());
    // Tooltip numbers count from 100000, so the table index is the number less that base. A number
    // below the base would wrap to a huge size_t and fail the bound check on the next line.
    const size_t entry = size_t(CNewItemPropGump::kIconTooltip - 100000);
    ASSERT_LT(entry, tooltips->strings.size());
    const std::u16string& words = tooltips->strings[entry];
    EXPECT_NE(words.find(u"Item properties"), std::u16string::npos);
    EXPECT_NE(words.find(u"Double-click"), std::u16string::npos);
}

TEST_F(ItemPropsTest, TheCloseButtonInAlwaysUpSwitchesToFollowMouse) {
    Mode(ItemProps::kAlwaysUp);
    ItemProps::ShowForObject(kSword, false, false);
    ASSERT_TRUE(Open());
    CNewItemPropGump* d = ItemProps::Display();
    ASSERT_TRUE(d->closeButton->visible);
    // Only an open always-up display catches the mouse.
    EXPECT_TRUE(d->HitTest(d->width / 2, d->height / 2));
    // Minimize is called directly, without a click on the button. In Always Up it does more than
    // shrink the window: it also moves the mode on to Follow Mouse and saves that label.
    d->Minimize();
    EXPECT_TRUE(d->minimized);
    EXPECT_EQ(ItemProps::GetMode(), ItemProps::kFollowMouse);
    EXPECT_STREQ(Options().itemPropsMode, "Follow Mouse");
}

TEST_F(ItemPropsTest, DraggingTheIconMovesTheSavedPositionOnlyPastFourPixels) {
    Mode(ItemProps::kAtIcon);
    ItemProps::OpenDisplay();
    CNewItemPropGump* d = ItemProps::Display();
    const int32_t x0 = d->x, y0 = d->y;
    d->OnLButtonDown(2, 2);
    // From the press at 2, 2 this is four pixels each way, which does not yet count as a drag.
    d->HandleMouseDrag(6, 6);
    EXPECT_EQ(d->x, x0);
    // Ten pixels across starts the drag. The move is measured from the press and not from where
    // the limit was passed, so x grows by the full 10 and y, back at 2, does not change.
    d->HandleMouseDrag(12, 2);
    d->OnLButtonUp(12, 2);
    int32_t sx = 0, sy = 0;
    ItemProps::GetSavedPosition(sx, sy);
    EXPECT_EQ(sx, x0 + 10);
    EXPECT_EQ(sy, y0);
}

TEST_F(ItemPropsTest, NewPropertiesForTheShownObjectRelayoutTheDisplay) {
    Mode(ItemProps::kSingleClick);
    ItemProps::ShowForObject(kShield, true, false);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(ItemProps::Display()->hasBody);
    // In the click mode a name alone gives no body, so the second property is what brings one. The
    // refresh alone has to update the open display, as no new request is made.
    CItemPropertyCache::AddProperty(kShield, 1, 1060400, u"");
    CItemPropertyCache::RefreshPropertyViews(kShield);
    EXPECT_TRUE(ItemProps::Display()->hasBody);
}

// A property text's "^" colour codes colour the display's lines (the codes themselves are not
// shown); the same text in any other HTML box stays one colour.
TEST_F(ItemPropsTest, ColourCodesInThePropertyTextColourTheLines) {
    Mode(ItemProps::kSingleClick);
    ItemProps::ShowForObject(kSword, true, false);
    ASSERT_TRUE(Open());
    CNewItemPropGump* d = ItemProps::Display();
    ASSERT_NE(d->bodyBox.Get(), nullptr);
    // Counts the pixels of exactly one colour value in the box's first frame, which shows the
    // colour of the text without knowing where its letters fall.
    auto count = [](HTMLBox* box, uint16_t colour) {
        uint16_t* block = box->frames[0];
        const uint16_t* px = PixelBlockPixels(block);
        return std::count(px, px + size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)), colour);
    };
    const std::u16string coded = u"<CENTER>Fire ^MRESIST^n 10</CENTER>";
    // The body is set directly, past the property cache, so the redraw is tested on this exact
    // text. The code ^M turns the word red and ^n goes back to the text colour.
    d->body = coded;
    d->Redraw();
    EXPECT_GT(count(d->bodyBox, 0x7C00), 0) << "the coded word in red";
    EXPECT_GT(count(d->bodyBox, 0x7FFF), 0) << "the rest in the text colour";
    // The switch for colour codes is shared by all unicode text. Left on after the redraw, it
    // would also colour the same text in the plain box made below.
    EXPECT_FALSE(UnicodeColorCodes()) << "only while the display takes its text";

    auto* other = new HTMLBox(d, 0, CNewItemPropGump::kBoxFlags, 0, true);
    other->SetRect(0, 0, 200, 24);
    other->SetHTML(coded.c_str(), 0x7FFF);
    EXPECT_EQ(count(other, 0x7C00), 0);
    EXPECT_GT(count(other, 0x7FFF), 0);
}

TEST_F(ItemPropsTest, TheShownTextsAreCutToTheEventLimitOnACharacterBoundary) {
    qxtest::HiveEventRecorder hive;
    Mode(ItemProps::kSingleClick);
    ItemProps::ShowForObject(kSword, true, false);
    // A single request must send one event, with two strings: the title and the body are reported
    // together, not once for each redraw.
    ASSERT_EQ(hive.Count(30), 1u);
    EXPECT_EQ(hive.Of(30)[0].signature, "ss");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(hive.Of(30)[0].texts.at(0).rfind("<CENTER>", 0), 0u);

    EXPECT_EQ(ItemProps::Utf8Cut(std::u16string(5000, u'a'), 4095).size(), 4095u);
    // Three-byte characters: 1365 of them fill 4095 bytes exactly; one more does not fit.
    EXPECT_EQ(ItemProps::Utf8Cut(std::u16string(1366, u'\u20AC'), 4095).size(), 4095u);
    // Two-byte characters stop at 4094 rather than split one.
    EXPECT_EQ(ItemProps::Utf8Cut(std::u16string(3000, u'\u00E9'), 4095).size(), 4094u);
    // The two UTF-16 halves must be joined into one character of four bytes; converting each half
    // alone would give two invalid sequences.
    EXPECT_EQ(ItemProps::Utf8Cut(u"\xD83D\xDE00x", 4095), "\xF0\x9F\x98\x80x");
    // A half without its partner becomes U+FFFD, the replacement character, whose UTF-8 form is
    // these three bytes.
    EXPECT_EQ(ItemProps::Utf8Cut(u"\xD83D", 4095), "\xEF\xBF\xBD") << "a lone surrogate";
}

}  // namespace
