/*
 * Turns a spoken word into a show and a show into the messages that play it. Each call looks up
 * the player and the guard in the world afresh, so the effects follow where they stand now. Moving
 * and standing effects are filled into one record and written by a shared body writer, while
 * weather, light and sequence marks are short messages of their own.
 */
#include "testshard/shard_effects.h"

#include "mkdata/effect_art.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

struct Place {
    uint32_t serial = 0;
    int32_t x = 0, y = 0, z = 0;
};

// Everything defaults to zero, so a show sets only the fields it needs and the rest go out as
// zero.
struct Effect {
    uint8_t kind = 0;
    Place source, target;
    uint16_t graphic = 0;
    uint8_t speed = 0, duration = 0, reverse = 0, bounce = 0, fixedDirection = 0, explode = 0;
    uint32_t hue = 0, renderMode = 0;
};

// The part that 0x70 and 0xC0 share. It is returned unfinished so that Hued can append hue and
// render mode before calling done; Graphic sends neither, so setting them there has no effect.
ShardMessage Body(uint8_t id, const Effect& e) {
    ShardMessage m(id);
    m.u8(e.kind).u32(e.source.serial).u32(e.target.serial).u16(e.graphic);
    m.u16(static_cast<uint32_t>(e.source.x))
        .u16(static_cast<uint32_t>(e.source.y))
        .u8(static_cast<uint32_t>(e.source.z));
    m.u16(static_cast<uint32_t>(e.target.x))
        .u16(static_cast<uint32_t>(e.target.y))
        .u8(static_cast<uint32_t>(e.target.z));
    m.u8(e.speed).u8(e.duration).u8(e.reverse).u8(e.bounce).u8(e.fixedDirection).u8(e.explode);
    return m;
}

WireMessage Graphic(const Effect& e) { return Body(0x70, e).done(); }
WireMessage Hued(const Effect& e) { return Body(0xC0, e).u32(e.hue).u32(e.renderMode).done(); }
WireMessage Weather(uint8_t type, uint8_t count) { return ShardMessage(0x65).u8(type).u8(count).u8(10).done(); }
WireMessage Light(uint8_t level) { return ShardMessage(0x4F).u8(level).done(); }
WireMessage Sequence(uint8_t flag) { return ShardMessage(0x7B).u8(flag).done(); }

constexpr uint32_t kBoltHue = 38;

}  // namespace

// The word must match exactly, including case. When nothing matches, show is left untouched.
bool EffectShowOfWord(const std::string& word, EffectShow* show) {
    static const struct {
        const char* word;
        EffectShow show;
    } kWords[] = {
        {"bolt", EffectShow::Bolt},         {"boom", EffectShow::Boom},        {"lightning", EffectShow::Lightning},
        {"sequence", EffectShow::Sequence}, {"rain", EffectShow::Rain},        {"snow", EffectShow::Snow},
        {"storm", EffectShow::Storm},       {"dark", EffectShow::Dark},        {"bright", EffectShow::Bright},
        {"drag", EffectShow::Drag},         {"showcase", EffectShow::Showcase}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            *show = w.show;
            return true;
        }
    }
    return false;
}

std::vector<WireMessage> EffectShowMessages(EffectShow show, const ShardWorld& world, uint32_t playerSerial) {
    const Place player{playerSerial, world.playerX(), world.playerY(), world.playerZ()};
    Place guard{0, player.x + 3, player.y + 3, player.z};
    for (const ShardWorld::Object& o : world.objects())
        if (o.serial == ShardWorld::kGuard) guard = Place{o.serial, o.x, o.y, o.z};

    Effect bolt;
    bolt.kind = 0;
    bolt.source = player;
    bolt.target = guard;
    bolt.graphic = mkdata::fx::kBolt;
    bolt.speed = 3;

    switch (show) {
    case EffectShow::Bolt: {
        Effect e = bolt;
        e.explode = 1;
        e.hue = kBoltHue;
        return {Hued(e)};
    }
    case EffectShow::Boom: {
        Effect boom;
        boom.kind = 2;
        boom.source = Place{0, guard.x + 1, guard.y, guard.z};
        // Source and target are the same tile with serial 0, so the explosion is tied to the place
        // and not to the guard.
        boom.target = boom.source;
        boom.graphic = mkdata::fx::kExplosion;
        boom.speed = 10;
        boom.duration = 13;
        Effect spark;
        spark.kind = 3;
        spark.source = guard;
        spark.target = guard;
        spark.graphic = mkdata::fx::kSpark;
        spark.speed = 9;
        spark.duration = 20;
        // The render mode travels only in 0xC0, which is why the spark goes through Hued and the
        // boom does not need to.
        spark.renderMode = 3;
        return {Graphic(boom), Hued(spark)};
    }
    case EffectShow::Lightning: {
        Effect e;
        e.kind = 1;
        e.source = guard;
        e.target = guard;
        return {Graphic(e)};
    }
    case EffectShow::Sequence: {
        Effect e = bolt;
        // Without serials the bolt is described by its coordinates alone.
        e.source.serial = 0;
        e.target.serial = 0;
        // The order matters: the bolt has to lie between the two sequence marks to belong to the
        // sequence.
        return {Sequence(0), Graphic(e), Sequence(2)};
    }
    case EffectShow::Rain: return {Weather(0, 40)};
    case EffectShow::Snow: return {Weather(2, 30)};
    case EffectShow::Storm: return {Weather(1, 50), Weather(3, 50)};
    case EffectShow::Dark: return {Light(20)};
    case EffectShow::Bright: return {Light(0)};
    case EffectShow::Showcase: {
        std::vector<WireMessage> all;
        // The call recurses only into the three single shows, never into Showcase, so it ends
        // after one level and yields 1 + 2 + 1 = 4 messages.
        for (EffectShow part : {EffectShow::Bolt, EffectShow::Boom, EffectShow::Lightning})
            for (WireMessage& m : EffectShowMessages(part, world, playerSerial)) all.push_back(std::move(m));
        return all;
    }
    case EffectShow::Drag: {
        ShardMessage m(0x23);
        m.u16(mkdata::fx::kBolt).u8(0).u16(0).u16(0);
        m.u32(player.serial)
            .u16(static_cast<uint32_t>(player.x))
            .u16(static_cast<uint32_t>(player.y))
            .u8(static_cast<uint32_t>(player.z));
        m.u32(guard.serial)
            .u16(static_cast<uint32_t>(guard.x))
            .u16(static_cast<uint32_t>(guard.y))
            .u8(static_cast<uint32_t>(guard.z));
        return {m.done()};
    }
    }
    return {};
}

}  // namespace testshard
