/*
 * Answers what the renderer asks of the windows, by passing the requests on to the text manager,
 * the login redraw state, the gumps and the desktop layout. ClientScreen keeps no state, so its
 * answers are read from the owners at the time of the call. InstallClientScreenWindows puts the
 * single shared object in place.
 */
#include "app/screen_windows_client.h"

#include "chat/gm_call.h"
#include "chat/input_window.h"
#include "gumps/text_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/screen_windows.h"
#include "gumps/bark_gump.h"
#include "windows/desktop_layout.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "login/login_redraw.h"
#include "windows/item_props.h"

namespace {

class ClientScreen final : public ScreenWindows {
public:
    void SystemMessage(uint16_t hue, uint16_t font, const char* text) override {
        TextManager::SystemMessage(hue, font, text);
    }
    void ShowDeathText() override {
        CBarkGump* text = MakeBarkGump(nullptr, "You are dead.", 0, 3, nullptr, 0);
        if (!text) return;
        // Centres the text by its top left corner: on a 640 wide screen a text 100 wide gets x =
        // 320 - 50 = 270. Both halves are whole-number divisions, so odd sizes can be off by a
        // pixel.
        text->x = GraphicManager::GetScreenWidth() / 2 - text->width / 2;
        text->y = GraphicManager::GetScreenHeight() / 2 - text->height / 2;
    }
    void RedrawInputLine() override {
        // Shutdown sets the input window to null, and a redraw asked for then is ignored.
        if (CInputWindow* input = GetInputWindow()) input->Redraw();
    }
    uint32_t MarkedCustomerSerial() override { return GMCallMarkedCustomer(); }

    bool LoginScreensDue() override { return LoginRedraw::Due(); }
    void LoginScreensDrawn() override { LoginRedraw::Drawn(); }

    void ShowGameArea() override {
        // Only marks an existing map gump visible; it does not create one.
        if (CMapGump* map = CMapGump::Instance()) map->visible = true;
    }
    // The :: is needed to reach the global function, as the bare name would call this method
    // again.
    void SetFullScreen(bool on) override { ::SetFullScreen(on); }
    void CloseAllWindows() override {
        // Does nothing while the gump manager is not running, such as before its start-up step.
        if (CGumpManager::IsStarted()) CGumpManager::CloseAllGumps();
    }
    // The layout, with the settings beside it (macros, skill groups and names, character
    // data, the multi cache).
    void LoadDesktop() override { DesktopLayout::LoadDesktopFile(); }
    bool DesktopLoading() override { return DesktopLayout::Get().loading; }
    bool DefaultDesktop() override { return DesktopLayout::Get().defaultDesktop; }
    void RefreshGameAreaEdges() override { GameAreaEdgeGump::RefreshAll(); }
    void PlaceDesktopAtEdges() override {
        const DesktopLayout::State& desktop = DesktopLayout::Get();
        // Either window can be missing from the desktop, so both pointers are tested on their own.
        for (CGump* gump : {desktop.desktopRadar, desktop.desktopStatusBar})
            if (gump) gump->PlaceAtGameAreaEdge();
    }
    void OpenPropertiesDisplay() override { ItemProps::OpenDisplay(); }
};

}  // namespace

ScreenWindows& ClientScreenWindows() {
    static ClientScreen windows;
    return windows;
}

void InstallClientScreenWindows() { ScreenWindows::Install(ClientScreenWindows()); }
