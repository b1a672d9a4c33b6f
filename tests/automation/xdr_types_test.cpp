// The typed argument values: what each kind reads, how many bytes it takes, and what is
// refused (marking the buffer short instead of ending the process).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/xdr_buffer.h"
#include "core/xdr_types.h"

namespace {

// Checks how typed argument holders decode a request: a big-endian kind word, then the value. Kind
// 0 carries one big-endian word, kind 2 the raw little-endian bytes padded to a multiple of four,
// and text has a length word, its bytes and padding. This helper turns literal bytes into a
// buffer, PopObject lets a holder consume its share, and the tests then look at the value, the
// short mark and the bytes left over. Arguments follow one another without separators, so a wrong
// byte count would shift all later ones.
CXDRBuffer Request(const std::vector<uint8_t>& bytes) {
    CXDRBuffer b;
    b.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return b;
}

// Every case ends with a marker word 0x5a5a5a5a after the value, so a holder that takes too
// many or too few bytes shows in what is left.
const std::vector<uint8_t> kMarker = {0x5a, 0x5a, 0x5a, 0x5a};

// One accepted request for a value type T. The marker is not part of the request; RunCases appends
// it.
template <class T>
struct ValueCase {
    const char* name;
    std::vector<uint8_t> request;  // kind word and value
    T expected;
};

template <class T>
void RunCases(const std::vector<ValueCase<T>>& cases) {
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.request;
        bytes.insert(bytes.end(), kMarker.begin(), kMarker.end());
        CXDRBuffer b = Request(bytes);
        XDRValue<T> v;
        b.PopObject(&v);
        EXPECT_FALSE(b.Short()) << c.name;
        // Comparing raw memory lets one template serve integers and structs without an operator==.
        // It covers the whole of T, so fields the request did not supply must be zero as well. A T
        // with padding between its fields would not suit this check.
        EXPECT_EQ(0, std::memcmp(&v.value, &c.expected, sizeof(T))) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength()), kMarker) << c.name;
    }
}

TEST(XdrTypes, IntegerKindsReadTheWordOrTheRawBytes) {
    RunCases<int32_t>({
        {"kind 0", {0, 0, 0, 0, 0, 0, 0, 5}, 5},
        {"kind 0 negative", {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xfe}, -2},
        {"kind 2 little-endian", {0, 0, 0, 2, 5, 0, 0, 0}, 5},
    });
    // The top bit is set to show that unsigned values pass through unchanged. Both requests give
    // 0x80000001, with the byte order reversed between kind 0 and kind 2.
    RunCases<uint32_t>({
        {"kind 0", {0, 0, 0, 0, 0x80, 0, 0, 1}, 0x80000001u},
        {"kind 2", {0, 0, 0, 2, 1, 0, 0, 0x80}, 0x80000001u},
    });
}

TEST(XdrTypes, NarrowValuesKeepTheLowPartAndSkipTheirPadding) {
    // A narrow value still takes a full four bytes after the kind word. In kind 0 the word is cut
    // down, so 0x12345678 yields 0x78; in kind 2 the value is the first byte and the other three
    // are skipped.
    RunCases<uint8_t>({
        {"kind 0 word 1", {0, 0, 0, 0, 0, 0, 0, 1}, 1},
        {"kind 0 keeps the low byte", {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}, 0x78},
        {"kind 2 byte and padding", {0, 0, 0, 2, 1, 0, 0, 0}, 1},
    });
    RunCases<uint16_t>({
        {"kind 0", {0, 0, 0, 0, 0, 0, 0x12, 0x34}, 0x1234},
        {"kind 0 keeps the low half", {0, 0, 0, 0, 0xab, 0xcd, 0x12, 0x34}, 0x1234},
        {"kind 2 little-endian and padding", {0, 0, 0, 2, 0x34, 0x12, 0, 0}, 0x1234},
    });
}

TEST(XdrTypes, LocationAndRectangle) {
    // In kind 0 the decoded word is laid over the start of the struct. Bytes 00 02 00 01 make
    // 0x00020001, stored in memory as 01 00 02 00, which reads as x = 1 and y = 2, while z stays
    // 0. Kind 2 carries all 6 bytes plus 2 of padding.
    RunCases<HiveLocation>({
        {"kind 2 takes eight bytes", {0, 0, 0, 2, 1, 0, 2, 0, 3, 0, 0, 0}, HiveLocation{1, 2, 3}},
        {"kind 0 fills the first four bytes", {0, 0, 0, 0, 0, 2, 0, 1}, HiveLocation{1, 2, 0}},
    });
    RunCases<HiveRect>({
        {"kind 2 takes sixteen bytes",
         {0, 0, 0, 2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0},
         HiveRect{1, 2, 3, 4}},
        {"kind 0 fills x only", {0, 0, 0, 0, 0, 0, 0, 9}, HiveRect{9, 0, 0, 0}},
    });
}

