// The HTML text engine: parsing into runs and links, the header, the limits, layout (wrap,
// "...", shrink-to-fit, selection), links and the caret queries.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gumps/context_help.h"
#include "gumps/context_help_manager.h"
#include "graphics/pixel_format.h"
#include "gumps/html_document.h"
#include "graphics/unicode_font.h"
#include "mkdata/graphics_encode.h"
#include "platform/process.h"

namespace {

// Builds a fully inked glyph as one-bit rows, each padded to whole bytes with its leftmost pixel
// in the highest bit. The solid box lets the tests below work out exactly which columns and rows
// hold ink.
mkdata::UniGlyph Solid(int8_t xo, int8_t yo, int8_t w, int8_t h) {
    mkdata::UniGlyph g{xo, yo, w, h, {}};
    int bytes = (w + 7) / 8;
    for (int r = 0; r < h; ++r)
        for (int b = 0; b < bytes; ++b) {
            // Pixels held by this byte. A width of 5 gives 0xff << 3, cut to 0xF8 by the cast; a
            // width of 9 would give 0xFF and then 0x80.
            int bits = std::min(8, w - 8 * b);
            g.rows.push_back(static_cast<uint8_t>(0xff << (8 - bits)));
        }
    return g;
}

// Fonts 0 and 1: letters x offset 1, width 5 (advance 7); '.' width 2 in rows 9-10 (advance 3).
// Font 2 (small): letters width 2 (advance 3).
std::vector<uint8_t> FontBytes(int8_t letterWidth) {
    std::map<uint16_t, mkdata::UniGlyph> g;
    // Letter ink covers rows 2 to 10 and starts at column 1, so rows 0 and 1 of a line stay empty.
    // The caret and selection checks rely on that. No glyph is made for the space or for any other
    // character except the full stop.
    for (char16_t c = u'a'; c <= u'z'; ++c) g[c] = Solid(1, 2, letterWidth, 9);
    for (char16_t c = u'A'; c <= u'Z'; ++c) g[c] = Solid(1, 2, letterWidth, 9);
    g[u'.'] = Solid(0, 9, 2, 2);
    return mkdata::EncodeUnifont(g);
}

// The font bytes are members, so they exist before the constructor body registers their pointers,
// and they are destroyed only after the destructor body has reset the fonts. Keep that order: the
// font service is given raw pointers and sizes.
struct HtmlFixture : testing::Test {
    std::vector<uint8_t> normal = FontBytes(5);
    std::vector<uint8_t> small = FontBytes(1);
    HtmlFixture() {
        UnicodeResetFonts();
        UnicodeSetFontData(0, normal.data(), normal.size());
        UnicodeSetFontData(1, normal.data(), normal.size());
        UnicodeSetFontData(2, small.data(), small.size());
        // The visited history is shared by the whole process. Without this reset, an address
        // followed in one test could change link colours in the next.
        VisitedAddressHistory::Get().Reset();
        ContextHelpManager::shutdown();
    }
    ~HtmlFixture() override {
        UnicodeResetFonts();
        ContextHelpManager::shutdown();
    }

