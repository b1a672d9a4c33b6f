// The rows of the options window: each one a label and a control bound by its configuration
// key to one entry of the option tables (core/option_tables.h). A row reads its value when it
// is made, keeps the edited value to itself until Apply and writes it back with the table's
// setter; Default puts the table's default into the edited value.
//
// All texts of a row are measured and drawn in unicode font 0, space width 6, without soft
// edges, in the window's text colour; the font state is put back afterwards.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/screen_rect.h"
#include "gumps/gump.h"

class OptionsGump;

class OptionItem {
public:
    // The window's text colour.
    static constexpr uint16_t kTextColour = 0x0842;
    // Labels wrap at this width beside a box or swatch (x 96) and above the other controls (x 70).
    static constexpr int32_t kLabelWrap = 434;
    static constexpr int32_t kWideLabelWrap = 460;
    static constexpr int32_t kControlX = 70;

    OptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    virtual ~OptionItem();
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    virtual int32_t GetHeight() = 0;
    // Draws the row into the window's frame block with its top at `top`.
    virtual void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) = 0;
    virtual void Apply() = 0;
    // A press (and, for rows answering true, every drag while the button is held), in window
    // coordinates; `top` is the row's top.
    virtual bool HandleClick(int32_t x, int32_t y, int32_t top) = 0;
    virtual void ResetToDefault() {}

    int32_t tab = 0;
    std::u16string label;
    std::u16string key;
    GumpRef<OptionsGump> owner;

protected:
    // The label's height wrapped at kLabelWrap.
    int32_t LabelHeight() const;
    void DrawLabel(uint16_t* frame, int32_t x, int32_t top, int32_t wrap, const ScreenRect& clip) const;
    void RedrawOwner() const;
    void MarkOwnerChanged() const;
};

class OptionItemCheckbox : public OptionItem {
public:
    static constexpr int32_t kUncheckedArt = 210, kCheckedArt = 211;
    OptionItemCheckbox(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    int32_t GetHeight() override;
    void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) override;
    void Apply() override;
    bool HandleClick(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;

    uint8_t checked = 0;
};

class OptionItemColor : public OptionItem {
public:
    static constexpr int32_t kSwatchArt = 212;
    // hueMode: the value is a hue number ("#HUE"), else a 15-bit colour ("#COLOR").
    OptionItemColor(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner, bool hueMode);
    ~OptionItemColor() override;
    int32_t GetHeight() override;
    void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) override;
    void Apply() override;
    bool HandleClick(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    // The picker's answer for this row.
    void TakePick(int32_t hue);
    // The 16-bit swatch colour the row shows for `value`.
    uint16_t SwatchColour() const;

    int32_t value = 0;
    int32_t hueMode = 0;
};

class OptionItemSlider : public OptionItem {
public:
    static constexpr int32_t kLeftArt = 213, kMiddleArt = 214, kRightArt = 215, kThumbArt = 216;
    OptionItemSlider(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner, int32_t minimum,
                     int32_t maximum);
    int32_t GetHeight() override;
    void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) override;
    void Apply() override;
    bool HandleClick(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    // The bar's length: the left end, three middles and the right end.
    static int32_t TrackLength();
    // The thumb's x for the value (the bar's start when the bounds are equal).
    int32_t ThumbX() const;

    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

class OptionItemUnifont : public OptionItem {
public:
    static constexpr int32_t kOffArt = 208, kOnArt = 209;
    OptionItemUnifont(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    int32_t GetHeight() override;
    void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) override;
    void Apply() override;
    bool HandleClick(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;

    int32_t font = 0;
};

class OptionItemRadio : public OptionItem {
public:
    static constexpr int32_t kMaxChoices = 12;
    static constexpr int32_t kOffArt = 208, kOnArt = 209;
    // `directive` is read for its choices: the texts between the first '[' and the next ']',
    // separated by '|' (at most kMaxChoices; later ones are left out).
    OptionItemRadio(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner,
                    const std::u16string& directive);
    int32_t GetHeight() override;
    void Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) override;
    void Apply() override;
    bool HandleClick(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;

    std::u16string value;
    std::u16string choices[kMaxChoices];
    int32_t choiceCount = 0;
};

class OptionItemDummy : public OptionItem {
public:
    OptionItemDummy(int32_t tab, std::u16string label, OptionsGump* owner);
    int32_t GetHeight() override { return 0; }
    void Draw(uint16_t*, int32_t, const ScreenRect&) override {}
    void Apply() override {}
    bool HandleClick(int32_t, int32_t, int32_t) override { return false; }
};

// The colour row waiting for the hue picker, if any (tests).
OptionItemColor* PendingColourItem();
// Deletes an open options hue picker and forgets the waiting row (the window's destructor).
void CloseOptionsColourPicker();
