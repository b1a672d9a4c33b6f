/*
 * Runs two windows over the shared party table: a manifest whose buttons send party messages or
 * start chat input, and a resizable chat box that gathers lines. The manifest polls: its Draw
 * compares the toggle and the table with what was last seen, sends a changed loot setting and
 * repaints the changing texts only when they differ. Button presses arrive as one number, which
 * HandleButtonPress splits into row ranges and single commands. The chat window lays out child
 * widgets and passes scroll positions between its text box and scroll bar. A global reference to
 * each window lets the open functions reuse it.
 */
#include "gumps/party_gump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "net/speech_senders.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/upper_windows.h"
#include "world/targeting.h"

namespace {

GumpRef<PartyGump> g_partyGump;
GumpRef<CPartyChatGump> g_partyChat;

// The toggle state the party windows last saw; the can-loot message goes out when it changes.
bool g_lastLootState = true;

constexpr int32_t kFrameArt = 2600;
constexpr int32_t kRowArt = 1141;
constexpr int32_t kTextX0Art = 4008;  // the texts start right of a button of this width
constexpr int32_t kOkArt = 249;

// How far below the top of its line a font draws.
int32_t Baseline(int32_t font) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return top;
}

void Text(uint16_t* block, int32_t tx, int32_t ty, int32_t font, const char* text) {
    if (block == nullptr || !FontManager::IsFontLoaded(font)) return;
    const ScreenRect clip{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    FontManager::DrawString(tx, ty + Baseline(font), font, PartyGump::kTextHue, text, PixelBlockPixels(block),
                            PixelBlockWidth(block), clip);
}

// Splits the free space evenly: a text 100 pixels wide in a 450 pixel span starting at 0 is drawn
// at 175. A text wider than the span gets a negative offset and starts left of it.
void CentredText(uint16_t* block, int32_t left, int32_t span, int32_t ty, int32_t font, const char* text) {
    if (!FontManager::IsFontLoaded(font)) return;
    const int32_t w = FontManager::GetStringWidth(font, int32_t(std::strlen(text)), text);
    Text(block, left + (span - w) / 2, ty, font, text);
}

uint32_t PlayerSerial() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p ? p->serial : 0;
}

// Stricter than Party::InParty, which accepts any filled record: here the player's own serial must
// be in the table. Before a player object exists the serial is 0 and the answer is false.
bool PlayerInPartyTable() {
    const uint32_t self = PlayerSerial();
    return self != 0 && Party::IsMember(self);
}

void SystemLine(const char* text) { TextManager::SystemMessage(0, 3, text); }

// Rows 0 to 9 sit at 50 to 275, which leaves the party line button at 310 clear of the last row.
int32_t RowY(int32_t row) { return 50 + 25 * row; }

