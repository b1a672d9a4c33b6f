// The options window's gump art, drawn procedurally, and its "options" section.
#include <algorithm>

#include "mkdata/options_data.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// A flat face with a one-pixel darker rim.
Picture Face(int w, int h, int r, int g, int b) {
    Picture p(w, h);
    Fill(p, 0, 0, w, h, Shade(r, g, b, 0.5));
    Fill(p, 1, 1, w - 1, h - 1, Rgb(r, g, b));
    return p;
}

// A face ruled only down its left and right edges, for a piece repeated down a column.
Picture Sides(int w, int h, int r, int g, int b) {
    Picture p(w, h);
    Fill(p, 0, 0, w, h, Shade(r, g, b, 0.5));
    Fill(p, 1, 0, w - 1, h, Rgb(r, g, b));
    return p;
}

// A round radio face with a dot when `on`.
Picture Radio(bool on) {
    Picture p(18, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) {
            const int dx = 2 * x - 17, dy = 2 * y - 17, q = dx * dx + dy * dy;
            if (q <= 17 * 17) p.at(x, y) = q >= 14 * 14 ? Rgb(4, 4, 6) : Rgb(27, 26, 22);
            if (on && q <= 7 * 7) p.at(x, y) = Rgb(4, 16, 6);
        }
    return p;
}

Picture Check(int side, bool on, int tint) {
    Picture p = Face(side, side, 26 + tint, 26 + tint, 22);
    if (on)
        for (int i = 3; i < side - 3; ++i) p.at(i, i) = p.at(side - 1 - i, i) = Rgb(24, 4, 4);
    return p;
}

// A tab: a rounded tongue with a mark of its number (k + 1 bars) so tabs tell apart.
Picture Tab(int k, bool selected) {
    Picture p(47, 60);
    const int base = selected ? 26 : 16;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 47; ++x) {
            const bool corner = (y < 4 || y >= 56) && (x < 4 || x >= 43);
            if (!corner)
                p.at(x, y) = (x == 0 || y == 0 || x == 46 || y == 59) ? Rgb(6, 5, 3) : Rgb(base, base - 3, base - 10);
        }
    for (int i = 0; i <= k; ++i) Fill(p, 10 + 3 * i, 24, 12 + 3 * i, 36, Rgb(6, 8, 16));
    return p;
}

// A bottom button face: a tinted bar with a darker inner stripe when pressed.
Picture Button(int r, int g, int b, int look) {
    Picture p = Face(80, 24, r + 2 * look, g + 2 * look, b + 2 * look);
    if (look == -1) Fill(p, 4, 18, 76, 20, Rgb(3, 3, 3));
    return p;
}

}  // namespace

