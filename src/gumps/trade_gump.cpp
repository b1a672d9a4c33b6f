/*
 * Runs the window of a trade between the player and a partner: a painted frame with both names, a
 * container pane for each side and an acceptance box for each side. Clicks on the player's own box
 * only send a request, and SetAccepted later shows the state it is given. The partner, the panes
 * and this window refer to each other, and the destructor undoes those links in a fixed order.
 * Nearly all commands need the serial of the player's own container, so a window without that pane
 * sends nothing.
 */
#include "gumps/trade_gump.h"

#include <algorithm>
#include <cstring>

#include "core/app.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/container_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr size_t kNameLimit = 30;
constexpr int32_t kNameFont = 1;
constexpr uint8_t kActionCancel = 1;
constexpr uint8_t kActionAccept = 2;

int32_t FontTop(int32_t font) {
    int32_t w = 0, h = 0, top = 0;
    // The sample has a capital and a letter with a descender, and DrawNames adds the resulting top
    // offset to the y of both names.
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return top;
}

void SendTrade(uint8_t action, uint32_t container, uint32_t value) {
    PacketBuffer msg;
    BuildTradeCommand(msg, action, container, value, 0);
    CObjectManager::Send(msg);
}

CContainerObj* ContainerOf(CContainerGump* pane) { return pane != nullptr ? pane->Container() : nullptr; }

}  // namespace

CTradeGump::CTradeGump(CMobile* partner, uint32_t ownContainer, uint32_t partnerContainer, const char* name) {
    nameTag = "trade gump";
    owner = partner;
    if (partner != nullptr) {
        ownerSerial = partner->serial;
        // The partner keeps a window handle, not a pointer, and the destructor compares it before
        // clearing it.
        partner->tradeGump = WindowHandles::Of(this);
    }
    // At most 30 bytes are read, so a name field that fills its space without a terminator is
    // fine.
    if (name != nullptr) partnerName.assign(name, strnlen(name, kNameLimit));

    // Where the next window would open, so the menu bar does not cover it.
    CGumpManager::GetCascadePosition(x, y);
    normalX = minimizedX = x;
    normalY = minimizedY = y;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kFrameArt, w, h);
    // Missing art may leave a size of 0, so the frame is kept at 1 pixel or more.
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "container frame");
    if (frames[0] != nullptr)
        DrawGumpArt(&SpanCopyTransparent, kFrameArt, 0, 0, PixelBlockPixels(frames[0]), width, height);

    ownPane = MakePane(ownContainer, 46, 88);
    partnerPane = MakePane(partnerContainer, 192, 71);

    ownBox = new CToggleControlGump(52, 29, this, kBoxArt, kCheckedArt, 1, kTextHue, "", false, 0, 0);
    ownBox->hoverArt = kBoxHoverArt;
    ownBox->hoverCheckedArt = kCheckedHoverArt;
    ownBox->tooltipTextNumber = kAcceptTooltip;
    CGumpManager::AddGump(ownBox, this, 0);
    ownBox->Redraw();
    // The partner's box only shows what the server says; it cannot be clicked.
    partnerBox =
        new CToggleControlGump(266, 160, this, kBoxArt, kCheckedArt, 1, kTextHue, "", false, kBoxArt, kCheckedArt);
    partnerBox->hoverArt = kBoxHoverArt;
    partnerBox->hoverCheckedArt = kCheckedHoverArt;
    partnerBox->disabled = true;
    partnerBox->tooltipTextNumber = kPartnerTooltip;
    CGumpManager::AddGump(partnerBox, this, 0);
    partnerBox->Redraw();

    // The names are painted into the frame's own pixels, over the art, so this must come after the
    // frame is drawn.
    DrawNames();
}

CContainerGump* CTradeGump::MakePane(uint32_t serial, int32_t px, int32_t py) {
    CDynamicObj* object = CObjectManager::FindObject(serial);
    // An unknown serial or an object that is no container gives no pane. The window still opens,
    // and the other methods accept a null pane.
    if (object == nullptr || !object->IsContainer()) return nullptr;
    int32_t w = 0, h = 0;
    GetGumpArtSize(CContainerGump::kTradeKind, w, h);
    auto* pane = new CContainerGump(px, py, this, object, 1, w, h, CContainerGump::kTradeKind);
    // This back link is how TradeGumpOfContainer gets from a container to its trade window.
    pane->tradeGump = this;
    CGumpManager::AddGump(pane, this, 0);
    return pane;
}