// The resize corner of the party chat window: dragging it sizes the window.
class PartyChatResizeHandle : public ChatBorder {
public:
    explicit PartyChatResizeHandle(CPartyChatGump* owner) : ChatBorder(owner), window(owner) {
        nameTag = "PartyChatResize";
    }
    void OnLButtonDown(int32_t px, int32_t py) override {
        pressX = px;
        pressY = py;
        pressed = true;
    }
    void OnLButtonUp(int32_t, int32_t) override {
        pressed = false;
        MouseManager::ReleaseCaptureOf(this);
    }
    // If the handle is pressed at 5 and dragged to 12 in a 200 pixel wide window, the new width is
    // 207. Resize then moves the handle by the same 7 pixels, so the next drag is again measured
    // from 5.
    void HandleMouseDrag(int32_t px, int32_t py) override {
        // The handle moves with the corner, so the press point stays under the pointer.
        if (pressed && CGump::IsAlive(window))
            window->Resize(window->width + px - pressX, window->height + py - pressY);
    }

private:
    GumpRef<CPartyChatGump> window;
    int32_t pressX = 0, pressY = 0;
    bool pressed = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PartyGump

PartyGump::PartyGump() {
    nameTag = "PartyGump";
    g_partyGump = this;
    // The sum is at least 455, so the window is wider than its 450 pixel blocks. The stride set
    // below therefore follows the blocks and not this width.
    width = std::max(GumpArtSize(203).w + GumpArtSize(202).w + 455, kFrameWidth);
    height = kFrameHeight;
    stride = kFrameWidth;
    x = normalX = minimizedX = (WindowWidth() - width) / 2;
    y = normalY = minimizedY = (WindowHeight() - height) / 2;
    // Block 0 holds the background and the fixed texts, block 1 the rows and the texts that
    // change. Keeping them apart lets RedrawTexts clear and repaint its block without drawing the
    // frame art again.
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(kFrameWidth, kFrameHeight, "Party frame0");
    frames[1] = AllocPixelBlock(kFrameWidth, kFrameHeight, "Party frame1");

    const Party& party = Party::Get();
    for (int32_t row = 0; row < kRows; ++row) MakeButton(35, RowY(row), 4029, 4031, 4030, kTellFirst + row);
    MakeButton(70, 310, 4029, 4031, 4030, kPartyLine);
    // The toggle starts from the stored permission, so the first Draw finds both equal and sends
    // no message just because the window opened.
    lootToggle = new CToggleControlGump(70, 335, this, 4002, 4009, 1, kTextHue, "", party.lootPermission != 0, 0, 0);
    CGumpManager::AddGump(lootToggle, this, 0);
    lootToggle->Redraw();
    MakeButton(70, 360, 4014, 4016, 4015, kLeave);
    MakeButton(225 - GumpArtSize(kOkArt).w / 2, 430, kOkArt, 248, 247, kOk);
    AddKickButtons();
    AddAddMemberButton();

    CGumpManager::AddGump(this, nullptr, 0);
    RedrawBackground();
}

PartyGump::~PartyGump() {
    MouseManager::ReleaseCaptureOf(this);
    // Clears the reference only if it still names this window, so destroying an older one cannot
    // make a newer one unreachable.
    if (g_partyGump == this) g_partyGump = nullptr;
}

PartyGump* PartyGump::Instance() { return CGump::IsAlive(g_partyGump) ? g_partyGump : nullptr; }

CButtonGump* PartyGump::MakeButton(int32_t bx, int32_t by, int32_t art, int32_t pressed, int32_t hover,
                                   int32_t parameter) {
    // The parameter is the number HandleButtonPress decides on, so a new button needs a value
    // outside the row ranges 10 to 19 and 20 to 29 and a case of its own there.
    auto* b = new CButtonGump(bx, by, this, kPushButton, 0, &CallHandleButtonPress, art, pressed, false);
    b->hoverArt = hover;
    b->parameter = parameter;
    b->storeParameter = true;
    CGumpManager::AddGump(b, this, 0);
    return b;
}

// Draw follows the leader flag only in its texts. Code that changes the flag while the window is
// open has to call the Add or Remove functions itself to keep the buttons in step.
void PartyGump::AddKickButtons() {
    if (!Party::Get().leader) return;
    for (int32_t row = 0; row < kRows; ++row)
        if (!CGump::IsAlive(kickButtons[row]))
            kickButtons[row] = MakeButton(80, RowY(row), 4017, 4019, 4018, kKickFirst + row);
}

void PartyGump::RemoveKickButtons() {
    for (GumpRef<CButtonGump>& b : kickButtons) {
        // The reference is reset even when the button was already gone, so a later AddKickButtons
        // sees an empty place and makes a new one.
        if (CGump::IsAlive(b)) delete b;
        b = nullptr;
    }
}

void PartyGump::AddAddMemberButton() {
    if (!Party::Get().leader || CGump::IsAlive(addMemberButton)) return;
    addMemberButton = MakeButton(70, 385, 4008, 4010, 4009, kAddMember);
}

void PartyGump::RemoveAddMemberButton() {
    if (CGump::IsAlive(addMemberButton)) delete addMemberButton;
    addMemberButton = nullptr;
}

void PartyGump::RedrawBackground() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    ClearPixelBlock(block);
    DrawResizeFrameSurface(kFrameArt, block, FrameOrnaments::None);
    const int32_t textX = GumpArtSize(kTextX0Art).w + 80;
    CentredText(block, 0, kFrameWidth, 20, 2, "Party Manifest");
    Text(block, 40, 30, 1, "Tell");
    Text(block, textX, 307, 2, "Send the party a message");
    // Forces the next RedrawTexts to repaint block 1, even if the names, the leader flag and the
    // toggle are unchanged.
    textsDrawn = false;
}

