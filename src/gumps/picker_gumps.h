// The server's choice dialogs: the object picker (a sideways-scrolling strip of item pictures,
// chosen by a double press), the string picker (a modal list of texts with one check box each)
// and the text query (a modal prompt with an input field). The pickers answer with 0x7D, the
// query with 0xAC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CInputControlGump;
class CToggleControlGump;

class CObjPickerGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ObjPicker;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 2320;
    // The strip of pictures, bounds included.
    static constexpr int32_t kStripLeft = 40, kStripTop = 47, kStripRight = 257, kStripBottom = 91;
    // A picture whose art is missing counts this wide while hovering.
    static constexpr int32_t kMissingWidth = 44;

    CObjPickerGump(int32_t x, int32_t y, const std::string& title, uint32_t serial, uint16_t menuId,
                   const std::vector<uint16_t>& graphics, const std::vector<uint16_t>& hues,
                   const std::vector<std::string>& names);
    ~CObjPickerGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void Update() override;

    static void ScrollLeft(CGump* picker);
    static void ScrollRight(CGump* picker);
    void DrawStrip();
    // The entry under a strip point, 0-based, or -1 (the hover walk; `forChoice` walks as a
    // double press does, where a picture with no art takes no room).
    int32_t EntryAt(int32_t x, int32_t y, bool forChoice) const;

    uint32_t serial = 0;
    uint16_t menuId = 0;
    std::string title;
    std::vector<uint16_t> graphics, hues;
    std::vector<std::string> names;
    int32_t firstVisible = 0;
    int32_t scrollOffset = 0;
    int32_t scrollStep = 0;
    bool animating = false;
    int32_t hovered = -1;
    int32_t chosen = 0;  // 1-based, 0 none
    GumpRef<CInputControlGump> label;
    GumpPressRecord press;

private:
    // Width of the picture of entry i; -1 when both its art and the fallback are missing.
    int32_t PictureWidth(int32_t i) const;
};

class CStringPickerGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::StringPicker;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kWidth = 400;

    CStringPickerGump(const std::string& title, uint32_t serial, uint16_t menuId, const std::vector<uint16_t>& graphics,
                      const std::vector<std::string>& names);
    ~CStringPickerGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleChildChanged(CGump* child) override;

    static void Cancel(CGump* picker);
    static void Accept(CGump* picker);

    uint32_t serial = 0;
    uint16_t menuId = 0;
    std::vector<uint16_t> graphics;
    std::vector<GumpRef<CToggleControlGump>> boxes;  // in entry order
    GumpPressRecord press;
};

class CStringQueryGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::StringQuery;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 1140;

    CStringQueryGump(uint32_t serial, uint16_t parentId, const std::string& prompt, uint8_t cancelFlag, uint8_t style,
                     uint32_t limit, const std::string& description);
    ~CStringQueryGump() override;

    // After it is added: it becomes the modal gump and its field takes the keyboard.
    void TakeFocus();

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;
    bool IsClosable() override { return false; }

    static void Accept(CGump* query);
    static void Cancel(CGump* query);
    // Sends the answer (button 1 OK, 0 Cancel) and deletes the query.
    void Answer(uint8_t button);

    uint32_t serial = 0;
    uint16_t parentId = 0;
    uint8_t style = 0;
    uint8_t cancelFlag = 0;
    GumpRef<CInputControlGump> input;
};
