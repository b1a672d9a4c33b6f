// Button labels drawn into gump art with the install's own glyph source (Unifont), cropped to
// their ink so a short word fits a narrow face.
#include "mkdata/button_labels.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mkdata/dialog_art_ids.h"
#include "mkdata/options_data.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

constexpr uint16_t kWhite = 0x7fff;
constexpr uint16_t kBlack = 0x0001;  // visible black (0 is transparent)
constexpr int kGap = 1;              // blank columns between two glyphs
constexpr int kSpace = 4;            // the width of a blank
constexpr int kMargin = 3;           // kept free at each side of the face

struct Ink {
    int left = 0, right = 0;  // the glyph's inked columns [left, right)
    const HexGlyph* glyph = nullptr;
};

Ink InkOf(char c) {
    const auto& hex = UnifontHexGlyphs();
    auto it = hex.find(static_cast<uint8_t>(c));
    Ink ink;
    if (it == hex.end()) return ink;
    ink.glyph = &it->second;
    int lo = 16, hi = 0;
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < 16; ++col)
            if (it->second.rows[r] & (0x8000 >> col)) {
                lo = std::min(lo, col);
                hi = std::max(hi, col + 1);
            }
    ink.left = lo < hi ? lo : 0;
    ink.right = lo < hi ? hi : 0;
    return ink;
}

int LineWidth(const std::string& line) {
    int w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const Ink ink = InkOf(line[i]);
        w += line[i] == ' ' || ink.glyph == nullptr ? kSpace : ink.right - ink.left;
        if (i + 1 < line.size()) w += kGap;
    }
    return w;
}

// The rows of a line that hold ink, over all its glyphs (capitals and descenders).
void InkRows(const std::string& line, int& top, int& bottom) {
    top = 16;
    bottom = 0;
    for (char c : line) {
        const Ink ink = InkOf(c);
        if (ink.glyph == nullptr) continue;
        for (int r = 0; r < 16; ++r)
            if (ink.glyph->rows[r] != 0) {
                top = std::min(top, r);
                bottom = std::max(bottom, r + 1);
            }
    }
    if (top >= bottom) top = bottom = 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

// Visits every pixel the words cover when laid out centred in a w x h face.
template <typename Visit>
bool Layout(const std::string& text, int w, int h, Visit visit) {
    const std::vector<std::string> lines = Lines(text);
    // Every line takes the same band (the tallest ink), one pixel apart.
    int top = 16, bottom = 0;
    for (const std::string& line : lines) {
        int t, b;
        InkRows(line, t, b);
        if (t < b) {
            top = std::min(top, t);
            bottom = std::max(bottom, b);
        }
    }
    if (top >= bottom) return false;
    const int band = bottom - top;
    const int total = band * int(lines.size()) + int(lines.size()) - 1;
    if (total > h - 2) return false;
    int y0 = (h - total + 1) / 2;
    for (const std::string& line : lines) {
        const int lw = LineWidth(line);
        if (lw > w - 2 * kMargin) return false;
        int x = (w - lw + 1) / 2;
        for (char c : line) {
            const Ink ink = InkOf(c);
            if (c == ' ' || ink.glyph == nullptr) {
                x += kSpace + kGap;
                continue;
            }
            for (int r = top; r < bottom; ++r)
                for (int col = ink.left; col < ink.right; ++col)
                    if (ink.glyph->rows[r] & (0x8000 >> col)) visit(x + col - ink.left, y0 + r - top);
            x += ink.right - ink.left + kGap;
        }
        y0 += band + 1;
    }
    return true;
}

double Luminance(uint16_t c) {
    auto channel = [](int v) {
        const double s = v / 31.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> 10) & 31) + 0.7152 * channel((c >> 5) & 31) + 0.0722 * channel(c & 31);
}

// The options window's tabs (selected art, normal art), tab 0 to 9.
constexpr int32_t kTabArts[10][2] = {{217, 218}, {219, 220}, {221, 222}, {223, 224}, {236, 237},
                                     {225, 226}, {227, 228}, {229, 230}, {231, 232}, {234, 235}};

bool IsOptionsTab(int32_t art) {
    for (const auto& pair : kTabArts)
        if (art == pair[0] || art == pair[1]) return true;
    return false;
}

