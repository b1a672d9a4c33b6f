// CPaperdollGump: the window that shows a mobile dressed in what it wears. The body and every
// visible equipment layer are drawn as gump art in one of three fixed orders, with the mobile's
// title underneath; the player's own paperdoll also carries the column of buttons that open the
// main windows and switch war mode. Worn items are taken off by dragging them out, the backpack
// opens on a double click, the gems ask for the virtue window and the profile.
//
// IsLayerCovered decides which worn layers are hidden under others; the world drawing of
// mobiles uses the same rule.
//
// The window keeps its mobile's serial and looks the mobile up again whenever it needs it, so a
// mobile the server deleted is never touched through a stale pointer.
#pragma once
#include <cstdint>

#include "graphics/layer_cover.h"
#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CMobile;
class CButtonGump;

// True when the item of `layer` is hidden by another of the mobile's worn items (the slot
// form is in graphics/layer_cover.h).
bool IsLayerCovered(int32_t layer, const CMobile* mobile);

enum class PaperdollOrder { Standard, A, B };
constexpr int32_t kPaperdollOrderLength = 25;
const int32_t* PaperdollLayerOrder(PaperdollOrder order);
// The order for the animations worn on layers 19 and 13 (0: nothing there); the layer-13 test
// wins over the layer-19 test.
PaperdollOrder ChoosePaperdollOrder(int32_t anim19, int32_t anim13, bool newerContent);

class CPaperdollGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Paperdoll;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackpackLayer = 21;
    static constexpr int32_t kPictureX = 8;
    static constexpr int32_t kPictureY = 19;
    static constexpr int32_t kBackpackX = 3;
    static constexpr size_t kTitleLength = 59;

    CPaperdollGump(int32_t x, int32_t y, CGump* parent, CMobile* mobile, int32_t frameCount, int32_t width,
                   int32_t height, const char* title, uint8_t flags);
    ~CPaperdollGump() override;

    // The next Draw repaints the picture.
    void Invalidate() { redrawNeeded = true; }
    // The topmost worn layer with a visible pixel at the point, or -1.
    int32_t LayerAt(int32_t x, int32_t y, bool includeBackpack);
    // The war button's art for the player's war state (no button: nothing).
    void SetWarButtonArt(bool war);

    // The paperdoll's mobile, found again by its serial; null when it is gone.
    CMobile* Mobile();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    // The gems are too small for words: their tooltips say what a double click on them opens.
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;
    bool IsDropTarget() override { return true; }

    // The dragged item's drop rules show the slot where a carried item would go.
    void SetShownLayer(int32_t layer);

    GumpRef<CButtonGump> warButton;
    int32_t shownLayer = -1;
    bool isPlayer = false;
    char title[kTitleLength + 1] = {};
    GumpPressRecord press;
    bool redrawNeeded = true;

    // The sizes of the gem art (2002) and the ability-book art (11060), from the data files.
    static constexpr int32_t kGemArt = 2002;
    // The tooltips of the virtue gem, the profile gem and the party gem.
    static constexpr int32_t kVirtueTooltip = 100080, kProfileTooltip = 100081, kPartyTooltip = 100082;
    static constexpr int32_t kGemX = 23, kGemY = 196, kSecondGemX = 37;
    static constexpr int32_t kAbilityArt = 11060;
    static constexpr int32_t kAbilityX = 156, kAbilityY = 198;

private:
    void Repaint();
    void TakeOff();
    void SingleClickAt(int32_t x, int32_t y);
    void DoubleClickAt(int32_t x, int32_t y);
    bool NewerFeatures() const;
};

// The operations shared by the paperdoll's buttons (run on the paperdoll).
namespace PaperdollButtons {
void OnWarMode(CGump* paperdoll);
void OnStatus(CGump* paperdoll);
}  // namespace PaperdollButtons

// The top-level paperdoll of the serial, or null.
CPaperdollGump* FindPaperdoll(uint32_t serial);
// Every open paperdoll of the mobile repaints on its next Draw (equipment changed).
void InvalidatePaperdollsOf(const CMobile* mobile);
// How many times equipment changes asked for that (tests).
uint32_t PaperdollInvalidateRequests();
// The war button of every open paperdoll of the player follows the war state.
void SetPaperdollWarButtons(bool war);
// The virtue window request: the gump reply 0xB1 for the mobile's virtue gem.
void SendVirtueRequest(uint32_t playerSerial, uint32_t mobileSerial);
// The profile request (0xB8, mode 0) for a mobile, and its sending while connected.
class PacketBuffer;
void BuildProfileRequest(PacketBuffer& msg, uint32_t serial);
void SendProfileRequest(uint32_t serial);
