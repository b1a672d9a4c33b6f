/*
 * Checks CWideString, a string of 16-bit units that may have a text, an empty text or no buffer at
 * all; the last two both count as empty and compare equal. The tests build strings, change them in
 * place and compare the units, the length and the capacity. Null pointers and parts of the string
 * itself are used as sources throughout, since both must work without losing the text or touching
 * a missing buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/wide_string.h"

namespace {

using std::u16string;

// A u16string cannot be built from a null pointer, so a missing buffer gets a text of its own and
// is not mistaken for an empty string.
u16string Text(const CWideString& s) { return s.GetText() ? u16string(s.GetText()) : u16string(u"<null>"); }

TEST(CWideString, ConstructionStates) {
    CWideString empty;
    ASSERT_NE(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    // The capacity counts the terminating zero, so even an empty string owns one unit.
    EXPECT_EQ(empty.GetCapacity(), 1);
    EXPECT_TRUE(empty.isEmpty());

    CWideString none(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(none.GetText(), nullptr);
    EXPECT_TRUE(none.isEmpty());
    CWideString noneCopy(none);
    EXPECT_EQ(noneCopy.GetText(), nullptr);

    // 0xE9 is negative where char is signed, yet it has to become 0x00E9 and not 0xFFE9.
    CWideString narrow("\xE9t\xE9");
    EXPECT_EQ(Text(narrow), u"\u00e9t\u00e9");
    EXPECT_EQ(narrow.GetLength(), 3);
    EXPECT_EQ(CWideString(static_cast<const char*>(nullptr)).GetText(), nullptr);

    CWideString wide(u"abc");
    CWideString copy(wide);
    EXPECT_EQ(Text(copy), u"abc");
    // Each string has its own buffer, so changing one leaves the other alone.
    EXPECT_NE(copy.GetText(), wide.GetText());
}

TEST(CWideString, AssignWidensUnsignedAndNullEmpties) {
    CWideString s(u"old text");
    s.assign("\xE9\xFF");
    EXPECT_EQ(Text(s), u"\u00e9\u00ff");  // like the constructor, not 0xFFE9

    const char16_t* before = s.GetText();
    s.assign(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(s.GetText(), before);  // buffer kept
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.isEmpty());

    // A string without buffer: assigning null must not write through the null buffer.
    CWideString none(static_cast<const char16_t*>(nullptr));
    none.assign(static_cast<const char16_t*>(nullptr));
    none.assign(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetText(), nullptr);
    none.assign(CWideString(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(none.GetLength(), 0);
    none.assign(u"now");
    EXPECT_EQ(Text(none), u"now");

    // Growth allocates an exact fit plus the grow step of one.
    CWideString g;
    g.assign(u"hello");
    EXPECT_EQ(g.GetCapacity(), 6);
    g.assign(u"hi");
    EXPECT_EQ(g.GetCapacity(), 6);  // written in place

    // Assigning a piece of itself.
    CWideString self(u"abcdef");
    // The source starts two units into the same buffer, so it must not be released or overwritten
    // before it is copied.
    self.assign(self.GetText() + 2);
    EXPECT_EQ(Text(self), u"cdef");
    CWideString& alias = self;
    // Assigning a string to itself must not free the text it is about to copy.
    self = alias;
    EXPECT_EQ(Text(self), u"cdef");
}

TEST(CWideString, AppendPrependAndConcatenation) {
    CWideString s(u"ab");
    s.append(u"cd");
    s += CWideString(u"ef");
    s.append(static_cast<const char16_t*>(nullptr));
    s += u"";
    s.appendInt(-7);
    s.appendInt(INT32_MIN);
    s.appendChar(u'!');
    EXPECT_EQ(Text(s), u"abcdef-7-2147483648!");
    // 6 letters, 2 units for -7, 11 for the smallest integer and 1 for the exclamation mark make
    // 20.
    EXPECT_EQ(s.GetLength(), 20);
    // The append overwrites the terminating zero of its own source, so the length to copy has to
    // be known before the copy starts.
    s.append(s.GetText());  // appending itself
    EXPECT_EQ(Text(s), u"abcdef-7-2147483648!abcdef-7-2147483648!");

    CWideString none(static_cast<const char16_t*>(nullptr));
    none.appendChar(u'x');
    EXPECT_EQ(Text(none), u"x");
    // One unit for the letter and one for the terminating zero, although there was no buffer
    // before.
    EXPECT_EQ(none.GetCapacity(), 2);

    CWideString tail(u"world");
    tail.prepend(CWideString(u"hello "));
    EXPECT_EQ(Text(tail), u"hello world");
    tail.prepend(CWideString(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(Text(tail), u"hello world");

    // Each concatenation is a string of its own: an earlier result stays as it was.
    CWideString a(u"a"), b(u"b"), c(u"c");
    CWideString ab = a + b;
    CWideString bc = b + c;
    // Binding the temporary to a const reference keeps it alive to the end of the test.
    const CWideString& ref = a + c;
    EXPECT_EQ(Text(ab), u"ab");
    EXPECT_EQ(Text(bc), u"bc");
    EXPECT_EQ(Text(ref), u"ac");
    EXPECT_EQ(Text(ab + bc + a), u"abbca");
}

TEST(CWideString, EqualityIgnoresOnlyAsciiCase) {
    EXPECT_TRUE(CWideString(u"ABC") == CWideString(u"abc"));
    EXPECT_FALSE(CWideString(u"ABC") != CWideString(u"abc"));
    EXPECT_FALSE(CWideString(u"\u00c4") == CWideString(u"\u00e4"));
    EXPECT_FALSE(CWideString(u"ab") == CWideString(u"abc"));
    EXPECT_TRUE(CWideString() == CWideString(static_cast<const char16_t*>(nullptr)));
}

TEST(CWideString, PrefixTests) {
    // The two questions run in opposite directions: isPrefixOf asks whether the argument begins
    // with the string, startsWith whether the string begins with the argument. With "ab" and "abc"
    // only the first is true; equal texts satisfy both.
    struct Case {
        const char16_t* s;
        const char* text;
        bool prefixOf;
        bool startsWith;
    } cases[] = {
        {u"ab", "abc", true, false},       {u"abc", "ab", false, true}, {u"abc", "abc", true, true},
        {u"", "abc", true, false},         {u"", "", true, true},       {u"Ab", "abc", false, false},
        {u"\u00e9", "\xE9x", true, false},  // bytes compare unsigned, like construction
    };
    for (const auto& c : cases) {
        CWideString s(c.s);
        EXPECT_EQ(s.isPrefixOf(c.text), c.prefixOf) << c.text;
        EXPECT_EQ(s.startsWith(c.text), c.startsWith) << c.text;
    }
    CWideString none(static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(none.isPrefixOf("a"));
    // An empty string starts with the empty text, as the table shows, but a string without a
    // buffer does not.
    EXPECT_FALSE(none.startsWith(""));
    EXPECT_FALSE(CWideString(u"a").isPrefixOf(nullptr));
}

TEST(CWideString, IndexingCaseAndParsing) {
    CWideString s(u"key=value");
    EXPECT_EQ(*s.at(0), u'k');
    EXPECT_EQ(*s.at(8), u'e');
    // The text has nine characters, so index 9 is its terminating zero. For -1 and for a missing
    // buffer the result also points to a zero, so it can be read without a null test.
    EXPECT_EQ(*s.at(9), 0);
    EXPECT_EQ(*s.at(-1), 0);
    EXPECT_EQ(*CWideString(static_cast<const char16_t*>(nullptr)).at(0), 0);

    CWideString out(u"junk");
    s.tailAfter(out, u'=');
    EXPECT_EQ(Text(out), u"value");
    // When the separator is missing the target is emptied and does not keep "value" from the call
    // before.
    s.tailAfter(out, u'#');
    EXPECT_EQ(Text(out), u"");
    CWideString(static_cast<const char16_t*>(nullptr)).tailAfter(out, u'=');
    EXPECT_EQ(Text(out), u"");
    // Source and target are the same string here, so the tail is moved within one buffer.
    s.tailAfter(s, u'=');
    EXPECT_EQ(Text(s), u"value");

    CWideString words(u"hello big \u00e9world  x");
    words.capitalizeWords();
    EXPECT_EQ(Text(words), u"Hello Big \u00e9world  X");
    words.toUpper();
    EXPECT_EQ(Text(words), u"HELLO BIG \u00e9WORLD  X");
    words.toLower();
    EXPECT_EQ(Text(words), u"hello big \u00e9world  x");

    // A missing number counts as 0 and the closing bracket is optional. In "[a-1]" the first
    // number is the unit minus '0', 97 - 48 = 49.
    struct Range {
        const char16_t* text;
        int32_t first;
        int32_t second;
    } ranges[] = {
        {u"skill [12-34]", 12, 34}, {u"[5-]", 5, 0}, {u"[7", 7, 0}, {u"none", 0, 0}, {u"[1-2", 1, 2}, {u"[a-1]", 49, 1},
    };
    for (const auto& r : ranges) {
        // No expected pair holds -1, so both numbers have to be written even for a text without a
        // range.
        int32_t first = -1, second = -1;
        CWideString(r.text).parseRange(first, second);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(second, r.second);
    }

    CWideString trail(u"abc:");
    EXPECT_TRUE(trail.removeTrailing(u':'));
    EXPECT_FALSE(trail.removeTrailing(u':'));
    EXPECT_EQ(Text(trail), u"abc");
    EXPECT_EQ(trail.GetLength(), 3);
    CWideString blank;
    // An empty string has only its terminating zero, which must not be taken for a trailing
    // character.
    EXPECT_FALSE(blank.removeTrailing(0));
}

}  // namespace
