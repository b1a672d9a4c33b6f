/*
 * Checks when CTextBuffer holds no text at all and when it holds an empty one, when it allocates,
 * and that its own content may be the source of a change. It grows to the needed length plus 64
 * and keeps its memory for shorter text, so the expected capacities depend on the calls before
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text_buffer.h"

namespace {

TEST(CTextBuffer, EmptyStatesAndAssignment) {
    CTextBuffer t;
    EXPECT_EQ(t.GetText(), nullptr);
    EXPECT_EQ(t.GetCapacity(), 0);
    t.assign(nullptr);
    EXPECT_EQ(t.GetText(), nullptr);
    t.assign("");
    ASSERT_NE(t.GetText(), nullptr);
    EXPECT_STREQ(t.GetText(), "");
    EXPECT_EQ(t.GetCapacity(), 64);

    CTextBuffer named("qx.cfg");
    EXPECT_STREQ(named.GetText(), "qx.cfg");
    EXPECT_EQ(named.GetLength(), 6);
    EXPECT_EQ(named.GetCapacity(), 6 + 64);
    EXPECT_EQ(CTextBuffer(nullptr).GetText(), nullptr);

    const char* before = named.GetText();
    named.assign(nullptr);
    EXPECT_EQ(named.GetText(), before);  // the allocation stays
    EXPECT_EQ(named.GetLength(), 0);
    named.assign(std::string(100, 'a').c_str());
    EXPECT_EQ(named.GetCapacity(), 164);
    named.assign("short");
    EXPECT_EQ(named.GetCapacity(), 164);
    EXPECT_STREQ(named.GetText(), "short");
    // The source lies inside the buffer that is written, so it must stay readable during the copy.
    named.assign(named.GetText() + 2);  // a piece of itself
    EXPECT_STREQ(named.GetText(), "ort");

    CTextBuffer copy(named);
    EXPECT_STREQ(copy.GetText(), "ort");
    EXPECT_NE(copy.GetText(), named.GetText());
    CTextBuffer none;
    copy = none;
    EXPECT_EQ(copy.GetText(), nullptr);
}

TEST(CTextBuffer, AppendGrowsByLengthPlus64) {
    CTextBuffer t("0123456789");
    EXPECT_EQ(t.GetCapacity(), 74);
    t.append(std::string(20, 'x').c_str());  // fits in place
    EXPECT_EQ(t.GetCapacity(), 74);
    CTextBuffer u;
    u.assign("");
    u.append("0123456789");
    EXPECT_EQ(u.GetCapacity(), 64);
    // 10 + 100 characters exceed 64, so the capacity becomes 110 + 64 = 174. Pointers taken
    // earlier may no longer be valid; the returned one is current.
    const char* text = u.append(std::string(100, 'y').c_str());
    EXPECT_EQ(u.GetCapacity(), 174);
    EXPECT_EQ(text, u.GetText());
    EXPECT_EQ(u.GetLength(), 110);

    CTextBuffer n;
    EXPECT_EQ(n.append(nullptr), nullptr);
    EXPECT_EQ(n.append(""), nullptr);
    n += "Desktop/";
    n += "common";
    n.appendInt(-7);
    // This value has no positive counterpart in 32 bits.
    n.appendInt(INT32_MIN);
    EXPECT_STREQ(n.GetText(), "Desktop/common-7-2147483648");
    n.append(n.GetText());  // appending itself
    EXPECT_STREQ(n.GetText(), "Desktop/common-7-2147483648Desktop/common-7-2147483648");
}

}  // namespace
