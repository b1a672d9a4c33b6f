/*
 * Carries the server's effect, light and weather messages to the code that shows them. The three
 * graphic effect messages share one leading layout, read by ReadEndpoints, and two of them add a
 * tail with hue and render mode. An effect's ends arrive both as serials and as places; MobileOf
 * turns a serial into a mobile or null, and the place is passed along for the ends that have none.
 * The light and weather handlers mostly hand their values straight on.
 */
#include "app/handlers/effect_handlers.h"
#include "net/dropped_message.h"

#include "gumps/radar_gump.h"
#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "graphics/dirty_rects.h"
#include "gumps/effect_sequence.h"
#include "world/light.h"
#include "gumps/missile_gump.h"
#include "gumps/weather.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/world_calls.h"
#include "world/objects.h"

namespace EffectMsg {

namespace {

// The order of these reads is the message's layout, so moving one shifts every field after it.
// Nothing is checked here; each caller tests r.ok() when its own reads are done.
void ReadEndpoints(ByteReader& r, GraphicEffect& out) {
    out.kind = r.readU8();
    out.sourceSerial = r.readU32BE();
    out.targetSerial = r.readU32BE();
    out.graphic = r.readU16BE();
    out.sourceX = r.readU16BE();
    out.sourceY = r.readU16BE();
    out.sourceZ = r.readI8();
    out.targetX = r.readU16BE();
    out.targetY = r.readU16BE();
    out.targetZ = r.readI8();
    out.speed = r.readU8();
    out.duration = r.readU8();
    out.reverse = r.readU8();
    out.bounce = r.readU8();
    out.fixedDirection = r.readU8();
    out.explode = r.readU8();
}

}  // namespace

bool DecodeDragEffect(const uint8_t* msg, DragEffect& out) {
    ByteReader r = PacketPayload(msg);
    out.graphic = r.readU16BE();
    out.graphicOffset = r.readU8();
    r.skip(4);  // two words the client does not use
    out.sourceSerial = r.readU32BE();
    out.sourceX = r.readU16BE();
    out.sourceY = r.readU16BE();
    out.sourceZ = r.readI8();
    out.targetSerial = r.readU32BE();
    out.targetX = r.readU16BE();
    out.targetY = r.readU16BE();
    out.targetZ = r.readI8();
    return r.ok();
}

// The message has no hue or render mode, so those two fields keep whatever the record held, 0 in a
// fresh one.
bool DecodeGraphicEffect(const uint8_t* msg, GraphicEffect& out) {
    ByteReader r = PacketPayload(msg);
    ReadEndpoints(r, out);
    return r.ok();
}

bool DecodeHuedEffect(const uint8_t* msg, GraphicEffect& out) {
    ByteReader r = PacketPayload(msg);
    ReadEndpoints(r, out);
    out.hue = r.readU32BE();
    out.renderMode = r.readU32BE();
    return r.ok();
}

bool DecodeParticleEffect(const uint8_t* msg, GraphicEffect& out) {
    ByteReader r = PacketPayload(msg);
    ReadEndpoints(r, out);
    out.hue = r.readU32BE();
    out.renderMode = r.readU32BE();
    r.skip(13);  // the particle description the client does not use
    return r.ok();
}

bool DecodeSequence(const uint8_t* msg, uint8_t& flag) {
    ByteReader r = PacketPayload(msg);
    flag = r.readU8();
    return r.ok();
}

bool DecodePersonalLight(const uint8_t* msg, PersonalLight& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.level = r.readU8();
    return r.ok();
}

bool DecodeOverallLight(const uint8_t* msg, uint8_t& level) {
    ByteReader r = PacketPayload(msg);
    level = r.readU8();
    return r.ok();
}

bool DecodeWeather(const uint8_t* msg, Weather& out) {
    ByteReader r = PacketPayload(msg);
    out.type = r.readU8();
    out.count = r.readU8();
    // Signed, so that a byte of 0xF6 is -10.
    out.temperature = r.readI8();
    return r.ok();
}

}  // namespace EffectMsg

