/*
 * Runs rain and snow as a pool of tiny top-level gumps held in g_w. SetWeather turns a message
 * into a state and counts; each Update then works the live number towards the wanted one, lets the
 * weather decay, adds storm effects and moves the particles, starting spent ones over. Other code
 * may close a particle, so FreeSlot, Update and Scroll ask IsTopLevel before touching one. The
 * particles must be deleted before the state is reset, as shutdown does.
 */
#include "gumps/text_manager.h"
#include "gumps/weather.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "gumps/effect_sequence.h"
#include "graphics/effect_sound.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "gumps/missile_gump.h"
#include "graphics/span_ops.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"

namespace {

constexpr uint16_t kRaindrop[9] = {0x01a5, 0x001e, 0x001e, 0x01a5, 0x001e, 0x01a5, 0x001e, 0x001e, 0x01a5};
constexpr uint16_t kSnowflake[9] = {0x001e, 0x7fff, 0x001e, 0x7fff, 0x7fff, 0x7fff, 0x001e, 0x7fff, 0x001e};
constexpr const char* kParticleTag = "weather particle";

class CWeatherParticle : public CDumbGump {
public:
    static constexpr GumpKind kKind = GumpKind::WeatherParticle;
    const GumpKindMark<kKind> kindMark_{this};
    CWeatherParticle(int32_t px, int32_t py, const uint16_t* pixels, bool snow)
        : CDumbGump(px, py, nullptr, 3, 3, 0, pixels, -1), snowflake(snow) {
        nameTag = kParticleTag;
        clickThrough = true;
    }
    bool IsInGameArea() override { return true; }

    // Update steps left before the particle starts over. dx is taken from x, so a positive dx
    // moves it left, while a positive dy moves it down.
    int32_t life = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    bool snowflake = false;
};

// current is the extra push to the left on every flake and changes by delta, up to maximum.
// duration and elapsed count StepWind calls, not Updates.
struct Wind {
    bool on = false;
    int32_t maximum = 0, current = 0, delta = 0, duration = 0, elapsed = 0;
};

// wantedCount is the number Update works towards, liveCount tracks the slots in use, and
// weatherCount is the strength that decays until the weather ends. The int8_t counts need
// kMaxParticles to be at most 127.
struct WeatherState {
    GumpRef<CWeatherParticle> slots[WeatherManager::kMaxParticles] = {};
    int32_t liveCount = 0;
    uint8_t state = WeatherManager::kNone;
    int8_t wantedCount = 0;
    int8_t weatherCount = 0;
    int32_t decayCounter = 0;
    int32_t stormCounter = 0;
    Wind wind;
};
WeatherState g_w;

// Still one of the top-level gumps (another part of the program may have closed it).
bool IsTopLevel(const CWeatherParticle* p) {
    if (!CGump::IsAlive(p)) return false;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g == p) return p->nameTag == kParticleTag;
    return false;
}

void FreeSlot(int32_t i) {
    if (!g_w.slots[i]) return;
    CWeatherParticle* p = g_w.slots[i];
    g_w.slots[i] = nullptr;
    --g_w.liveCount;
    if (IsTopLevel(p)) delete p;
}

void RemoveLowest() {
    for (int32_t i = 0; i < WeatherManager::kMaxParticles; ++i) {
        if (g_w.slots[i]) {
            FreeSlot(i);
            return;
        }
    }
}

void RemoveAll() {
    for (int32_t i = 0; i < WeatherManager::kMaxParticles; ++i) FreeSlot(i);
    g_w.liveCount = 0;
}

int32_t FreeSlotIndex() {
    for (int32_t i = 0; i < WeatherManager::kMaxParticles; ++i)
        if (!g_w.slots[i]) return i;
    return -1;
}

void AddParticle(bool snow) {
    if (g_w.weatherCount > WeatherManager::kMaxParticles) return;
    const int32_t slot = FreeSlotIndex();
    if (slot < 0) return;
    // A flake is redrawn from its art when it starts over, so without that art there is none.
    int32_t w = 0, h = 0;
    if (snow && !GetGumpArtSize(WeatherManager::kSnowArt, &w, &h)) return;
    const int32_t px = RandomInt(GraphicManager::GetScreenWidth());
    const int32_t py = RandomInt(GraphicManager::GetScreenHeight());
    auto* p = new CWeatherParticle(px, py, snow ? kSnowflake : kRaindrop, snow);
    if (snow) {
        // RandomInt(n) gives 0 to n - 1, so a flake moves 2 to 5 pixels each way and lives 40 to
        // 79 steps; a drop moves 16 and lives 10 to 19.
        p->dx = RandomInt(4) + 2;
        p->dy = RandomInt(4) + 2;
        p->life = RandomInt(40) + 40;
    } else {
        p->dx = p->dy = 16;
        p->life = RandomInt(10) + 10;
    }
    // Added without a parent, because IsTopLevel looks for the particle among the top-level gumps.
    CGumpManager::AddGump(p, nullptr, 1);
    g_w.slots[slot] = p;
    ++g_w.liveCount;
}