    // A drawing target that starts as all zeros, so with no background fill a non-zero pixel was
    // drawn. Pixels are stored row by row, and at() does no range check.
    struct Block {
        int32_t w, h;
        std::vector<uint16_t> px;
        Block(int32_t w_, int32_t h_) : w(w_), h(h_), px(size_t(w_ * h_), 0) {}
        uint16_t at(int32_t x, int32_t y) const { return px[size_t(y * w + x)]; }
        // Gives the largest column holding a non-zero pixel in any row, or -1 when the block is
        // blank. A background fill would count as ink, so the callers render without one.
        int32_t RightmostInk() const {
            int32_t r = -1;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (at(x, y)) r = std::max(r, x);
            return r;
        }
    };
};

// What one parsed run should hold. The default colour of -1 is compared like any other value,
// while a link of -1 means that the link is not compared at all.
struct RunWant {
    std::u16string text;
    int32_t style;
    int32_t colour = -1;
    int32_t link = -1;
    int32_t indent = 0;
};

struct ParseCase {
    const char* name;
    std::u16string html;
    int32_t flags;
    std::vector<RunWant> runs;
};

TEST_F(HtmlFixture, BodyParsesIntoRuns) {
    // Three nested opening tags. Each one starts a run even when no text precedes the next, so the
    // table's last case expects two empty underlined runs before the one holding z.
    const std::u16string deep70 = [] {
        std::u16string s;
        for (int i = 0; i < 3; ++i) s += u"<U>";
        return s;
    }();
    const ParseCase cases[] = {
        {"bold word", u"Hello <B>world</B>", 0, {{u"Hello ", 0}, {u"world", 0x10}, {u"", 0}}},
        {"centre block", u"<CENTER>Title</CENTER>Body", 0, {{u"", 0}, {u"\nTitle\n", 0x8000}, {u"Body", 0}}},
        {"BODY inside the body counts as B", u"<BODY>x", 0x40, {{u"", 0}, {u"x", 0x10}}},
        {"IMG counts as I", u"a<IMG src=x>b</IMG>c", 0, {{u"a", 0}, {u"b", 0x8}, {u"c", 0}}},
        {"line break", u"a<BR>b", 0, {{u"a", 0}, {u"\nb", 0}}},
        {"block quote", u"<BQ>q</BQ>", 0, {{u"", 0}, {u"\nq\n", 0, 480, -1, 20}, {u"", 0}}},
        {"basefont colour and size", u"<BASEFONT COLOR=#FF0000 SIZE=6>x", 0, {{u"", 0}, {u"x", 0x4, 0x7C00}}},
        {"basefont names", u"<BASEFONT COLOR=white SIZE=SMALL>x", 0, {{u"", 0}, {u"x", 0x2, 0x7BDE}}},
        {"headings are exclusive",
         u"<H1>a<H3>b</H3></H1>",
         0,
         {{u"", 0}, {u"a", 0x100}, {u"b", 0x400}, {u"", 0x100}, {u"", 0}}},
        {"right paragraph", u"<P ALIGN=RIGHT>r</P>", 0, {{u"", 0}, {u"\nr\n", 0x4000}, {u"", 0}}},
        {"centred div", u"<DIV ALIGN=\"center\">c</DIV>", 0, {{u"", 0}, {u"\nc\n", 0x8000}, {u"", 0}}},
        {"closing tag at the top level ends the text", u"x</B>dropped", 0, {{u"x", 0}}},
        {"strong and em replace each other",
         u"<STRONG><EM>e</EM></STRONG>",
         0,
         {{u"", 0}, {u"", 0x80}, {u"e", 0x40}, {u"", 0x80}, {u"", 0}}},
        {"unknown tag skipped", u"a<FOO bar>b", 0, {{u"a", 0}, {u"b", 0}}},
        {"plain text", u"<B>x</B>", 0x20, {{u"<B>x</B>", 0}}},
        {"backslash keeps a '<'", u"a\\<B>b", 0, {{u"a\\<B>b", 0}}},
        {"trailing backslash", u"ab\\", 0, {{u"ab\\", 0}}},
        // Read-only text drops the escaping backslash, so an escaped '<' reads as itself.
        {"read-only: an escaped '<' shows bare", u"need \\<help>", 0x2, {{u"need <help>", 0}}},
        {"read-only: an escaped backslash shows one", u"a\\\\b<B>c", 0x2, {{u"a\\b", 0}, {u"c", 0x10}}},
        {"read-only: a trailing backslash goes", u"ab\\", 0x2, {{u"ab", 0}}},
        {"unclosed tag", u"a<B", 0, {{u"a", 0}, {u"", 0x10}}},
        {"unclosed quote", u"a<A HREF=\"x>b", 0, {{u"a", 0}, {u"", 0x10000, -1, 0}}},
        {"every run bold", u"x<I>y", 0x800, {{u"x", 0x10}, {u"y", 0x18}}},
        {"every run italic", u"x", 0x1000, {{u"x", 0x8}}},
        {"nested underline", deep70 + u"z", 0, {{u"", 0}, {u"", 0x20}, {u"", 0x20}, {u"z", 0x20}}},
    };
    for (const ParseCase& c : cases) {
        HTMLDocument doc(c.html.c_str(), c.flags, 5);
        // This must be an ASSERT: the loop below indexes doc.runs by the expected count, and a
        // shorter list would be read past its end.
        ASSERT_EQ(doc.RunCount(), int32_t(c.runs.size())) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const HTMLRun& r = *doc.runs[i];
            EXPECT_EQ(r.text, c.runs[i].text) << c.name << " run " << i;
            EXPECT_EQ(r.style, c.runs[i].style) << c.name << " run " << i;
            EXPECT_EQ(r.colour, c.runs[i].colour) << c.name << " run " << i;
            if (c.runs[i].link >= 0) {
                EXPECT_EQ(r.link, c.runs[i].link) << c.name;
            }
            EXPECT_EQ(r.indent, c.runs[i].indent) << c.name << " run " << i;
        }
    }
}

