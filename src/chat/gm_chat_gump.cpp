#include "chat/gm_chat_gump.h"

#include <algorithm>
#include <string>

#include "chat/chat_system.h"
#include "chat/gm_chat_socket.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/translation_server.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/desktop_state.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"
#include "platform/clock.h"

namespace {

GumpRef<CGMChatGump> g_gmChat;

int32_t Width(const CGump* g) { return CGump::IsAlive(g) ? g->width : 0; }
int32_t Height(const CGump* g) { return CGump::IsAlive(g) ? g->height : 0; }

void Place(CGump* g, int32_t px, int32_t py) {
    if (!CGump::IsAlive(g)) return;
    g->x = g->normalX = px;
    g->y = g->normalY = py;
}

void OnMinimize(CGump* window) {
    if (CGump::IsAlive(window)) window->Minimize();
}

void OnClose(CGump* window) {
    if (!CGump::IsAlive(window)) return;
    MouseManager::ReleaseCaptureOf(window);
    delete window;
}

// The session number in decimal, a blank and the requester name.
std::u16string SessionLine(int32_t number, const std::u16string& requester) {
    std::u16string text;
    for (char c : std::to_string(number)) text.push_back(char16_t(c));
    return text + u" " + requester;
}

CButtonGump* MakeButton(CGump* owner, ButtonCallback callback, int32_t art, int32_t pressed, const char* tag) {
    auto* b = new CButtonGump(0, 0, owner, kPushButton, 0, callback, art, pressed, false);
    b->nameTag = tag;
    CGumpManager::AddGump(b, owner, 0);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GMChatScrollBar

void GMChatScrollBar::SetHeightWide(int32_t px, int32_t py, int32_t h) {
    SetHeight(px, py, h);
    width = std::max(GumpArtSize(256).w, 1) + 2;
    stride = width;
    uint16_t* block = NewBlock(width, height, "GMChatScrollBar frame0");
    if (block == nullptr) return;
    const int32_t ah = GumpArtSize(256).h;
    const ScreenRect all{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    for (int32_t ty = 0; ah > 0 && ty < height; ty += ah)
        DrawGumpArtClipped(&SpanCopy, 256, all, 0, ty, PixelBlockPixels(block), PixelBlockWidth(block),
                           PixelBlockHeight(block));
}

// ---------------------------------------------------------------------------------------------
// CGMChatGump

CGMChatGump::CGMChatGump(int32_t px, int32_t py, int32_t w, int32_t h, int32_t sessionNumber,
                         const std::u16string& requesterName)
    : session(sessionNumber), requester(requesterName.substr(0, GMChatSessionRecord::kMaxNameUnits)) {
    nameTag = "GMChatGump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = height = stride = 1;
    minimizedWidth = std::max(1, GumpArtSize(kIconArt).w);
    minimizedHeight = std::max(1, GumpArtSize(kIconArt).h);
    AllocFrameTable(2);
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "GMChat icon");
    if (frames[1] != nullptr)
        DrawGumpArt(&SpanCopyTransparent, kIconArt, 0, 0, PixelBlockPixels(frames[1]), minimizedWidth, minimizedHeight);

    const OptionValues& o = Options();
    for (GumpRef<GMChatBorder>& edge : edges) edge = new GMChatBorder(this);
    scrollBar = new GMChatScrollBar(this);
    titleLine = new GMChatTextBox(this, false, false, 1, 0, o.chatColorConferenceMenuBackground);
    messagePane = new GMChatTextBox(this, true, false, kMessageLines, 1, o.chatColorTextBackground);
    inputLine = new GMChatTextBox(this, true, false, kInputLines, 2, o.chatColorInputBackground);
    resizeGrip = MakeButton(this, &ResizeCallbacks::OnResizeGMChat, 2703, 2703, "GMChat resize");
    minimizeButton = new ChatCaptionButton(this, &OnMinimize, 2710, 2711, ChatCaptionButton::kMinimizeTip);
    minimizeButton->nameTag = "GMChat minimise";
    CGumpManager::AddGump(minimizeButton, this, 0);
    closeButton = new ChatCaptionButton(this, &OnClose, 2708, 2709, ChatCaptionButton::kCloseTip);
    closeButton->nameTag = "GMChat close";
    CGumpManager::AddGump(closeButton, this, 0);

    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    LayoutBorders();
    LayoutPanes();
    // The first lines come once the panes have their width: a line added to a pane one pixel
    // wide is wrapped after every character, and measured again when the pane is sized.
    titleLine->AddLine(u"TESSALY GM CHAT", o.chatColorSystemMessage);
    messagePane->AddLine(u"Welcome to Tessaly GM chat!", o.chatColorSystemMessage);
    inputLine->AddLine(u"", o.chatColorInput);
    g_gmChat = this;
    CGumpManager::AddGump(this, nullptr, 0);
    GMChatSendLine(kGMChatJoin, SessionText());
}

CGMChatGump::~CGMChatGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (g_gmChat == this) g_gmChat = nullptr;
    GMChatSendLine(kGMChatEnd, SessionText());
}

CGMChatGump* CGMChatGump::Instance() { return CGump::IsAlive(g_gmChat) ? g_gmChat : nullptr; }

std::u16string CGMChatGump::SessionText() const { return SessionLine(session, requester); }

void CGMChatGump::AddMessage(const std::u16string& text, int32_t speakerType, int32_t first, int32_t last,
                             const char* tag) {
    if (!CGump::IsAlive(messagePane)) return;
    const OptionValues& o = Options();
    int32_t colour = o.chatColorText, second = o.chatColorName;
    switch (speakerType) {
    case 1:
    case 3:
        colour = o.chatColorOpsText;
        second = o.chatColorOpsName;
        break;
    case 2:
        colour = o.chatColorMutedText;
        second = o.chatColorMutedName;
        break;
    case 4:
        colour = o.chatColorSelfText;
        second = o.chatColorSelfName;
        break;
    case 5: colour = second = o.chatColorSystemMessage; break;
    default: break;
    }
    messagePane->AddLine(text, colour, second, first, last, tag);
}

std::u16string CGMChatGump::ShownText(const std::u16string& line) const {
    // "/m", then the text after one blank. The command, the blank and the session's own number
    // and name are the service's framing, not the GM's words: the pane shows the words alone,
    // where the line as received would open every message with them.
    std::u16string text = line.size() > 2 ? line.substr(2) : std::u16string();
    if (!text.empty() && text[0] == u' ') text.erase(0, 1);
    const std::u16string own = SessionText() + u" ";
    if (text.compare(0, own.size(), own) == 0) text.erase(0, own.size());
    return text;
}

void CGMChatGump::AddServiceLine(const std::u16string& line) { AddMessage(ShownText(line), 0); }

void CGMChatGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

int32_t CGMChatGump::InputTop() const { return std::max(height - kInputAreaHeight, kLowestInputTop); }

void CGMChatGump::LayoutBorders() {
    const int32_t W = width, H = height;
    const int32_t w1 = GumpArtSize(2701).w, h0 = GumpArtSize(2700).h, h2 = GumpArtSize(252).h;
    const int32_t M = InputTop();
    edges[0]->SetEdge(false, 2700, 0, 0, W);
    edges[1]->SetEdge(false, 2700, 0, H - h0, W);
    edges[2]->SetEdge(false, 2700, w1, h0 + h2, W - 2 * w1);
    edges[3]->SetEdge(false, 2700, w1, M, W - 2 * w1);
    edges[4]->SetEdge(true, 2701, 0, h0, H - 2 * h0);
    edges[5]->SetEdge(true, 2701, W - w1, h0, H - 2 * h0);
    edges[6]->SetEdge(true, 256, w1, h0, h2);
}

void CGMChatGump::LayoutPanes() {
    const int32_t W = width, H = height;
    const int32_t w1 = GumpArtSize(2701).w, h0 = GumpArtSize(2700).h, w2 = GumpArtSize(252).w, h2 = GumpArtSize(252).h;
    const int32_t M = InputTop();
    Place(resizeGrip, W - Width(resizeGrip) - w1, H - Height(resizeGrip) - h0);
    Place(closeButton, W - Width(closeButton) - w1, h0);
    Place(minimizeButton, W - Width(closeButton) - w1 - Width(minimizeButton), h0);
    titleLine->SetRect(w1, h0, W - 2 * w1 - Width(closeButton) - Width(minimizeButton), h2);
    scrollBar->SetHeightWide(w1, 2 * h0 + h2, M - 2 * h0 - h2);
    messagePane->SetRect(w1 + w2 + 2, 2 * h0 + h2, W - 2 * w1 - w2 - 2, M - 2 * h0 - h2);
    inputLine->SetRect(w1, M + h0, W - 2 * w1, H - 2 * h0 - M);
}

void CGMChatGump::Resize(int32_t w, int32_t h, int32_t) {
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    LayoutBorders();
    LayoutPanes();
}

void CGMChatGump::ItemActivated(const std::u16string& value, CGump*) {
    if (!CGump::IsAlive(inputLine)) return;
    inputLine->AppendToNewest(value);
    if (!CGump::IsAlive(this) || !CGump::IsAlive(inputLine)) return;
    TakeKeyboard();
}

void CGMChatGump::TakeKeyboard() {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    if (CGump::IsAlive(inputLine)) inputLine->ShowCaret();
}

bool CGMChatGump::TextSubmitted(const std::u16string& text, CGump*) {
    GMChatSendLine(kGMChatText, SessionText() + u" " + text);
    // The line went out (the service echoes it into the message pane): the input starts empty
    // again, as the chat window's does, rather than keeping every line sent above the new one.
    if (!CGump::IsAlive(inputLine)) return true;
    inputLine->Clear();
    inputLine->AddLine(u"", Options().chatColorInput);
    return false;
}

void CGMChatGump::FocusLost() {
    if (CGump::IsAlive(inputLine)) inputLine->FocusLost();
}

void CGMChatGump::HandleKey(uint32_t key) {
    if (CGump::IsAlive(inputLine)) inputLine->HandleKey(key);
}

CGump* CGMChatGump::GetGumpAt(int32_t px, int32_t py, CGump* exclude) {
    if (minimized) return HitTest(px, py) ? this : nullptr;
    return CGump::GetGumpAt(px, py, exclude);
}

void CGMChatGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (minimized) {
        currentFrame = 1;
        DrawFrameBlock(this, frames[1], clip);
        return;
    }
    currentFrame = 0;
    DrawWithChildren(clip);
}