namespace {

// An endpoint is an object only when the serial names a known mobile.
CMobile* MobileOf(uint32_t serial) {
    if (serial == 0) return nullptr;
    CObj* o = WorldCalls::FindObject(serial);
    // The type is tested before the cast, which checks nothing itself. An object that is not a
    // mobile gives null, the same as an unknown serial, and the effect then has only the
    // coordinates for that end.
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

MapLocation Loc(uint16_t x, uint16_t y, int8_t z) {
    // The casts reinterpret the unsigned coordinates as signed: 0xFFFF becomes -1.
    return MapLocation{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
}

// Shared by the hued and the particle messages, which differ only in a tail that is not used and
// in the graphics they accept.
void Hued(const EffectMsg::GraphicEffect& e) {
    CreateEffect(e.kind, MobileOf(e.sourceSerial), MobileOf(e.targetSerial), e.graphic,
                 Loc(e.sourceX, e.sourceY, e.sourceZ), Loc(e.targetX, e.targetY, e.targetZ), e.speed, e.duration,
                 e.reverse, e.bounce, e.fixedDirection, e.explode, e.hue, e.renderMode);
}

}  // namespace

void HandleDragEffect(const uint8_t* msg) {
    EffectMsg::DragEffect d;
    if (!EffectMsg::DecodeDragEffect(msg, d)) return ReportDroppedMessage("HandleDragEffect", msg);
    // The sum is cut to 16 bits, so 65,535 plus an offset of 2 gives 1.
    const uint16_t graphic = static_cast<uint16_t>(d.graphic + d.graphicOffset);
    CMobile* source = MobileOf(d.sourceSerial);
    CMobile* target = MobileOf(d.targetSerial);
    const MapLocation from = Loc(d.sourceX, d.sourceY, d.sourceZ);
    const MapLocation to = Loc(d.targetX, d.targetY, d.targetZ);
    // A mobile takes precedence over the coordinates sent for the same end. With a known source
    // and an unknown target, the effect starts at the source mobile and ends at `to`, while `from`
    // goes unused.
    if (source && target)
        CreateMovingEffectObjToObj(graphic, source, target, 5, 1, 0);
    else if (source)
        CreateMovingEffectObjToLoc(graphic, source, to, 5, 1, 0);
    else if (target)
        CreateMovingEffectLocToObj(graphic, from, target, 5, 1, 0);
    else
        CreateMovingEffectLocToLoc(graphic, from, to, 5, 1, 0);
}

void HandleGraphicEffect(const uint8_t* msg) {
    EffectMsg::GraphicEffect e;
    if (!EffectMsg::DecodeGraphicEffect(msg, e)) return ReportDroppedMessage("HandleGraphicEffect", msg);
    CreateGraphicEffect(e.kind, MobileOf(e.sourceSerial), MobileOf(e.targetSerial), e.graphic,
                        Loc(e.sourceX, e.sourceY, e.sourceZ), Loc(e.targetX, e.targetY, e.targetZ), e.speed, e.duration,
                        e.reverse, e.bounce, e.fixedDirection, e.explode);
}

void HandleHuedEffect(const uint8_t* msg) {
    EffectMsg::GraphicEffect e;
    if (!EffectMsg::DecodeHuedEffect(msg, e)) return ReportDroppedMessage("HandleHuedEffect", msg);
    Hued(e);
}

void HandleParticleEffect(const uint8_t* msg) {
    EffectMsg::GraphicEffect e;
    if (!EffectMsg::DecodeParticleEffect(msg, e)) return ReportDroppedMessage("HandleParticleEffect", msg);
    // Graphics 0 and 1 are well-formed here but show nothing, so they are dropped without a
    // report. The other effect handlers have no such test.
    if (e.graphic == 0 || e.graphic == 1) return;
    Hued(e);
}

void HandleSequence(const uint8_t* msg) {
    uint8_t flag = 0;
    if (!EffectMsg::DecodeSequence(msg, flag)) return ReportDroppedMessage("HandleSequence", msg);
    CSequence::HandleRecordingFlag(flag);
}

void HandlePersonalLight(const uint8_t* msg) {
    EffectMsg::PersonalLight l;
    if (!EffectMsg::DecodePersonalLight(msg, l)) return ReportDroppedMessage("HandlePersonalLight", msg);
    CObj* o = WorldCalls::FindObject(l.serial);
    // The check must come before the cast below. An unknown serial, or an object that is not
    // dynamic, is ignored without a report because the message itself was sound.
    if (!o || !o->IsDynamic()) return;
    SetPersonalLight(static_cast<CDynamicObj*>(o), l.level);
}

void HandleOverallLight(const uint8_t* msg) {
    uint8_t level = 0;
    if (!EffectMsg::DecodeOverallLight(msg, level)) return ReportDroppedMessage("HandleOverallLight", msg);
    // A repeated level ends here, sparing the radar rebuild and the redraw of the whole screen.
    if (level == LightMap::GetOverallLevel()) return;
    // The level is set first, so that the rebuild and the redraw that follow work with the new
    // value.
    LightMap::SetOverallLevel(level);
    CRadarGump::RebuildOpen();
    InvalidateScreen();
}

void HandleWeather(const uint8_t* msg) {
    EffectMsg::Weather w;
    if (!EffectMsg::DecodeWeather(msg, w)) return ReportDroppedMessage("HandleWeather", msg);
    WeatherManager::SetWeather(w.type, w.count, w.temperature);
}