TEST_F(HtmlFixture, LinksTakeTheirAttributesAndDoNotNest) {
    // The C++ escapes leave a backslash and a quote in the HTML. That quote does not end the HREF
    // value, and the stored address keeps the quote without its backslash.
    HTMLDocument doc(u"<A HREF=\"http://a.test/\\\"q\" NAME=\"top\" INT>one <A HREF=\"y\">two</A> three", 0, 5);
    ASSERT_EQ(doc.LinkCount(), 1) << "the inner A is ignored";
    EXPECT_EQ(doc.links[0]->address, u"http://a.test/\"q");
    EXPECT_EQ(doc.links[0]->name, u"top");
    EXPECT_EQ(doc.links[0]->internal, 1);
    // Run 0 is the empty one before the first tag, so the link's text starts at run 1. The check
    // also guards the indexes used below.
    ASSERT_GE(doc.RunCount(), 3);
    EXPECT_EQ(doc.runs[1]->text, u"one ");
    EXPECT_EQ(doc.runs[2]->text, u"two");
    EXPECT_EQ(doc.runs[2]->link, 0) << "the inner text belongs to the outer link";
    EXPECT_EQ(doc.runs[2]->style, 0x10000);

    HTMLDocument quoted(u"<A HREF=\"x\" TITLE=\"INT\">a</A>", 0, 5);
    ASSERT_EQ(quoted.LinkCount(), 1);
    EXPECT_EQ(quoted.links[0]->internal, 0) << "INT inside quotes does not count";

    HTMLDocument anchor(u"<A NAME=\"n\">a</A>", 0, 5);
    EXPECT_EQ(anchor.runs[1]->style, 0) << "no HREF: not drawn as a link";

    // With flag 0x40 the A tag makes no link entry, even though it has an HREF.
    HTMLDocument ignored(u"<A HREF=\"x\">a</A>", 0x40, 5);
    EXPECT_EQ(ignored.LinkCount(), 0);
}

TEST_F(HtmlFixture, LimitsHold) {
    std::u16string longName(400, u'n');
    std::u16string html = u"<TITLE>" + std::u16string(300, u't') + u"</TITLE><BODY><A HREF=\"" + longName +
                          u"\" NAME=\"" + longName + u"\">x</A>";
    // Each B pair adds two runs, so these 1500 pairs alone pass the limit of 2000 runs. The links
    // that follow must still be recorded up to their own limit of 500, which shows that the two
    // limits work independently.
    for (int i = 0; i < 1500; ++i) html += u"<B>b</B>";
    for (int i = 0; i < 600; ++i) html += u"<A HREF=\"h\">l</A>";
    HTMLDocument doc(html.c_str(), 0, 5);
    EXPECT_EQ(doc.title.size(), 255u);
    EXPECT_EQ(doc.links[0]->address.size(), 255u);
    EXPECT_EQ(doc.links[0]->name.size(), 255u);
    EXPECT_EQ(doc.LinkCount(), 500);
    EXPECT_EQ(doc.RunCount(), 2000);

    // Deeper than 64 levels the opening tags are skipped and their text stays where it is.
    std::u16string deep;
    // The top counts as a level, so 63 of these 100 openings take effect and 37 are skipped. That
    // is why 63 closings return y to style 0 and the 64th, after y, ends the text before z.
    for (int i = 0; i < 100; ++i) deep += u"<U>";
    deep += u"x";
    for (int i = 0; i < 63; ++i) deep += u"</U>";
    deep += u"y</U>z";
    HTMLDocument nested(deep.c_str(), 0, 5);
    // The first two flags start false, so a run that is missing altogether fails the test just as
    // one with the wrong style does.
    bool sawX = false, sawY = false, sawZ = false;
    for (auto& r : nested.runs) {
        if (r->text == u"x") sawX = r->style == 0x20;
        if (r->text == u"y") sawY = r->style == 0;
        if (r->text == u"z") sawZ = true;
    }
    EXPECT_TRUE(sawX);
    EXPECT_TRUE(sawY) << "63 closings bring the parser back to the top";
    EXPECT_FALSE(sawZ) << "a closing tag at the top ends the text";
    EXPECT_LE(nested.RunCount(), 200);
}

