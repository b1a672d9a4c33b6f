/*
 * Sends the player's own menu requests to the server, passes random numbers and localized text
 * through from other subsystems, ends sessions and paints a scroll background into a pixel block.
 * The request functions share one shape: find the player, give up silently when the needed object
 * is missing, then build one packet and send it. DisconnectAll also leaves a note in a shared call
 * log, which ResetNeighbours empties.
 */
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
#include "windows/skill_gump.h"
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
    // The top bit turns the use request into a paperdoll request: serial 0x00001234 goes out as
    // 0x80001234.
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
    SetSkillGumpRequested(true);
}


void DisconnectAll() {
    g_nb.calls.push_back("DisconnectAll");
    // In the running program the login road ends every connection and builds a fresh menu.
    if (LoginGumps::Installed()) {
        LoginScreens::DisconnectAll();
        return;
    }
    // Ending every connection takes the waiting boxes down with it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    // A box is deleted before Next is called again, so the walk must cope with losing the gump it
    // just returned.
    while (CGump* g = walk.Next()) {
        if (g->IsWaitingGump()) delete g;
    }
}

void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t topY, int32_t bottomMargin) {
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    int32_t topW = 0, topH = 0;
    GetGumpArtSize(art, topW, topH);
    DrawGumpArt(&SpanCopyTransparent, art, 0, topY, px, bw, bh);
    int32_t mw = 0, mh = 0;
    GetGumpArtSize(art + 1, mw, mh);
    if (count <= 0 || mh <= 0) return;  // without the first middle piece the top stands alone
    int32_t botW = 0, botH = 0;
    GetGumpArtSize(art + count + 1, botW, botH);
    // A 300-pixel block with a 40-pixel bottom piece and a margin of 10 gives row 300 - 40 - 10 -
    // 1 = 249.
    const int32_t bottomY = bh - botH - bottomMargin - 1;
    // Starts on the top piece's last row, so the two overlap by one pixel.
    int32_t yy = topY + topH - 1;
    // With count 3 the pieces run 1, 2, 3, 1 and so on; the check on count above keeps this modulo
    // from dividing by zero.
    for (int32_t piece = 0; yy < bottomY; piece = (piece + 1) % count) {
        GetGumpArtSize(art + 1 + piece, mw, mh);
        if (mh <= 0) break;  // a missing middle piece would never advance
        const int32_t xx = mw < topW ? (topW - mw) / 2 : 0;
        DrawGumpArtClipped(&SpanCopyTransparent, art + 1 + piece, ScreenRect{0, 0, bw, bottomY}, xx, yy, px, bw, bh);
        yy += mh;
    }
    const int32_t bx = botW == topW ? 0 : (topW - botW) / 2;
    DrawGumpArt(&SpanCopyTransparent, art + count + 1, bx, bottomY, px, bw, bh);
}

}  // namespace gumpsvc
