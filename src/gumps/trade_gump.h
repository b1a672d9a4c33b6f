// CTradeGump: the secure trade window between the player and another mobile. The server opens it
// (message 0x6F) with two temporary containers: the player's offer and the partner's. Each is
// shown as a pane (a container window of kind 82) inside this window, with an accept box for
// each side. Only the own pane takes and gives items; the own box asks the server, which
// confirms both boxes; a right click anywhere cancels the trade.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CContainerGump;
class CToggleControlGump;
class CMobile;

class CTradeGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Trade;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kFrameArt = 2150;
    static constexpr int32_t kBoxArt = 2151;
    static constexpr int32_t kBoxHoverArt = 2152;
    static constexpr int32_t kCheckedArt = 2153;
    static constexpr int32_t kCheckedHoverArt = 2154;
    static constexpr uint16_t kTextHue = 902;
    // The two boxes are bare squares: their tooltips say which decides and which only shows.
    static constexpr int32_t kAcceptTooltip = 100086;
    static constexpr int32_t kPartnerTooltip = 100087;

    // The partner may be null (an unknown mobile); a serial that names no container gives no pane.
    CTradeGump(CMobile* partner, uint32_t ownContainer, uint32_t partnerContainer, const char* partnerName);
    ~CTradeGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump* child) override;
    bool IsClosable() override { return false; }

    // The server's confirmation (action 2): both boxes as it has them.
    void SetAccepted(bool own, bool partner);
    bool IsOwnPane(const CGump* pane) const;
    // A pane deleted on its own (its container left the world) is forgotten.
    void ForgetPane(const CGump* pane);
    // Tells the server the trade is off (action 1 with the player's trade container); the
    // window stays until its owner or the server's answer deletes it.
    void CancelTrade();

    GumpRef<CContainerGump> ownPane;
    GumpRef<CContainerGump> partnerPane;
    GumpRef<CToggleControlGump> ownBox;
    GumpRef<CToggleControlGump> partnerBox;
    std::string partnerName;  // at most 30 characters

private:
    CContainerGump* MakePane(uint32_t serial, int32_t px, int32_t py);
    void DrawNames();
    uint32_t OwnContainerSerial() const;

    GumpPressRecord press;
};

// The trade window that shows the container's pane, or null.
CTradeGump* TradeGumpOfContainer(uint32_t containerSerial);