// A tab's number mark gives way to its word: the middle of the tongue takes the colour of its
// face below the mark.
void ClearTabMark(Picture& tab) {
    if (tab.width < 12 || tab.height < 12) return;
    const uint16_t face = tab.get(tab.width / 2, tab.height - 8);
    Fill(tab, 4, 6, tab.width - 4, tab.height - 6, face);
}

constexpr int kTabWidth = 47;

// A title as a tab shows it: whole when it fits, else broken into two lines, at a blank or
// with a hyphen, as evenly as the width allows.
std::string TabLines(const std::string& title) {
    const int room = kTabWidth - 2 * kMargin;
    if (LineWidth(title) <= room) return title;
    if (const size_t blank = title.find(' '); blank != std::string::npos)
        return title.substr(0, blank) + "\n" + title.substr(blank + 1);
    std::string best = title;
    int bestWorst = 1 << 30;
    for (size_t cut = 2; cut + 2 <= title.size(); ++cut) {
        const std::string first = title.substr(0, cut) + "-", second = title.substr(cut);
        const int worst = std::max(LineWidth(first), LineWidth(second));
        if (worst <= room && worst < bestWorst) {
            bestWorst = worst;
            best = first + "\n" + second;
        }
    }
    return best;
}

// The titles the install's options section gives its tabs ("#TABk" and the line after it).
std::vector<ButtonLabel> OptionsTabLabels() {
    std::vector<ButtonLabel> out;
    const LanguageSectionData section = OptionsSection();
    for (size_t i = 0; i + 1 < section.strings.size(); ++i) {
        const std::u16string& line = section.strings[i];
        if (line.size() != 5 || line.compare(0, 4, u"#TAB") != 0 || line[4] < u'0' || line[4] > u'9') continue;
        std::string title;
        for (char16_t c : section.strings[i + 1]) title += c < 0x80 ? static_cast<char>(c) : '?';
        // Only the tab at rest carries its word: the open tab's title stands at the top of the
        // window, and its face is also the item properties' minimised icon, which stands in the
        // world where a tab's word would mislead.
        const auto& arts = kTabArts[line[4] - u'0'];
        out.push_back({{arts[1]}, TabLines(title)});
    }
    return out;
}

}  // namespace

