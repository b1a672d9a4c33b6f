/*
 * Builds and runs the options window from a list of text entries: these are read into plain
 * records, and the records become rows bound to options. Ordinary tabs paint their rows into frame
 * 0, while the filter and macro tabs use child controls, of which Draw shows those whose group is
 * 0 or equals the window's own. Edits stay in the rows, the controls and a copy of the macros
 * until Apply writes them out. The rows must exist before the two special pages are built, since
 * these take their captions from label-only rows.
 */
#include "dialogs/options_gump.h"

#include <algorithm>
#include <cstring>

#include "core/hive_events.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/language_section.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/word_lists.h"
#include "dialogs/edit_lists.h"
#include "dialogs/macro_editor.h"
#include "dialogs/option_items.h"
#include "graphics/dirty_rects.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_event_value.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"
#include "platform/keys.h"

namespace {

constexpr int32_t kFrameArt = 2600;
// Both tables are indexed by tab number when painting and when testing a press, so neither may be
// shorter than kTabCount.
constexpr int32_t kSelectedTabArt[10] = {217, 219, 221, 223, 236, 225, 227, 229, 231, 234};
constexpr int32_t kNormalTabArt[10] = {218, 220, 222, 224, 237, 226, 228, 230, 232, 235};
constexpr uint16_t kControlHue = 902;
constexpr int32_t kControlFont = 1;
constexpr int32_t kBoxArt = 2151, kBoxHoverArt = 2152, kBoxCheckedArt = 2153, kBoxHoverCheckedArt = 2154;
constexpr int32_t kPasswordLength = 16;

// Cancel, Apply, Default, Okay.
enum ButtonParam : int32_t {
    // Values 1 to 5 belong to the filter pages, 10 to 13 to the macro page and 20 to 23 to the
    // bottom row, which is shown on every page.
    kPasswordOk = 1,
    kShowProfanity = 2,
    kChangePassword = 3,
    kCancelChange = 4,
    kOkChange = 5,
    kNewMacro = 10,
    kDeleteMacro = 11,
    kPreviousMacro = 12,
    kNextMacro = 13,
    kCancel = 20,
    kOkay = 21,
    kApply = 22,
    kDefault = 23,
};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool EqualCaseBlind(const std::u16string& a, const char16_t* b) {
    const std::u16string other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(other[i])) return false;
    return true;
}

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
    // compare cuts the range to the text's length, so a text shorter than the prefix is simply
    // unequal and nothing is read past its end.
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

bool ArtExists(int32_t art) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w != 0 || h != 0;
}

// Decimal digits from `from` up to the first non-digit, capped so the value fits.
int32_t ReadDigits(const std::u16string& text, size_t from) {
    // The cap is applied after each digit, so the 64-bit value never exceeds about ten thousand
    // million before it is cut back, however long the run of digits. No digit at all gives 0.
    int64_t v = 0;
    for (size_t i = from; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - u'0'), 1'000'000'000);
    return int32_t(v);
}

// The label as shown: "#<number>" is the localized message of that number.
std::u16string ResolveLabel(const std::u16string& entry) {
    // "#500123" is looked up as message 500123, while a label without the mark is used as it
    // stands. A message without text gives an empty label, not a null pointer.
    if (entry.empty() || entry[0] != u'#') return entry;
    const CWideString text = LanguageManager::GetClilocString(ReadDigits(entry, 1));
    return text.GetText() != nullptr ? std::u16string(text.GetText()) : std::u16string();
}

// Unicode font 0, space width 6, no soft edges while it lives.
class WindowFont {
public:
    // The old settings are read before the body changes them, and the destructor puts them back on
    // every way out of the scope.
    WindowFont() : font_(UnicodeGetFont()), space_(UnicodeGetSpaceWidth()), soft_(UnicodeGetShadow()) {
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetAntiAlias(false);
    }
    ~WindowFont() {
        UnicodeSetFont(font_);
        UnicodeSetSpaceWidth(space_);
        UnicodeSetAntiAlias(soft_);
    }
    WindowFont(const WindowFont&) = delete;
    WindowFont& operator=(const WindowFont&) = delete;

private:
    int32_t font_, space_;
    bool soft_;
};

}  // namespace

// =============================================================================================
// The "options" section

OptionDirectiveKind ClassifyOptionDirective(const std::u16string& d) {
    // Directives are matched by prefix and with exact letter case, so bounds, choices and a key
    // may follow the word. No word in this list is the start of another, so the order of the tests
    // does not matter.
    if (StartsWith(d, u"#CHECKBOX")) return OptionDirectiveKind::Checkbox;
    if (StartsWith(d, u"#COLOR")) return OptionDirectiveKind::Colour;
    if (StartsWith(d, u"#HUE")) return OptionDirectiveKind::Hue;
    if (StartsWith(d, u"#RADIO")) return OptionDirectiveKind::Radio;
    if (StartsWith(d, u"#UNIFONT")) return OptionDirectiveKind::Unifont;
    if (StartsWith(d, u"#SLIDER")) return OptionDirectiveKind::Slider;
    if (StartsWith(d, u"#DUMMY")) return OptionDirectiveKind::Dummy;
    return OptionDirectiveKind::Unknown;
}

// The key is everything after the first '%', so "#CHECKBOX%Name" gives "Name". Without a '%' it is
// empty.
std::u16string OptionDirectiveKey(const std::u16string& d) {
    const size_t percent = d.find(u'%');
    return percent == std::u16string::npos ? std::u16string() : d.substr(percent + 1);
}

