// The options window on the install's own art and fonts: the "options" section reader and
// where it stops, the rows' clicks at their edges, scrolling, Apply and Default, the filter
// page's lists and password pages, and the colour picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/control_fixture.h"
#include "support/session_fixture.h"
#include "dialogs/edit_lists.h"
#include "dialogs/option_items.h"
#include "dialogs/options_gump.h"
#include "graphics/hue_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_simple.h"
#include "gumps/hue_gump.h"
#include "gumps/unicode_input.h"
#include "support/window_as.h"

namespace {

using Stop = OptionsSectionContent::Stop;

// Offers a vector as the numbered entries the reader asks for, with null beyond the last one. The
// pointers are borrowed from `entries`, which lives until the reader has returned. The sign is
// tested before the cast, since a negative number would turn into a huge index.
OptionsSectionContent Read(const std::vector<std::u16string>& entries) {
    return ReadOptionsSection([&entries](int32_t n) -> const char16_t* {
        return n >= 0 && size_t(n) < entries.size() ? entries[size_t(n)].c_str() : nullptr;
    });
}

// ---- the section reader -------------------------------------------------------------------

struct ReaderCase {
    // Names the case in a failure message, because the loop below runs them all through the same
    // two checks.
    const char* name;
    std::vector<std::u16string> entries;
    Stop stop;
    size_t items;
};

TEST(OptionsSection, ReadingStopsAtTheFirstBadRecordAndKeepsWhatCameBefore) {
    // A tab record takes four entries: the mark, the directive with the digit, the title and the
    // text. An item record takes two, the label and the directive.
    const std::u16string tab0[] = {u"##", u"#TAB0", u"General", u"About"};
    // Puts the restart message and a valid tab 0 in front, so a case fails only through its own
    // tail. The case for an item before any tab spells out its entries instead.
    auto with = [&](std::vector<std::u16string> tail) {
        std::vector<std::u16string> e = {u"restart"};
        e.insert(e.end(), std::begin(tab0), std::end(tab0));
        e.insert(e.end(), tail.begin(), tail.end());
        return e;
    };
    // The item count is what was complete before the stop. In the unknown directive case "A" is
    // kept, "B" ends the reading, and "C" is never reached although it is well formed. The
    // character '/' comes directly before '0', so it tests the lower bound of the tab digit.
    const ReaderCase cases[] = {
        {"runs out", with({u"A", u"#CHECKBOX%Footsteps"}), Stop::NoEntry, 1},
        {"end mark, any case", with({u"A", u"#DUMMY", u"#end", u"B", u"#DUMMY"}), Stop::EndMark, 1},
        {"item before any tab", {u"r", u"A", u"#DUMMY"}, Stop::ItemBeforeTab, 0},
        {"letter tab digit is 10 and up", with({u"##", u"#TABA", u"T", u"D"}), Stop::TabOutOfRange, 0},
        {"tab digit below '0'", with({u"##", u"#TAB/", u"T", u"D"}), Stop::TabOutOfRange, 0},
        {"tab directive without digit", with({u"##", u"#TAB", u"T", u"D"}), Stop::TabOutOfRange, 0},
        {"prefix is case-sensitive", with({u"##", u"#tab1", u"T", u"D"}), Stop::BadTabDirective, 0},
        {"tab record cut before its text", with({u"A", u"#DUMMY", u"##", u"#TAB1", u"T"}), Stop::CutTabRecord, 1},
        {"item record cut", with({u"A", u"#DUMMY", u"B"}), Stop::CutItemRecord, 1},
        {"unknown directive", with({u"A", u"#DUMMY", u"B", u"#BUTTON%Sound", u"C", u"#DUMMY"}), Stop::UnknownDirective,
         1},
        {"prefix of a directive is case-sensitive", with({u"A", u"#checkbox%Sound"}), Stop::UnknownDirective, 0},
    };
    for (const ReaderCase& c : cases) {
        const OptionsSectionContent content = Read(c.entries);
        EXPECT_EQ(content.stop, c.stop) << c.name;
        EXPECT_EQ(content.items.size(), c.items) << c.name;
    }
}

TEST(OptionsSection, TabsItemsAndTheirTextsAreKept) {
    // Tab 3 is declared twice with an item in between. The second record replaces the texts but
    // keeps the item, and "B" belongs to tab 0 because that is the tab declared last before it.
    const OptionsSectionContent c =
        Read({u"Restart please", u"##", u"#TAB3", u"Old", u"Old text", u"A", u"#SLIDER[1-9]%SoundVol", u"##", u"#TAB3",
              u"New", u"New text", u"##", u"#TAB0", u"Zero", u"Zero text", u"B", u"#HUE%%SpeechHue"});
    EXPECT_EQ(c.restartMessage, u"Restart please");
    EXPECT_EQ(c.tabTitle[3], u"New") << "a later record of a tab replaces its texts";
    EXPECT_EQ(c.tabText[3], u"New text");
    EXPECT_EQ(c.tabTitle[0], u"Zero");
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].tab, 3);
    EXPECT_EQ(c.items[0].kind, OptionDirectiveKind::Slider);
    EXPECT_EQ(c.items[1].tab, 0);
    EXPECT_EQ(c.items[1].kind, OptionDirectiveKind::Hue);
    EXPECT_EQ(OptionDirectiveKey(c.items[1].directive), u"%SpeechHue") << "only the first '%' separates";
}

