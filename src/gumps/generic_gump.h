// GenericGump: a dialog the game server describes in its layout language (message 0xB0): a
// text of commands in braces and a list of UTF-16 texts the commands name by index. The
// commands become a tree of GenericGumpElement records; the elements of the shown page are
// composed into the gump's one pixel block, which grows to the bounding box of what shows.
// The player presses buttons, ticks check boxes and radios, types into text entries and flips
// pages; the answer (0xB1) carries the pressed button, every checked switch and every entry.
//
// The layout comes from the server and is hostile: commands are cut at 1024 bytes, numbers
// outside 32 bits skip their command, the element count and the group nesting are bounded,
// and positions and sizes are kept so the pixel block stays within 2048 by 2048 pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_rect.h"
#include "gumps/gump.h"

class GenericGump;
class HTMLBox;
class PacketBuffer;

// The virtue pictures: gump art and the hues of the three levels; a row with art 0 ends it.
struct VirtueRow {
    int32_t art;
    int32_t levelHue[3];
};
extern const VirtueRow VirtueTable[8];

class GenericGumpElement {
public:
    enum Kind : int32_t {
        kGroup = 0,
        kPicture = 1,
        kTilePicture = 2,
        kFrame = 3,
        kText = 4,
        kButton = 5,
        kCheckBox = 6,
        kRadio = 7,
        kTextEntry = 8,
        kCroppedText = 9,
        kHtml = 10,
        kChecker = 11,
        kTiledPicture = 12,
    };
    static constexpr int32_t kNoTooltip = -123;
    static constexpr int32_t kReplyBit = 1;
    static constexpr int32_t kPageBit = 2;
    // The longest text an entry holds and a reply carries.
    static constexpr int32_t kMaxEntryLength = 239;

    GenericGumpElement(Kind kind, const char16_t* text);
    virtual ~GenericGumpElement();
    GenericGumpElement(const GenericGumpElement&) = delete;
    GenericGumpElement& operator=(const GenericGumpElement&) = delete;

    virtual void Draw(GenericGump* gump);
    virtual GenericGumpElement* HitTest(int32_t px, int32_t py);
    virtual void HandleMouseMove(int32_t px, int32_t py);
    // 0 stops the gump's loop (the gump may be gone), 1 lets it go on.
    virtual int32_t OnMouseDown(int32_t px, int32_t py, GenericGump* gump);
    virtual int32_t OnMouseUp(int32_t px, int32_t py, GenericGump* gump);
    virtual void OnHoverEnter(int32_t, int32_t) {}
    virtual void OnHoverLeave(int32_t, int32_t) {}
    virtual bool IsHtml() const { return false; }

    // Pre-order search of the descendants for the first element of that group number.
    GenericGumpElement* FindGroup(int32_t groupNumber);
    // Checked check boxes and radios, and text entries, of the subtree: children first, then
    // the element itself.
    int32_t CountSwitches() const;
    void WriteSwitches(PacketBuffer& msg) const;
    int32_t CountEntries() const;
    void WriteEntries(PacketBuffer& msg) const;
    // The entries of the subtree in reply order (for the writers and the reply's size check).
    void CollectEntries(std::vector<const GenericGumpElement*>& out) const;
    void CollectSwitches(std::vector<uint32_t>& out) const;

    void HandleKey(uint32_t key, GenericGump* gump);
    // With the reply bit: the gump answers with that button and is deleted. True then.
    bool PressReplyButton(int32_t buttonId, GenericGump* gump);

    // Appends a child at the end of the child list.
    void AppendChild(GenericGumpElement* child);
    // The text shown: a cropped text cut with "...", an entry being edited with its caret.
    std::u16string ShownText() const;
    // Whether the element shows with its parent's (or the gump's) page.
    bool ShowsOn(int32_t shownPage) const { return page == 0 || page == shownPage; }
    // The element's own box.
    ScreenRect Rect() const { return ScreenRect{x, y, x + width, y + height}; }

    // Fields, in the design's order.
    GenericGumpElement* parent = nullptr;
    int32_t page = 0;
    int32_t ownPage = 1;
    int32_t group = 0;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    GenericGumpElement* firstChild = nullptr;
    GenericGumpElement* next = nullptr;
    Kind kind;
    std::u16string text;
    bool hasText = false;
    int32_t flags = 0;
    int32_t id = 0;
    int32_t parameter = 0;
    int32_t state = 0;
    int32_t hue = 0;
    int32_t lastX = -1, lastY = -1;
    GumpRef<GenericGump> owner;
    int32_t boxed = 0;
    int32_t tooltip = kNoTooltip;

private:
    void DrawArt(GenericGump* gump, int32_t art);
    void DrawTile(GenericGump* gump);
    void DrawText(GenericGump* gump);
};

class GenericGumpHtmlElement : public GenericGumpElement {
public:
    // The box is made as a child of the gump; text is shown with the base colour (0: the
    // default for the background and scroll-bar choice).
    GenericGumpHtmlElement(GenericGump* gump, const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t colour, bool background, bool scrollBar);
    ~GenericGumpHtmlElement() override;
    GenericGumpElement* HitTest(int32_t px, int32_t py) override;
    bool IsHtml() const override { return true; }
    void ShowBox(bool show);