// "#SLIDER[5-100]" gives 5 and 100; "[5]" gives 5 and 0, which the slider row puts in order as 0
// to 5. Only digits are read, so bounds cannot be negative.
void OptionSliderBounds(const std::u16string& d, int32_t& minimum, int32_t& maximum) {
    minimum = maximum = 0;
    const size_t open = d.find(u'[');
    if (open == std::u16string::npos) return;
    minimum = ReadDigits(d, open + 1);
    const size_t dash = d.find(u'-', open + 1);
    if (dash == std::u16string::npos) return;
    maximum = ReadDigits(d, dash + 1);
}

// Entry 0 is the restart message. After it come tab records of four entries ("##", "#TAB" with its
// digit, title, text) and item records of two (label, directive). Reading ends at the first record
// that does not fit and notes why in stop; everything gathered before that point is kept and
// returned.
OptionsSectionContent ReadOptionsSection(const OptionsEntrySource& entry) {
    using Stop = OptionsSectionContent::Stop;
    OptionsSectionContent c;
    auto get = [&](int64_t n, std::u16string& out) {
        // The index is 64-bit so that looking a few entries ahead cannot overflow; a number too
        // large for the source counts as a missing entry.
        if (n > INT32_MAX) return false;
        const char16_t* t = entry(int32_t(n));
        if (t == nullptr) return false;
        out.clear();
        // The text is copied, up to kMaxEntryUnits, so the records stay usable after the source is
        // gone.
        for (size_t i = 0; t[i] != 0 && i < OptionsSectionContent::kMaxEntryUnits; ++i) out.push_back(t[i]);
        return true;
    };
    get(0, c.restartMessage);
    // No tab yet: an item met in this state has nowhere to go and ends the reading.
    int32_t tab = -1;
    std::u16string label, directive, title, text;
    for (int64_t n = 1;;) {
        if (!get(n, label)) {
            c.stop = Stop::NoEntry;
            break;
        }
        // The end mark is looked for only where a record begins and in any letter case, unlike the
        // directives.
        if (EqualCaseBlind(label, u"#END")) {
            c.stop = Stop::EndMark;
            break;
        }
        if (label == u"##") {
            if (!get(n + 1, directive)) {
                c.stop = Stop::CutTabRecord;
                break;
            }
            if (!StartsWith(directive, u"#TAB")) {
                c.stop = Stop::BadTabDirective;
                break;
            }
            const int32_t digit = directive.size() > 4 ? int32_t(directive[4]) : -1;
            // '0' to '9' give 0 to 9 and letters from 'A' go on from 10: '3' is 51 - 48 = 3. A
            // directive with nothing after "#TAB" has digit -1 and is refused below together with
            // numbers outside the tabs.
            const int32_t k = digit >= u'A' ? digit - 55 : digit - 48;
            if (digit < 0 || k < 0 || k >= OptionsSectionContent::kTabCount) {
                c.stop = Stop::TabOutOfRange;
                break;
            }
            // Both texts are fetched before either is stored, so a record cut short leaves the
            // tab's earlier title and text alone.
            if (!get(n + 2, title) || !get(n + 3, text)) {
                c.stop = Stop::CutTabRecord;
                break;
            }
            c.tabTitle[size_t(k)] = title;
            c.tabText[size_t(k)] = text;
            // Items that follow belong to this tab until the next tab record. A tab may be named
            // again: its texts are replaced and its items are added to.
            tab = k;
            n += 4;
            continue;
        }
        if (tab < 0) {
            c.stop = Stop::ItemBeforeTab;
            break;
        }
        if (!get(n + 1, directive)) {
            c.stop = Stop::CutItemRecord;
            break;
        }
        const OptionDirectiveKind kind = ClassifyOptionDirective(directive);
        if (kind == OptionDirectiveKind::Unknown) {
            c.stop = Stop::UnknownDirective;
            break;
        }
        // Tested before the push, so the list holds at most kMaxItems and the item that would
        // exceed it is not stored.
        if (c.items.size() >= OptionsSectionContent::kMaxItems) {
            c.stop = Stop::TooManyItems;
            break;
        }
        c.items.push_back({tab, label, directive, kind});
        n += 2;
    }
    return c;
}

// =============================================================================================
// Construction

OptionsGump* CreateOptionsGump() { return new OptionsGump(); }

OptionsGump::OptionsGump() : OptionsGump(LoadOptionsSection()) {}

// The order counts: the rows come first because the filter and macro pages turn some of them into
// captions, and the frame block must exist before anything is painted into it.
OptionsGump::OptionsGump(const OptionsSectionContent& content) {
    nameTag = "OptionsGump";
    AllocFrameTable(1);
    BuildItems(content);
    // Kept between 1 and 0x7fff, so missing pictures or very wide ones still give a usable block
    // width.
    width = std::clamp(GumpArtSize(203).w + GumpArtSize(202).w + 555, 1, 0x7fff);
    height = kHeight;
    stride = width;
    x = normalX = (WindowWidth() - width) / 2;
    y = normalY = (WindowHeight() - kHeight) / 2;
    frames[0] = AllocPixelBlock(width, height, "OptionsGump frame0");
    CreateButtons();
    BuildFilterPage();
    BuildMacroPage();
    // The bar is made if at least one of its pictures is present; without it the code below tests
    // the pointer wherever it moves the thumb.
    if (ArtExists(255) || ArtExists(256) || ArtExists(257)) {
        scrollBar = new OptScrollBar(this);
        scrollBar->SetRect(565, 45, 360);
    }
    SelectTab(0);
    // SelectTab returns early when the tab is already the current one, so this call makes sure
    // frame 0 has a first picture.
    Redraw();
    HiveEvents::Server()->PostEvent(7, "i", HiveEvents::GumpValue(this));
}