TEST_F(HtmlFixture, HeaderSetsTitleColoursAndMargins) {
    // Attribute values are read with or without quotes, as #RRGGBB, as a colour name or as a plain
    // number. Here navy gives 15 in the blue field and 123 is taken unchanged. BODY is consumed as
    // part of the header, so it leaves no empty run before "in", and the text after its closing
    // tag is dropped.
    HTMLDocument doc(
        u"<TITLE>Help</TITLE><BODY TEXT=\"#FF0000\" BGCOLOR=#FFFFFF LINK=navy VLINK=123 TOPMARGIN=4 "
        u"LEFTMARGIN=99999 RIGHTMARGIN=-3>in</BODY>out",
        0, 5);
    EXPECT_EQ(doc.title, u"Help");
    EXPECT_EQ(doc.textColour, 0x7C00);
    EXPECT_EQ(doc.backgroundColour, 0x7FFF);
    EXPECT_EQ(doc.linkColour, 0x000F);
    EXPECT_EQ(doc.visitedColour, 123);
    EXPECT_EQ(doc.marginTop, 4);
    EXPECT_LE(doc.marginLeft, 1024) << "margins are bounded";
    EXPECT_EQ(doc.marginRight, 0);
    ASSERT_EQ(doc.RunCount(), 1);
    EXPECT_EQ(doc.runs[0]->text, u"in");

    // Flag 0x20 treats the whole string as plain text, so the header is not read: the title keeps
    // its default and the text colour stays the 5 passed to the constructor.
    HTMLDocument plain(u"<BODY TEXT=#FF0000>x", 0x20, 5);
    EXPECT_EQ(plain.title, u"TESSALY");
    EXPECT_EQ(plain.textColour, 5);
    // 99999 is above the largest 15-bit colour, 0x7FFF (32767), so the constructor's colour
    // stands. The valid LINK beside it is still applied.
    HTMLDocument bad(u"<BODY TEXT=99999 LINK=RED>x", 0, 5);
    EXPECT_EQ(bad.textColour, 5) << "out of range: ignored";
    EXPECT_EQ(bad.linkColour, 0x7C00);
}

// The document keeps 15-bit colours; the block it draws into holds the screen's format, so on a
// 565 screen (full screen) the text and the background come out converted, not with their green
// and red bits shifted into the wrong fields.
TEST_F(HtmlFixture, TextAndBackgroundTakeTheScreensPixelFormat) {
    struct Case {
        bool is565;
        uint16_t text, ground;
    };
    // In 565 red moves up one bit, 31 << 11 = 0xF800, and green gets a six-bit field, so 31
    // becomes 62 and 62 << 5 = 0x07C0. Left unconverted, 0x7C00 would be read there as red 15 with
    // green 32.
    for (const Case c : {Case{false, 0x7C00, 0x03E0}, Case{true, 0xF800, 0x07C0}}) {
        SCOPED_TRACE(c.is565 ? "565" : "555");
        PixelFormat::Set565(c.is565);
        HTMLDocument doc(u"<BODY BGCOLOR=#00FF00>ab</BODY>", 0, 0x7C00);
        Block b(40, 20);
        doc.Render(b.px.data(), b.w, b.h, nullptr, 0, -1, -1, true);
        size_t text = 0, ground = 0, other = 0;
        // The nested conditional yields a reference to one of the three counters, and the
        // increment applies to that one. Any colour besides the two expected lands in other, which
        // must stay 0.
        for (uint16_t p : b.px) (p == c.text ? text : p == c.ground ? ground : other)++;
        EXPECT_GT(text, 0u);
        EXPECT_GT(ground, 0u);
        EXPECT_EQ(other, 0u);
    }
    // The pixel format is global, so it is put back for later tests. The loop above uses EXPECT
    // because a failed ASSERT would return before reaching this line.
    PixelFormat::Set565(false);
}

TEST_F(HtmlFixture, WrapHappensWhenAWordReachesTheRightLimit) {
    // "ab cd": 7 + 7 + 8 + 7 + 7 = 36 pixels.
    struct {
        int32_t width;
        int32_t flags;
        int32_t height;
    } cases[] = {{36, 0, 36}, {37, 0, 18}, {36, 0x8, 18}, {36, 0x1, 18}, {20, 0x1, 18}};
    // A word whose end lands exactly on the limit already wraps: 36 pixels in a width of 36 gives
    // two lines of 18, and a width of 37 gives one. Flags 0x8 and 0x1 keep a single line in either
    // case.
    for (auto& c : cases) {
        HTMLDocument doc(u"ab cd", c.flags, 5);
        // The block is wider than every clip in the table, so ink that leaks past the clip's right
        // edge lands in the block and is seen.
        Block b(64, 60);
        ScreenRect clip{0, 0, c.width, 60};
        EXPECT_EQ(doc.Render(b.px.data(), b.w, b.h, &clip, 0, -1, -1, false), c.height)
            << c.width << " flags " << c.flags;
        EXPECT_LT(b.RightmostInk(), c.width) << "nothing drawn outside the clip";
    }
    HTMLDocument lines(u"a\nb\nc", 0x1, 5);
    Block b(64, 40);
    EXPECT_EQ(lines.Render(b.px.data(), b.w, b.h, nullptr, 0, -1, -1, false), 18) << "flag 0x1: one line";
}