void AddRaindrop() { AddParticle(false); }
void AddSnowflake() { AddParticle(true); }

void AddOfState(int32_t n) {
    for (int32_t i = 0; i < n; ++i) AddParticle(g_w.state == WeatherManager::kSnow);
}

int16_t SkyX() { return static_cast<int16_t>(RandomInt(30) + 22); }
constexpr int16_t kSkyY = 103;
constexpr int16_t kSkyZ = 4;

void Thunder() { EffectSound::PlayAt(40, SkyX(), kSkyY, kSkyZ); }

void Flash() {
    // Picked once, so that the flash and its sound share one place.
    const MapLocation at{SkyX(), kSkyY, kSkyZ};
    CGumpManager::AddGump(CMissileGump::WeatherFlash(at), nullptr, 0);
    EffectSound::PlayAt(41, at.x, at.y, at.z);
}

void WindSound() {
    static constexpr int32_t kSounds[3] = {20, 21, 22};
    EffectSound::PlayAt(kSounds[RandomInt(3)], SkyX(), kSkyY, kSkyZ);
}

// Update calls this for each flake, so wind time runs with their number: a gust of 15000 steps
// lasts 750 Updates with 20 flakes. The one in 25000 chance is also per call, and can restart a
// gust that is still blowing.
void StepWind() {
    Wind& w = g_w.wind;
    if (RandomInt(25000) == 10) {
        w.on = true;
        w.maximum = RandomInt(10);
        w.current = 0;
        w.delta = 2;
        w.duration = RandomInt(500) + 15000;
        w.elapsed = 0;
        WindSound();
    }
    if (!w.on) {
        w.current = w.delta = 0;
        return;
    }
    ++w.elapsed;
    // With maximum 5 the wind goes 2, 4, 5 at steps 100, 200 and 300; in the second half delta is
    // negative and it falls to 3, 1 and 0.
    if (w.elapsed % 100 == 0) w.current = std::clamp(w.current + w.delta, 0, w.maximum);
    // Testing for a positive delta makes the sign turn once; without it every later call would
    // flip it again.
    if (w.elapsed > w.duration / 2 && w.delta > 0) w.delta = -w.delta;
    if (w.elapsed > w.duration) {
        w.on = false;
        w.elapsed = 0;
        w.duration = 0;
    }
}

// Reuses the gump instead of replacing it. A drop's speed stays at 16, so only a flake, whose dx
// Update varies, gets a new one.
void Respawn(CWeatherParticle* p, bool snow) {
    if (snow) {
        p->dx = RandomInt(4) + 2;
        p->dy = RandomInt(4) + 2;
    }
    p->x = RandomInt(GraphicManager::GetScreenWidth());
    p->y = RandomInt(GraphicManager::GetScreenHeight());
    if (snow) {
        p->life = RandomInt(40) + 40;
        if (uint16_t* pixels = PixelBlockPixels(p->CurrentFrameBlock()))
            DrawGumpArt(&SpanCopy, WeatherManager::kSnowArt, 0, 0, pixels, 3, 3);
    } else {
        p->life = RandomInt(10) + 10;
    }
}

}  // namespace

void WeatherManager::startup() {
    QXReport::message("WeatherManager::startup: begin.\n");
    // Drops the slots without deleting their gumps, so live particles must be gone before this.
    g_w = WeatherState{};
}

bool WeatherManager::IsClear() {
    const WeatherState& w = g_w;
    const Wind& wind = w.wind;
    // Tests for the state that startup and shutdown leave. After Clear the answer can still be
    // false, as the counts and the wind keep their values.
    if (w.liveCount != 0 || w.state != kNone || w.wantedCount != 0 || w.weatherCount != 0 || w.decayCounter != 0 ||
        w.stormCounter != 0 || wind.on || wind.maximum != 0 || wind.current != 0 || wind.delta != 0 ||
        wind.duration != 0 || wind.elapsed != 0)
        return false;
    // A slot whose particle another part of the program closed still holds it until the
    // weather is reset.
    for (const GumpRef<CWeatherParticle>& slot : w.slots)
        if (slot.Held()) return false;
    return true;
}

void WeatherManager::shutdown() {
    // The effects go with the weather: every effect is deleted (their sequences end, never
    // going on mid-teardown) before the gump layer shuts down.
    DeleteAllMissileGumps();
    CSequence::EndAll();
    // Must come before the reset, which would forget the slots and leave their gumps behind.
    RemoveAll();
    g_w = WeatherState{};
}