TEST(OptionsSection, LongEntriesAreCutAndItemCountIsBounded) {
    // The oversized label is followed by a normal directive, which shows that cutting an entry
    // does not disturb the reading of the next one.
    std::vector<std::u16string> e = {u"r", u"##", u"#TAB0", u"T", u"D", std::u16string(5000, u'x'), u"#DUMMY"};
    OptionsSectionContent c = Read(e);
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0].label.size(), OptionsSectionContent::kMaxEntryUnits);

    // Keeps the restart message and the tab record, which are the first five entries, and drops
    // the long item.
    e.resize(5);
    // Five records more than the limit. The reader must stop with a reason of its own, and the
    // items up to the limit are kept.
    for (size_t i = 0; i < OptionsSectionContent::kMaxItems + 5; ++i) {
        e.push_back(u"L");
        e.push_back(u"#DUMMY");
    }
    c = Read(e);
    EXPECT_EQ(c.stop, Stop::TooManyItems);
    EXPECT_EQ(c.items.size(), OptionsSectionContent::kMaxItems);
}

TEST(OptionsSection, DirectivePartsAreReadFromTheirBrackets) {
    struct Case {
        std::u16string directive;
        int32_t minimum, maximum;
    };
    // A missing bound reads as 0, so "[7]" gives 7 and 0, a maximum below the minimum. A number
    // too large for 32 bits is held at 1,000,000,000 and does not overflow.
    const Case cases[] = {
        {u"#SLIDER[0-255]%SoundVol", 0, 255},
        {u"#SLIDER%SoundVol", 0, 0},  // no bracket part
        {u"#SLIDER[7]%SoundVol", 7, 0},
        {u"#SLIDER[99999999999-5]%X", 1'000'000'000, 5},
    };
    for (const Case& c : cases) {
        // Starts from -1, a value no case expects, so a bound that is left unwritten shows up as a
        // failure.
        int32_t lo = -1, hi = -1;
        OptionSliderBounds(c.directive, lo, hi);
        EXPECT_EQ(lo, c.minimum);
        EXPECT_EQ(hi, c.maximum);
    }
    EXPECT_EQ(OptionDirectiveKey(u"#DUMMY"), u"");
    // Only the beginning of the directive is compared, so extra letters before the '%' do not
    // change its kind.
    EXPECT_EQ(ClassifyOptionDirective(u"#COLORFUL%X"), OptionDirectiveKind::Colour);
}

// ---- the window ---------------------------------------------------------------------------

class OptionsWindow : public ::testing::Test {
protected:
    // Opens no window, because a row copies its option when the window is built. A test sets the
    // options first and then calls Open.
    void SetUp() override {
        qxtest::ResetSessionCore();
        FileManager::startup();
    }
    void TearDown() override {
        // The picker answers to a row that the window owns, so it is closed first, while that row
        // still exists.
        CloseOptionsColourPicker();
        CGumpManager::CloseAllGumps();
        FileManager::shutdown();
        qxtest::ResetSessionCore();
    }

    // The window belongs to CGumpManager once added. Tests use the returned pointer without
    // deleting it, except where the deletion itself is tested.
    OptionsGump* Open(const std::vector<std::u16string>& entries) {
        auto* w = new OptionsGump(Read(entries));
        CGumpManager::AddGump(w, nullptr, 1);
        return w;
    }

    // A window whose tab 0 holds the given records (label, directive pairs).
    OptionsGump* OpenTab0(const std::vector<std::u16string>& records) {
        std::vector<std::u16string> e = {u"Restart", u"##", u"#TAB0", u"General", u"About"};
        e.insert(e.end(), records.begin(), records.end());
        return Open(e);
    }

    qxtest::TempInstall install;
    gumptest::ControlLayer layer;
};

TEST_F(OptionsWindow, RecordsWhoseKeyIsNoOptionAreSkippedAndReadingGoesOn) {
    // "A" names no option and "B" names one that is not a colour. Both are dropped, and the
    // records after them are still read.
    OptionsGump* w = OpenTab0({u"A", u"#CHECKBOX%NoSuchKey", u"B", u"#COLOR%Sound", u"C", u"#CHECKBOX%Footsteps", u"D",
                               u"#SLIDER%NoSuchKey"});
    ASSERT_EQ(w->items.size(), 2u) << "check box and colour records need a key of their kind";
    EXPECT_EQ(w->items[0]->label, u"C");
    // The checked cast proves the kind of the row. A plain static_cast would hide a wrong one.
    auto* slider = dynamic_cast<OptionItemSlider*>(w->items[1].get());
    ASSERT_NE(slider, nullptr) << "a slider with an unknown key is made anyway";
    EXPECT_EQ(slider->value, 0);
    EXPECT_EQ(slider->minimum, 0);
    EXPECT_EQ(slider->maximum, 0);
    // Equal bounds: the thumb stays at the bar's start and a click cannot divide by zero.
    EXPECT_EQ(slider->ThumbX(), OptionItem::kControlX);
    EXPECT_TRUE(slider->HandleClick(100, 0, 0));
    EXPECT_EQ(slider->value, 0);
    // Drawing has to cope with the same empty range as the click.
    w->Redraw();
}

TEST_F(OptionsWindow, ScrollingIsBoundedByTheNumberOfRowsOfTheTab) {
    std::vector<std::u16string> records;
    for (int i = 0; i < 7; ++i) {
        records.push_back(u"Row " + std::u16string(1, char16_t(u'0' + i)));
        records.push_back(u"#CHECKBOX%Footsteps");
    }
    std::vector<std::u16string> e = {u"R", u"##", u"#TAB0", u"T", u"D"};
    e.insert(e.end(), records.begin(), records.end());
    // A single row on another tab. It must not count towards the scroll range of tab 0.
    for (const std::u16string s : {u"##", u"#TAB1", u"One", u"D", u"Only", u"#CHECKBOX%AlwaysRun"}) e.push_back(s);
    OptionsGump* w = Open(e);
    EXPECT_EQ(w->currentTab, 0);
    // Seven rows give 7 - 1 = 6: the list may scroll until its last row is at the top.
    EXPECT_EQ(w->maxScroll, 6);
    for (int i = 0; i < 10; ++i) w->ScrollOneItem(OptionsGump::ScrollDirection::Down);
    EXPECT_EQ(w->firstVisible, 6) << "scrolling down stops at maxScroll";
    int32_t top = 0;
    // One pixel below the top of the list lies in the first row shown, which is row 6 after
    // scrolling. `top` only receives the row's position.
    EXPECT_EQ(w->ItemAt(OptionsGump::kListTop + 1, top), w->items[6].get());
    w->ScrollOneItem(OptionsGump::ScrollDirection::Up);
    EXPECT_EQ(w->firstVisible, 5);
    w->SetScrollPosition(3, 0);  // a range of 0 leaves the list where it is
    EXPECT_EQ(w->firstVisible, 5);
    // The position is scaled to the list's own range: 3 of 6 is row 3 * 6 / 6 = 3.
    w->SetScrollPosition(3, 6);
    EXPECT_EQ(w->firstVisible, 3);

    // Changing the tab also returns to the first row. Row 3 would not exist on a tab with one row.
    w->SelectTab(1);
    EXPECT_EQ(w->maxScroll, 0) << "one row";
    EXPECT_EQ(w->firstVisible, 0);
    // Here the number of rows less one would be -1, so the range has to be held at 0.
    w->SelectTab(5);
    EXPECT_EQ(w->maxScroll, 0) << "no row";

    // The scroll bar's arrows and thumb scroll the window.
    w->SelectTab(0);
    ASSERT_NE(w->scrollBar, nullptr);
    // A press and release together make one click on the arrow, which moves the list by one row.
    w->scrollBar->downButton->OnLButtonDown(1, 1);
    w->scrollBar->downButton->OnLButtonUp(1, 1);
    EXPECT_EQ(w->firstVisible, 1);
    // The thumb is at 50 of 100, half of the range of 6, which is row 3.
    w->scrollBar->HandleThumbMove(50, 100, nullptr);
    EXPECT_EQ(w->firstVisible, 3);
}

TEST_F(OptionsWindow, ARowTallerThanTheSpaceLeftEndsTheList) {
    std::vector<std::u16string> records;
    for (int i = 0; i < 5; ++i) {
        records.push_back(u"Font");
        records.push_back(u"#UNIFONT%ChatFontNumber");
    }
    // This row would fit in the space left under the font rows. It is there to show that the list
    // does not skip ahead to it.
    records.push_back(u"Small");
    records.push_back(u"#CHECKBOX%Footsteps");
    OptionsGump* w = OpenTab0(records);
    const int32_t h = w->items[0]->GetHeight();
    // Integer division drops the part of a row left at the bottom, so this is the number of font
    // rows shown whole.
    const int32_t fit = (OptionsGump::kListBottom - OptionsGump::kListTop) / h;
    int32_t top = 0;
    // The last pixel of the last whole row still belongs to that row.
    EXPECT_EQ(w->ItemAt(OptionsGump::kListTop + fit * h - 1, top), w->items[size_t(fit - 1)].get());
    EXPECT_EQ(w->ItemAt(OptionsGump::kListTop + fit * h + 1, top), nullptr)
        << "the small check box after the first font row that does not fit is not shown";
}

TEST_F(OptionsWindow, RowClicksAtTheirEdges) {
    // These are set before the window is built, because the rows take their starting values from
    // the options then.
    Options().soundVol = 100;
    Options().chatFontNumber = 1;
    // The option is a fixed character array, so the copy is bounded by its size and always
    // terminated. The lower case differs from the directive on purpose.
    std::snprintf(Options().itemPropsMode, sizeof Options().itemPropsMode, "%s", "always up");
    OptionsGump* w =
        OpenTab0({u"Box", u"#CHECKBOX%Footsteps", u"Volume", u"#SLIDER[0-200]%SoundVol", u"Font",
                  u"#UNIFONT%ChatFontNumber", u"Mode", u"#RADIO[At Icon|Always Up|Follow Mouse]%ItemPropsMode"});
    // These casts rely on the records above being in this order and on none of them being skipped.
    auto* box = static_cast<OptionItemCheckbox*>(w->items[0].get());
    auto* slider = static_cast<OptionItemSlider*>(w->items[1].get());
    auto* font = static_cast<OptionItemUnifont*>(w->items[2].get());
    auto* radio = static_cast<OptionItemRadio*>(w->items[3].get());
    // The length is asked from the slider, so the expected values hold whatever the width of the
    // bar.
    const int32_t L = OptionItemSlider::TrackLength();

    struct Click {
        const char* name;
        OptionItem* item;
        int32_t x, dy;  // dy from the row's top
        // Reads the row's state after the click. Each lambda has its own type, so std::function is
        // what lets them share one table.
        std::function<int32_t()> read;
        int32_t expected;
    };
    // Some clicks are placed relative to the bottom of a row, which needs its height.
    const int32_t sh = slider->GetHeight(), fh = font->GetHeight(), rh = radio->GetHeight();
    // The clicks run in order and each starts from the state the one before left. The box goes 1,
    // 0, 0, 1, 1: it toggles only inside its 18 by 18 pixels, from x 70 to 87. The slider, the
    // fonts and the radio choices do the opposite of ignoring a miss and take the nearest end. For
    // the middle of the slider, a bar length of 101 would give 200 * 50 / 101 = 99.
    const Click clicks[] = {
        {"box, just left of the art", box, 69, 1, [&] { return int32_t(box->checked); }, 1},
        {"box, at the art's left edge", box, 70, 0, [&] { return int32_t(box->checked); }, 0},
        {"box, just right of the art", box, 70 + 18, 5, [&] { return int32_t(box->checked); }, 0},
        {"box, last pixel of the art", box, 70 + 17, 17, [&] { return int32_t(box->checked); }, 1},
        {"box, just below the art", box, 75, 18, [&] { return int32_t(box->checked); }, 1},
        {"slider, left of the bar", slider, 10, sh - 5, [&] { return slider->value; }, 0},
        {"slider, at the bar's start", slider, 70, sh - 5, [&] { return slider->value; }, 0},
        {"slider, middle", slider, 70 + L / 2, sh - 5, [&] { return slider->value; }, 200 * (L / 2) / L},
        {"slider, past the end", slider, 70 + L + 40, sh - 5, [&] { return slider->value; }, 200},
        {"font, on the label above the rows", font, 100, 0, [&] { return font->font; }, 0},
        {"font, second row", font, 100, fh - 76 + 30, [&] { return font->font; }, 1},
        {"font, below the rows", font, 100, fh + 40, [&] { return font->font; }, 2},
        {"radio, above the rows", radio, 100, 0, [&] { return int32_t(radio->value == u"At Icon"); }, 1},
        {"radio, below the rows", radio, 100, rh + 60, [&] { return int32_t(radio->value == u"Follow Mouse"); }, 1},
    };
    EXPECT_EQ(box->checked, 1);
    EXPECT_EQ(radio->value, u"always up") << "the stored value matches a choice whatever its case";
    // The result says whether the row wants the drag that follows. This point is off the art, so
    // the box keeps its state for the table below.
    EXPECT_FALSE(box->HandleClick(0, 0, 0)) << "a check box does not follow the mouse";
    EXPECT_TRUE(slider->HandleClick(70, 0, 0)) << "a slider follows the mouse";
    for (const Click& c : clicks) {
        // The row's top is passed along with the mouse position, so only the difference matters
        // and 200 is an arbitrary place on the screen.
        c.item->HandleClick(c.x, 200 + c.dy, 200);
        EXPECT_EQ(c.read(), c.expected) << c.name;
    }
    // Nothing reaches the tables before Apply.
    EXPECT_EQ(Options().soundVol, 100);
    EXPECT_EQ(Options().footsteps, 1);
}

TEST_F(OptionsWindow, RadioChoicesAreReadFromTheDirective) {
    struct Case {
        std::u16string directive;
        std::vector<std::u16string> choices;
    };
    // An empty choice between two bars is kept, while a bar at the end adds none. The list holds
    // at most twelve choices, so "m" and "n" are dropped.
    const Case cases[] = {
        {u"#RADIO[A|B|C]%ItemPropsMode", {u"A", u"B", u"C"}},
        {u"#RADIO[A||C]%ItemPropsMode", {u"A", u"", u"C"}},
        {u"#RADIO[A|]%ItemPropsMode", {u"A"}},
        {u"#RADIO[]%ItemPropsMode", {}},
        {u"#RADIO%ItemPropsMode", {}},
        {u"#RADIO[a|b|c|d|e|f|g|h|i|j|k|l|m|n]%ItemPropsMode",
         {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"}},
    };
    for (const Case& c : cases) {
        // Built on its own without a window, so the parsing is tested apart from the section
        // reader and the drawing.
        OptionItemRadio radio(0, u"L", u"ItemPropsMode", nullptr, c.directive);
        ASSERT_EQ(radio.choiceCount, int32_t(c.choices.size()));
        for (size_t i = 0; i < c.choices.size(); ++i) EXPECT_EQ(radio.choices[i], c.choices[i]);
        EXPECT_EQ(radio.value, c.choices.empty() ? u"" : c.choices[0]) << "an unknown value becomes the first choice";
        // This includes the rows with no choices, where a click has nothing to select and still
        // has to be handled.
        EXPECT_TRUE(radio.HandleClick(0, 0, 0));
    }
}

TEST_F(OptionsWindow, ApplyWritesTheRowsAndDefaultRestoresTheTab) {
    // The '$' at the end of a key marks a hidden option. The row is made like the others, but a
    // change to it leads to the restart question.
    OptionsGump* w =
        OpenTab0({u"Box", u"#CHECKBOX%Footsteps", u"Volume", u"#SLIDER[0-255]%SoundVol", u"Mode",
                  u"#RADIO[At Icon|Always Up|Follow Mouse]%ItemPropsMode", u"Hidden", u"#CHECKBOX%PageFlip$"});
    auto* box = static_cast<OptionItemCheckbox*>(w->items[0].get());
    auto* slider = static_cast<OptionItemSlider*>(w->items[1].get());
    auto* radio = static_cast<OptionItemRadio*>(w->items[2].get());
    auto* hidden = static_cast<OptionItemCheckbox*>(w->items[3].get());
    // The file starts with a single line that mentions neither option, so what is found later was
    // written by Apply.
    install.write("qx.cfg", "Sound=on\r\n");
    // Sets the rows' own copies directly. The options themselves change only in Apply.
    box->checked = 0;
    slider->value = 17;
    radio->value = u"At Icon";
    w->Apply();
    EXPECT_EQ(Options().footsteps, 0);
    EXPECT_EQ(Options().soundVol, 17);
    EXPECT_STREQ(Options().itemPropsMode, "At Icon");
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr) << "no hidden option changed";
    // The stream is closed when the lambda ends, before the next Apply writes the same file.
    const std::string saved = [&] {
        std::ifstream in(install.path() / "qx.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE(saved.find("Footsteps=off"), std::string::npos) << "Apply saves the configuration: " << saved;
    EXPECT_NE(saved.find("SoundVol=17"), std::string::npos) << saved;

    hidden->checked = 0;
    w->Apply();
    EXPECT_NE(CGumpManager::GetModalGump(), nullptr) << "a changed hidden option asks for a restart";

    // Clears the mark first, so that what Default does to it can be seen apart from the changes
    // applied above.
    w->changed = 0;
    w->ResetTabToDefaults();
    EXPECT_EQ(box->checked, 1);
    EXPECT_EQ(slider->value, 255);
    EXPECT_EQ(radio->value, u"Follow Mouse");
    // Apply stored 0 earlier and the box now shows 1. The two differ until Apply is called again.
    EXPECT_EQ(Options().footsteps, 0) << "Default changes only the window's copy";
    w->ResetTabToDefaults();
    EXPECT_EQ(w->changed, 0) << "nothing left to change";
}

TEST_F(OptionsWindow, ColourRowsAskTheHuePicker) {
    // The option holds a 15-bit colour, so the 24-bit value is converted before the row copies it.
    Options().chatColorText = Rgb15(0x102030);
    OptionsGump* w = OpenTab0({u"Colour", u"#COLOR%ChatColorText", u"Hue", u"#HUE%HighlightColorInnocent"});
    auto* colour = static_cast<OptionItemColor*>(w->items[0].get());
    auto* hue = static_cast<OptionItemColor*>(w->items[1].get());
    // The swatch starts to the right of x 60, so this click misses, reports that it was not used
    // and opens nothing.
    EXPECT_FALSE(colour->HandleClick(60, 210, 200)) << "beside the swatch";
    EXPECT_EQ(PendingColourItem(), nullptr);
    colour->HandleClick(75, 205, 200);
    ASSERT_EQ(PendingColourItem(), colour);
    CGump* picker = CGumpManager::GetFrontGump();
    ASSERT_TRUE(picker->IsHuePicker());
    // With a picker already open the second row's click is ignored. Otherwise the answer could go
    // to the wrong row.
    hue->HandleClick(75, 205, 200);
    EXPECT_EQ(PendingColourItem(), colour) << "one picker at a time";
    // A right click closes the picker without an answer, so the row keeps the colour it had.
    picker->OnRButtonUp(0, 0);  // cancelled
    EXPECT_EQ(PendingColourItem(), nullptr);
    EXPECT_EQ(colour->value, Rgb15(0x102030));

    colour->HandleClick(75, 205, 200);
    auto* p = qxtest::WindowAs<CHueGump>(CGumpManager::GetFrontGump());
    p->selectedHue = 40;
    // Destroying the picker is what delivers its selected hue to the waiting row, so the hue has
    // to be set before this line.
    delete p;
    // A colour row stores the 15-bit colour at place 16 of the chosen hue's table, while the hue
    // row further down stores the hue's number, here 41.
    EXPECT_EQ(colour->value, int32_t(HueManager::GetHue(40).colors[16]));
    hue->HandleClick(75, 205, 200);
    p = qxtest::WindowAs<CHueGump>(CGumpManager::GetFrontGump());
    p->selectedHue = 41;
    delete p;
    EXPECT_EQ(hue->value, 41);

    // Closing the window closes its picker.
    colour->HandleClick(75, 205, 200);
    EXPECT_TRUE(CGumpManager::GetFrontGump()->IsHuePicker());
    // The window is destroyed with its picker still open. The picker has to go without answering
    // later, since the row it would write to is gone.
    delete w;
    EXPECT_EQ(PendingColourItem(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

TEST_F(OptionsWindow, TheColourPickerShowsTheDyeTubInTheHueBeingChosen) {
    layer.PutItem(4011, 20, 20);  // grey: every pixel takes the hue
    OptionsGump* w = OpenTab0({u"Colour", u"#COLOR%ChatColorText"});
    auto* colour = static_cast<OptionItemColor*>(w->items[0].get());
    colour->HandleClick(75, 205, 200);
    auto* picker = qxtest::WindowAs<CHueGump>(CGumpManager::GetFrontGump());
    ASSERT_TRUE(picker->IsHuePicker());
    // Copies the pixels out of the frame, so a picture taken earlier stays unchanged when the
    // picker repaints.
    auto pixels = [](const CHueGump* g) {
        const uint16_t* p = PixelBlockPixels(g->frames[0]);
        return std::vector<uint16_t>(p, p + size_t(g->width) * size_t(g->height));
    };
    // The server's picker for the tub starts at the same hue and step (3 and 1), so the two
    // must look alike to the pixel; a picker without the preview must not.
    auto* server = new CHueGump(0x40000001u, 7, 4011);
    // Starts at the same hue as the others but has no tub, so a difference in the pixels comes
    // from the preview.
    auto* bare = new CHueGump(100, 100, CHueGump::kArt, false, std::string(), 3);
    bare->DrawSwatches();
    EXPECT_EQ(pixels(picker), pixels(server));
    EXPECT_NE(pixels(picker), pixels(bare)) << "the tub shows beside the grid";
    // A new pick repaints the tub in that hue.
    const auto before = pixels(picker);
    // Presses at 114, 66, inside the grid of swatches, on a hue other than the starting one.
    picker->OnLButtonDown(34 + 8 * 10, 34 + 8 * 4);
    picker->OnLButtonUp(0, 0);
    EXPECT_NE(pixels(picker), before);
    // The test deletes these two pickers itself, while the one opened by the row is left to
    // TearDown.
    delete bare;
    server->reply = false;  // no answer to a request nobody sent
    delete server;
}

TEST_F(OptionsWindow, TheIgnoreListGrowsToTwentyAndApplyKeepsEveryRealName) {
    // The names go into the word lists before the window opens, because the editor is filled from
    // them at that point. With the entry line, 19 names give 20 lines.
    for (int i = 0; i < 19; ++i) AddIgnoreEntry(("Name" + std::to_string(i)).c_str(), 100 + uint32_t(i));
    OptionsGump* w = OpenTab0({});
    CEditListGump* list = w->ignoreListEditor;
    ASSERT_EQ(list->LineCount(), 20);
    EXPECT_STREQ(list->LineControl(19)->GetText(), "(new)");
    // A pick fills the entry line: no room is left for another entry line.
    CInputControlGump* entry = list->LineControl(19);
    // Plays the part of a picked character: the line receives a name and a serial, and then the
    // list is notified.
    entry->SetText("Picked");
    entry->numberValue = 777;
    list->HandleChildChanged(entry);
    EXPECT_EQ(list->LineCount(), 20);
    w->Apply();
    // Apply therefore cannot simply leave out the last line. It has to tell an entry line from a
    // name.
    ASSERT_EQ(WordLists().ignoreCount, 20) << "the last line is a real name, not an entry line";
    EXPECT_STREQ(WordLists().ignore[19].name, "Picked");
    EXPECT_EQ(WordLists().ignore[19].serial, 777u);

    // Delete removes the selected line but never the entry line.
    list->HandleChildClicked(list->LineControl(3));
    // The line at index 3 was "Name3". Those below move up, and 19 lines remain, all of them real
    // names.
    list->HandleKey(0xE02E);
    EXPECT_EQ(list->LineCount(), 19);
    EXPECT_STREQ(list->LineControl(3)->GetText(), "Name4");
    // Until the list is notified it has no entry line. This call makes it look at its last line
    // and add one.
    list->HandleChildChanged(list->LineControl(18));  // the last line is now a name again
    EXPECT_EQ(list->LineCount(), 20);
    EXPECT_STREQ(list->LineControl(19)->GetText(), "(new)") << "a filled last line gets an entry line";
    list->HandleChildClicked(list->LineControl(19));
    // The entry line is selected here, and Delete must leave it alone, or there would be no place
    // to add a name.
    list->HandleKey(0xE02E);
    EXPECT_EQ(list->LineCount(), 20);
    w->Apply();
    EXPECT_EQ(WordLists().ignoreCount, 19) << "the entry line is left out";
}

TEST_F(OptionsWindow, TheWordListGrowsAsItIsTypedAndShrinksWhenALineIsEmptied) {
    AddObsceneWord(u"alpha");
    OptionsGump* w = OpenTab0({});
    CUnicodeEditListGump* list = w->profanityEditor;
    ASSERT_EQ(list->LineCount(), 2);
    // A control's group is the page it shows on. Moving it to the parked page hides it without
    // destroying it.
    EXPECT_EQ(list->group, OptionsGump::kParkedPage) << "hidden behind its caption";
    // The button swaps the two: the list comes to the filter page and its caption is parked.
    w->HandleButtonPress(2);
    EXPECT_EQ(list->group, OptionsGump::kFilterPage);
    EXPECT_EQ(w->profanityCaption->group, OptionsGump::kParkedPage);

    CUnicodeInputControlGump* last = list->LineControl(1);
    CGumpManager::SetFocus(last);
    last->HandleKey(u'b');
    ASSERT_EQ(list->LineCount(), 3) << "typing into the entry line adds one below";
    // The line being typed into is no longer the last one, so a second letter adds nothing.
    last->HandleKey(u'e');
    EXPECT_EQ(list->LineCount(), 3);

    // Emptying the first line removes it and the caret goes to its neighbour.
    CUnicodeInputControlGump* first = list->LineControl(0);
    CGumpManager::SetFocus(first);
    // Backspace deletes before the caret, so the caret is put at the end for five presses to
    // remove the five letters of "alpha".
    first->caret = first->TextLength();
    // The fifth press empties the line and the list removes it, so `first` must not be used after
    // this loop.
    for (int i = 0; i < 5; ++i) first->HandleKey(8);
    ASSERT_EQ(list->LineCount(), 2);
    EXPECT_EQ(std::u16string(list->LineControl(0)->GetText()), u"be");
    // The focus has to leave the removed line, or the next key would go to a control that is gone.
    EXPECT_EQ(CGumpManager::GetFocusGump(), list->LineControl(0));

    w->Apply();
    ASSERT_EQ(WordLists().obsceneCount, 1);
    EXPECT_EQ(std::u16string(WordLists().obscene[0]), u"be");

    // Default on the filter tab turns the filter off and empties the word list.
    w->SelectTab(9);
    ASSERT_TRUE(w->obscenityBox->checked);
    w->ResetTabToDefaults();
    EXPECT_FALSE(w->obscenityBox->checked);
    EXPECT_EQ(list->LineCount(), 1);

    // The list stops at 80 lines: the entry line of a full list is a real word.
    for (int i = 0; i < 100; ++i) {
        CUnicodeInputControlGump* line = list->LineControl(list->LineCount() - 1);
        line->SetText(u"w");
        list->HandleChildChanged(line);
    }
    EXPECT_EQ(list->LineCount(), OptionsGump::kMaxObsceneLines);
    w->Apply();
    EXPECT_EQ(WordLists().obsceneCount, OptionsGump::kMaxObsceneLines);
}

TEST_F(OptionsWindow, TheFilterPasswordGuardsThePageAndCanBeChanged) {
    // The password is switched on before the window is built and lives in the application's state,
    // not among the rows.
    Options().filterPWOn = 1;
    std::snprintf(CApp::state().filterPassword, sizeof CApp::state().filterPassword, "%s", "secret");
    OptionsGump* w = OpenTab0({});
    // The tab shows the password question in place of the filter page until the right password is
    // given.
    w->SelectTab(9);
    EXPECT_EQ(w->Page(), OptionsGump::kEnterPasswordPage);
    w->passwordInput->SetText("Secret");
    w->HandleButtonPress(1);
    EXPECT_EQ(w->Page(), OptionsGump::kEnterPasswordPage) << "the comparison is exact";
    ASSERT_NE(CGumpManager::GetModalGump(), nullptr);
    // The message is removed so that the next check for a message can only be met by a new one.
    delete CGumpManager::GetModalGump();
    w->passwordInput->SetText("secret");
    w->HandleButtonPress(1);
    EXPECT_EQ(w->Page(), OptionsGump::kFilterPage);

    w->HandleButtonPress(3);
    EXPECT_EQ(w->Page(), OptionsGump::kChangePasswordPage);
    w->newPasswordInput->SetText("one");
    w->confirmPasswordInput->SetText("two");
    w->HandleButtonPress(5);
    EXPECT_STREQ(CApp::state().filterPassword, "secret") << "different new passwords change nothing";
    ASSERT_NE(CGumpManager::GetModalGump(), nullptr);
    delete CGumpManager::GetModalGump();
    // Only the confirmation is entered again. The new password typed before the failed attempt is
    // still in its field.
    w->confirmPasswordInput->SetText("one");
    w->HandleButtonPress(5);
    EXPECT_STREQ(CApp::state().filterPassword, "one");
    EXPECT_EQ(w->Page(), OptionsGump::kFilterPage);
    // Kept for the next start, scrambled, in a file its owner alone may read.
    const auto cfg = install.path() / "qx.cfg";
    std::ifstream in(cfg, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key must be there while its plain value must not. Looking for the value alone would also
    // pass if nothing had been saved.
    EXPECT_NE(text.find("FilterPassword="), std::string::npos);
    EXPECT_EQ(text.find("FilterPassword=one"), std::string::npos);
    // Masks out the read bits of the group and of others, and both have to be clear.
    EXPECT_EQ(std::filesystem::status(cfg).permissions() &
                  (std::filesystem::perms::group_read | std::filesystem::perms::others_read),
              std::filesystem::perms::none);

    w->HandleButtonPress(20);  // Cancel: the changed password stays
    EXPECT_STREQ(CApp::state().filterPassword, "one");
}

TEST_F(OptionsWindow, TabsArePickedByTheirArtAndPagesFollowTheTab) {
    // Only three tabs are declared, so the window has gaps between them and a tab's place depends
    // on its number.
    OptionsGump* w = Open({u"R", u"##", u"#TAB0", u"Zero", u"Z", u"##", u"#TAB4", u"Macros", u"M", u"Key", u"#DUMMY",
                           u"##", u"#TAB7", u"Seven", u"S"});
    int32_t tx = 0, ty = 0;
    w->TabPlace(7, tx, ty);
    // This far from the corner the point is on a solid part of the tab's art.
    w->OnLButtonDown(tx + 20, ty + 30);
    w->OnLButtonUp(tx + 20, ty + 30);
    EXPECT_EQ(w->currentTab, 7);
    EXPECT_EQ(w->Page(), 0);
    w->TabPlace(4, tx, ty);
    // The hit test looks at the pixels of the art and not at its rectangle, so the corner does not
    // pick the tab.
    w->OnLButtonDown(tx, ty);  // a corner of the tab's art is transparent
    EXPECT_EQ(w->currentTab, 7);
    // The press alone switches the tab. No release is needed before the check.
    w->OnLButtonDown(tx + 20, ty + 30);
    EXPECT_EQ(w->currentTab, 4);
    EXPECT_EQ(w->Page(), OptionsGump::kMacroPage);
    w->TabPlace(0, tx, ty);
    w->OnLButtonDown(tx + 20, ty + 30);
    EXPECT_EQ(w->Page(), 0) << "leaving a special tab leaves its page";

    // A drag on empty window space moves the window.
    const int32_t x0 = w->x;
    // The window moves by the distance from the press, 310 - 300 = 10, so it does not jump to put
    // its corner under the mouse.
    w->OnLButtonDown(300, 420);
    w->HandleMouseDrag(310, 420);
    w->OnLButtonUp(310, 420);
    EXPECT_EQ(w->x, x0 + 10);
}

}  // namespace