OptionsGump::~OptionsGump() {
    // The picker goes before the rows: it could otherwise report a hue for a row that no longer
    // exists. dragItem also points into items and is cleared first for the same reason.
    CloseOptionsColourPicker();
    dragItem = nullptr;
    items.clear();
}

OptionsSectionContent OptionsGump::LoadOptionsSection() {
    LanguageSection* section =
        LanguageManager::loadSection("options", LanguageManager::getLanguageCode(), "options", false, false, false);
    if (section == nullptr) {
        QXReport::warning("OptionsGump::LoadOptionsSection: no \"options\" section; the window has no tabs.\n");
        return OptionsSectionContent{};
    }
    // Entries outside the section and entries without text both come back as null, which the
    // reader takes as the end of its data.
    return ReadOptionsSection([section](int32_t n) -> const char16_t* {
        if (n < 0 || n >= section->getStringCount()) return nullptr;
        CWideString* s = section->getStr(n, true);
        return s != nullptr ? s->GetText() : nullptr;
    });
}

// Turns records into rows in their original order, which is also the order of display, of pressing
// and of captions. Check box and colour rows are made only if the table knows their key as an
// option of that type; an unknown key leaves the row out without disturbing the others.
void OptionsGump::BuildItems(const OptionsSectionContent& content) {
    restartMessage = content.restartMessage;
    tabTitle = content.tabTitle;
    tabText = content.tabText;
    for (const OptionsSectionContent::Item& record : content.items) {
        std::u16string label = ResolveLabel(record.label);
        std::u16string key = OptionDirectiveKey(record.directive);
        std::unique_ptr<OptionItem> item;
        switch (record.kind) {
        case OptionDirectiveKind::Checkbox:
            if (IsBoolOption(key.c_str()))
                item = std::make_unique<OptionItemCheckbox>(record.tab, std::move(label), std::move(key), this);
            break;
        case OptionDirectiveKind::Colour:
        case OptionDirectiveKind::Hue:
            if (IsColourOption(key.c_str()))
                item = std::make_unique<OptionItemColor>(record.tab, std::move(label), std::move(key), this,
                                                         record.kind == OptionDirectiveKind::Hue);
            break;
        case OptionDirectiveKind::Radio:
            item =
                std::make_unique<OptionItemRadio>(record.tab, std::move(label), std::move(key), this, record.directive);
            break;
        case OptionDirectiveKind::Unifont:
            item = std::make_unique<OptionItemUnifont>(record.tab, std::move(label), std::move(key), this);
            break;
        case OptionDirectiveKind::Slider: {
            int32_t lo = 0, hi = 0;
            OptionSliderBounds(record.directive, lo, hi);
            item = std::make_unique<OptionItemSlider>(record.tab, std::move(label), std::move(key), this, lo, hi);
            break;
        }
        case OptionDirectiveKind::Dummy:
            item = std::make_unique<OptionItemDummy>(record.tab, std::move(label), this);
            break;
        case OptionDirectiveKind::Unknown: break;
        }
        if (item) items.push_back(std::move(item));
    }
}

// param must be one of the ButtonParam values, since HandleButtonPress switches on it. Page 0
// keeps the button visible whatever page the window shows.
CButtonGump* OptionsGump::AddPageButton(int32_t bx, int32_t by, int32_t normal, int32_t pressedArt, int32_t hover,
                                        int32_t param, int32_t page) {
    auto* b = new CButtonGump(bx, by, this, kPushButton, 0, &CallHandleButtonPress, normal, pressedArt, false);
    b->hoverArt = hover;
    b->parameter = param;
    b->storeParameter = true;
    b->group = uint8_t(page);
    CGumpManager::AddGump(b, this, 0);
    return b;
}

void OptionsGump::CreateButtons() {
    AddPageButton(164, kButtonY, 243, 241, 242, kCancel, 0);
    AddPageButton(258, kButtonY, 239, 240, 238, kApply, 0);
    AddPageButton(356, kButtonY, 246, 244, 245, kDefault, 0);
    AddPageButton(453, kButtonY, 249, 248, 247, kOkay, 0);
}

CInputControlGump* OptionsGump::AddPasswordInput(int32_t ix, int32_t iy, int32_t page) {
    auto* input = new CInputControlGump(ix, iy, this, 2440, 0, kInputText, kPasswordLength, kControlFont, kControlHue,
                                        true, false, 0);
    input->password = true;
    input->leftMargin = 8;
    input->topMargin = 5;
    input->group = uint8_t(page);
    // The password flag and the margins are set after construction, so the field is painted again
    // to take them into account.
    input->Redraw();
    CGumpManager::AddGump(input, this, 0);
    return input;
}

