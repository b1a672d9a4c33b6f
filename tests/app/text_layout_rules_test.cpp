// The layout check's rules for a word broken by the wrap and for two lines that run together,
// on made-up lines: each flags the faults it names and lets pass what reads well.
#include <gtest/gtest.h>

#include <string>

#include "text_layout_check.h"

namespace {

struct WrapCase {
    const char16_t* line;
    const char16_t* paragraph;
    bool broken;
};

TEST(TextLayoutRules, AWrappedLineBreaksAWordOnlyWhereItsParagraphHadNoBreak) {
    const WrapCase cases[] = {
        {u"Feeblemin", u"Feeblemind", true},      // cut inside the only word
        {u"d", u"Feeblemind", false},             // the paragraph's last line
        {u"Magic", u"Magic Arrow", false},        // broken at the blank
        {u"Arrow", u"Magic Arrow", false},
        {u"Summ. Crea", u"Summ. Creature", true},
        {u"Summ.", u"Summ. Creature", false},
        {u"  rest", u"first rest", false},        // an indent before the rest
        {u"and/", u"and/or", false},              // a break after a mark reads as a break
        {u"12", u"123 gold", true},               // digits are a word too
        {u"Heal", u"", false},                    // a line drawn on its own
        {u"ab", u"ab abc", false},                // one place where the line ends at a blank
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(qxtest::BreaksAWord(c.line, c.paragraph), c.broken)
            << qxtest::Utf8(c.line) << " of " << qxtest::Utf8(c.paragraph);
}

struct SideCase {
    ScreenRect a;
    const char16_t* first;
    ScreenRect b;
    const char16_t* second;
    bool together;
};

TEST(TextLayoutRules, TwoLinesRunTogetherWhereAWordMeetsAWordWithLessThanABlankBetween) {
    const SideCase cases[] = {
        {{40, 30, 77, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", true},     // 3 pixels apart
        {{80, 30, 116, 40}, u"Kick", {40, 30, 77, 40}, u"Tell", true},     // either order
        {{40, 30, 71, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", false},    // 9 pixels apart
        {{40, 30, 76, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", false},    // a blank's width
        {{10, 10, 34, 22}, u"500", {35, 10, 43, 22}, u"_", false},         // a field's caret
        {{10, 10, 34, 22}, u"Name:", {35, 10, 70, 22}, u"Odo", false},     // a label's colon
        {{40, 30, 77, 40}, u"Tell", {78, 45, 116, 55}, u"Kick", false},    // rows apart
        {{40, 30, 77, 40}, u"Tell", {78, 33, 116, 43}, u"Kick", true},     // most rows shared
    };
    for (const SideCase& c : cases)
        EXPECT_EQ(qxtest::RunTogether(c.a, c.first, c.b, c.second), c.together)
            << qxtest::Utf8(c.first) << " beside " << qxtest::Utf8(c.second);
}

}  // namespace
