// Choosing a hue from the hue table: CHueControl, a grid of swatches inside another window,
// and CHueGump, a stand-alone picker (20 x 10 swatches, a brightness slider, two arrows and
// OK) that answers the server's hue-picker request or the options' colour editor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_text.h"
#include "gumps/gump.h"

class CThumbGump;

class CHueControl : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::HueControl;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMaxRows = 50, kMaxColumns = 100;

    enum class Pick { First, Random };

    CHueControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layout, CGump* owner,
                int32_t backgroundArt, Pick pick);

    void DrawSwatches();
    // Selects the cell under a point (clamped into the grid).
    void SelectAt(int32_t x, int32_t y);

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;

    // The hue table entry of a cell of a layout (0-5), for the grid and the tests.
    static uint32_t CellValue(int32_t layout, int32_t row, int32_t column);
    static void LayoutShape(int32_t layout, int32_t& rows, int32_t& columns);

    int32_t layout = 0;
    int32_t rows = 0, columns = 0;
    std::vector<uint32_t> cells;  // rows x columns
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t gridWidth = 0, gridHeight = 0;
    int32_t leftMargin = 0, topMargin = 0;
    int32_t selectedRow = 0, selectedColumn = 0;
    uint16_t selectedValue = 0;
    GumpRef<CGump> ownerGump;
    int32_t backgroundArt = 0;
};

class CHueGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::HuePicker;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kArt = 2310;
    static constexpr int32_t kGridLeft = 34, kGridTop = 34, kGridRight = 193, kGridBottom = 113;

    // The server's picker (0x95): answers when it is closed.
    CHueGump(uint32_t requestSerial, uint16_t requestWord, uint16_t itemGraphic);
    // The options' picker.
    CHueGump(int32_t x, int32_t y, int32_t artId, bool caption, const std::string& captionText, int32_t initialHue);
    ~CHueGump() override;

    void DrawSwatches();

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    uint32_t RequestSerial() const { return requestSerial; }
    // The hue a grid point selects at the current step.
    uint16_t HueAt(int32_t x, int32_t y) const;

    static void Darker(CGump* g);
    static void Lighter(CGump* g);

    uint16_t selectedHue = 3;
    uint16_t step = 1;
    bool pressed = false;
    int32_t pressX = 0, pressY = 0;
    bool reply = false;
    bool itemPreview = false;
    uint16_t itemGraphic = 0;
    bool caption = false;
    std::string captionText;
    bool options = false;
    uint32_t requestSerial = 0;
    uint16_t requestWord = 0;
    GumpRef<CThumbGump> slider;

private:
    void Build();
};

// Module-wide: a left drag that began inside the grid; and the options picker closed with the
// right button (cleared by every CHueGump destructor).
bool HueGridDrag();
bool HuePickerCancelled();

// The options' colour editor learns the picked hue (-1: cancelled); dialogs/option_items.cpp.
void OnOptionColorPicked(int32_t hue);
