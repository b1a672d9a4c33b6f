// The effect, light and weather handlers: what each message decodes to and what it starts in
// the running managers (the gump list's effects, the sequences, the light map, the weather).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gumps/radar_gump.h"
#include "app/app.h"
#include "core/config.h"
#include "gumps/effect_sequence.h"
#include "support/window_as.h"
#include "world/light.h"
#include "gumps/missile_gump.h"
#include "gumps/weather.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "app/handlers/effect_handlers.h"
#include "net/message_length_table.h"
#include "support/report_capture.h"
#include "testshard/shard_effects.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/world_objects_fixture.h"

namespace {

// Messages are built byte by byte with M, handed to the handlers as raw pointers, and the outcome
// is read back from the gump list, the sequence recorder, the light map and the weather manager.
// Effect writes the 28-byte block that the three graphic effect messages share; a test appends the
// hue, render mode or particle fields itself. The EffectHandlers fixture starts the managers
// around a player at (100, 100), a guard at (103, 103) and one item, so a serial in a message can
// name a mobile, an item or nothing. The decoder and test shard checks need no managers and run
// without it.
class M {
public:
    explicit M(uint8_t id) { b_.push_back(id); }
    M& u8(uint32_t v) {
        // The cast keeps the low eight bits, which lets u16 and u32 pass shifted values unmasked:
        // u16(0x36B1) appends 0x36 and then 0xB1, high byte first.
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    M& zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    // Points into the vector, so it holds until the next append. For a message built inside a call
    // it holds until that whole statement ends, which covers the handler's run.
    const uint8_t* data() const { return b_.data(); }
    size_t size() const { return b_.size(); }

private:
    std::vector<uint8_t> b_;
};

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kGuard = 0x2002;
constexpr uint32_t kItem = 0x40000101;

// An effect message (0x70 and the start of 0xC0 / 0xC7).
M Effect(uint8_t id, uint8_t kind, uint32_t source, uint32_t target, uint16_t graphic, uint8_t speed = 3,
         uint8_t duration = 5, uint8_t fixedDirection = 0, uint8_t explode = 0) {
    M m(id);
    m.u8(kind).u32(source).u32(target).u16(graphic);
    // Source place, then target place, each as x, y and z. They match where the fixture puts the
    // player and the guard.
    m.u16(100).u16(100).u8(0).u16(103).u16(103).u8(0);
    // The two zero bytes after the duration keep fixedDirection at offset 26 and explode at offset
    // 27, counting the id as offset 0.
    m.u8(speed).u8(duration).u8(0).u8(0).u8(fixedDirection).u8(explode);
    return m;
}

class EffectHandlers : public testing::Test {
protected:
    EffectHandlers() {
        CApp::resetState();
        // Set explicitly so that the weather test does not depend on what the shared configuration
        // held before.
        Config().filterWeather = 0;
        CApp::state().playerSerial = kPlayer;
        player = new CPlayerMobile(kPlayer, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(100, 100, 0);
        guard = new CMobile(kGuard, 400, 0);
        guard->PlaceInWorld(103, 103, 0);
        CObjectManager::HandleMove(kItem, 0x0e00, 0, 1, 101, 100, 0, 0, 0, 0);
        MouseManager::startup();
        CGumpManager::startup();
        WeatherManager::startup();
        // The light inputs are shared state. LightAndWeather counts its first level 12 as a
        // change, so no level may carry over from an earlier test.
        LightMap::ClearInputs();
    }
    ~EffectHandlers() override {
        // The managers stop in the reverse of their start order, while the world objects are still
        // there.
        WeatherManager::shutdown();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        CObjectManager::ClearWorld();
        player->Release();
        CObjectManager::SetPlayer(nullptr);
        LightMap::ClearInputs();
        CApp::resetState();
    }
    static std::vector<CMissileGump*> Effects() {
        std::vector<CMissileGump*> out;
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
            if (g->IsMissileGump()) out.push_back(qxtest::WindowAs<CMissileGump>(g));
        return out;
    }
    // An empty result has three causes: no gump at all, a front gump that is not a waiting box, or
    // a box without text.
    static std::string FrontBoxText() {
        CGump* g = CGumpManager::GetFrontGump();
        if (!g || !g->IsWaitingGump()) return {};
        return reinterpret_cast<const char*>(qxtest::WindowAs<CWaitingGump>(g)->textBuffer);
    }

    // As a member it is built before the constructor body places objects and destroyed after the
    // destructor body has cleared them.
    worldtest::ObjectWorld world;
    CPlayerMobile* player = nullptr;
    CMobile* guard = nullptr;
};

TEST(EffectDecode, FieldsInWireOrder) {
    EffectMsg::GraphicEffect e;
    M hued = Effect(0xC0, 2, 0x11223344, 0x55667788, 0x36B1, 7, 9, 1, 1);
    // The hue needs more than 16 bits, so a decoder that narrowed it would return 0x2345 and fail
    // below.
    hued.u32(0x12345).u32(3);
    ASSERT_TRUE(EffectMsg::DecodeHuedEffect(hued.data(), e));
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.sourceSerial, 0x11223344u);
    EXPECT_EQ(e.targetSerial, 0x55667788u);
    EXPECT_EQ(e.graphic, 0x36B1);
    EXPECT_EQ(e.targetX, 103);
    EXPECT_EQ(e.speed, 7);
    EXPECT_EQ(e.duration, 9);
    EXPECT_EQ(e.fixedDirection, 1);
    EXPECT_EQ(e.explode, 1);
    EXPECT_EQ(e.hue, 0x12345u);
    EXPECT_EQ(e.renderMode, 3u);

