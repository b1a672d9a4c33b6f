// WeatherManager: rain and snow as up to 70 small particle windows moving over the game area,
// the weather texts in the system list, thunder and wind sounds and, in rain, lightning
// flashes. The server starts, changes and stops the weather with its weather message; the
// world step advances it; the view's moves shift the particles with it.
//
// A module singleton with its state in one place; main thread only.
#pragma once
#include <cstdint>

class CGump;

class WeatherManager {
public:
    static constexpr int32_t kMaxParticles = 70;
    static constexpr uint8_t kNone = 0xff;
    static constexpr uint8_t kRain = 0;
    static constexpr uint8_t kSnow = 2;
    // The gump art a snowflake is redrawn from.
    static constexpr int32_t kSnowArt = 6000;

    static void startup();
    static void shutdown();
    // The weather message: type, particle count (0..255) and temperature.
    static void SetWeather(uint8_t type, uint8_t count, int8_t temperature);
    static void Update();
    static void Clear();
    static void Scroll(int32_t dx, int32_t dy);

    // ---- state (tests, diagnostics) ----
    static uint8_t State();
    static int32_t LiveCount();
    static int32_t WantedCount();
    static int32_t WeatherCount();
    static int32_t WindCurrent();
    // The particle of a slot or null; its kind (true: snowflake).
    static CGump* Particle(int32_t slot);
    static bool IsSnowflake(const CGump* particle);
    // Nothing of the weather is left: no weather, wind, storm or particle, as after startup.
    static bool IsClear();
};
