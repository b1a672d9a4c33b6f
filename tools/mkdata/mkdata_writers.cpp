/*
 * Holds the ordered table of data-file writers and the loop that runs it over one install folder.
 * WriteInstall makes the folder, then hands its path to each writer from InstallWriters in turn.
 * The writers exchange no data through this loop; they share only the folder, so the table's order
 * decides which files a later writer finds there.
 */
#include "mkdata/mkdata_writers.h"

#include "mkdata/audio_writers.h"
#include "mkdata/credits_data.h"
#include "mkdata/creation_data.h"
#include "mkdata/help_data.h"
#include "mkdata/skill_data.h"
#include "mkdata/video_writers.h"
#include "mkdata/window_art.h"
#include "mkdata/house_design_data.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

// The table is a function-local static, built on the first call, so the returned reference stays
// valid for later callers.
const std::vector<FamilyWriter>& InstallWriters() {
    static const std::vector<FamilyWriter> writers = {
        {"verdata", &WriteVerdata},
        {"difference files", &WriteDiffFiles},
        {"hues", &WriteHues},
        {"palette", &WritePalette},
        {"animinfo", &WriteAnimInfo},
        {"art", &WriteArt},
        {"gump art", &WriteGumpArt},
        {"fonts", &WriteFonts},
        {"unicode fonts", &WriteUnifont},
        {"textures", &WriteTexmaps},
        {"animations", &WriteAnims},
        {"settings", &WriteConfigFiles},
        {"speech keywords", &WriteSpeechKeywords},
        {"language", &WriteLanguage},
        {"tile data", &WriteTileData},
        {"maps and statics", &WriteMaps},
        {"remap tables", &WriteRemapDefs},
        {"body conversion", &WriteBodyConv},
        {"animation data", &WriteAnimData},
        {"regions", &WriteRegions},
        {"light", &WriteLight},
        {"player files", &WriteUserFiles},
        {"version info", &WriteVersionInfo},
        {"key names and default desktop", &WriteDesktopFiles},
        {"sounds", &WriteSounds},
        {"music", &WriteMusic},
        {"digital music", &WriteDigitalMusic},
        {"videos", &WriteVideos},
        {"multis", &WriteMultis},
        {"house design lists", &house::WriteHouseDesignFiles},
        {"context help", &WriteHelpIndex},
        {"skills", &WriteSkills},
        {"overview files", &WriteWindowFiles},
        {"professions", &WriteProfessionFile},
        {"credits", &WriteCredits},
        // Family writers go above this line; the placeholders come last.
        {"placeholders", &WritePlaceholders},
    };
    return writers;
}

// Stops at the first writer that returns false. Nothing is rolled back, so files from earlier
// writers stay in the folder.
bool WriteInstall(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder already exists.
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create '%s': %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    for (const FamilyWriter& w : InstallWriters()) {
        if (!w.write(folder)) {
            std::fprintf(stderr, "mkdata: writing %s failed\n", w.family);
            return false;
        }
    }
    return true;
}

}  // namespace mkdata