void PartyGump::RedrawTexts() {
    uint16_t* block = frames != nullptr ? frames[1] : nullptr;
    if (block == nullptr) return;
    const Party& party = Party::Get();
    const bool checked = CGump::IsAlive(lootToggle) && lootToggle->checked;
    std::string names;
    // The line break after each name keeps the slot positions in the comparison. A lone name A in
    // slot 1 or in slot 2 would otherwise give the same string, and a move between slots would not
    // be repainted.
    for (const PartyMember& m : party.members) names.append(m.name).push_back('\n');
    if (textsDrawn && drawnLeader == (party.leader != 0) && drawnChecked == checked && drawnNames == names) return;
    textsDrawn = true;
    drawnLeader = party.leader != 0;
    drawnChecked = checked;
    drawnNames = names;

    ClearPixelBlock(block);
    const int32_t rowArtW = GumpArtSize(kRowArt).w, rowArtH = GumpArtSize(kRowArt).h;
    const int32_t rowX = (kFrameWidth - rowArtW) / 2 + 45;
    for (int32_t row = 0; row < kRows; ++row) {
        DrawGumpArt(&SpanCopyTransparent, kRowArt, rowX, RowY(row), PixelBlockPixels(block), PixelBlockWidth(block),
                    PixelBlockHeight(block));
        // The longest row is "[10] " with a 30 character name, 35 characters and the terminator,
        // so 48 bytes are enough.
        char text[48];
        std::snprintf(text, sizeof text, "[%d] %s", row + 1, party.members[row].name);
        // Centres a line taken as 16 pixels high within the row art: art 22 pixels high puts the
        // text 3 pixels below the row's top.
        CentredText(block, rowX, rowArtW, RowY(row) + (rowArtH - 16) / 2, 2, text);
    }
    const int32_t textX = GumpArtSize(kTextX0Art).w + 80;
    Text(block, textX, 334, 2, checked ? "Party can loot me" : "Party CANNOT loot me");
    if (party.leader) {
        Text(block, textX, 360, 2, "Disband the party");
        Text(block, 80, 30, 1, "Kick");
        Text(block, textX, 385, 2, "Add New Member");
    } else {
        Text(block, textX, 360, 2, "Leave the party");
    }
}

void PartyGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // The toggle says whether party members may loot the player's corpse; a change is told to
    // the server once.
    if (CGump::IsAlive(lootToggle)) {
        const bool checked = lootToggle->checked;
        Party& party = Party::Get();
        // Both tests are needed. The first ignores a permission changed elsewhere while the toggle
        // stood still; the second ignores a toggle that already agrees with the table, as when a
        // window opens with looting off while the last seen state was on.
        if (checked != g_lastLootState && checked != (party.lootPermission != 0)) {
            // The choice is stored outside a party too; only the message depends on membership.
            party.lootPermission = checked ? 1 : 0;
            if (PlayerInPartyTable()) SendPartyLootPermission();
        }
        g_lastLootState = checked;
    }
    RedrawTexts();
    DrawFrameBlock(this, frames[0], clip);
    DrawFrameBlock(this, frames[1], clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        child->Draw(clip);
    }
}

bool PartyGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void PartyGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }

void PartyGump::OnLButtonUp(int32_t, int32_t) {
    press.Clear();
    MouseManager::ReleaseCaptureOf(this);
}

void PartyGump::OnRButtonUp(int32_t px, int32_t py) { CloseOnRightClick(this, px, py); }

void PartyGump::HandleMouseDrag(int32_t px, int32_t py) { SharedPressDrag(this, press, px, py); }