void CTradeGump::DrawNames() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr || !FontManager::IsFontLoaded(kNameFont)) return;
    const ScreenRect clip{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    const int32_t top = FontTop(kNameFont);
    FontManager::DrawString(84, 40 + top, kNameFont, kTextHue, CAppCore::state().characterName, PixelBlockPixels(block),
                            PixelBlockWidth(block), clip);
    // With a name 70 pixels wide, drawing starts at x 190.
    const int32_t nameWidth =
        FontManager::GetStringWidth(kNameFont, static_cast<int32_t>(partnerName.size()), partnerName.c_str());
    // The partner's name ends at x 260 whatever its length.
    FontManager::DrawString(260 - nameWidth, 170 + top, kNameFont, kTextHue, partnerName.c_str(),
                            PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

CTradeGump::~CTradeGump() {
    MouseManager::ReleaseCaptureOf(this);
    // The panes go first (each forgets its container), then the temporary containers leave the
    // world with what they hold.
    const uint32_t serials[2] = {ContainerOf(ownPane) ? ContainerOf(ownPane)->serial : 0,
                                 ContainerOf(partnerPane) ? ContainerOf(partnerPane)->serial : 0};
    // The serials had to be read before this loop, since the containers are reached through the
    // panes it deletes. Each pane's back link is cleared first, so a pane being deleted no longer
    // points at this window.
    for (GumpRef<CContainerGump>* pane : {&ownPane, &partnerPane}) {
        if (*pane == nullptr) continue;
        (*pane)->tradeGump = nullptr;
        delete *pane;
        *pane = nullptr;
    }
    // A window closed because its partner left the world (the owner link is cleared first) does
    // not touch the world model: the partner's container goes with the partner.
    if (owner != nullptr)
        for (uint32_t serial : serials)
            if (serial != 0) CObjectManager::DeleteObject(serial);
    if (owner != nullptr && owner->IsMobile()) {
        auto* partner = static_cast<CMobile*>(owner);
        // The partner may by now hold the handle of a newer trade window, and that one must stay.
        if (partner->tradeGump == WindowHandles::Of(this)) partner->tradeGump = nullptr;
    }
}

// The null test matters when ownPane is itself null, as two nulls would otherwise match.
bool CTradeGump::IsOwnPane(const CGump* pane) const { return pane != nullptr && pane == ownPane; }

// Drops the reference to a pane that goes away before the window. Once the own pane is forgotten,
// OwnContainerSerial returns 0 and a right click closes the window directly.
void CTradeGump::ForgetPane(const CGump* pane) {
    if (pane == nullptr) return;
    if (pane == ownPane) ownPane = nullptr;
    if (pane == partnerPane) partnerPane = nullptr;
}

uint32_t CTradeGump::OwnContainerSerial() const {
    const CContainerObj* box = ContainerOf(ownPane);
    return box != nullptr ? box->serial : 0;
}

bool CTradeGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

// The press state is shared by three handlers: this one fills it, the drag reads it and the
// release clears it.
void CTradeGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }

void CTradeGump::OnLButtonUp(int32_t, int32_t) {
    press.Clear();
    MouseManager::ReleaseCaptureOf(this);
}

void CTradeGump::HandleMouseDrag(int32_t px, int32_t py) { SharedPressDrag(this, press, px, py); }

void CTradeGump::CancelTrade() {
    // Sends the request only; the window stays open until it is deleted elsewhere.
    if (const uint32_t own = OwnContainerSerial()) SendTrade(kActionCancel, own, 0);
}

void CTradeGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    if (OwnContainerSerial() != 0) {
        // The server answers with the close (action 1), which deletes this window.
        CancelTrade();
        return;
    }
    // With no container of its own the window has no trade to cancel and no answer to wait for, so
    // it goes at once. No member may be used after this line.
    delete this;
}

void CTradeGump::HandleChildChanged(CGump* child) {
    // Notices from other children, the partner's box among them, are ignored.
    if (child == nullptr || child != ownBox) return;
    const uint32_t own = OwnContainerSerial();
    if (own == 0 || !IsConnected()) {
        // Nothing is asked: the box keeps what the server said.
        ownBox->checked = !ownBox->checked;
        ownBox->Redraw();
        return;
    }
    // The click is a request; the box shows acceptance only when the server confirms it.
    const bool requested = ownBox->checked;
    SendTrade(kActionAccept, own, requested ? 1 : 0);
    // The box has already flipped when this is called, so its state is what the user wants. An
    // empty box that is clicked arrives checked, sends 1 and is put back to empty until
    // SetAccepted fills it.
    ownBox->checked = !requested;
    ownBox->Redraw();
}

// Both boxes are set from the given values whatever they showed before, which settles a request
// still waiting for its answer.
void CTradeGump::SetAccepted(bool own, bool partner) {
    if (ownBox != nullptr) {
        ownBox->checked = own;
        ownBox->Redraw();
    }
    if (partnerBox != nullptr) {
        partnerBox->checked = partner;
        partnerBox->Redraw();
    }
}

CTradeGump* TradeGumpOfContainer(uint32_t containerSerial) {
    CDynamicObj* object = CObjectManager::FindObject(containerSerial);
    if (object == nullptr || !object->IsContainer()) return nullptr;
    // The path runs from the container to its open gump by handle, then to the pane's back link. A
    // container opened outside a trade has no such link and gives null.
    CGump* gump = WindowHandles::Find(static_cast<CContainerObj*>(object)->openGump);
    if (gump == nullptr || !gump->IsContainerGump()) return nullptr;
    CGump* trade = GumpAs<CContainerGump>(gump)->tradeGump;
    return trade != nullptr && trade->IsTradeGump() ? GumpAs<CTradeGump>(trade) : nullptr;
}