bool CGMChatGump::HitTest(int32_t px, int32_t py) {
    if (minimized) {
        const uint16_t* block = frames != nullptr ? frames[1] : nullptr;
        if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
            return false;
        return block[2 + size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
    }
    for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (!CGump::IsAlive(child)) break;
        if (child->visible && child->HitTest(px - child->x, py - child->y)) return true;
    }
    return false;
}

namespace {
// The window may have closed or opened again while the translation was under way: the reply
// goes to the pane of whichever GM chat window is open now.
void GMChatLineTranslated(void*, int32_t, const char16_t* name, const char16_t* text) {
    CGMChatGump* chat = CGMChatGump::Instance();
    if (chat == nullptr || !CGump::IsAlive(chat->messagePane) || text == nullptr) return;
    ChatTextBox::AddNamedLine(chat->messagePane, name ? std::u16string(name) : std::u16string(), text);
}
}  // namespace

void CGMChatGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    clicks.Press(minimized);
}

void CGMChatGump::HandleMouseIdle() { clicks.Idle(); }

void CGMChatGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (clicks.dragging) MoveBy(px - pressX, py - pressY, true, true);
}

void CGMChatGump::ReleasePress() {
    // The press may have been taken by one of the panes, which hand it on to the window: the
    // capture is then the pane's, and left with it every later press (on any window) would come
    // back here.
    for (CGump* g = MouseManager::GetCapture(); g != nullptr; g = g->parent) {
        if (!CGump::IsAlive(g)) break;
        if (g == this) {
            MouseManager::SetCapture(nullptr);
            break;
        }
    }
}