TEST_F(HtmlFixture, AWordsWidthRunsOverStylesAndCharactersWithoutGlyphs) {
    // The word after the space must fit before the right limit, or the line breaks at the
    // space: "ab " is 22 pixels, and the word is measured on through a change of style (a
    // bold letter is a pixel wider) and over characters without a glyph (no width), up to the
    // next space.
    const std::u16string glyphless(3000, u'\x100');
    struct {
        const char* name;
        std::u16string html;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"plain word fits", u"ab cd", 37, 18},
        {"plain word reaches the limit", u"ab cd", 36, 36},
        {"bold letter fits", u"ab c<b>d</b>", 38, 18},
        {"bold letter reaches the limit", u"ab c<b>d</b>", 37, 36},
        {"glyphless characters fit", u"ab " + glyphless + u"cd", 37, 18},
        {"glyphless characters reach the limit", u"ab " + glyphless + u"cd", 36, 36},
        {"a space ends the word", u"ab cd " + glyphless + u"efgh", 37, 36},
    };
    // With a bold d the word takes 7 + 8 = 15, so the line needs 37 pixels and fits only under a
    // limit of 38. In the last case cd ends at 36, below the limit of 37, and stays on the first
    // line, while efgh moves to the second.
    for (const auto& c : cases) {
        HTMLDocument doc(c.html.c_str(), 0, 5);
        Block b(64, 60);
        ScreenRect clip{0, 0, c.width, 60};
        EXPECT_EQ(doc.Render(b.px.data(), b.w, b.h, &clip, 0, -1, -1, false), c.height) << c.name;
        int32_t widest = 0, height = 0;
        // Measure must break lines just as Render does, or a caller that sizes a window from it
        // would get the wrong height.
        doc.Measure(c.width, &widest, &height, 0, 0, false);
        EXPECT_EQ(height, c.height) << c.name << " (measured)";
    }
}

TEST_F(HtmlFixture, PixelsStayInsideClipAndBlock) {
    HTMLDocument doc(u"<BODY TOPMARGIN=2 BGCOLOR=#0000FF>Some words that wrap over several lines of text", 0x4000, 5);
    Block b(60, 40);
    ScreenRect clip{10, 5, 50, 30};
    int32_t h = doc.Render(b.px.data(), b.w, b.h, &clip, 7, -1, -1, true);
    // The returned height is that of the whole laid-out text, not of the part shown, so it can
    // exceed both the clip's 25 rows and the block's 40.
    EXPECT_GT(h, 40);
    for (int32_t y = 0; y < b.h; ++y)
        for (int32_t x = 0; x < b.w; ++x)
            if (x < 10 || x >= 50 || y < 5 || y >= 30) {
                ASSERT_EQ(b.at(x, y), 0) << x << "," << y;
            }
    // The clip's left and top edges are inside it, while its right and bottom edges are not, as
    // the loop above also assumes. Blue #0000FF becomes 31, or 0x1F.
    EXPECT_EQ(b.at(10, 5), 0x1F) << "filled with the background";
    // A clip larger than the block and absurd scrolls are harmless.
    ScreenRect huge{-100, -100, 10000, 10000};
    // These scrolls sit at the ends of the 32-bit range, where negating the first or adding a
    // positive offset to the second would overflow in 32-bit arithmetic. The 0 and 5 add a
    // selection, so its drawing is exercised too.
    doc.Render(b.px.data(), b.w, b.h, &huge, INT32_MIN, 0, 5, true);
    doc.Render(b.px.data(), b.w, b.h, &huge, INT32_MAX, 0, 5, true);
    EXPECT_EQ(doc.Render(nullptr, 0, 0, nullptr, 0, -1, -1, false), 0);
}

TEST_F(HtmlFixture, TheFillCoversExactlyTheClipWithinTheBlock) {
    struct Case {
        const char* name;
        ScreenRect clip;
        ScreenRect filled;
    };
    const Case cases[] = {
        {"inside", {3, 2, 17, 9}, {3, 2, 17, 9}},
        {"one column", {0, 0, 1, 12}, {0, 0, 1, 12}},
        {"over every edge", {-5, -7, 40, 30}, {0, 0, 20, 12}},
        {"over the right and bottom", {15, 8, 99, 99}, {15, 8, 20, 12}},
        {"empty", {6, 6, 6, 10}, {0, 0, 0, 0}},
        {"outside", {25, 0, 30, 5}, {0, 0, 0, 0}},
    };
    // The body has no text, so every non-zero pixel comes from the fill.
    HTMLDocument doc(u"<BODY BGCOLOR=#00FF00>", 0x4000, 5);
    for (const Case& c : cases) {
        Block b(20, 12);
        doc.Render(b.px.data(), b.w, b.h, &c.clip, 0, -1, -1, true);
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x) {
                // The expected area is half open. For the empty and outside cases it is all zeros,
                // so no pixel qualifies: an empty clip fills nothing, unlike a null clip, which
                // stands for the whole block.
                const bool in = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                ASSERT_EQ(b.at(x, y), in ? 0x3E0 : 0) << c.name << " at " << x << "," << y;
            }
    }
}

