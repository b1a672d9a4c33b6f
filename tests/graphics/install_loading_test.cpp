// The graphics tables loaded from a complete install made by mkdata, through the file
// manager, the data cache and the version file.
#include <gtest/gtest.h>

#include "support/install_fixture.h"
#include "graphics/art_source.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/land_tile.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/unicode_font.h"
#include "mkdata/graphics_ids.h"
#include "support/report_capture.h"

namespace {

namespace gfx = mkdata::gfx;

// Walks the startup order: install files and cache first, then the version file, then each table
// followed by its own patches, since patches overwrite entries already loaded.
TEST(InstallLoading, TablesAndArtComeFromTheInstall) {
    qxtest::CoreInstall inst;
    inst.smallCache();
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    inst.start();
    LoadVersionFile();

    HueManager::startup();
    EXPECT_STREQ(HueManager::GetHue(100).name, "Hue 100");
    // The expected count comes from the version data itself, so it holds whatever patches the
    // install contains.
    EXPECT_EQ(HueManager::ApplyVersionPatches(), static_cast<int32_t>(VersionPatches::huePatches().size()));
    for (const auto& [index, patch] : VersionPatches::huePatches())
        for (uint16_t c : HueManager::GetEntry(index).colors) EXPECT_TRUE(c != 0 && c <= 0x7fff) << index;

    FontManager::startup();
    EXPECT_TRUE(FontManager::IsFontLoaded(gfx::kFontCount - 1));
    EXPECT_FALSE(FontManager::IsFontLoaded(gfx::kFontCount));
    EXPECT_EQ(FontManager::GetFont(0)->partialHue, 1);
    FontManager::ApplyVersionPatches();

    UnicodeResetFonts();
    EXPECT_EQ(LoadUnicodeFont(), 1);
    EXPECT_TRUE(UnicodeHasGlyph(u'Q'));
    UnicodeSetFont(2);
    EXPECT_EQ(UnicodeGetFont(), 2);
    UnicodeResetFonts();

    // Item art shares its index with land tiles and starts at a base, so the item id is shifted
    // before the lookup.
    const RleImage* tree = GetArtImage(gfx::kItemArtBase + gfx::kItemTreeOak);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Width(), 80);
    EXPECT_NE(GetLandArt(gfx::kLandGrass), nullptr);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetGumpArtSize(gfx::kGumpLoginBackground, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    FontManager::shutdown();
    HueManager::shutdown();
    inst.stop();
    // Art accepted from this install must not be remembered once its files are closed.
    ForgetValidatedArt();
}

TEST(InstallLoading, MissingHuesAreReported) {
    qxtest::CoreInstall inst;  // an empty install
    FileManager::startup();
    // Capturing starts after the file manager is up, so the report checked can only come from
    // loading the hues.
    qxtest::ReportCapture reports;
    HueManager::startup();
    EXPECT_TRUE(reports.contains("cannot open file"));
    // With no file the ramp still holds 1, the same near-black as after a short file.
    EXPECT_EQ(HueManager::GetEntry(100).colors[16], 1);
    HueManager::shutdown();
    FileManager::shutdown();
}

}  // namespace
