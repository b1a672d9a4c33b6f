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
#include "net/client_builders.h"
#include "net/network.h"
#include "net/pending_window_calls.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace gumpsvc {

namespace {
Neighbours g_nb;
}  // namespace

Neighbours& Nb() { return g_nb; }
void ResetNeighbours() { g_nb = Neighbours{}; }

int32_t RandomInt(int32_t n) { return ::RandomInt(n); }

void GetClilocString(CWideString& out, int32_t number) {
    out = LanguageManager::GetClilocString(number, 0, 1);
    if (out.GetText() == nullptr) out = CWideString(u"");
}


namespace {
constexpr int32_t kBackpackLayer = 21;
constexpr uint8_t kSkillsStatusRequest = 5;
}  // namespace

void RequestOwnPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return;
    PacketBuffer msg;
    BuildDoubleClick(msg, player->serial | 0x80000000u);
    SendPacket(msg);
}

void OpenBackpack() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const CDynamicObj* pack = player != nullptr ? GetLayerItem(player, kBackpackLayer) : nullptr;
    if (pack == nullptr) return;
    PacketBuffer msg;
    BuildDoubleClick(msg, pack->serial);
    SendPacket(msg);
}

void RequestSkills() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return;
    PacketBuffer msg;
    BuildStatusRequest(msg, kSkillsStatusRequest, player->serial);
    SendPacket(msg);
    // FIXME: SetSkillGumpRequested of the skill window (CSkillGump); its flag waits here.
    PendingWindows::SessionValues().skillGumpRequested = true;
}


// FIXME: the context help window (ContextHelp) and its help pages.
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

}  // namespace gumpsvc