TEST_F(HtmlFixture, EllipsisEndsTheLine) {
    HTMLDocument doc(u"abcdefghij", 0x10, 0x7FFF);
    Block b(64, 20);
    ScreenRect clip{0, 0, 40, 20};
    EXPECT_EQ(doc.Render(b.px.data(), b.w, b.h, &clip, 0, -1, -1, false), 18);
    // Three letters (x 0..20), then dots at 21, 24 and 27 in rows 9-10, then nothing.
    EXPECT_EQ(b.RightmostInk(), 28);
    // Row 5 tells a dot from a letter: letters are inked from row 2 to row 10, dots only in rows 9
    // and 10. The gaps at 23 and 26 come from a dot's advance of 3 with two inked columns.
    for (int32_t x : {21, 22, 24, 25, 27, 28}) {
        EXPECT_NE(b.at(x, 9), 0) << x;
        EXPECT_EQ(b.at(x, 5), 0) << x;
    }
}

TEST_F(HtmlFixture, ShrinkToFitDrawsTheRunSmaller) {
    Block wide(64, 20), shrunk(64, 20);
    ScreenRect clip{0, 0, 30, 20};
    // Six letters need 42 pixels and flag 0x8 forbids wrapping. The fifth letter's ink starts at
    // column 29, the last column inside the clip.
    HTMLDocument plain(u"abcdef", 0x8, 0x7FFF);
    plain.Render(wide.px.data(), wide.w, wide.h, &clip, 0, -1, -1, false);
    EXPECT_EQ(wide.RightmostInk(), 29) << "clipped at the right";
    HTMLDocument fit(u"<BIG>abcdef</BIG>", 0x8 | 0x100, 0x7FFF);
    fit.Render(shrunk.px.data(), shrunk.w, shrunk.h, &clip, 0, -1, -1, false);
    // The sixth small letter starts at 5 * 3 = 15 and its ink sits one column in, at 16. The BIG
    // style does not stop the run from being reduced this far.
    EXPECT_EQ(shrunk.RightmostInk(), 16) << "six letters of the small font, advance 3";
}

TEST_F(HtmlFixture, SelectionAndCaretInvertCells) {
    HTMLDocument doc(u"abc", 0, 0x1F);
    Block caret(40, 20);
    // The two numbers before the last argument are the selection's start and end: -1 and -1 draw
    // none, equal values draw only a caret. Row 0 lies above the letters, so inverting its blank
    // pixel gives 0x7FFF.
    doc.Render(caret.px.data(), caret.w, caret.h, nullptr, 0, 0, 0, false);
    EXPECT_EQ(caret.at(0, 0), 0x7FFF) << "caret column at the first character";
    EXPECT_EQ(caret.at(1, 0), 0);
    Block sel(40, 20);
    // Start 2 and end 1 select character 1, whose cell covers columns 7 to 13 and rows 0 to 17.
    // The caret is drawn at index 2, column 14.
    doc.Render(sel.px.data(), sel.w, sel.h, nullptr, 0, 2, 1, false);
    EXPECT_EQ(sel.at(7, 0), 0x7FFF) << "the second character's cell, either order";
    EXPECT_EQ(sel.at(13, 17), 0x7FFF);
    EXPECT_EQ(sel.at(14, 0), 0x7FFF) << "the caret stays at the selection start";
    EXPECT_EQ(sel.at(15, 0), 0);
    Block end(40, 20);
    doc.Render(end.px.data(), end.w, end.h, nullptr, 0, 3, 3, false);
    EXPECT_EQ(end.at(21, 0), 0x7FFF) << "caret after the last character";
}