double ContrastRatio(uint16_t a, uint16_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool DrawButtonLabel(Picture& face, const std::string& text) {
    if (UnifontHexGlyphs().empty()) return false;
    // The worst contrast each ink colour has with the face under the words.
    double worstWhite = 21, worstBlack = 21;
    const bool fits = Layout(text, face.width, face.height, [&](int x, int y) {
        const uint16_t under = face.get(x, y);
        if (under == 0) return;  // a see-through pixel: the words stand on the face around it
        worstWhite = std::min(worstWhite, ContrastRatio(kWhite, under));
        worstBlack = std::min(worstBlack, ContrastRatio(kBlack, under));
    });
    if (!fits) return false;
    const uint16_t ink = worstWhite >= worstBlack ? kWhite : kBlack;
    Layout(text, face.width, face.height, [&](int x, int y) { face.at(x, y) = ink; });
    return true;
}

const std::vector<ButtonLabel>& ButtonLabelTable() {
    static const std::vector<ButtonLabel> table = [] {
        std::vector<ButtonLabel> rows = {
            // The paperdoll's column: normal, pressed, hover of each.
            {{2006, 2007, 2008}, "Options"},
            {{2009, 2010, 2011}, "Log Out"},
            {{2012, 2013, 2014}, "Journal"},
            {{2015, 2016, 2017}, "Skills"},
            {{2018, 2019, 2020}, "Chat"},
            {{2021, 2022, 2023}, "Peace"},
            {{2024, 2025, 2026}, "War"},
            {{2027, 2028, 2029}, "Status"},
            {{2031, 2032, 2033}, "Help"},
            // The options window's bottom row.
            {{241, 242, 243}, "Cancel"},
            {{238, 239, 240}, "Apply"},
            {{244, 245, 246}, "Default"},
            {{247, 248, 249}, "Okay"},
            // The macro page and the filter page's password buttons.
            {{2460, 2461, 2462}, "New"},
            {{2463, 2464, 2465}, "Delete"},
            {{2466, 2467, 2468}, "Prev"},
            {{2469, 2470, 2471}, "Next"},
            {{2450, 2451, 2452}, "Okay"},
            {{2453, 2454, 2455}, "Cancel"},
            {{2472, 2473, 2474}, "Change"},
            // The character list's New and Delete buttons.
            {{5533, 5534, 5535}, "New"},
            {{5530, 5531, 5532}, "Delete"},
            // The server list's sort buttons: by time zone, by load, by round trip.
            {{2363, 2364, 2365}, "Zone"},
            {{2366, 2367, 2368}, "Load"},
            {{2369, 2370, 2371}, "Ping"},
            // The title plates of the skill window, the journal, the tips window and the notice
            // window.
            {{2100}, "Skills"},
            {{2090}, "Journal"},
            {{2506}, "Tips"},
            {{2514}, "Notice"},
            // The dialog's reply button, normal and pressed.
            {{dialog::kReplyButton, dialog::kReplyButton + 1}, "Reply"},
            // The hue picker's OK.
            {{2311, 2312, 2313}, "OK"},
            // The text query's OK and Cancel; the character list's password box uses them too.
            {{1147, 1148, 1149}, "OK"},
            {{1144, 1145, 1146}, "Cancel"},
            // The string picker's OK and Cancel.
            {{5042, 5043}, "OK"},
            {{5200, 5201}, "Cancel"},
            // The yes/no box's answers, which the escalation window sends and cancels with. The
            // hover look of the first is the amount box's, so both say OK.
            {{2074, 2075, 2076}, "OK"},
            {{2071, 2072, 2073}, "Cancel"},
            {{2141, 2142}, "OK"},
            // The course map's edit toggle (off, on) and its clear button.
            {{5016}, "Edit"},
            {{5017}, "Done"},
            {{5018}, "Clear"},
            // The board's message window: Reply under a message read, Post under one written.
            {{2180}, "Reply"},
            {{2182}, "Post"},
        };
        for (ButtonLabel& tab : OptionsTabLabels()) rows.push_back(std::move(tab));
        return rows;
    }();
    return table;
}

void MarkOpenTab(Picture& tab) {
    if (tab.width != kTabWidth || tab.height < 40) return;
    ClearTabMark(tab);
    // A sheet with lines: the page this tab opened, and the properties the icon opens.
    const int left = (tab.width - 17) / 2, top = (tab.height - 22) / 2;
    Fill(tab, left, top, left + 17, top + 22, kBlack);
    Fill(tab, left + 1, top + 1, left + 16, top + 21, kWhite);
    for (int row = top + 5; row + 1 < top + 20; row += 4) Fill(tab, left + 4, row, left + 13, row + 2, kBlack);
}

void AddButtonLabels(std::map<int32_t, Picture>& pictures) {
    for (const auto& pair : kTabArts)
        if (auto it = pictures.find(pair[0]); it != pictures.end()) MarkOpenTab(it->second);
    // The server list's sort buttons have no face of another writer's: a plain bar each, in
    // its normal, pressed and hover shade.
    for (int32_t first : {2363, 2366, 2369})
        for (int look = 0; look < 3; ++look) {
            const int tone = look == 1 ? 6 : look == 2 ? 12 : 9;
            Picture face(100, 22);
            Fill(face, 0, 0, face.width, face.height, Rgb(tone / 2, tone / 2, tone));
            Fill(face, 1, 1, face.width - 1, face.height - 1, Rgb(tone, tone, tone + 6));
            pictures.emplace(first + look, std::move(face));
        }
    for (const ButtonLabel& label : ButtonLabelTable())
        for (int32_t art : label.arts) {
            auto it = pictures.find(art);
            if (it == pictures.end()) continue;
            if (!IsOptionsTab(art)) {
                DrawButtonLabel(it->second, label.text);
                continue;
            }
            // A tab loses its number mark only when its word takes the place; an art another
            // writer made under a tab's number (and that is no tab) stays as it is.
            Picture tab = it->second;
            ClearTabMark(tab);
            if (tab.width == kTabWidth && DrawButtonLabel(tab, label.text)) it->second = std::move(tab);
        }
}

}  // namespace mkdata
