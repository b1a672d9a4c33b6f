// The fighting style window: a choice between two fighting styles and, for the style with
// sliders, two values from 0 to 100. Apply and OK store the choice in the client's fighting style
// record (the session's, CurrentSession().SetFighting; the server's war-mode message also sets it
// and every war-mode request carries it) and send it at once with the player's war flag.
//
// Only a saved desktop record opens the window (OpenFightingGumpFromRecord).
#pragma once
#include <cstdint>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CButtonGump;
class CThumbGump;

class CFightingGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Fighting;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kWindowArt = 2110;
    static constexpr int32_t kMinimizedArt = 2131;
    static constexpr int32_t kTrackStart = 92;
    static constexpr int32_t kTrackEnd = 197;

    CFightingGump(int32_t x, int32_t y);
    ~CFightingGump() override;

    // The window now open, or null.
    static CFightingGump* Current();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleChildChanged(CGump* child) override;

    // A slider's value read from its thumb: (x - 92) * 100 / (197 - 92).
    static int32_t SliderValue(const CThumbGump* thumb);

    // Button callbacks, run on the window.
    static void OnApply(CGump* window);
    static void OnOK(CGump* window);
    static void OnReset(CGump* window);
    static void OnFirstLeft(CGump* window);
    static void OnFirstRight(CGump* window);
    static void OnSecondLeft(CGump* window);
    static void OnSecondRight(CGump* window);

    GumpRef<CThumbGump> firstSlider;
    GumpRef<CThumbGump> secondSlider;
    GumpRef<CButtonGump> sliderStyle;  // style 1
    GumpRef<CButtonGump> plainStyle;   // style 0
    // Where the thumbs were placed from the stored values: a thumb still there keeps its stored
    // value, as reading the place back can give one less (10 is placed at 102, which reads 9).
    int32_t firstPlacedX = kTrackStart, secondPlacedX = kTrackStart;
    int32_t firstStored = 0, secondStored = 0;

private:
    // Stores the choice and sends it.
    void Store();
    void ShowSliders(bool shown);
    static void Nudge(CGump* window, bool first, int32_t step);

    GumpPressRecord press;
};

// 0x72 with the player's war flag now and the three values.
void SendFightingStyle(int32_t style, int32_t first, int32_t second);

// The desktop record's entry point: a window at the saved place, minimised when the record says
// so, added as a top-level window.
CFightingGump* OpenFightingGumpFromRecord(int32_t x, int32_t y, bool minimized);
