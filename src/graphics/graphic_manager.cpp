#include "graphics/graphic_manager.h"

#include <string>
#include <vector>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "graphics/graphic_tables.h"
#include "graphics/install_file.h"
#include "graphics/frame_host.h"
#include "platform/message_box.h"

namespace GraphicManager {

void startup() {
    QXReport::message("GraphicManager::startup: begin.\n");
    std::vector<uint8_t> bytes;
    std::string path;
    if (qxgfx::ReadInstallFile("palette.mul", &bytes, &path))
        LoadPaletteFromBytes(bytes.data(), bytes.size());
    else
        LoadPaletteFromBytes(nullptr, 0);

    // A 256-colour desktop is not supported by the platform layer (the client refuses to run
    // below 16 bits per pixel), so no logical palette is made.
    bytes.clear();
    if (!qxgfx::ReadInstallFile("animinfo.mul", &bytes, &path)) {
        AnimInfoTable::SetDefaults();
    } else if (!AnimInfoTable::LoadFromBytes(bytes.data(), bytes.size())) {
        qxp::ShowMessageBox(
            "Your \"animinfo.mul\" file is corrupted!\n"
            "Please copy it again from the installation disc.\n\n"
            "Defaulting settings temporarily...",
            "File Error", qxp::MessageBoxIcon::Warning);
    }
    RunningManagers::Mark("GraphicManager");
}

void shutdown() { RunningManagers::Unmark("GraphicManager"); }

void SetResolution(int32_t width, int32_t height) {
    SetLayoutSize(width, height);
    GetFrameHost().CreateGumpDC();
}

}  // namespace GraphicManager