// Label-only rows have no height in the list; here they become pictures on a page, the first at
// the first place and so on in row order. The returned list keeps that order, and BuildFilterPage
// relies on it to find its second caption.
std::vector<CGump*> OptionsGump::AddPageLabels(int32_t tab, int32_t page, const int32_t (*places)[2],
                                               int32_t placeCount) {
    std::vector<CGump*> pictures;
    int32_t k = 0;
    for (const auto& item : items) {
        if (item->tab != tab || dynamic_cast<OptionItemDummy*>(item.get()) == nullptr) continue;
        if (k >= placeCount) break;  // more labels than places are left out
        WindowFont font;
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(item->label.c_str(), &w, &h, &third);
        // Odd widths are rounded up to even, 57 to 58, and both sizes have a lower limit, so an
        // empty label still gives a picture with pixels.
        w = std::clamp(w + (w & 1), 2, 600);
        h = std::clamp(h, 1, 200);
        std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
        UnicodeDrawText(pixels.data(), w, item->label.c_str(), 0, 0, OptionItem::kTextColour, ScreenRect{0, 0, w, h});
        auto* picture = new CDumbGump(places[k][0], places[k][1], this, w, h, 0, pixels.data(), -1);
        picture->group = uint8_t(page);
        CGumpManager::AddGump(picture, this, 0);
        pictures.push_back(picture);
        ++k;
    }
    return pictures;
}

void OptionsGump::BuildFilterPage() {
    // Decided once, when the window is built. A change of the check box, even after Apply, does
    // not alter whether this window asks for the password.
    passwordAsked = Options().filterPWOn != 0;
    if (passwordAsked) {
        passwordInput = AddPasswordInput(210, 171, kEnterPasswordPage);
        passwordOkButton = AddPageButton(272, 203, 2450, 2451, 2452, kPasswordOk, kEnterPasswordPage);
    }

    ignoreListEditor = new CEditListGump(291, 141, 2433, kMaxIgnoreLines);
    ignoreListEditor->lineX = 4;
    // The position and its resting copy are set together to one value, 6 pixels to the left, so
    // the arrow does not jump back when its resting place is used.
    for (CButtonGump* arrow : {ignoreListEditor->upArrow, ignoreListEditor->downArrow})
        if (arrow != nullptr) arrow->x = arrow->normalX = arrow->x - 6;
    ignoreListEditor->group = kFilterPage;
    CGumpManager::AddGump(ignoreListEditor, this, 0);
    const WordListState& lists = WordLists();
    for (int32_t i = 0; i < std::min(lists.ignoreCount, WordListState::kMaxIgnoreEntries); ++i)
        ignoreListEditor->AddLine(lists.ignore[i].name, lists.ignore[i].serial);
    // The entry line for a new name, with number 0. Apply recognises it by this text or this
    // number and leaves it out.
    ignoreListEditor->AddLine("(new)", 0);

    auto makeBox = [this](int32_t bx, int32_t by, bool checked) {
        auto* box =
            new CToggleControlGump(bx, by, this, kBoxArt, kBoxCheckedArt, kControlFont, kControlHue, "", checked, 0, 0);
        box->hoverArt = kBoxHoverArt;
        box->hoverCheckedArt = kBoxHoverCheckedArt;
        box->group = kFilterPage;
        box->Redraw();
        CGumpManager::AddGump(box, this, 0);
        return box;
    };
    obscenityBox = makeBox(128, 110, Options().obscenityFilter != 0);
    passwordRequiredBox = makeBox(128, 242, Options().filterPWOn != 0);

    profanityEditor = new CUnicodeEditListGump(122, 141, 2431, kMaxObsceneLines, kObsceneWordLength);
    // Parked means hidden: the window's own group is never set to kParkedPage here. The list
    // appears only when kShowProfanity moves it to the filter page.
    profanityEditor->group = kParkedPage;
    CGumpManager::AddGump(profanityEditor, this, 0);
    for (int32_t i = 0; i < std::min(lists.obsceneCount, WordListState::kMaxObsceneWords); ++i)
        profanityEditor->AddLine(lists.obscene[i]);
    profanityEditor->AddLine(u"");

    // Lies at the list's own position and takes its place until pressed; the press parks both it
    // and the caption and shows the list instead.
    profanityHotArea = new CButtonGump(122, 141, 210, 211, this, kPushButton, 0, &CallHandleButtonPress, false);
    profanityHotArea->parameter = kShowProfanity;
    profanityHotArea->storeParameter = true;
    profanityHotArea->group = kFilterPage;
    CGumpManager::AddGump(profanityHotArea, this, 0);

    changePasswordButton = AddPageButton(300, 242, 2472, 2473, 2474, kChangePassword, kFilterPage);
    newPasswordInput = AddPasswordInput(213, 145, kChangePasswordPage);
    confirmPasswordInput = AddPasswordInput(212, 193, kChangePasswordPage);
    cancelChangeButton = AddPageButton(234, 227, 2455, 2454, 2453, kCancelChange, kChangePasswordPage);
    okChangeButton = AddPageButton(305, 226, 2450, 2451, 2452, kOkChange, kChangePasswordPage);

    {
        static const char kCaption[] = "Click to edit Profanity List";
        int32_t w = 0, h = 0, top = 0;
        // The caption is wrapped at 152 and measured first, because the picture's block has to be
        // allocated at its final size before the text is drawn into it.
        FontManager::CalcInfoWrap(kControlFont, kCaption, 152, &w, &h, &top, 0);
        w = std::clamp(w + (w & 1), 2, 600);
        h = std::clamp(h, 1, 200);
        std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
        FontManager::DrawstringBuf(0, top, kControlFont, kControlHue, kCaption, w, pixels.data(), w,
                                   ScreenRect{0, 0, w, h}, 0, 0, TextAlign::Centre);
        profanityCaption = new CDumbGump(132, 160, this, w, h, 0, pixels.data(), -1);
        profanityCaption->group = kFilterPage;
        CGumpManager::AddGump(profanityCaption, this, 0);
    }

    static constexpr int32_t kPlaces[][2] = {{162, 115}, {312, 115}, {162, 247}, {332, 247}};
    const std::vector<CGump*> labels = AddPageLabels(kFilterTab, kFilterPage, kPlaces, 4);
    // The ignore list's label shares its row with the obscenity filter's: it stands over the
    // list's right end, so that the two read as two labels and not as one phrase.
    if (labels.size() > 1 && ignoreListEditor != nullptr) {
        // With the list at x 291 and 160 wide, a caption of 90 moves to 361. A caption too wide
        // for that stays at its own place, since the larger x wins.
        CGump* ignored = labels[1];
        ignored->x = ignored->normalX =
            std::max(ignored->x, ignoreListEditor->x + ignoreListEditor->width - ignored->width);
    }
}

