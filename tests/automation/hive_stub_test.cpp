// The request and reply rules every stub shares, through stubs written with the framework
// for the test: target checks, the property and call shapes of each mode, refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"

namespace {

// A request, word by word (or raw bytes in between).
struct Req {
    // A stub reads its request from this buffer and leaves its reply in the same one, so a Req
    // serves for one call; the tests build a new one for each request.
    CXDRBuffer b;
    Req& W(int32_t w) {
        b.PushInt(w);
        return *this;
    }
    // An argument travels as a kind word followed by its value, while the mode, L and the target
    // are bare words written with W. Int(21) therefore adds two words, the kind and 21.
    Req& Int(int32_t v) { return W(kHiveArgInteger).W(v); }
    Req& Text(const char* t) {
        b.PushInt(kHiveArgText).PushString(t);
        return *this;
    }
    // Adds bytes with no kind, length or padding of its own, so a test can write malformed or
    // cut-off requests; the caller must supply any padding.
    Req& Raw(std::vector<uint8_t> bytes) {
        b.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return *this;
    }
};

// Builds both requests and expected replies: big-endian words first, then the tail exactly as
// given. Calls nest by passing one result as the tail of another, which is how words can follow
// raw text bytes.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words, std::vector<uint8_t> tail = {}) {
    CXDRBuffer b;
    for (int32_t w : words) b.PushInt(w);
    std::vector<uint8_t> out(b.GetData(), b.GetData() + b.GetLength());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Runs the stub and copies out what it left in the buffer. The copy does not consume the buffer,
// so a test may still pop the reply words from r.b afterwards.
std::vector<uint8_t> Reply(HiveStub stub, Req& r) {
    stub(&r.b);
    return {r.b.GetData(), r.b.GetData() + r.b.GetLength()};
}

// The test's own stubs, one of each shape.
int32_t gCalls = 0;
// The last integer and text a stub body received. They let a test tell a correctly decoded
// argument from a call that merely succeeded.
int32_t gLastArg = 0;
std::string gLastText;

// Forgetting itself in the destructor is what makes a deleted Thing's handle go stale; without it
// the registry would still resolve to freed memory.
struct Thing {
    virtual ~Thing() { HiveHandles::Forget(this); }
    int32_t value = 5;
};
struct SpecialThing : Thing {};

// With no target type named, the operation is global and accepts only target 0. The count is
// raised inside the body, so a refused request leaves gCalls unchanged.
void PropInt(CXDRBuffer* b) {
    HiveProperty<int32_t>(b, [] {
        ++gCalls;
        return 5;
    });
}
void CallTrue(CXDRBuffer* b) {
    HiveCall<uint8_t>(b, [] {
        ++gCalls;
        return static_cast<uint8_t>(1);
    });
}
// The doubled result shows that the argument went in and the result came out: 21 must be answered
// with 42.
void CallInt(CXDRBuffer* b) {
    HiveCall<int32_t, HiveGlobal, int32_t>(b, [](int32_t v) {
        ++gCalls;
        gLastArg = v;
        return v * 2;
    });
}
// The types after HiveGlobal give the order of the arguments in the request, here text and then
// integer. The body assigns t to a std::string without a null check, so it relies on null text
// being refused beforehand.
void VoidText(CXDRBuffer* b) {
    HiveVoid<HiveGlobal, const char*, int32_t>(b, [](const char* t, int32_t v) {
        ++gCalls;
        gLastText = t;
        gLastArg = v;
    });
}
void ThingValue(CXDRBuffer* b) {
    HiveProperty<int32_t, HiveRef<Thing, HiveHandleKind::Object>>(b, [](Thing& t) {
        ++gCalls;
        return t.value;
    });
}
// The third parameter names the type the pointer was registered as. The handle is resolved as a
// Thing first and must then prove to be a SpecialThing, so a plain Thing is refused.
void SpecialValue(CXDRBuffer* b) {
    HiveProperty<int32_t, HiveRef<SpecialThing, HiveHandleKind::Object, Thing>>(b, [](SpecialThing& t) {
        ++gCalls;
        return t.value;
    });
}
// The optional reference lets handle 0 through as a null pointer, answered here with -1. A handle
// that is not 0 must still resolve, or the body does not run.
void ThingArg(CXDRBuffer* b) {
    HiveCall<int32_t, HiveGlobal, HiveOptRef<Thing, HiveHandleKind::Object>>(b, [](Thing* t) {
        ++gCalls;
        return t ? t->value : -1;
    });
}
void PropText(CXDRBuffer* b) {
    HiveProperty<HiveTextResult>(b, [] {
        ++gCalls;
        return "hello";
    });
}
// Returns a temporary string where PropText returns a literal, so a mode 0 handle to this text has
// to name a copy that outlives the body.
void CallText(CXDRBuffer* b) {
    HiveCall<HiveTextResult>(b, [] {
        ++gCalls;
        return std::string("hello");
    });
}
void NullText(CXDRBuffer* b) {
    HiveProperty<HiveTextResult>(b, [] { return static_cast<const char*>(nullptr); });
}
void PropLocation(CXDRBuffer* b) {
    HiveProperty<HiveLocation>(b, [] { return HiveLocation{3, 2, 0xfffe}; });
}
void CallRect(CXDRBuffer* b) {
    HiveCall<HiveRect>(b, [] { return HiveRect{7, 8, 9, 10}; });
}
// The top bit of 0xfffe is set, so a sign-extended reply would read -2 instead of 65534.
void PropWord(CXDRBuffer* b) {
    HiveProperty<uint16_t>(b, [] { return static_cast<uint16_t>(0xfffe); });
}
void NewBlock(CXDRBuffer* b) {
    HiveCall<HiveBlockResult, HiveGlobal, uint32_t>(
        b, [](uint32_t n) { return HiveBlockResult{HiveBlocks::Allocate(n)}; });
}
void FillBlock(CXDRBuffer* b) {
    HiveVoid<HiveGlobal, HiveBlockArg<8>>(b, [](HiveBlock block) {
        ++gCalls;
        for (uint32_t i = 0; i < block.size; ++i) block.data[i] = static_cast<uint8_t>(i + 1);
    });
}

class HiveStubTest : public ::testing::Test {
protected:
    // The counters and both registries are shared by the whole process, so anything left by one
    // test would be seen by the next.
    void SetUp() override {
        gCalls = 0;
        gLastArg = 0;
        gLastText.clear();
        HiveBlocks::Reset();
        HiveHandles::Reset();
    }
    void TearDown() override {
        HiveBlocks::Reset();
        HiveHandles::Reset();
    }
};

// A performed property in mode 0 answers 1, 1, 0, the mode and the value; a refusal is just 1, 1,
// 1. The call count proves that the target is checked before the body runs.
TEST_F(HiveStubTest, GlobalPropertyChecksItsTarget) {
    const struct {
        const char* name;
        int32_t target;
        std::vector<uint8_t> reply;
        int32_t calls;
    } cases[] = {
        {"target 0", 0, Words({1, 1, 0, 0, 5}), 1},
        {"target 7", 7, Words({1, 1, 1}), 0},
        {"target -1", -1, Words({1, 1, 1}), 0},
    };
    for (const auto& c : cases) {
        gCalls = 0;
        Req r;
        r.W(0).W(c.target);
        EXPECT_EQ(Reply(&PropInt, r), c.reply) << c.name;
        EXPECT_EQ(gCalls, c.calls) << c.name;
    }
}

TEST_F(HiveStubTest, ObjectOperationsNeedALiveObjectOfTheirKind) {
    auto* thing = new Thing;
    auto* special = new SpecialThing;
    const uint32_t hThing = HiveHandles::Of(thing, HiveHandleKind::Object);
    // Registered through Thing* because SpecialValue looks the handle up as a Thing; the
    // registered pointer must have exactly that type.
    const uint32_t hSpecial = HiveHandles::Of(static_cast<Thing*>(special), HiveHandleKind::Object);
    // The same object under a second kind gets a separate handle, which ThingValue must refuse
    // although the object is alive.
    const uint32_t asGump = HiveHandles::Of(thing, HiveHandleKind::Gump);
    auto* gone = new Thing;
    const uint32_t hGone = HiveHandles::Of(gone, HiveHandleKind::Object);
    delete gone;

    const struct {
        const char* name;
        HiveStub stub;
        uint32_t target;
        std::vector<uint8_t> reply;
    } cases[] = {
        {"live object", &ThingValue, hThing, Words({1, 1, 0, 0, 5})},
        {"target 0", &ThingValue, 0, Words({1, 1, 1})},
        {"deleted object", &ThingValue, hGone, Words({1, 1, 1})},
        {"handle of another kind", &ThingValue, asGump, Words({1, 1, 1})},
        {"made-up handle", &ThingValue, 0x12345678, Words({1, 1, 1})},
        {"derived class wanted, derived given", &SpecialValue, hSpecial, Words({1, 1, 0, 0, 5})},
        {"derived class wanted, base given", &SpecialValue, hThing, Words({1, 1, 1})},
    };
    for (const auto& c : cases) {
        Req r;
        r.W(0).W(static_cast<int32_t>(c.target));
        EXPECT_EQ(Reply(c.stub, r), c.reply) << c.name;
    }
    delete thing;
    delete special;
}

TEST_F(HiveStubTest, HandleArgumentsAreCheckedToo) {
    auto* thing = new Thing;
    thing->value = 42;
    const uint32_t h = HiveHandles::Of(thing, HiveHandleKind::Object);
    // Adding 0x01000000 in the stale case keeps the low 20 bits, the slot, so that handle still
    // points at the occupied slot and must be refused because of its upper bits.
    const struct {
        const char* name;
        int32_t handle;
        std::vector<uint8_t> reply;
    } cases[] = {
        {"live", static_cast<int32_t>(h), Words({1, 1, 0, 0, 42})},
        {"0 where null is allowed", 0, Words({1, 1, 0, 0, -1})},
        {"stale", static_cast<int32_t>(h + 0x01000000), Words({1, 1, 1})},
    };
    for (const auto& c : cases) {
        Req r;
        r.W(0).W(0).Int(c.handle);
        EXPECT_EQ(Reply(&ThingArg, r), c.reply) << c.name;
    }
    delete thing;
}

// Mode 2 puts L between the mode and the target, with 0 meaning no L. Raw results are
// little-endian and padded to four bytes: a property sends the bytes alone, a call puts their size
// first. The one-byte result of CallTrue thus becomes size 1 and the bytes 1, 0, 0, 0.
TEST_F(HiveStubTest, ModesOfAPropertyAndOfACall) {
    const struct {
        const char* name;
        HiveStub stub;
        std::vector<int32_t> header;  // mode [, L], target
        std::vector<uint8_t> reply;
    } cases[] = {
        {"property, mode 2 without L: raw bytes only", &PropInt, {2, 0, 0}, Words({1, 1, 0, 2}, {5, 0, 0, 0})},
        {"call, mode 2 without L: size then raw bytes", &CallTrue, {2, 0, 0}, Words({1, 1, 0, 2, 1}, {1, 0, 0, 0})},
        {"call, mode 0", &CallTrue, {0, 0}, Words({1, 1, 0, 0, 1})},
        {"mode 3 performs and gives nothing", &PropInt, {3, 0}, Words({1, 1, 0, 3})},
        {"mode -5 performs and gives nothing", &CallTrue, {-5, 0}, Words({1, 1, 0, -5})},
        {"mode 1 for a number is refused", &PropInt, {1, 0}, Words({1, 1, 1})},
        {"mode 2 with L for a number is refused", &CallTrue, {2, 4, 0}, Words({1, 1, 1})},
        {"location, mode 0: x + 65536 y", &PropLocation, {0, 0}, Words({1, 1, 0, 0, 3 + 65536 * 2})},
        {"location, mode 2: six bytes and padding",
         &PropLocation,
         {2, 0, 0},
         Words({1, 1, 0, 2}, {3, 0, 2, 0, 0xfe, 0xff, 0, 0})},
        {"rectangle, mode 0: x", &CallRect, {0, 0}, Words({1, 1, 0, 0, 7})},
        {"rectangle, call mode 2: size 16 and the bytes",
         &CallRect,
         {2, 0, 0},
         Words({1, 1, 0, 2, 16}, {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0})},
        {"word, mode 0 zero-extended", &PropWord, {0, 0}, Words({1, 1, 0, 0, 0xfffe})},
    };
    for (const auto& c : cases) {
        gCalls = 0;
        Req r;
        for (int32_t w : c.header) r.W(w);
        EXPECT_EQ(Reply(c.stub, r), c.reply) << c.name;
        // A refusal is three words, 12 bytes, and byte 11 is the low byte of the big-endian third
        // word. Performed operations in this table echo the mode too, so their replies are longer.
        const bool refused = c.reply.size() == 12 && c.reply[11] == 1;
        // These three stubs do not count their calls, so gCalls would stay 0 even when they
        // succeed.
        if (c.stub != &PropLocation && c.stub != &CallRect && c.stub != &PropWord) {
            EXPECT_EQ(gCalls, refused ? 0 : 1) << c.name;
        }
    }
}

// L may reach one past the text to include its terminator: "hello" allows up to 6, and 7 is
// refused rather than read past the end. Mode 1 sends the length 5 without the terminator, then
// pads to 8 bytes. A null text has the length -1 in mode 1 and the handle 0 in mode 0.
TEST_F(HiveStubTest, TextResultsByMode) {
    const std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    const struct {
        const char* name;
        HiveStub stub;
        std::vector<int32_t> header;
        std::vector<uint8_t> reply;
    } cases[] = {
        {"property, mode 1", &PropText, {1, 0}, Words({1, 1, 0, 1, 5}, {'h', 'e', 'l', 'l', 'o', 0, 0, 0})},
        {"call, mode 1", &CallText, {1, 0}, Words({1, 1, 0, 1, 5}, {'h', 'e', 'l', 'l', 'o', 0, 0, 0})},
        {"property, mode 2 with L 3: PushBytes", &PropText, {2, 3, 0}, Words({1, 1, 0, 2, 3}, {'h', 'e', 'l', 0})},
        {"call, mode 2 with L 3: L then PushBytes",
         &CallText,
         {2, 3, 0},
         Words({1, 1, 0, 2, 3, 3}, {'h', 'e', 'l', 0})},
        {"property, L takes the terminator",
         &PropText,
         {2, 6, 0},
         Words({1, 1, 0, 2, 6}, {'h', 'e', 'l', 'l', 'o', 0, 0, 0})},
        {"L beyond the text is refused", &PropText, {2, 7, 0}, Words({1, 1, 1})},
        {"L far beyond the text is refused", &CallText, {2, 0x7fffffff, 0}, Words({1, 1, 1})},
        {"null text, mode 1: -1", &NullText, {1, 0}, Words({1, 1, 0, 1, -1})},
        {"null text, mode 2 with L is refused", &NullText, {2, 1, 0}, Words({1, 1, 1})},
        {"null text, mode 0: 0", &NullText, {0, 0}, Words({1, 1, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        Req r;
        for (int32_t w : c.header) r.W(w);
        EXPECT_EQ(Reply(c.stub, r), c.reply) << c.name;
    }
}

TEST_F(HiveStubTest, ATextResultIsNamedByAHandleUntilTheNextOne) {
    Req first;
    first.W(0).W(0);
    PropText(&first.b);
    int32_t words[5] = {};
    // The reply is 1, 1, 0, the mode and the handle, so the handle is the fifth word popped.
    for (int32_t& w : words) first.b.PopInt(&w);
    const uint32_t handle = static_cast<uint32_t>(words[4]);
    const auto* kept = HiveHandles::As<std::string>(handle, HiveHandleKind::Text);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, "hello");
    Req second;
    second.W(0).W(0);
    // A different stub makes the second text, which shows that the kept text is shared by all of
    // them. The pointer in kept must not be used after this call.
    CallText(&second.b);
    EXPECT_EQ(HiveHandles::Resolve(handle, HiveHandleKind::Text), nullptr);
}

TEST_F(HiveStubTest, VoidOperationsTakeLAndAnswerThreeWords) {
    Req r;
    // L is 8 here although nothing is returned. If it were not consumed, 8 would be taken for the
    // target and the request refused. The reply has no mode word, unlike that of an operation with
    // a result.
    r.W(2).W(8).W(0).Text("say this").Int(17);
    EXPECT_EQ(Reply(&VoidText, r), Words({1, 1, 0}));
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gLastText, "say this");
    EXPECT_EQ(gLastArg, 17);
}

// Each request breaks off or goes wrong at a later point than a bare mode word, or is empty. The
// count must stay 0 even where the text was valid and only the integer failed, so all arguments
// are decoded before the body runs. The word 'x' << 24 stands for the padded bytes of a one-letter
// text.
TEST_F(HiveStubTest, ShortOrRefusedRequestsAnswerOneOneOne) {
    const struct {
        const char* name;
        std::vector<uint8_t> request;
    } cases[] = {
        {"empty", {}},
        {"mode only", Words({0})},
        {"mode 2 without L", Words({2})},
        {"no arguments", Words({0, 0})},
        {"text missing", Words({0, 0, kHiveArgText})},
        {"integer missing", Words({0, 0}, Words({kHiveArgText, 1}, {'x', 0, 0, 0}))},
        {"kind 1 into an integer",
         Words({0, 0}, Words({kHiveArgText, 1}, Words({'x' << 24, kHiveArgText, 1}, {'y', 0, 0, 0})))},
        {"unknown kind", Words({0, 0}, Words({kHiveArgText, 1}, Words({'x' << 24, 9, 5})))},
        {"null text", Words({0, 0, kHiveArgText, -1, kHiveArgInteger, 5})},
        {"cut inside the text", Words({0, 0, kHiveArgText, 8}, {'a', 'b'})},
    };
    for (const auto& c : cases) {
        gCalls = 0;
        Req r;
        r.Raw(c.request);
        EXPECT_EQ(Reply(&VoidText, r), Words({1, 1, 1})) << c.name;
        EXPECT_EQ(gCalls, 0) << c.name;
    }
    // And for an operation with a result.
    Req intoInt;
    // Text holding a digit is not converted to a number; the argument kind has to fit the
    // parameter.
    intoInt.W(0).W(0).Text("5");
    EXPECT_EQ(Reply(&CallInt, intoInt), Words({1, 1, 1}));
    EXPECT_EQ(gCalls, 0);
}

TEST_F(HiveStubTest, BytesBeyondTheArgumentsAreDropped) {
    Req r;
    // The words 99 and 98 must not show up behind the five reply words, although request and reply
    // share one buffer.
    r.W(0).W(0).Int(21).W(99).W(98);
    EXPECT_EQ(Reply(&CallInt, r), Words({1, 1, 0, 0, 42}));
    EXPECT_EQ(gLastArg, 21);
}

TEST_F(HiveStubTest, RawArgumentsAreLittleEndian) {
    Req r;
    // Raw bytes carry no length; the parameter type decides how many are taken. Here 5, 0, 0, 0 is
    // 5 and gives 10, whereas read big-endian it would be 83886080.
    r.W(0).W(0).W(kHiveArgBytes).Raw({5, 0, 0, 0});
    EXPECT_EQ(Reply(&CallInt, r), Words({1, 1, 0, 0, 10}));
}

TEST_F(HiveStubTest, BlockResultsAndArguments) {
    Req make;
    make.W(0).W(0).Int(8);
    const std::vector<uint8_t> made = Reply(&NewBlock, make);
    ASSERT_EQ(made.size(), 20u);
    // The reply was copied out as plain bytes, so it goes into a fresh buffer to be popped as
    // words; the fifth is the block's handle.
    CXDRBuffer copy;
    copy.Append(made.data(), 20);
    int32_t words[5] = {};
    for (int32_t& w : words) copy.PopInt(&w);
    const int32_t block = words[4];
    ASSERT_NE(HiveBlocks::Find(static_cast<uint32_t>(block), 8), nullptr);

    Req fill;
    fill.W(0).W(0).Int(block);
    EXPECT_EQ(Reply(&FillBlock, fill), Words({1, 1, 0}));

    // A block large enough for the request is read back with mode 2 and L; a larger L is
    // refused and the fresh block of the refused reply does not stay behind.
    Req small;
    small.W(0).W(0).Int(4);
    // The returned copy is not needed, because small.b itself now holds the reply and is popped
    // below.
    Reply(&NewBlock, small);
    int32_t smallWords[5] = {};
    for (int32_t& w : smallWords) small.b.PopInt(&w);
    Req fillSmall;
    fillSmall.W(0).W(0).Int(smallWords[4]);
    EXPECT_EQ(Reply(&FillBlock, fillSmall), Words({1, 1, 1})) << "a 4-byte block for an 8-byte argument";

    Req readBack;
    // Asks for a 16-byte block but reads back only L = 4 bytes. The call repeats L before the
    // data, hence 4, 4, and the bytes are 0 because a new block starts zeroed.
    readBack.W(2).W(4).W(0).Int(16);
    EXPECT_EQ(Reply(&NewBlock, readBack), Words({1, 1, 0, 2, 4, 4}, {0, 0, 0, 0}));
    Req tooMuch;
    // L = 64 exceeds the 16 bytes of the block, so the reply is a refusal and not a shortened
    // copy.
    tooMuch.W(2).W(64).W(0).Int(16);
    EXPECT_EQ(Reply(&NewBlock, tooMuch), Words({1, 1, 1}));
    Req text;
    // Mode 1 is for text results, so a block result refuses it as a number does.
    text.W(1).W(0).Int(16);
    EXPECT_EQ(Reply(&NewBlock, text), Words({1, 1, 1}));
}

}  // namespace
