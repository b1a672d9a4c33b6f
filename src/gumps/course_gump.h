// CCourseGump: a map item's window. It shows a fixed map picture, or a density map of a world
// rectangle decoded from the world overview file, with the item's course over it: numbered pins
// joined by lines. When the server grants editing, pins are added, inserted, moved and removed
// with the mouse; every change goes to the server and is applied to the item's pin list at once.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"

class CMapObj;
class CButtonGump;

// The world overview file's runs turned into a density map of `width` x `height` cells for the
// world rectangle (x1, y1)-(x2, y2) of a 5120 x 4096 world. Returns the highest level reached
// (at least 1); `levels` gets width x height cells. Never reads past `size` bytes and stops once
// the runs have covered the file's pixels.
[[nodiscard]] int32_t DecodeOverviewDensity(const uint8_t* data, size_t size, int32_t x1, int32_t y1, int32_t x2,
                                            int32_t y2, int32_t width, int32_t height, std::vector<uint8_t>& levels);

class CCourseGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Course;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kOverviewArt = 5021;
    static constexpr int32_t kEditArt = 5016;
    static constexpr int32_t kEditOnArt = 5017;
    static constexpr int32_t kClearArt = 5018;
    static constexpr int32_t kPinArt = 5020;
    static constexpr int32_t kCompassArt = 5021;
    static constexpr int32_t kFrameFirst = 5170;
    static constexpr int32_t kMapLeft = 24;
    static constexpr int32_t kMapTop = 31;
    static constexpr int32_t kMaxPins = 50;
    static constexpr int32_t kNearest = 10;
    static constexpr int32_t kDensityHue = 348;
    // A bitmap larger than this on a side is no map a reader can see; the size is capped.
    static constexpr int32_t kLargestMap = 1024;

    CCourseGump(int32_t x, int32_t y, int32_t art, CMapObj* map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t width, int32_t height);
    ~CCourseGump() override;

    void RenderWorldMap();
    // The map's pins (gump coordinates), in order.
    std::vector<std::pair<int32_t, int32_t>> Pins() const;
    CMapObj* Map() const;

    // Edit answers of the server (0x56 action 7).
    void SetEditMode(bool on);
    bool EditMode() const { return editMode; }
    // A pin edit from the server (0x56 actions 1-5; gump coordinates).
    void ApplyServerEdit(int32_t action, int32_t pin, int32_t x, int32_t y);

    void AddPin(int32_t x, int32_t y);
    void PickUpPin(int32_t x, int32_t y);
    bool InsertMarkerShown() const { return markerShown; }
    int32_t MarkerX() const { return markerX; }
    int32_t MarkerY() const { return markerY; }
    bool InMapArea(int32_t x, int32_t y) const;
    CButtonGump* EditButton() const;
    CButtonGump* ClearButton() const;

    void OnEditButton();
    void OnClearButton();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;

private:
    void Send(uint8_t action, int32_t pin, int32_t x, int32_t y);
    int32_t PinAt(int32_t x, int32_t y) const;
    void DrawRubber(int32_t x, int32_t y);
    void EraseRubber();
    void DrawPinAndNumber(uint16_t* block, int32_t x, int32_t y, int32_t number, bool shaded);

    int32_t art = kOverviewArt;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t mapWidth = 0, mapHeight = 0;
    bool editMode = false;
    GumpRef<CButtonGump> editButton;
    GumpRef<CButtonGump> clearButton;
    uint16_t* backup = nullptr;
    // Mouse and editing.
    bool pressed = false;
    int32_t pressPX = 0, pressPY = 0;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
    bool pinDrag = false;
    bool longPress = false;
    int32_t picked = -1;  // the picked pin's number, or -1
    int32_t pickedX = 0, pickedY = 0;
    int32_t hiddenLine = -1;  // the pin whose outgoing line is not drawn
    int32_t neighbourCount = 0;
    int32_t neighbourX[2] = {}, neighbourY[2] = {}, neighbourNumber[2] = {};
    bool rubberShown = false;
    int32_t rubberX = 0, rubberY = 0;
    bool markerShown = false;
    int32_t markerX = 0, markerY = 0;
};