void OptionsGump::BuildMacroPage() {
    // The window edits a copy; Apply puts it in place.
    macros = Macros();
    // There is at least one macro to edit at the start, so index 0 is valid and the first key or
    // action has a place to go.
    if (macros.empty()) macros.push_back(Macro{});
    currentMacro = 0;

    commandList = new CMacroListGump(130, 220, 314, 70, 0, CMacroListGump::kMaxRows);
    commandList->group = kMacroPage;
    CGumpManager::AddGump(commandList, this, 0);
    AddPageButton(162, 111, 2460, 2461, 2462, kNewMacro, kMacroPage);
    AddPageButton(215, 111, 2463, 2464, 2465, kDeleteMacro, kMacroPage);
    for (CButtonGump* b : {AddPageButton(283, 111, 2466, 2467, 2468, kPreviousMacro, kMacroPage),
                           AddPageButton(367, 111, 2469, 2470, 2471, kNextMacro, kMacroPage)})
        b->type = kRepeatButton;
    auto makeBox = [this](int32_t bx, int32_t by) {
        auto* box =
            new CToggleControlGump(bx, by, this, kBoxArt, kBoxCheckedArt, kControlFont, kControlHue, "", false, 0, 0);
        box->hoverArt = kBoxHoverArt;
        box->hoverCheckedArt = kBoxHoverCheckedArt;
        box->group = kMacroPage;
        box->Redraw();
        CGumpManager::AddGump(box, this, 0);
        return box;
    };
    shiftBox = makeBox(258, 130);
    altBox = makeBox(258, 158);
    ctrlBox = makeBox(258, 186);
    keyInput = new CMacroKeyInputGump(143, 163, this);
    keyInput->group = kMacroPage;
    CGumpManager::AddGump(keyInput, this, 0);

    static constexpr int32_t kPlaces[][2] = {{147, 135}, {212, 163}, {294, 135}, {294, 163}, {294, 191}, {147, 215}};
    AddPageLabels(kMacroTab, kMacroPage, kPlaces, 6);
    // Last, because it fills the key field, the three boxes and the command list, all of which
    // must exist by now.
    RefreshMacroPage();
}

// Copies the current macro into the controls. With no valid index, as after the last macro is
// deleted, it shows an empty key, cleared boxes and one blank row.
void OptionsGump::RefreshMacroPage() {
    const Macro* m =
        currentMacro >= 0 && currentMacro < int32_t(macros.size()) ? &macros[size_t(currentMacro)] : nullptr;
    // Bit 30 of a Windows key message tells whether the key was already down. It is removed so
    // that a held key gets the same name as a fresh press.
    std::string name = m != nullptr && (m->virtualKey != 0 || m->keyData != 0)
                           ? qxp::KeyNameFromLParam(int64_t(m->keyData) & ~(int64_t(1) << 30))
                           : std::string();
    if (name.size() > 20) name.resize(20);
    keyInput->SetText(name.c_str());
    keyInput->Redraw();
    shiftBox->checked = m != nullptr && m->shift != 0;
    altBox->checked = m != nullptr && m->alt != 0;
    ctrlBox->checked = m != nullptr && m->ctrl != 0;
    for (CToggleControlGump* box : {shiftBox, altBox, ctrlBox}) box->Redraw();
    commandList->RemoveAllRows();
    const int32_t count = m != nullptr ? std::clamp(m->actionCount, 0, kMaxMacroActions) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const MacroAction& a = m->actions[size_t(i)];
        commandList->AddRow(a.code, a.number, a.text.empty() ? nullptr : a.text.c_str());
    }
    // A blank row is kept at the end while there is room, so that another action can be added.
    // HandleChildChanged skips it because its action is 0.
    if (count < kMaxMacroActions) commandList->AddRow(0, 0, nullptr);
}

void OptionsGump::MacroKeyTaken(uint32_t virtualKey, int64_t keyData) {
    // A key message without a scan code (a synthetic one) gets the key's own, so the macro has
    // a key name to be shown and written under.
    if (((keyData >> 16) & 0xff) == 0) {
        // Bits 16 to 23 hold the scan code and bit 24 the extended mark, while the low 16 bits,
        // the repeat count, are kept. F1 with scan code 0x3b and a count of 1 becomes 0x003b0001.
        const qxp::ScanCode sc = qxp::ScanCodeFromVirtualKey(int(virtualKey));
        keyData = (keyData & 0xffff) | int64_t(sc.code) << 16 | (sc.extended ? int64_t(1) << 24 : 0);
    }
    lastKeyVirtualCode = virtualKey;
    lastKeyData = keyData;
    // The key is left in the two fields first, because the handler reads it from there and not
    // from the control.
    HandleChildChanged(keyInput);
}

