#include "gumps/gump_neighbours.h"

#include <cstdio>

#include "core/language_manager.h"
#include "core/random.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "login/login_gumps.h"

namespace gumpsvc {

namespace {
Neighbours g_nb;
}  // namespace

Neighbours& Nb() { return g_nb; }
void ResetNeighbours() { g_nb = Neighbours{}; }

int32_t RandomInt(int32_t n) { return ::RandomInt(n); }

void ResetGameCursor(int32_t type) {
    const bool game = (type >= 1 && type <= 8) || (type >= 31 && type <= 38);
    MouseManager::SetCursor(game ? 0 : MouseManager::kPlainPointer);
}

bool IsNamePunctuation(int32_t c) { return c == ' ' || c == '-' || c == '.' || c == '\''; }

bool IsInvalidNameChar(int32_t c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return !letter && !IsNamePunctuation(c);
}

void GetClilocString(CWideString& out, int32_t number) {
    out = LanguageManager::GetClilocString(number, 0, 1);
    if (out.GetText() == nullptr) out = CWideString(u"");
}

void SystemMessage(int32_t, int32_t, const char* text) {
    g_nb.calls.push_back(std::string("SystemMessage ") + (text ? text : ""));
}

void BeginTargeting() {
    g_nb.targeting = true;
    MouseManager::SetCursor(MouseManager::kTargetCursor);
    g_nb.calls.push_back("BeginTargeting");
}

void EndTargeting() {
    g_nb.targeting = false;
    g_nb.calls.push_back("EndTargeting");
}

void SendNameRequest(uint32_t serial) {
    char text[40];
    std::snprintf(text, sizeof text, "NameRequest 0x%x", serial);
    g_nb.calls.push_back(text);
}

bool ObjIsMobileForPick(CObj* obj) { return obj != nullptr && g_nb.objIsMobile && g_nb.objIsMobile(obj); }
uint32_t ObjSerialForPick(CObj* obj) { return obj != nullptr && g_nb.objSerial ? g_nb.objSerial(obj) : 0; }

void RequestOwnPaperdoll() { g_nb.calls.push_back("RequestOwnPaperdoll"); }
void OpenBackpack() { g_nb.calls.push_back("OpenBackpack"); }
void RequestSkills() { g_nb.calls.push_back("RequestSkills"); }
void SendHelpRequest() { g_nb.calls.push_back("SendHelpRequest"); }
void OpenContextHelp() { g_nb.calls.push_back("OpenContextHelp"); }

void DisconnectAll() {
    g_nb.calls.push_back("DisconnectAll");
    // In the running program the login road ends every connection and builds a fresh menu.
    if (LoginGumps::Installed()) {
        LoginScreens::DisconnectAll();
        return;
    }
    // Ending every connection takes the waiting boxes down with it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (g->IsWaitingGump()) delete g;
    }
}

void PostListBoxEvent(CGump*) { g_nb.calls.push_back("PostEvent 22"); }
void RedrawUnicodeInput(CGump*) { g_nb.calls.push_back("RedrawUnicodeInput"); }

void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t, int32_t) {
    if (block == nullptr || count <= 0) return;
    const int32_t bw = block[0], bh = block[1];
    uint16_t* px = block + 2;
    int32_t w = 0, top = 0, bottomH = 0;
    GetGumpArtSize(art, w, top);
    GetGumpArtSize(art + count + 1, w, bottomH);
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, bw, bh);
    const int32_t end = bh - bottomH;
    int32_t yy = top;
    for (int32_t piece = 0; yy < end; piece = (piece + 1) % count) {
        int32_t mw = 0, mh = 0;
        GetGumpArtSize(art + 1 + piece, mw, mh);
        if (mh <= 0) break;  // a missing middle piece would never advance
        DrawGumpArtClipped(&SpanCopyTransparent, art + 1 + piece, ScreenRect{0, 0, bw, end}, 0, yy, px, bw, bh);
        yy += mh;
    }
    DrawGumpArt(&SpanCopyTransparent, art + count + 1, 0, end, px, bw, bh);
}

bool GetJournalView(CGump*, JournalView&) { return false; }

}  // namespace gumpsvc
