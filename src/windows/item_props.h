// The item properties display: the name and property list the server sent for the object under
// the mouse (or last clicked), in one of four modes chosen by the saved option "ItemPropsMode":
// 0 "At Icon", 1 "Always Up", 2 "Follow Mouse", 3 "Single Click". With nothing to show the
// display sits minimised as a small icon; in modes 2 and 3 a separate icon gump can keep the
// icon's place while the display opens at the mouse. Only one display exists.
//
// Everything here does nothing unless the server enabled the newer features or an unciphered
// server address is configured; the gumps then stay hidden.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/object_click.h"
#include "windows/icon_gump.h"

class HTMLBox;
class CButtonGump;
class CItemPropertiesIconGump;

class CNewItemPropGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ItemProp;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 9274;
    static constexpr int32_t kEdgeArt = 9204;  // title strip and bottom edge, modes 0 and 1
    static constexpr int32_t kSideArt = 9203;  // left and right edges, modes 0 and 1
    static constexpr int32_t kCloseArt = 2710;
    static constexpr int32_t kClosePressedArt = 2711;
    static constexpr int32_t kIconFollowArt = 225;  // minimised in mode 2
    static constexpr int32_t kIconClickArt = 236;   // minimised in mode 3
    static constexpr int32_t kIconArt = 227;        // minimised in modes 0 and 1, and the icon size
    static constexpr int32_t kBoxFlags = 0x86;      // no frame, no scroll bar, read-only
    static constexpr int32_t kFirstWidth = 270;
    static constexpr int32_t kFirstHeight = 120;
    // The small form's tooltip: what the icon is and how it is used.
    static constexpr int32_t kIconTooltip = 100084;

    // (-1, -1): at the saved position. Starts minimised; adds itself as a top-level gump.
    CNewItemPropGump(int32_t x, int32_t y);
    ~CNewItemPropGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    // Only the small form explains itself; the open display shows the properties.
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;
    bool IsClosable() override { return false; }

    // The icon form at the saved position: both boxes hidden, redrawn; in mode 1 the mode
    // becomes "Follow Mouse" (saved).
    void Minimize();
    // Composes the picture of the current form (open or icon).
    void Redraw();
    // Opens at the given size (frame 0), keeping the position.
    void OpenAt(int32_t width, int32_t height);
    // Takes the icon form without the mode switch of Minimize.
    void ShrinkToIcon();

    std::u16string title;
    std::u16string body;
    // The same lines uncentred, which the size is measured from.
    std::u16string titleToMeasure;
    std::u16string bodyToMeasure;
    bool hasBody = false;
    uint16_t titleColour = 0x7FE0;
    GumpRef<HTMLBox> titleBox;
    GumpRef<HTMLBox> bodyBox;
    GumpRef<CButtonGump> closeButton;
    GumpRef<CItemPropertiesIconGump> icon;
    bool pressed = false;
    bool dragging = false;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
};

class CItemPropertiesIconGump : public CIconGump {
public:
    CItemPropertiesIconGump(int32_t x, int32_t y);
    ~CItemPropertiesIconGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    // Only releases the capture: a right click does not close this icon.
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    // A double click cycles the mode.
    void Activate(int32_t x, int32_t y) override;

    bool moved = false;
};

namespace ItemProps {

enum Mode : int32_t { kAtIcon = 0, kAlwaysUp = 1, kFollowMouse = 2, kSingleClick = 3 };

constexpr uint32_t kHoverDelayMs = 400;
constexpr uint32_t kClickShowMs = 3000;
constexpr uint32_t kClickShowPerPropertyMs = 500;
constexpr int32_t kLayoutWidth = 640;
constexpr int32_t kShownEvent = 30;
constexpr size_t kEventTextBytes = 4095;

// The newer features, or the unciphered server address.
bool Enabled();

// A hover request (click false) while the mouse rests on an object, or a click request after a
// single click. `keepAmount` goes to the name line.
void ShowForObject(uint32_t serial, bool click, bool keepAmount);
// The mouse left every object.
void Hide();
// A mode above 3 (or below 0) becomes 0; with save, its label is stored under "ItemPropsMode".
void SetMode(int32_t mode, bool save);
// Every GUI update of the gump layer.
void Update();
// Rebuilds text and size; keepPosition also keeps a minimised display's text.
void Relayout(bool keepPosition);
// The display at the saved position when none exists (desktop start).
void OpenDisplay();

// The label stored for a mode ("At Icon", "Always Up", "Follow Mouse", "Single Click").
const char16_t* ModeLabel(int32_t mode);
// The title colour (15-bit) of a mobile's notoriety hue; items use 0x7FE0.
uint16_t TitleColourForHue(int32_t hue);
// UTF-8 of the text, cut at a character boundary to at most `maxBytes` bytes.
std::string Utf8Cut(const std::u16string& text, size_t maxBytes);

int32_t GetMode();
uint32_t ShownSerial();
uint32_t PendingSerial();
uint32_t PendingTime();
uint32_t HideTime();
void GetSavedPosition(int32_t& x, int32_t& y);
// Where the next display opens (a saved desktop layout).
void SetSavedPosition(int32_t x, int32_t y);
CNewItemPropGump* Display();
CItemPropertiesIconGump* Icon();

// Back to a fresh process (tests): the display and icon are deleted.
void Reset();

// Called by the gumps when they die.
void ForgetDisplay(CNewItemPropGump* display);
void ForgetIcon(CItemPropertiesIconGump* icon);

}  // namespace ItemProps