TEST_F(HtmlFixture, LinksAreFollowed) {
    HTMLDocument doc(
        u"<A HREF=\"#END\">go</A><BR><BR><BR><A NAME=\"end\">here</A> <A HREF=\"http://q.test/\">w</A> "
        u"<A HREF=\"g\" INT>i</A> <A HREF=\"?Topic12\">t</A> <A HREF=\"?ForceTopic7\">f</A> <A HREF=\"?Search\">s</A>",
        0, 5);
    Block b(300, 100);
    // Rendering comes first because the links' hit areas and firstY depend on the layout at this
    // block's width.
    doc.Render(b.px.data(), b.w, b.h, nullptr, 0, -1, -1, false);
    std::u16string address;
    // A "#" address is matched to a link's NAME without regard to case. The result is the target's
    // y, here three line breaks of 18 = 54, and the address stays empty because the jump is inside
    // the document.
    EXPECT_EQ(doc.FollowLinkAt(3, 3, address), doc.links[1]->firstY);
    EXPECT_EQ(doc.links[1]->firstY, 54);
    EXPECT_TRUE(address.empty());
    EXPECT_EQ(doc.FollowLinkAt(200, 90, address), -1) << "no link there";

    // Follows a link through the top left corner of its first hit area. In the results, 0 means an
    // outside address, 1 an internal one, both with the address filled in, and -1 leaves the
    // caller nothing to open, as for the help links.
    auto at = [&](int32_t link) {
        const ScreenRect& r = doc.links[size_t(link)]->hitAreas.at(0);
        return doc.FollowLinkAt(r.left, r.top, address);
    };
    EXPECT_EQ(at(2), 0);
    EXPECT_EQ(address, u"http://q.test/");
    EXPECT_TRUE(VisitedAddressHistory::Get().Contains(u"HTTP://Q.TEST/"));
    EXPECT_EQ(at(3), 1) << "internal";
    EXPECT_EQ(address, u"g");
    EXPECT_EQ(at(4), -1);
    EXPECT_EQ(at(5), -1);
    EXPECT_EQ(at(6), -1);
    // The help links reach the context help: each topic becomes the current help page, newest
    // first. No gump layer runs here, so the forced topic opens no window, and "?Search" has no
    // window to follow it.
    const auto& history = ContextHelpManager::History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, kHelpTopicPage);
    EXPECT_EQ(history[0].topic, 7);
    EXPECT_EQ(history[1].topic, 12);
    EXPECT_EQ(ContextHelpWindow, nullptr);

    // Visited links are drawn in the visited colour.
    HTMLDocument again(u"<A HREF=\"http://q.test/\">w</A>", 0, 5);
    Block v(40, 20);
    again.Render(v.px.data(), v.w, v.h, nullptr, 0, -1, -1, false);
    EXPECT_EQ(v.at(1, 2), 0x7C00);
}

TEST_F(HtmlFixture, VisitedHistoryIsARing) {
    auto& h = VisitedAddressHistory::Get();
    // Only seven different strings are added, yet every call moves the position on, so repeats
    // take slots too. After 1200 calls the position is 1199 % 500 = 199.
    for (int i = 0; i < 1200; ++i) h.Add(u"a" + std::u16string(size_t(i % 7), u'x'));
    EXPECT_EQ(h.current, 1199 % 500);
    EXPECT_TRUE(h.Contains(u"axxx"));
    EXPECT_FALSE(h.Contains(u"b"));
}

TEST_F(HtmlFixture, ExternalAddressesGoOnlyThroughTheBrowserService) {
    std::vector<std::vector<std::string>> launches;
    // The launcher is replaced by a recorder, so no browser starts. The lambda holds a reference
    // to launches, so it must be removed before that vector goes out of scope.
    qxp::SetProcessLauncher([&](const std::vector<std::string>& argv) {
        launches.push_back(argv);
        return true;
    });
    EXPECT_EQ(OpenHTMLLinkAddress(u"http://example.test/a"), 1);
    EXPECT_EQ(OpenHTMLLinkAddress(u"http://example.test/\u0101"), 0) << "non-ASCII is refused";
    // The low byte of U+012E is 0x2E, a full stop, so narrowing the characters before checking
    // them would turn this into an ordinary ASCII host name.
    EXPECT_EQ(OpenHTMLLinkAddress(u"http://ex\u012Eample.test/"), 0);
    EXPECT_EQ(OpenHTMLLinkAddress(u"file:///etc/passwd"), 0);
    EXPECT_EQ(OpenHTMLLinkAddress(u""), 0);
    qxp::SetProcessLauncher(nullptr);
    // One launch in total shows that the refused addresses returned 0 without starting anything.
    // The address is passed as its own argument, not as part of a command line string.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "http://example.test/a"}));
}