    EffectMsg::DragEffect d;
    M drag(0x23);
    // Source and target have different serials and coordinates, so fields read in the wrong order
    // show up. The z byte 0xFE is signed: 254 - 256 = -2.
    drag.u16(0x1000).u8(5).u16(0).u16(0).u32(1).u16(10).u16(11).u8(0xFE).u32(2).u16(20).u16(21).u8(3);
    ASSERT_EQ(drag.size(), 26u);
    ASSERT_TRUE(EffectMsg::DecodeDragEffect(drag.data(), d));
    EXPECT_EQ(d.graphicOffset, 5);
    EXPECT_EQ(d.sourceY, 11);
    EXPECT_EQ(d.sourceZ, -2);
    EXPECT_EQ(d.targetSerial, 2u);
    EXPECT_EQ(d.targetZ, 3);

    EffectMsg::Weather w;
    ASSERT_TRUE(EffectMsg::DecodeWeather(M(0x65).u8(2).u8(200).u8(0xF6).data(), w));
    EXPECT_EQ(w.type, 2);
    EXPECT_EQ(w.count, 200);
    // The temperature is a signed byte as well: 0xF6 is 246, and 246 - 256 = -10.
    EXPECT_EQ(w.temperature, -10);
}

TEST_F(EffectHandlers, EndpointsAreMobilesOnlyWhenTheSerialNamesOne) {
    struct Case {
        const char* name;
        uint32_t source, target;
        bool followsGuard;
    } cases[] = {
        {"an item and the guard: place to mobile", kItem, kGuard, true},
        {"unknown serials: place to place", 0x9999, 0x8888, false},
        {"the guard to an item: mobile to place", kGuard, kItem, false},
    };
    for (const Case& c : cases) {
        HandleGraphicEffect(Effect(0x70, 0, c.source, c.target, 0x1000).data());
        const auto effects = Effects();
        ASSERT_EQ(effects.size(), 1u) << c.name;
        // Only the guard's serial is looked for. The other two rows pass with any other value in
        // targetSerial.
        EXPECT_EQ(effects[0]->targetSerial == kGuard, c.followsGuard) << c.name;
        // Message 0x70 ends before any hue field, so the effect has to come out with hue 0.
        EXPECT_EQ(effects[0]->hue, 0u) << c.name;
        // The next row expects exactly one effect, so this one must be gone first.
        DeleteAllMissileGumps();
    }
}

TEST_F(EffectHandlers, ParticleEffectsWithoutAGraphicMakeNothing) {
    M particle = Effect(0xC7, 2, 0, 0, 1);
    // 28 shared bytes, 8 for hue and render mode and 13 more make the 49 asserted below.
    particle.u32(40).u32(2).zeros(13);
    ASSERT_EQ(particle.size(), 49u);
    HandleParticleEffect(particle.data());
    EXPECT_TRUE(Effects().empty());
    // The same kind, serials and graphic 1 as the particle message, so the different outcome comes
    // from the message id and not from the fields.
    M hued = Effect(0xC0, 2, 0, 0, 1);
    hued.u32(40).u32(2);
    HandleHuedEffect(hued.data());
    ASSERT_EQ(Effects().size(), 1u) << "the hued effect still makes one";
    EXPECT_EQ(Effects()[0]->hue, 40u);
    EXPECT_EQ(Effects()[0]->renderMode, 2u);
}

TEST_F(EffectHandlers, DragEffectsNeverTurnOrExplode) {
    M drag(0x23);
    drag.u16(0x1000).u8(3).u16(0).u16(0).u32(kPlayer).u16(100).u16(100).u8(0).u32(kGuard).u16(103).u16(103).u8(0);
    HandleDragEffect(drag.data());
    const auto effects = Effects();
    ASSERT_EQ(effects.size(), 1u);
    // The graphic and its offset are added: 0x1000 + 3 = 0x1003.
    EXPECT_EQ(effects[0]->firstGraphic, 0x1003) << "with the message's offset";
    // Stays 0 although the way from (100, 100) to (103, 103) is diagonal.
    EXPECT_EQ(effects[0]->angle, 0);
    EXPECT_FALSE(effects[0]->explode);
    EXPECT_EQ(effects[0]->targetSerial, kGuard);
    // Message 0x23 has no speed field, so this value cannot come from the message.
    EXPECT_EQ(effects[0]->pixelSpeed, 16);
}

TEST_F(EffectHandlers, SequenceFlags) {
    {
        // A stream of flags out of turn is logged line by line and opens nothing.
        qxtest::ReportCapture capture;
        // The flag runs from 1 to 200 and is never 0, the one that starts a recording, so each
        // message arrives out of turn.
        for (int i = 0; i < 200; ++i) HandleSequence(M(0x7B).u8(1 + i % 255).data());
        EXPECT_EQ(capture.count("not sequencing!"), 200u);
        const auto boxes = [] {
            int n = 0;
            for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) n += g->IsWaitingGump() ? 1 : 0;
            return n;
        };
        EXPECT_EQ(boxes(), 0) << "no box for the player to click away";
        EXPECT_FALSE(CSequence::IsRecording());
        // This first 0 starts the recording without a complaint. The 200 that follow find it
        // running and are logged, which is why the count is 200 and not 201.
        HandleSequence(M(0x7B).u8(0).data());
        for (int i = 0; i < 200; ++i) HandleSequence(M(0x7B).u8(0).data());
        EXPECT_EQ(capture.count("already sequencing!"), 200u);
        EXPECT_EQ(boxes(), 0);
        EXPECT_TRUE(CSequence::IsRecording());
        HandleSequence(M(0x7B).u8(1).data());
    }
    HandleSequence(M(0x7B).u8(1).data());
    EXPECT_EQ(FrontBoxText(), "");
    EXPECT_FALSE(CSequence::IsRecording());
    HandleSequence(M(0x7B).u8(0).data());
    EXPECT_TRUE(CSequence::IsRecording());
    // While a recording runs, the effect is held by the sequence and does not reach the gump list.
    HandleGraphicEffect(Effect(0x70, 2, 0, 0, 0x1000).data());
    EXPECT_TRUE(Effects().empty());
    // Flag 2 ends the recording and releases what it holds: the effect now appears as a gump tied
    // to its sequence.
    HandleSequence(M(0x7B).u8(2).data());
    EXPECT_FALSE(CSequence::IsRecording());
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_NE(Effects()[0]->owningSequence, nullptr);
}

TEST_F(EffectHandlers, LightAndWeather) {
    // The counter is not reset between tests, so only its growth is compared.
    const int32_t requests = CRadarGump::RebuildRequests();
    HandleOverallLight(M(0x4F).u8(12).data());
    EXPECT_EQ(LightMap::GetOverallLevel(), 12);
    EXPECT_EQ(CRadarGump::RebuildRequests(), requests + 1);
    HandleOverallLight(M(0x4F).u8(12).data());
    EXPECT_EQ(CRadarGump::RebuildRequests(), requests + 1) << "the same level redraws nothing";

    HandlePersonalLight(M(0x4E).u32(kPlayer).u8(5).data());
    EXPECT_EQ(player->personalLight, 5);
    HandlePersonalLight(M(0x4E).u32(0x7777).u8(5).data());  // unknown: nothing

    HandleWeather(M(0x65).u8(2).u8(30).u8(0).data());
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kSnow);
}

}  // namespace

namespace {

// Every message of every show of the test shard has the length the client's table gives its
// id, so the shows exercise the handlers rather than the framing's error path.
TEST(ShardEffectShows, MessagesHaveTheClientsLengths) {
    const testshard::ShardWorld world(0x1000, 100, 100, 0, 0);
    const char* words[] = {"bolt",  "boom", "lightning", "sequence", "rain",    "snow",
                           "storm", "dark", "bright",    "drag",     "showcase"};
    size_t total = 0;
    for (const char* word : words) {
        testshard::EffectShow show;
        ASSERT_TRUE(testshard::EffectShowOfWord(word, &show)) << word;
        for (const auto& m : testshard::EffectShowMessages(show, world, 0x1000)) {
            // Stops the test before m[0] would read from an empty message.
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(m.size(), GetMessageLength(m[0])) << word << " 0x" << std::hex << int(m[0]);
            ++total;
        }
    }
    // Shows that yield no messages would pass the loop unnoticed; the total catches that. It has
    // to be updated when a show gains or loses a message.
    EXPECT_EQ(total, 18u);
    testshard::EffectShow none;
    EXPECT_FALSE(testshard::EffectShowOfWord("hello", &none));
}

}  // namespace