// The type is tested before the parent, and the parent's validity before it is asked anything, so
// the caller may pass whatever gump has the focus, or null.
bool IsMacroKeyField(CGump* focus) {
    return focus != nullptr && GumpCast<CMacroKeyInputGump>(focus) != nullptr && focus->parent != nullptr &&
           CGump::IsValid(focus->parent, __FILE__, __LINE__) && focus->parent->IsOptionsGump();
}

void MacroKeyFieldTookKey(CGump* focus, uint32_t virtualKey, int64_t keyData) {
    if (!IsMacroKeyField(focus)) return;
    GumpAs<OptionsGump>(focus->parent)->MacroKeyTaken(virtualKey, keyData);
}

// =============================================================================================
// Tabs, scrolling and drawing

int32_t OptionsGump::ItemCountOfTab(int32_t tab) const {
    return int32_t(std::count_if(items.begin(), items.end(), [tab](const auto& item) { return item->tab == tab; }));
}

// Group 0 hides the controls of the special pages when one of them is left; entering one sets its
// group at the end. Coming back to the filter tab starts at the password page again if this window
// asks for it.
void OptionsGump::SelectTab(int32_t tab) {
    if (tab == currentTab) return;
    if (currentTab == kMacroTab || currentTab == kFilterTab) group = 0;
    currentTab = tab;
    firstVisible = 0;
    // Scrolling counts rows, not pixels, and may go on until the last row stands at the top: eight
    // rows give 7. The special tabs do not scroll.
    maxScroll = (tab == kMacroTab || tab == kFilterTab) ? 0 : std::max(ItemCountOfTab(tab) - 1, 0);
    if (scrollBar != nullptr) scrollBar->SetThumbPosition(0, maxScroll);
    Redraw();
    if (tab == kMacroTab) group = kMacroPage;
    if (tab == kFilterTab) group = passwordAsked ? kEnterPasswordPage : kFilterPage;
}

void OptionsGump::SetScrollPosition(int32_t position, int32_t range) {
    if (position == firstVisible) return;
    // A range of 0 would divide by zero: the list stays where it is.
    if (range <= 0) return;
    // The bar's own scale is mapped to rows and rounded down: 30 of 100 with a maxScroll of 7
    // gives 2. The product is 64-bit, so a large range cannot overflow it.
    firstVisible = std::clamp(int32_t(int64_t(position) * maxScroll / range), 0, maxScroll);
    Redraw();
}

void OptionsGump::ScrollOneItem(ScrollDirection direction) {
    if (direction == ScrollDirection::Down) {
        if (firstVisible >= maxScroll) return;
        ++firstVisible;
    } else {
        if (firstVisible <= 0) return;
        --firstVisible;
    }
    // firstVisible is already updated here, so if the bar reports this position back,
    // SetScrollPosition ends at its first test and does not repaint.
    if (scrollBar != nullptr) scrollBar->SetThumbPosition(firstVisible, maxScroll);
    Redraw();
}

// Tabs 0 to 4 stand down the left side and the others down the right, 66 pixels apart: tab 7 is
// third on the right, at 45 + 66 * 2 = 177.
void OptionsGump::TabPlace(int32_t k, int32_t& tx, int32_t& ty) const {
    tx = k < 5 ? 10 : width - 57;
    ty = 45 + 66 * (k % 5);
}

// Repaints frame 0 from nothing, with the background first, then tabs, title, text and rows on
// top. Child controls are not part of it; Draw puts them over the finished frame.
void OptionsGump::Redraw() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    ClearPixelBlock(block);
    DrawResizeFrame(50, 0, 550, 450, kFrameArt, block, FrameOrnaments::None);
    for (int32_t k = 0; k < OptionsSectionContent::kTabCount; ++k) {
        int32_t tx = 0, ty = 0;
        TabPlace(k, tx, ty);
        DrawGumpArt(&SpanCopy, k == currentTab ? kSelectedTabArt[k] : kNormalTabArt[k], tx, ty, px, bw, bh);
    }
    const ScreenRect clip{0, 0, bw, bh};
    if (currentTab >= 0 && currentTab < OptionsSectionContent::kTabCount) {
        WindowFont font;
        const std::u16string& title = tabTitle[size_t(currentTab)];
        int32_t tw = 0, th = 0, third = 0;
        UnicodeCalcInfo(title.c_str(), &tw, &th, &third);
        // Centred from the measured width: a title of 120 in a window of 700 starts at 290. It
        // must be measured and drawn in the same font, hence the one scope around both.
        UnicodeDrawText(px, bw, title.c_str(), (width - tw) / 2, 20, OptionItem::kTextColour, clip);
        UnicodeDrawTextWrapped(px, std::max(width - 150, 1), bw, tabText[size_t(currentTab)].c_str(), 70, 50,
                               OptionItem::kTextColour, clip, TextAlign::Left);
    }
    int32_t skip = firstVisible, top = kListTop;
    for (const auto& item : items) {
        if (item->tab != currentTab) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        const int32_t h = item->GetHeight();
        // A row that would cross the lower edge is not drawn in part; it ends the list, and later
        // rows wait for scrolling even if a shorter one would fit.
        if (top + h > kListBottom) break;
        item->Draw(block, top, clip);
        top += h;
    }
}

// Repeats the walk of Redraw with the same start, skipping and stopping rule, so a press finds
// exactly the row seen there. Any change to the layout must be made in both. topOut is set only
// when a row is returned.
OptionItem* OptionsGump::ItemAt(int32_t py, int32_t& topOut) const {
    int32_t skip = firstVisible, top = kListTop;
    for (const auto& item : items) {
        if (item->tab != currentTab) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        const int32_t h = item->GetHeight();
        if (top + h > kListBottom) break;
        if (py >= top && py < top + h) {
            topOut = top;
            return item.get();
        }
        top += h;
    }
    return nullptr;
}

void OptionsGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    if (minimized) return;
    // Back to front, so that controls nearer the front are painted over those behind them.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, __FILE__, __LINE__)) break;
        if (child->group == 0 || child->group == group) child->Draw(clip);
    }
}

// =============================================================================================
// Mouse

void OptionsGump::OnLButtonDown(int32_t px, int32_t py) {
    // The pressed point is remembered for every press, because a drag that no row claims moves the
    // window from it.
    pressed = 1;
    pressX = px;
    pressY = py;
    BringToFront(false);
    for (int32_t k = 0; k < OptionsSectionContent::kTabCount; ++k) {
        const int32_t art = k == currentTab ? kSelectedTabArt[k] : kNormalTabArt[k];
        int32_t tx = 0, ty = 0, w = 0, h = 0;
        TabPlace(k, tx, ty);
        GetGumpArtSize(art, w, h);
        // A nonzero pixel of the tab's picture is required, so its transparent corners let the
        // press through to whatever row lies there.
        if (px >= tx && px < tx + w && py >= ty && py < ty + h && GetGumpArtPixel(art, px - tx, py - ty) != 0) {
            SelectTab(k);
            return;
        }
    }
    int32_t top = 0;
    OptionItem* item = ItemAt(py, top);
    dragItem = nullptr;
    // Only a row that answers true is kept for dragging. Its top is stored with it, since later
    // pointer positions may lie outside the row, where ItemAt would find another one.
    if (item != nullptr && item->HandleClick(px, py, top)) {
        dragItem = item;
        dragItemTop = top;
    }
}

// A drag belongs either to the row that took the press or to the window as a whole; the choice
// made at the press holds until the button is released.
void OptionsGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    if (dragItem != nullptr)
        dragItem->HandleClick(px, py, dragItemTop);
    else
        MoveBy(px - pressX, py - pressY, true, true);
}

void OptionsGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    dragItem = nullptr;
    MouseManager::SetCapture(nullptr);
}

void OptionsGump::OnRButtonUp(int32_t px, int32_t py) { CloseOnRightClick(this, px, py); }

void OptionsGump::HandleChildChanged(CGump* child) {
    // Without a current macro there is nothing to write to, so changes in the controls are
    // dropped. Otherwise they go into the window's copy and reach the real list only through
    // Apply.
    if (currentMacro < 0 || currentMacro >= int32_t(macros.size()) || child == nullptr) return;
    Macro& m = macros[size_t(currentMacro)];
    if (child == keyInput) {
        m.virtualKey = int32_t(lastKeyVirtualCode);
        m.keyData = int32_t(lastKeyData);
        // The key field shows a name worked out from the stored key, so the page is filled again
        // from the macro.
        RefreshMacroPage();
    } else if (child == ctrlBox) {
        m.ctrl = ctrlBox->checked ? 1 : 0;
    } else if (child == altBox) {
        m.alt = altBox->checked ? 1 : 0;
    } else if (child == shiftBox) {
        m.shift = shiftBox->checked ? 1 : 0;
    } else if (child == commandList) {
        // The actions are rebuilt from the rows each time, closing gaps: rows with actions 5, 0
        // and 9 become the two actions 5 and 9. Clearing the array first leaves no old text behind
        // in the unused places.
        m.actionCount = 0;
        m.actions = {};
        for (CMacroCmdGump* row : commandList->Rows()) {
            if (row->Action() == 0 || m.actionCount >= kMaxMacroActions) continue;
            MacroAction& a = m.actions[size_t(m.actionCount++)];
            a.code = row->Action();
            a.number = row->Argument();
            if (const char16_t* text = row->Text()) a.text = text;
        }
    }
}

// =============================================================================================
// Buttons

void OptionsGump::HandleButtonPress(int32_t param) {
    QXReport::print("OptionsGump::HandleButtonPress: begin. param=%d\n", param);
    switch (param) {
    case kPasswordOk:
        if (passwordInput != nullptr && std::strcmp(passwordInput->GetText(), CAppCore::state().filterPassword) == 0)
            group = kFilterPage;
        else
            CGumpManager::MessageBox("Password incorrect!", nullptr, false, false, false);
        return;
    case kShowProfanity:
        // The editor takes the place of the hot area and its caption. Nothing here swaps them
        // back, so the list stays open for the life of the window.
        profanityHotArea->group = kParkedPage;
        profanityCaption->group = kParkedPage;
        profanityEditor->group = kFilterPage;
        return;
    case kChangePassword:
        group = kChangePasswordPage;
        // Both fields are emptied, so text typed in an earlier attempt is not taken for part of
        // this one.
        for (CInputControlGump* input : {newPasswordInput, confirmPasswordInput}) {
            input->SetText("");
            input->Redraw();
        }
        return;
    case kCancelChange: group = kFilterPage; return;
    case kOkChange:
        if (std::strcmp(newPasswordInput->GetText(), confirmPasswordInput->GetText()) != 0) {
            CGumpManager::MessageBox("Passwords did not match!", nullptr, false, false, false);
            return;
        }
        // Takes effect and is saved at once, unlike the other settings: a later Cancel does not
        // bring the old password back.
        ChangeFilterPassword();
        group = kFilterPage;
        return;
    case kNewMacro:
    case kDeleteMacro:
    case kPreviousMacro:
    case kNextMacro:
        // The key field reports what it holds before the page changes.
        if (CGumpManager::GetFocusGump() == keyInput) CGumpManager::KillFocus();
        if (param == kNewMacro) {
            macros.push_back(Macro{});
            currentMacro = int32_t(macros.size()) - 1;
        } else if (param == kDeleteMacro) {
            // The macro leaves the copy only. Deleting the last of three moves the index from 2 to
            // 1, and deleting the only one leaves -1, which RefreshMacroPage shows as an empty
            // page.
            if (currentMacro < 0 || currentMacro >= int32_t(macros.size())) return;
            macros.erase(macros.begin() + currentMacro);
            // The next macro, else the one before, else none.
            if (currentMacro >= int32_t(macros.size())) currentMacro = int32_t(macros.size()) - 1;
        } else if (param == kPreviousMacro) {
            if (currentMacro <= 0) return;
            --currentMacro;
        } else {
            if (currentMacro < 0 || currentMacro + 1 >= int32_t(macros.size())) return;
            ++currentMacro;
        }
        RefreshMacroPage();
        return;
    // The object is gone after this, so the return must follow at once and no member may be
    // touched.
    case kCancel: delete this; return;
    case kOkay:
        // Apply reads the rows and the controls, so it has to finish before the window is deleted.
        Apply();
        delete this;
        return;
    case kApply: Apply(); return;
    case kDefault: ResetTabToDefaults(); return;
    default: return;
    }
}

