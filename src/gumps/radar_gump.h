// CRadarGump: the overview map. A small or a large frame picture whose round window shows the
// land, statics and house parts around the player, one pixel per tile, turned 45 degrees like
// the isometric view, with the player's pixel blinking at the centre. At most one is open; a
// double click swaps its size in place.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CRadarGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Radar;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kSmallArt = 5010;
    static constexpr int32_t kLargeArt = 5011;
    static constexpr uint32_t kRebuildInterval = 500;  // ms
    static constexpr int32_t kColourCount = 65536;
    static constexpr int32_t kItemColours = 0x4000;

    CRadarGump(int32_t x, int32_t y, int32_t art);
    ~CRadarGump() override;

    // The open radar, or null.
    static CRadarGump* Open();
    // Rebuilds the open radar when the world changed under it (objects placed or removed, map
    // blocks loaded, light changed); nothing without one.
    static void RebuildOpen();
    // How often the world asked for that (tests).
    static int32_t RebuildRequests();
    // The gump layer's tick: the timed rebuild and the blink.
    static void TickOpen();
    // Closes the open radar.
    static void CloseOpen();

    // Rebuilds when the player's position, the light or the facet changed since the last
    // build, and at most once every kRebuildInterval ms (a change inside the interval waits
    // for the next Update).
    void Rebuild();
    void Update() override;
    void BlinkPlayer();
    // Turns the map image into the frame's window.
    void TurnMap();

    // The colour table from the bytes of "radarcol.mul": little-endian colours, as many as the
    // bytes hold (at most 65536); the rest stay 0.
    static void ColoursFromBytes(const uint8_t* data, size_t size, std::vector<uint16_t>& table);

    // Colour finishing: white lifted to the display's (243, 243, 243), darkened by the light
    // level, the lowest bit set so no map pixel is transparent. Returns the display's layout.
    static uint16_t FinishColour(uint16_t colour555, int32_t lightLevel);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;

    int32_t ArtId() const { return frameArt; }
    int32_t MapColumns() const { return mapW; }
    int32_t MapRows() const { return mapH; }
    uint16_t KeyColour() const { return keyColour; }
    int32_t BuildCount() const { return builds; }
    const std::vector<uint16_t>& MapImage() const { return mapImage; }
    // The turned picture (frame art with the map in its window).
    const uint16_t* TurnedPixels() const;
    uint16_t ColourEntry(int32_t i) const { return (*colours)[size_t(i & 0xffff)]; }
    // Tests fill the map image directly and turn it.
    std::vector<uint16_t>& MutableMapImage() { return mapImage; }

private:
    void LoadColours();
    void DrawFrameArt();
    void BuildMap();
    uint16_t StaticColour(uint16_t graphic, uint16_t hue) const;

    int32_t frameArt = kSmallArt;
    int32_t mapW = 0;
    int32_t mapH = 0;
    uint16_t keyColour = 0x0421;
    // The install's colour table, shared by every radar (LoadColours).
    const std::vector<uint16_t>* colours = nullptr;
    std::vector<uint16_t> mapImage;
    std::vector<uint8_t> heights;
    bool built = false;
    int32_t lastX = 0, lastY = 0, lastLight = 0, lastFacet = 0;
    uint32_t lastBuildTick = 0;
    int32_t builds = 0;
    int32_t blinkCounter = 0;
    uint16_t savedCentre = 0;
    GumpPressRecord press;
    bool longPress = false;
};