void WeatherManager::SetWeather(uint8_t type, uint8_t count, int8_t /*temperature*/) {
    if (Config().filterWeather) return;
    // Every message that passes the filter restarts the decay, so type 254 merely keeps the
    // running weather going.
    g_w.decayCounter = 0;
    g_w.stormCounter = 0;
    if (type == 254) return;
    const int32_t n = std::min<int32_t>(count, kMaxParticles);
    g_w.wantedCount = static_cast<int8_t>(n);
    if (g_w.state == kNone) {
        switch (type) {
        case 0:
            TextManager::SystemMessage(0, 3, "It begins to rain.");
            g_w.state = kRain;
            // This rain starts at 23 whatever count the message names; Update then moves to the
            // wanted number one particle at a time.
            g_w.weatherCount = 23;
            for (int32_t i = 0; i < 23; ++i) AddRaindrop();
            break;
        case 1:
            TextManager::SystemMessage(0, 3, "A fierce storm approaches.");
            Thunder();
            g_w.state = kRain;
            g_w.weatherCount = static_cast<int8_t>(n);
            for (int32_t i = 0; i < n; ++i) AddRaindrop();
            break;
        case 2:
            TextManager::SystemMessage(0, 3, "It begins to snow.");
            EffectSound::Play(22);
            g_w.state = kSnow;
            g_w.weatherCount = static_cast<int8_t>(n);
            for (int32_t i = 0; i < n; ++i) AddSnowflake();
            break;
        case 3:
            TextManager::SystemMessage(0, 3, "A storm is brewing.");
            Thunder();
            break;
        default: break;
        }
        return;
    }
    if (type == 3) {
        Flash();
        return;
    }
    // More or fewer particles of the weather that is running: rain keeps falling as rain
    // whatever type the message names.
    if (n > g_w.weatherCount)
        AddOfState(n - g_w.weatherCount);
    else
        for (int32_t i = n; i < g_w.weatherCount; ++i) RemoveLowest();
    // The change was counted from weatherCount, which decay may have lowered, and not from
    // liveCount; Update evens out what is left.
    g_w.weatherCount = static_cast<int8_t>(n);
}

void WeatherManager::Update() {
    if (g_w.state == kNone) {
        RemoveAll();
        return;
    }
    // Read once: if the decay below ends the weather, this step still finishes in its old kind,
    // and the next one removes the particles.
    const bool snow = g_w.state == kSnow;
    if (g_w.liveCount < g_w.wantedCount)
        AddParticle(snow);
    else if (g_w.liveCount > g_w.wantedCount)
        RemoveLowest();

    // Takes two off every 361 steps: rain started at 23 is over after 12 rounds, or 4332 steps,
    // unless a message comes in between.
    if (++g_w.decayCounter > 360) {
        g_w.weatherCount = static_cast<int8_t>(g_w.weatherCount - 2);
        if (g_w.weatherCount <= 0) {
            g_w.weatherCount = 0;
            g_w.state = kNone;
        }
        g_w.decayCounter = 0;
    }
    if (++g_w.stormCounter > 90) {
        if (g_w.state == kRain) {
            // Drawn every 91 steps: 0 to 19 gives a flash, 91 to 99 thunder, and the rest nothing.
            const int32_t d = RandomInt(100);
            if (d < 20)
                Flash();
            else if (d > 90)
                Thunder();
        }
        g_w.stormCounter = 0;
    }

    const int32_t W = GraphicManager::GetScreenWidth(), H = GraphicManager::GetScreenHeight();
    for (int32_t i = 0; i < kMaxParticles; ++i) {
        CWeatherParticle* p = g_w.slots[i];
        if (!p) continue;
        // The particle was closed elsewhere: its slot is given up without a delete, and a later
        // step can add a replacement.
        if (!IsTopLevel(p)) {
            g_w.slots[i] = nullptr;
            --g_w.liveCount;
            continue;
        }
        if (snow) {
            StepWind();
        } else {
            // Rain falls without wind, and current must be 0 because it is applied to drops below
            // as well.
            g_w.wind.on = false;
            g_w.wind.current = g_w.wind.delta = 0;
        }
        --p->life;
        p->x -= p->dx;
        p->y += p->dy;
        p->x -= g_w.wind.current;
        if (snow && RandomInt(10) == 2) p->dx += RandomInt(2) - 1;
        if (p->life < 1 || p->x < 0 || p->y < 0 || p->x >= W || p->y >= H) Respawn(p, snow);
    }
}

void WeatherManager::Clear() {
    g_w.state = kNone;
    RemoveAll();
}

// There is no bounds test here: a particle still off the screen after the next Update has moved it
// starts over there.
void WeatherManager::Scroll(int32_t dx, int32_t dy) {
    for (CWeatherParticle* p : g_w.slots) {
        if (!p || !IsTopLevel(p)) continue;
        p->x += dx;
        p->y += dy;
    }
}

uint8_t WeatherManager::State() { return g_w.state; }
int32_t WeatherManager::LiveCount() { return g_w.liveCount; }
int32_t WeatherManager::WantedCount() { return g_w.wantedCount; }
int32_t WeatherManager::WeatherCount() { return g_w.weatherCount; }
int32_t WeatherManager::WindCurrent() { return g_w.wind.current; }
CGump* WeatherManager::Particle(int32_t slot) { return slot >= 0 && slot < kMaxParticles ? g_w.slots[slot] : nullptr; }
// Takes null or a weather particle, such as Particle returns.
bool WeatherManager::IsSnowflake(const CGump* particle) {
    return particle && GumpAs<CWeatherParticle>(particle)->snowflake;
}