void OptionsGump::ChangeFilterPassword() {
    // The reference keeps the array type, so sizeof gives the size of the buffer and not that of a
    // pointer. One place is held back for the end mark, and longer text is cut there.
    auto& field = CAppCore::state().filterPassword;
    const char* typed = newPasswordInput->GetText();
    const size_t length = strnlen(typed, sizeof field - 1);
    std::memcpy(field, typed, length);
    field[length] = '\0';
    // Kept for the next run too: scrambled as the configuration reader expects it, in a file
    // that holding a password makes readable by its owner alone.
    char scrambled[sizeof field];
    // The scrambling is done on a copy, because the password page compares the typed text with the
    // field as it stands.
    std::snprintf(scrambled, sizeof scrambled, "%s", field);
    CAppCore::ScrambleText(scrambled);
    saveMainConfigDirective(DirectiveId::FilterPassword, scrambled);
}

// =============================================================================================
// Apply and Default

void OptionsGump::Apply() {
    QXReport::print("OptionsGump::Apply: begin.\n");
    QXReport::print("OptionsGump::Apply: handle generic items.\n");
    // Cleared before the steps below and tested after them, so the restart message can only come
    // from something this Apply changed.
    Options().restartNotice = 0;
    for (const auto& item : items) item->Apply();

    QXReport::print("OptionsGump::Apply: handle macros.\n");
    // The whole list is replaced, including macros added or deleted in the window, and this must
    // happen before it is saved.
    Macros() = macros;
    QXReport::print("OptionsGump::Apply: save macros.\n");
    CAppCore::SaveMacros();

    QXReport::print("OptionsGump::Apply: handle filters.\n");
    WordListState& lists = WordLists();
    Options().filterPWOn = passwordRequiredBox->checked ? 1 : 0;
    // The last line of each list is its entry line, unless the list is full and its last line
    // holds a real name or word: only an entry line is left out.
    lists.ignoreCount = 0;
    for (int32_t i = 0; i < ignoreListEditor->LineCount(); ++i) {
        const bool last = i == ignoreListEditor->LineCount() - 1;
        CInputControlGump* line = ignoreListEditor->LineControl(i);
        if (last && (line->numberValue == 0 || std::strcmp(line->GetText(), "(new)") == 0)) break;
        AddIgnoreEntry(line->GetText(), line->numberValue);
    }
    Options().obscenityFilter = obscenityBox->checked ? 1 : 0;
    // The same rebuild for words, where an empty last line is the entry line.
    lists.obsceneCount = 0;
    for (int32_t i = 0; i < profanityEditor->LineCount(); ++i) {
        const bool last = i == profanityEditor->LineCount() - 1;
        const char16_t* word = profanityEditor->LineControl(i)->GetText();
        if (last && word[0] == 0) break;
        AddObsceneWord(word);
    }
    QXReport::print("OptionsGump::Apply: save filters.\n");
    CAppCore::SaveTextLists(0);
    CAppCore::SaveTextLists(1);

    QXReport::print("OptionsGump::Apply: save config options.\n");
    // The desktop file saves the configuration options too, but only while the game connection
    // is kept alive; the options are saved in any case.
    if (!DesktopLayout::SaveDesktop()) SaveConfigOptions();
    // Options can affect what is drawn outside this window as well, so the whole screen is marked
    // for painting.
    InvalidateScreen();
    if (Options().restartNotice) CGumpManager::MessageBox(restartMessage.c_str(), nullptr, true, false, false);
}

// Changes the current tab only, and only the edited values; Apply is still needed to store them.
// The flag is cleared first and raised by rows whose value differs, so one repaint at the end
// serves all of them.
void OptionsGump::ResetTabToDefaults() {
    changed = 0;
    for (const auto& item : items)
        if (item->tab == currentTab) item->ResetToDefault();
    if (currentTab == kFilterTab) {
        // The filter controls are not rows, so they are reset by hand: the box is cleared and the
        // word list is left with just its entry line. They show this themselves, so the changed
        // flag is not raised for them.
        obscenityBox->checked = false;
        obscenityBox->Redraw();
        profanityEditor->Clear();
        profanityEditor->AddLine(u"");
    }
    if (changed) Redraw();
}