// Row buttons carry their row in the number: 23 is 20 + 3, the Kick button of members[3], shown as
// row [4]. The ranges are tested first, and what falls outside them goes to the switch.
void PartyGump::HandleButtonPress(int32_t parameter) {
    Party& party = Party::Get();
    if (parameter >= kTellFirst && parameter < kTellFirst + kRows) {
        const int32_t n = parameter - kTellFirst;
        if (party.members[n].serial == 0) return SystemLine("There is no one in that party slot.");
        // Party tells count members from 1, as the row labels do, hence the added one.
        ChatWindows::Current().StartPartyTell(n + 1);
        return;
    }
    if (parameter >= kKickFirst && parameter < kKickFirst + kRows) {
        const int32_t n = parameter - kKickFirst;
        // The serial is copied because the loop below empties the record it came from and still
        // has to compare the later ones. The zero test that follows keeps that loop from matching
        // empty slots. The other members keep their slots, so a kick leaves a gap.
        const uint32_t serial = party.members[n].serial;
        if (serial == 0) return SystemLine("There is no one in that party slot.");
        if (!party.leader) return SystemLine("You are not the party leader. You shouldn't have this button.");
        SendPartyRemoveMember(serial);
        for (PartyMember& m : party.members)
            if (m.serial == serial) m = PartyMember{};
        RedrawBackground();
        return;
    }
    switch (parameter) {
    case kAddMember:
        // A press does nothing while a targeting request is already active.
        if (!Targeting::Active()) SendPartyAddMember(0);
        return;
    case kPartyLine:
        if (!PlayerInPartyTable()) return SystemLine("You are not in a party.");
        ChatWindows::Current().StartPartyLine();
        return;
    case kLeave:
        if (!PlayerInPartyTable()) return SystemLine("You are not in a party.");
        // Leaving uses the same message as a kick, with the player's own serial. Unlike the kick
        // branch, this one does not empty any records.
        SendPartyRemoveMember(PlayerSerial());
        RedrawBackground();
        return;
    case kOk:
        MouseManager::ReleaseCaptureOf(this);
        // The window destroys itself here, so no member may be used afterwards and the function
        // must return at once.
        delete this;
        return;
    default: return;
    }
}

PartyGump* OpenPartyGump() {
    if (PartyGump* open = PartyGump::Instance()) {
        open->BringToFront(false);
        open->ClampToScreen();
        return open;
    }
    // The constructor registers the window with the gump manager and records it in g_partyGump, so
    // a caller may ignore the returned pointer.
    return new PartyGump();
}

// ---------------------------------------------------------------------------------------------
// CPartyChatGump

CPartyChatGump::CPartyChatGump(const std::u16string& title, int32_t px, int32_t py, int32_t w, int32_t h) {
    nameTag = "PartyChat";
    g_partyChat = this;
    x = normalX = px;
    y = normalY = py;
    // A placeholder size; the real one is set by the Resize call below, once the child widgets
    // exist.
    width = height = stride = 1;
    AllocFrameTable(1);
    for (GumpRef<ChatBorder>& edge : edges) edge = new ChatBorder(this);
    scrollBar = new ChatScrollBar(this);
    textBox = new ChatTextBox(this, true, false, kLineLimit, 0, 0);
    resizeHandle = new PartyChatResizeHandle(this);
    CGumpManager::AddGump(this, nullptr, 0);
    // Resize uses the edges, scroll bar, text box and handle without checking them, so it must
    // come after all of them are created.
    Resize(w, h);
    // There is no separate caption: the title is added as the first line of the text box, in the
    // party message colour.
    AddMessage(title);
}

CPartyChatGump::~CPartyChatGump() {
    MouseManager::ReleaseCaptureOf(this);
    // OpenPartyChatGump can drop the reference while a window still exists and later create
    // another, so an old window must not clear the reference to its successor.
    if (g_partyChat == this) g_partyChat = nullptr;
}

CPartyChatGump* CPartyChatGump::Instance() { return CGump::IsAlive(g_partyChat) ? g_partyChat : nullptr; }