TEST_F(HtmlFixture, CaretQueriesMapPointsAndIndexes) {
    HTMLDocument doc(u"ab cd", 0, 5);
    // The rectangle is 36 pixels wide, so the text wraps after the space. Index 3 is then at x 10
    // and y 20 + 18 = 38, and index 5, the position after d, at 10 + 14 = 24.
    ScreenRect rect{10, 20, 46, 100};
    int32_t x = 0, y = 0;
    ASSERT_TRUE(doc.CharPosition(3, &x, &y, &rect, 0));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 38) << "cd wrapped to the second line";
    ASSERT_TRUE(doc.CharPosition(5, &x, &y, &rect, 0));
    EXPECT_EQ(x, 24);
    // The point is 8 pixels into the first line, inside the second cell (7 to 13), hence index 1.
    EXPECT_EQ(doc.CharIndexAt(18, 21, &rect, 0), 1);
    EXPECT_EQ(doc.CharIndexAt(11, 40, &rect, 0), 3);
    EXPECT_EQ(doc.CharIndexAt(11, 40 + 5, &rect, 5), 3) << "scroll moves the text up";
    EXPECT_EQ(doc.CharIndexAt(200, 200, &rect, 0), -1);
    // Five characters give positions 0 to 5, the last being the end of the text; 6 is refused.
    EXPECT_FALSE(doc.CharPosition(6, &x, &y, &rect, 0));
    EXPECT_EQ(doc.CharIndexAt(11, 21, nullptr, 0), -1);
    // Flag 0x2 makes the text read-only, and both caret queries then refuse even a valid point or
    // index.
    HTMLDocument readOnly(u"ab", 0x2, 5);
    EXPECT_EQ(readOnly.CharIndexAt(11, 21, &rect, 0), -1);
    EXPECT_FALSE(readOnly.CharPosition(0, &x, &y, &rect, 0));
}

// While the text service reads "^" colour codes (the item properties turn them on around their
// text), a code colours what follows it and its characters take no room; otherwise the same
// characters are ordinary text ('^' has no glyph here, the letters after it do).
TEST_F(HtmlFixture, ColourCodesColourTheTextOnlyWhileTheServiceReadsThem) {
    const char16_t* text = u"a^Mb^nc";
    int32_t w = 0, h = 0;
    HTMLDocument plain(text, 0, 5);
    plain.Measure(100, &w, &h, 0, 0, false);
    EXPECT_EQ(w, 35) << "five letters";
    // Held in an optional so that the document can be built while the codes are read and still be
    // used after the scope has ended.
    std::optional<HTMLDocument> coded;
    {
        const UnicodeColorCodesScope codes;
        EXPECT_TRUE(UnicodeColorCodes());
        coded.emplace(text, 0, 5);
        coded->Measure(100, &w, &h, 0, 0, false);
        EXPECT_EQ(w, 21) << "a, b and c: the codes take no room";
    }
    EXPECT_FALSE(UnicodeColorCodes()) << "the scope turns them off again";
    // Drawn later, the colours stay those the codes gave: a in the text colour, b red, c back.
    Block b(40, 20);
    coded->Render(b.px.data(), b.w, b.h, nullptr, 0, -1, -1, false);
    // The letters' ink covers columns 1 to 5, 8 to 12 and 15 to 19, so these three points fall in
    // a, b and c. The colours were fixed when the document was built, as the scope is already
    // closed here.
    EXPECT_EQ(b.at(3, 5), 5);
    EXPECT_EQ(b.at(10, 5), 0x7c00);
    EXPECT_EQ(b.at(17, 5), 5);
    EXPECT_EQ(b.RightmostInk(), 19);
    Block p(40, 20);
    plain.Render(p.px.data(), p.w, p.h, nullptr, 0, -1, -1, false);
    for (uint16_t v : p.px) EXPECT_TRUE(v == 0 || v == 5) << "no code read: one colour";
    // In the centre of a line the codes' characters do not shift the text either.
    Block centredCoded(60, 20), centredNone(60, 20);
    {
        const UnicodeColorCodesScope codes;
        HTMLDocument centred(u"<CENTER>a^Mb^nc</CENTER>", 0, 5);
        centred.Render(centredCoded.px.data(), centredCoded.w, centredCoded.h, nullptr, 0, -1, -1, false);
    }
    HTMLDocument none(u"<CENTER>abc</CENTER>", 0, 5);
    none.Render(centredNone.px.data(), centredNone.w, centredNone.h, nullptr, 0, -1, -1, false);
    for (size_t i = 0; i < centredNone.px.size(); ++i)
        ASSERT_EQ(centredCoded.px[i] != 0, centredNone.px[i] != 0) << "pixel " << i;
}

TEST_F(HtmlFixture, MeasureLaysOutWithoutDrawing) {
    HTMLDocument doc(u"ab cd", 0, 5);
    int32_t w = 0, h = 0;
    doc.Measure(100, &w, &h, 0, 0, false);
    EXPECT_EQ(w, 36);
    EXPECT_EQ(h, 18);
    doc.Measure(36, &w, &h, 0, 0, false);
    // The widest line is "ab" or "cd", 14 pixels each; counting the space at the break would give
    // 22.
    EXPECT_EQ(w, 14) << "the space at the break is not drawn";
    EXPECT_EQ(h, 36);
    // A closing tag at the top level ends the text at once, so there is nothing to lay out and the
    // height is 0, not one line.
    HTMLDocument empty(u"</X>", 0, 5);
    empty.Measure(100, &w, &h, 0, 0, false);
    EXPECT_EQ(h, 0);
}

}  // namespace
