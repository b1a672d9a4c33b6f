// Layout files and macro files from arbitrary bytes. The first byte chooses: even, the rest is
// a "macros.txt" read under a fixed key-name table, written back and read again (no macro may
// hold more than ten actions, and what was written must read back to as many macros); odd, the
// rest is a desktop layout read as the default one (so every record is applied, the header not
// checked), then the layout is written; every window it opened is closed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/macros.h"
#include "graphics/display.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_openers_client.h"
#include "world/spell_table.h"

#include "fuzz_install_fonts.h"

namespace {

// Where the set-up left the game area; a window record moves it.
int32_t g_areaX = 0, g_areaY = 0;

// Made once: the readers only look names up.
const KeyNameTable& Names() {
    static const KeyNameTable table = [] {
        KeyNameTable names;
        const char* list[] = {"", "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="};
        for (int32_t i = 0; i < 14; ++i) names[i] = list[i];
        names[30] = "A";
        names[68] = "F10";
        return names;
    }();
    return table;
}

bool Setup() {
    // The install's fonts, as the client loads them at start-up: windows a layout opens (icons,
    // labels) draw text.
    qxfuzz::LoadInstallFonts();
    SpellTable::startup();
    InstallClientWindowOpeners();
    MouseManager::startup();
    CGumpManager::startup();
    (void)Names();
    g_areaX = GameAreaOffsetX();
    g_areaY = GameAreaOffsetY();
    return true;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const KeyNameTable& names = Names();
        const MacroList list = ParseMacrosFile(rest, names);
        for (const Macro& m : list)
            if (m.actionCount < 0 || m.actionCount > kMaxMacroActions) std::abort();
        int32_t skipped = 0;
        const std::vector<uint8_t> written = FormatMacrosFile(list, names, &skipped);
        if (skipped != 0 || ParseMacrosFile(written, names).size() != list.size()) std::abort();
        return 0;
    }
    DesktopLayout::Reset();
    DesktopLayout::Get().defaultDesktop = true;
    DesktopLayout::LoadDesktop(rest);
    if (DesktopLayout::Get().placements.size() > size_t(DesktopLayout::kMaxPlacements)) std::abort();
    (void)DesktopLayout::BuildDesktop();
    // A window record moves the game area: it goes back to where the set-up left it, so no
    // input starts from another's. The back buffer a window record makes is kept, as the client
    // keeps it (closing the windows clears it): making it again for every input costs more than
    // the reader.
    SetGameAreaOffset(g_areaX, g_areaY);
    CGumpManager::CloseAllGumps();
    DesktopLayout::Reset();
    return 0;
}