void CPartyChatGump::AddMessage(const std::u16string& text) {
    if (CGump::IsAlive(textBox))
        textBox->AddLine(text, BarkHueColour(static_cast<uint16_t>(Options().partyMessageColor)));
}

// Places every child from the clamped size, so a request that is too small still gives a usable
// layout. The art sizes are raised to at least 1, which keeps the lower limits positive if art
// reports no size. The side edges, scroll bar and text box share the height left between the top
// and bottom edges.
void CPartyChatGump::Resize(int32_t w, int32_t h) {
    const int32_t wEdge = std::max(GumpArtSize(2701).w, 1), hEdge = std::max(GumpArtSize(2700).h, 1);
    const int32_t wBar = std::max(GumpArtSize(252).w, 1);
    const int32_t wHandle = std::max(GumpArtSize(kResizeArt).w, 1), hHandle = std::max(GumpArtSize(kResizeArt).h, 1);
    // Never smaller than the frame, the scroll bar and a little text.
    width = std::clamp(w, 2 * wEdge + wBar + 16, 0x7fff);
    height = std::clamp(h, 2 * hEdge + 3 * hHandle, 0x7fff);
    stride = width;
    edges[0]->SetEdge(false, 2700, 0, 0, width);
    edges[1]->SetEdge(false, 2700, 0, height - hEdge, width);
    edges[2]->SetEdge(true, 2701, 0, hEdge, height - 2 * hEdge);
    edges[3]->SetEdge(true, 2701, width - wEdge, hEdge, height - 2 * hEdge);
    scrollBar->SetHeight(wEdge, hEdge, height - 2 * hEdge);
    // With an edge 4 and a bar 15 pixels wide, a 200 pixel window puts the text at 19 and leaves
    // it 177 pixels. The lower width limit guarantees it at least 16.
    const int32_t boxX = wEdge + wBar;
    textBox->SetRect(boxX, hEdge, width - wEdge - boxX, height - 2 * hEdge);
    GumpAs<ChatBorder>(resizeHandle)->SetEdge(false, kResizeArt, width - wHandle, height - hHandle, wHandle);
}

// The window counts as hit only where a visible child is hit, so gaps between the children let the
// point through. The point is shifted into each child's own coordinates first.
bool CPartyChatGump::HitTest(int32_t px, int32_t py) {
    for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
        // The walk stops at a child that is no longer alive, since its link to the next sibling
        // cannot be relied on.
        if (!CGump::IsAlive(child)) break;
        if (child->visible && child->HitTest(px - child->x, py - child->y)) return true;
    }
    return false;
}

void CPartyChatGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }

void CPartyChatGump::OnLButtonUp(int32_t, int32_t) {
    press.Clear();
    MouseManager::ReleaseCaptureOf(this);
}

void CPartyChatGump::HandleMouseDrag(int32_t px, int32_t py) { SharedPressDrag(this, press, px, py); }

// Moves the thumb to match the text position. ThumbMoved is the opposite direction, and both pass
// position and range as a pair so that each side can scale them to its own size.
void CPartyChatGump::ScrollChanged(int32_t position, int32_t range, int32_t) {
    if (CGump::IsAlive(scrollBar)) scrollBar->SetThumbPosition(position, range);
}

void CPartyChatGump::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    if (CGump::IsAlive(textBox)) textBox->ScrollToRatio(position, range);
}

void CPartyChatGump::ScrollStep(int32_t direction, ChatScrollBar*) {
    // Only zero and nonzero are told apart: 1 and -1 both scroll the same way.
    if (CGump::IsAlive(textBox)) textBox->ScrollLine(direction != 0);
}

CPartyChatGump* OpenPartyChatGump() {
    if (!PlayerInPartyTable()) {
        // Out of a party there is nothing to chat in: the window is forgotten.
        g_partyChat = nullptr;
        return nullptr;
    }
    if (CPartyChatGump* open = CPartyChatGump::Instance()) {
        open->BringToFront(false);
        open->ClampToScreen();
        return open;
    }
    return new CPartyChatGump(u"Party Chat", 1, 1, 200, 100);
}