void CGMChatGump::OnLButtonUp(int32_t px, int32_t py) {
    const WindowClicks::Release release = clicks.OnRelease();
    if (release == WindowClicks::Release::Drag) {
        ReleasePress();
        return;
    }
    if (release == WindowClicks::Release::DoubleClick) {
        if (minimized) {
            Restore();
            restoredFlag = 0;
            currentFrame = 0;
        }
    }
    if (minimized) {
        ReleasePress();
        return;
    }
    const bool onTitle = CGump::IsAlive(titleLine) && px >= titleLine->x && py >= titleLine->y &&
                         px < titleLine->x + titleLine->width && py < titleLine->y + titleLine->height;
    if (onTitle) {
        HandleButtonPress(0);
    } else {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        if (CGump::IsAlive(inputLine)) inputLine->ShowCaret();
    }
    // Click-to-translate (on while translation is not automatic): a pane line in another
    // language is asked for in the user's; its translation is added to the pane when it comes.
    if (!Options().translationServerAutomatic && CGump::IsAlive(messagePane) && px >= messagePane->x &&
        px < messagePane->x + messagePane->width) {
        std::u16string name, text;
        std::string tag;
        if (LineForTranslation(*messagePane, py - messagePane->y, name, text, tag) &&
            LanguageTranslationServer::setTargetLanguageCode(tag.c_str()))
            LanguageTranslationServer::requestTranslation(name.c_str(), text.c_str(), &GMChatLineTranslated, nullptr,
                                                          0);
    }
    ReleasePress();
}

// ---------------------------------------------------------------------------------------------
// The opener

CGump* CGumpManager::OpenGMChatGump() {
    if (CGMChatGump* open = CGMChatGump::Instance()) {
        open->BringToFront(false);
        return open;
    }
    if (!IsGMChatSocketConnected()) return nullptr;
    const GMChatSessionRecord& s = GMChatSession();
    // The desktop layout remembers where the window was; a first one opens over the whole screen.
    // The window sends the join line itself; a second one from here would join twice.
    const DesktopLayout::WindowGeometry& g = DesktopLayout::Get().gmChat;
    if (g.x == -1) return new CGMChatGump(0, 0, 640, 480, s.number, s.requester);
    auto* opened = new CGMChatGump(g.x, g.y, g.width, g.height, s.number, s.requester);
    if (g.minimized) opened->Minimize();
    return opened;
}