TEST(XdrTypes, RefusedKindsMarkTheBufferShort) {
    // Refusals have two causes: a kind other than 0 or 2, even when a full value follows, and a
    // request that ends before the value is complete. Both leave the same short mark, so a caller
    // needs just one check.
    const struct {
        const char* name;
        std::vector<uint8_t> request;
    } cases[] = {
        {"a text for a number", {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0}},
        {"kind 3", {0, 0, 0, 3, 0, 0, 0, 1}},
        {"negative kind", {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1}},
        {"value missing", {0, 0, 0, 0}},
        {"raw bytes cut short", {0, 0, 0, 2, 1, 0}},
        {"nothing at all", {}},
    };
    for (const auto& c : cases) {
        CXDRBuffer b = Request(c.request);
        XDRInt v;
        b.PopObject(&v);
        EXPECT_TRUE(b.Short()) << c.name;
    }
}

TEST(XdrTypes, TextTakesLengthBytesAndPadding) {
    const struct {
        const char* name;
        std::vector<uint8_t> request;
        std::string expected;
    } cases[] = {
        {"three bytes and one padding", {0, 0, 0, 1, 0, 0, 0, 3, 'a', 'b', 'c', 0}, "abc"},
        {"empty text takes the length only", {0, 0, 0, 1, 0, 0, 0, 0}, ""},
        {"four bytes, no padding", {0, 0, 0, 1, 0, 0, 0, 4, 'w', 'x', 'y', 'z'}, "wxyz"},
        {"kind is not looked at", {0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 0, 0}, "hi"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.request;
        bytes.insert(bytes.end(), kMarker.begin(), kMarker.end());
        CXDRBuffer b = Request(bytes);
        XDRText t;
        b.PopObject(&t);
        EXPECT_FALSE(b.Short()) << c.name;
        // Stops the test here, because building a std::string from a null pointer is undefined.
        ASSERT_NE(t.text, nullptr) << c.name;
        EXPECT_EQ(std::string(t.text), c.expected) << c.name;
        // The length counts text bytes only, without prefix or padding: "abc" takes 8 bytes after
        // the kind word but reports 3.
        EXPECT_EQ(t.length, c.expected.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength()), kMarker) << c.name;
    }
}

TEST(XdrTypes, TextRoundTripsWithPushString) {
    // The lengths cover the padding cases: 0 and 4 need none, 1 needs three bytes, and "fivee"
    // with 5 also needs three. A buffer left empty shows that reader and writer agree on the
    // padding.
    for (const char* text : {"", "x", "four", "fivee", "a longer text of some size"}) {
        CXDRBuffer b;
        b.PushInt(kHiveArgText).PushString(text);
        XDRText t;
        b.PopObject(&t);
        ASSERT_NE(t.text, nullptr);
        EXPECT_STREQ(t.text, text);
        EXPECT_EQ(b.GetLength(), 0);
    }
}

TEST(XdrTypes, BadTextsAreRefused) {
    // One more than the longest accepted text. It is written out by hand as a big-endian word
    // below, highest byte first, so the case follows the constant if that changes.
    const uint32_t tooLong = kHiveMaxTextLength + 1;
    const struct {
        const char* name;
        std::vector<uint8_t> request;
    } cases[] = {
        {"null text", {0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff}},
        {"negative length", {0, 0, 0, 1, 0x80, 0, 0, 0}},
        {"longer than the cap",
         {0, 0, 0, 1, static_cast<uint8_t>(tooLong >> 24), static_cast<uint8_t>(tooLong >> 16),
          static_cast<uint8_t>(tooLong >> 8), static_cast<uint8_t>(tooLong)}},
        {"longer than the request", {0, 0, 0, 1, 0, 0, 0, 9, 'a', 'b'}},
        {"length missing", {0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        CXDRBuffer b = Request(c.request);
        XDRText t;
        b.PopObject(&t);
        EXPECT_TRUE(b.Short()) << c.name;
        // A refused text leaves the pointer null, so callers must test it or the short mark before
        // using the text.
        EXPECT_EQ(t.text, nullptr) << c.name;
    }
}

TEST(XdrTypes, TextAtTheCapIsTaken) {
    CXDRBuffer b;
    // The cap is inclusive: a text of exactly kHiveMaxTextLength bytes is still accepted.
    std::string text(kHiveMaxTextLength, 'q');
    b.PushInt(kHiveArgText).PushString(text.c_str());
    XDRText t;
    b.PopObject(&t);
    EXPECT_FALSE(b.Short());
    EXPECT_EQ(t.length, kHiveMaxTextLength);
}

TEST(XdrTypes, SizesOfTheHolders) {
    // Size is the unpadded size of the value, not what it takes in a request: a byte reports 1 but
    // occupies 4 there, and a location reports 6 but occupies 8.
    EXPECT_EQ(XDRByte().Size(), 1);
    EXPECT_EQ(XDRWord().Size(), 2);
    EXPECT_EQ(XDRInt().Size(), 4);
    EXPECT_EQ(XDRUint().Size(), 4);
    EXPECT_EQ(XDRLocation().Size(), 6);
    EXPECT_EQ(XDRRect().Size(), 16);
    EXPECT_EQ(XDRText().Size(), 4);
}

}  // namespace