void AddOptionsGumpPictures(std::map<int32_t, Picture>& g) {
    g.emplace(202, Face(40, 8, 12, 12, 12));
    g.emplace(203, Face(45, 8, 12, 12, 12));
    g.emplace(208, Radio(false));
    g.emplace(209, Radio(true));
    g.emplace(210, Check(18, false, 0));
    g.emplace(211, Check(18, true, 0));
    {
        // The swatch: a frame whose inside is transparent, so the colour shows through.
        Picture p(24, 18);
        Fill(p, 0, 0, 24, 18, Rgb(5, 5, 5));
        Fill(p, 2, 2, 22, 16, 0);
        g.emplace(212, std::move(p));
    }
    // The slider's parts (213-216) are the creation screens' art of those ids.
    static constexpr int kSelected[10] = {217, 219, 221, 223, 236, 225, 227, 229, 231, 234};
    static constexpr int kNormal[10] = {218, 220, 222, 224, 237, 226, 228, 230, 232, 235};
    for (int k = 0; k < 10; ++k) {
        g.emplace(kSelected[k], Tab(k, true));
        g.emplace(kNormal[k], Tab(k, false));
    }
    // Cancel 241-243, Apply 238-240, Default 244-246, Okay 247-249: hover, normal, pressed
    // as the window uses them.
    g.emplace(243, Button(20, 6, 6, 0));
    g.emplace(241, Button(20, 6, 6, -1));
    g.emplace(242, Button(20, 6, 6, 2));
    g.emplace(239, Button(6, 10, 20, 0));
    g.emplace(240, Button(6, 10, 20, -1));
    g.emplace(238, Button(6, 10, 20, 2));
    g.emplace(246, Button(14, 14, 6, 0));
    g.emplace(244, Button(14, 14, 6, -1));
    g.emplace(245, Button(14, 14, 6, 2));
    // Okay (247-249) is the party window's button art, the page check boxes (2151-2154) the
    // trade window's boxes.
    g.emplace(2430, Face(150, 75, 26, 25, 20));
    g.emplace(2431, Face(160, 80, 20, 18, 12));
    // The ignore list stands from row 141 and the filter password's Change button from row
    // 242: the list ends 6 rows above the button.
    g.emplace(2433, Face(170, 95, 20, 18, 12));
    g.emplace(2434, Face(150, 105, 26, 25, 20));
    g.emplace(2440, Face(120, 24, 27, 26, 22));
    g.emplace(2450, Face(50, 20, 6, 18, 6));
    g.emplace(2451, Face(50, 20, 4, 12, 4));
    g.emplace(2452, Face(50, 20, 8, 22, 8));
    g.emplace(2453, Face(50, 20, 24, 8, 8));
    g.emplace(2454, Face(50, 20, 14, 4, 4));
    g.emplace(2455, Face(50, 20, 20, 6, 6));
    g.emplace(2472, Face(70, 20, 14, 14, 20));
    g.emplace(2473, Face(70, 20, 9, 9, 14));
    g.emplace(2474, Face(70, 20, 18, 18, 24));
    // The macro page: new, delete, previous and next (normal, pressed, hover each).
    for (int b = 0; b < 4; ++b) {
        const int tint[4][3] = {{6, 16, 6}, {18, 6, 6}, {8, 8, 18}, {8, 8, 18}};
        for (int look = 0; look < 3; ++look)
            g.emplace(2460 + 3 * b + look, Face(45, 18, tint[b][0] + 3 * (look == 2) - 3 * (look == 1),
                                                tint[b][1] + 3 * (look == 2) - 3 * (look == 1),
                                                tint[b][2] + 3 * (look == 2) - 3 * (look == 1)));
    }
    // The drop-down list of the command rows: top, three middles, bottom.
    g.emplace(2485, Face(140, 8, 27, 26, 21));
    // The middle pieces repeat under the rows: one sheet, ruled only at its sides, so that no
    // line runs between two rows' names.
    for (int i = 0; i < 3; ++i) g.emplace(2486 + i, Sides(140, 14, 27, 26, 21));
    g.emplace(2489, Face(140, 8, 27, 26, 21));
    g.emplace(5000, Face(8, 8, 16, 16, 16));
    g.emplace(5001, Face(8, 8, 16, 16, 16));
    g.emplace(5031, Face(4, 16, 16, 16, 16));
}

