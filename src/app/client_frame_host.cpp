/*
 * Answers the questions the frame drawing asks of the rest of the client. Drawing goes to the gump
 * manager, the death status to the main connection, and pointer queries to the game area and the
 * house design tools. The host keeps no state and reads the current managers and connection on
 * each call, so most answers have a fallback for when these are absent. It takes effect once
 * InstallClientFrameHost has run.
 */
#include "app/client_frame_host.h"

#include "app/app.h"
#include "graphics/display.h"
#include "graphics/frame_host.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "login/login_gumps.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/shard_connection.h"
#include "world/house_design.h"

namespace {

class ClientHost final : public FrameHost {
public:
    void DrawAllGumps(const ScreenRect& rect, int32_t flag) override {
        // Before the gump manager starts there are no windows to draw, so the back buffer is
        // presented directly.
        if (CGumpManager::IsStarted())
            CGumpManager::DrawAllGumps(rect, flag != 0);
        else
            PresentBackBuffer();
    }
    // While the login screens are up the world is composed only once the player is in it.
    bool WorldShown() override { return !LoginGumps::Installed() || CApp::session().inWorld; }
    void CreateGumpDC() override { CGumpManager::CreateGumpDC(); }

    bool HaveGameConnection() override { return Net().mainConnection != nullptr; }
    void SendDeathStatus(int32_t value) override {
        // Without a main connection the status is dropped, not queued.
        if (Net().mainConnection == nullptr) return;
        PacketBuffer msg;
        BuildDeathStatus(msg, static_cast<uint8_t>(value));
        SendPacket(msg);
    }

    uint32_t MouseOverMobileSerial() override {
        const CMapGump* area = CMapGump::Instance();
        // 0 stands for no mobile, also when the game area does not exist yet.
        return area ? area->HoveredMobileSerial() : 0;
    }
    bool InConnectionSerialSet(uint32_t serial) override {
        const ShardConnection* record = Net().current;
        return record != nullptr && record->semiVisible.count(serial) != 0;
    }

    // Gives the tile for the piece preview; false means no preview. tx and ty are written only
    // once the pointer is over the game area and the tool allows a piece, and may then be negative
    // on a false return.
    bool PreviewTileUnderMouse(int32_t& tx, int32_t& ty) override {
        CGump* under = CGumpManager::GetMouseonGump();
        if (under == nullptr || !under->IsMapGump()) return false;
        int32_t mx = 0, my = 0;
        MouseManager::GetPosition(mx, my);
        const int32_t tool = HouseDesign::GetTool();
        if (tool == kHouseToolPlace || tool == kHouseToolWall || tool == kHouseToolStairs ||
            tool == kHouseToolStairPiece) {
            // The piece tools work in game area coordinates, with the edited floor's height added
            // back. With offsets 40 and 30 and a floor offset of 20, the pointer at (100, 200)
            // becomes (60, 190).
            mx -= GameAreaOffsetX();
            my = my - GameAreaOffsetY() + HouseDesign::GetFloorPixelOffset();
        } else if (tool != kHouseToolNone) {
            return false;  // the other design tools show no piece
        }
        MouseManager::GetWorldPositionAt(mx, my, tx, ty);
        return tx >= 0 && ty >= 0;
    }
};

}  // namespace

// Returns the same object on each call; the port table compares its address with the current host
// to tell whether this one is installed.
FrameHost& ClientFrameHost() {
    static ClientHost host;
    return host;
}

void InstallClientFrameHost() { SetFrameHost(&ClientFrameHost()); }
void UninstallClientFrameHost() { SetFrameHost(nullptr); }