    GumpRef<HTMLBox> box;
    std::string utf8;
};

class VirtueGumpItem : public GenericGumpElement {
public:
    VirtueGumpItem() : GenericGumpElement(kPicture, nullptr) {}
    int32_t OnMouseDown(int32_t px, int32_t py, GenericGump* gump) override;
    int32_t OnMouseUp(int32_t, int32_t, GenericGump*) override { return 0; }
    void OnHoverEnter(int32_t px, int32_t py) override;
    void OnHoverLeave(int32_t px, int32_t py) override;
    // The cliloc number of the hover text, or -1 ("INVALID") when the art is in no row.
    int32_t VirtueCliloc() const;

    GenericGumpElement* hoverText = nullptr;
    uint32_t lastPress = 0xFFFFFFFFu;
};

class GenericGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Generic;
    const GumpKindMark<kKind> kindMark_{this};
    // Bounds against hostile layouts; what passes them is dropped with one report.
    static constexpr int32_t kMaxElements = 10000;
    static constexpr int32_t kMaxGroupDepth = 32;
    static constexpr int32_t kMaxSide = 2048;
    static constexpr size_t kCommandBuffer = 1024;

    GenericGump(int32_t x, int32_t y, std::string_view layout, const std::vector<std::u16string>& texts,
                uint32_t serial, uint32_t gumpId);
    ~GenericGump() override;

    void SendReply(int32_t buttonId);
    // Builds the reply (tests read it); false when there is nothing to send.
    bool BuildReply(int32_t buttonId, PacketBuffer& msg) const;
    void CloseWithButton(int32_t gumpId, int32_t buttonId);
    void ReleaseTextFocus();
    // Lays the page out again (its size, its HTML boxes) and owes it a painting, done when the
    // dialog is next drawn or its pixels read.
    void Redraw();
    void GrowFrame(int32_t w, int32_t h);
    // The part of the block the elements may have drawn on since it was last cleared; every
    // pixel outside it is zero. A redraw clears only this part (a large dialog is mostly
    // empty, and every press redraws it), and a checker, which only clears pixels, has nothing
    // to do outside it. Each element adds what it may reach before it draws.
    const ScreenRect& Ink() const { return ink_; }
    void AddInk(const ScreenRect& reach);
    GenericGumpElement* AddHoverText(const char16_t* text);
    // The text element's box after its text changed: centred on (155, 165).
    static void PlaceHoverText(GenericGumpElement* e);

    CGump* GetGumpAt(int32_t px, int32_t py, CGump* exclude) override;
    bool HitTest(int32_t px, int32_t py) override;
    void OnLButtonDown(int32_t px, int32_t py) override;
    void OnLButtonUp(int32_t px, int32_t py) override;
    void OnRButtonUp(int32_t px, int32_t py) override;
    void HandleMouseMove(int32_t px, int32_t py) override;
    void HandleMouseDrag(int32_t px, int32_t py) override;
    void HandleKey(uint32_t key) override;
    void GetTooltipText(CWideString& result, int32_t sx, int32_t sy) override;
    bool IsClosable() override { return disposable; }

    // The dialog's pixel block (15-bit or 565 as the display), painted first when owed.
    uint16_t* Block();
    uint16_t* GetPixels() override;
    void Draw(const ScreenRect& clip) override;
    // Every element in pre-order (tests).
    std::vector<GenericGumpElement*> AllElements() const;
    int32_t ElementCount() const { return elementCount_; }

    uint32_t serial = 0;
    uint32_t gumpId = 0;
    int32_t currentPage = 1;
    bool mouseDown = false;
    int32_t pressedX = 0, pressedY = 0;
    bool movable = true;
    bool disposable = true;
    bool closable = true;
    GenericGumpElement* root = nullptr;
    GenericGumpElement* pressed = nullptr;
    GenericGumpElement* focused = nullptr;
    // While a press is handled, an entry losing the focus leaves the drawing owed: a press on
    // an entry draws the dialog once, with that entry marked, not also in between unmarked.
    bool holdRedraw = false;
    bool redrawOwed = false;

private:
    void Parse(std::string_view layout, const std::vector<std::u16string>& texts);
    void ParseCommand(std::string_view command, const std::vector<std::u16string>& texts);
    // Paints the elements of the page into the block, after clearing what the last painting
    // reached.
    void Paint();
    // Places a new element by the current group; false (and the element deleted) when it
    // has nowhere to go or a bound is reached.
    bool Place(GenericGumpElement* e, int32_t inGroup);
    GenericGumpElement* FindGroup(int32_t groupNumber);

    int32_t parsePage_ = 0;
    int32_t parseGroup_ = 0;
    int32_t elementCount_ = 0;
    ScreenRect ink_;
    bool paintOwed_ = false;
    bool reportedElements_ = false;
    bool reportedDepth_ = false;
    // Shared with a running mouse handler: the destructor clears it, so a handler can tell that
    // an element closed the dialog under it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The element created last while a layout is parsed (the target of "tooltip").
GenericGumpElement* LastCreatedGenericGumpElement();
// The point last seen by any generic gump's mouse move; (-1, -1) to start with.
void ResetGenericGumpMousePoint();