LanguageSectionData OptionsSection() {
    LanguageSectionData s;
    s.name = "options";
    s.strings = {
        u"Some of your changes take effect when you start the game again.",
        u"##",
        u"#TAB0",
        u"General",
        u"How the game sounds and behaves.",
        u"Play footstep sounds",
        u"#CHECKBOX%Footsteps",
        u"Always run",
        u"#CHECKBOX%AlwaysRun",
        u"Sound volume",
        u"#SLIDER[0-255]%SoundVol",
        u"Show item properties",
        u"#RADIO[At Icon|Always Up|Follow Mouse|Single Click]%ItemPropsMode",
        u"Chat font",
        u"#UNIFONT%ChatFontNumber",
        u"Innocent highlight",
        u"#HUE%HighlightColorInnocent",
        u"Chat text colour",
        u"#COLOR%ChatColorText",
        u"##",
        u"#TAB1",
        u"Interface",
        u"How windows and help behave.",
        u"Offset new containers",
        u"#CHECKBOX%OffsetGumps",
        u"Arrange minimised windows",
        u"#CHECKBOX%AutoArrangeMinimized",
        u"Show tooltips",
        u"#CHECKBOX%UseToolTips",
        u"Popup help",
        u"#CHECKBOX%PopupHelpEnabled",
        u"Sticky popup help",
        u"#CHECKBOX%PopupHelpSticky",
        u"Query notoriety",
        u"#CHECKBOX%NotorietyQuery",
        u"Show incoming names",
        u"#CHECKBOX%ShowIncomingNames",
        u"Report stat changes",
        u"#CHECKBOX%StatReport",
        u"Tooltip delay",
        u"#SLIDER[0-5000]%ToolTipPreDelay",
        u"Tooltip font",
        u"#UNIFONT%ToolTipFont",
        u"Skill report step",
        u"#SLIDER[1-100]%SkillReportDiff",
        u"##",
        u"#TAB2",
        u"Display",
        u"How the world is drawn.",
        u"Coloured lighting",
        u"#CHECKBOX%ColoredLighting",
        u"Dark nights",
        u"#CHECKBOX%DarkNights",
        u"Circle of transparency",
        u"#CHECKBOX%UseCircleTrans",
        u"Circle radius",
        u"#SLIDER[0-200]%CircleTransRadius",
        u"Window size",
        u"#RADIO[640x480|800x600]%GamePlayWindowSize",
        u"##",
        u"#TAB3",
        u"Chat",
        u"Colours and fonts of speech and chat.",
        u"Speech font",
        u"#UNIFONT%BarkFontNumber",
        u"Party message colour",
        u"#HUE%PartyMessageColor",
        u"Chat input colour",
        u"#COLOR%ChatColorInput",
        u"##",
        u"#TAB4",
        u"Macros",
        u"Keys that play a list of actions.",
        u"Key",
        u"#DUMMY",
        u"<-",
        u"#DUMMY",
        u"Shift",
        u"#DUMMY",
        u"Alt",
        u"#DUMMY",
        u"Ctrl",
        u"#DUMMY",
        u"Actions",
        u"#DUMMY",
        u"##",
        u"#TAB5",
        u"Sound",
        u"Sound effects and music.",
        u"Sound effects",
        u"#CHECKBOX%Sound",
        u"Music",
        u"#CHECKBOX%Music",
        u"Music volume",
        u"#SLIDER[0-255]%MusicVol",
        u"Fighting music",
        u"#CHECKBOX%CombatMusic",
        u"##",
        u"#TAB6",
        u"Notoriety",
        u"The colours that mark other characters.",
        u"Friend highlight",
        u"#HUE%HighlightColorFriend",
        u"Attackable highlight",
        u"#HUE%HighlightColorCanAttack",
        u"Criminal highlight",
        u"#HUE%HighlightColorCriminal",
        u"Enemy highlight",
        u"#HUE%HighlightColorEnemy",
        u"Murderer highlight",
        u"#HUE%HighlightColorMurderer",
        u"Colour what is out of range",
        u"#CHECKBOX%ColorOutOfRange",
        u"##",
        u"#TAB7",
        u"Help",
        u"Popup help and tooltips.",
        u"Keep popup help open",
        u"#CHECKBOX%PopupHelpPersistant",
        u"Popup help delay",
        u"#SLIDER[0-5000]%PopupHelpPreDelay",
        u"Popup help text colour",
        u"#COLOR%PopupHelpTextColor",
        u"Popup help font",
        u"#UNIFONT%PopupHelpTextFont",
        u"Tooltip text colour",
        u"#COLOR%ToolTipTextColor",
        u"##",
        u"#TAB8",
        u"Game play",
        u"Walking, fighting and the journal.",
        u"Walk to a clicked place",
        u"#CHECKBOX%AllowPathfind",
        u"Hold Tab for war mode",
        u"#CHECKBOX%HoldTabForCombat",
        u"Shift for context menus",
        u"#CHECKBOX%ShiftForContext",
        u"Save the journal",
        u"#CHECKBOX%SaveJournal",
        u"Longer speech for longer lines",
        u"#CHECKBOX%ScaleBarkTimes",
        u"Speech time",
        u"#SLIDER[25-400]%BarkTimeModifier",
        u"House cache size",
        u"#SLIDER[50-1000]%HouseCacheSize",
        u"##",
        u"#TAB9",
        u"Filters",
        u"Ignored players, the obscenity filter and its password.",
        u"Obscenity filter",
        u"#DUMMY",
        u"Ignored players",
        u"#DUMMY",
        // The page sets this label beside its check box and the Change button at x 300, 138
        // pixels after the label's start: the label ends before the button, which names what
        // it changes itself (a fourth label would stand on the button's face).
        u"Use a password",
        u"#DUMMY",
        u"#END",
    };
    return s;
}

}  // namespace mkdata
