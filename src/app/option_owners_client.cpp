/*
 * Connects the option table to the parts of the client that own the settings: drawing, world,
 * screen, sound, help windows and login. The answer classes hold no copy of a value; getters and
 * setters go straight to the owner, so a change made elsewhere shows at the next read. The
 * accessors at the end give out one shared object per concern.
 */
#include "app/option_owners_client.h"

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "gumps/text_manager.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_manager.h"
#include "world/mobile_draw.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "world/transparency_circle.h"
#include "gumps/game_area_gumps.h"
#include "gumps/text_popup_gump.h"
#include "login/remembered_password.h"
#include "net/cipher_constants.h"
#include "windows/item_props.h"
#include "world/multi_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/update_range.h"

namespace {

class DrawingOptionsAnswer final : public DrawingOptions {
public:
    bool ShadedFonts() override { return FontManager::ShadedFonts(); }
    void SetShadedFonts(bool on) override { FontManager::SetShadedFonts(on); }
    bool Use565() override { return PixelFormat::Is565(); }
    void SetUse565(bool on) override { PixelFormat::Set565(on); }
    void SetPixelFormatDirective(const char* value) override { PixelFormat::SetFromDirective(value); }
    void SetCensoredBloodColor(uint16_t colour) override { ::CensoredBloodColor = colour; }
};

class WorldOptionsAnswer final : public WorldOptions {
public:
    int32_t CircleRadius() override { return TransparencyCircle::radius; }
    void SetCircleRadius(int32_t radius) override { TransparencyCircle::SetRadius(radius); }
    void SetCircleCentre(int32_t x, int32_t y) override { TransparencyCircle::SetCentre(x, y); }
    int32_t NotorietyHue(int32_t level) override { return GetNotorietyHue(level); }
    // The leading :: picks the global function. Without it the name would find this method, which
    // would call itself without end; SetColorOutOfRange and SetFullScreen below need it for the
    // same reason.
    void SetNotorietyHue(int32_t level, int32_t hue) override { ::SetNotorietyHue(level, hue); }
    bool ColorOutOfRange() override { return GetColorOutOfRange(); }
    void SetColorOutOfRange(bool on) override { ::SetColorOutOfRange(on); }
    void TrimHouseCache() override { CMultiCache::Trim(); }
};

class ScreenOptionsAnswer final : public ScreenOptions {
public:
    void SetFullScreen(bool on) override { ::SetFullScreen(on); }
    void ApplyGamePlayWindowSize(int32_t width, int32_t height) override {
        // The resolution is set first, so the edge gumps and the player's step height are
        // refreshed with the new size already in place.
        GraphicManager::SetResolution(width, height);
        GameAreaEdgeGump::RefreshAll();
        // There may be no player object, for instance after shutdown has deleted it; the size
        // change still holds then.
        if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->UpdateStepZ();
    }
    // Sets the resolution alone: unlike ApplyGamePlayWindowSize it refreshes no edge gumps and
    // leaves the player untouched.
    void SetLayoutResolution(int32_t width, int32_t height) override { GraphicManager::SetResolution(width, height); }
};

class SoundOptionsAnswer final : public SoundOptions {
public:
    void SetSoundEnabled(bool on) override { SoundManager::SetEnabled(on); }
    void SetMusicEnabled(bool on) override { MusicManager::SetEnabled(on); }
    void SetSoundVolume(int32_t volume) override { SoundManager::SetVolume(volume); }
    void SetMusicVolume(int32_t volume) override { MusicManager::SetVolume(volume); }
};

class WindowOptionsAnswer final : public WindowOptions {
public:
    // The owner takes a number, so true is passed as 1 and false as 0.
    void SetPopupHelpSticky(bool on) override { PopupHelp::SetSticky(on ? 1 : 0); }
    void SetPopupHelpTextColour(int32_t colour) override { PopupHelp::SetTextColour(colour); }
    void SetPopupHelpFont(int32_t font) override { PopupHelp::SetFont(font); }
    void SetItemPropsMode(int32_t mode) override { ItemProps::SetMode(mode, false); }
    void SetJournalFile(const char* name) override { TextManager::SetJournalFile(name); }
};

class LoginOptionsAnswer final : public LoginOptions {
public:
    bool SetCipherConstant(const char* key, const char* value) override {
        // The result goes back unchanged, so the caller learns whatever the directive parser
        // reported for this key.
        return SetCipherConstantDirective(key, value);
    }
    std::string RevealPassword(const std::string& stored) override { return RememberedPassword::Reveal(stored); }
};

}  // namespace

// The object is built on the first call and the same one is returned after that, so a caller in
// another file's static initialisation cannot reach it before it exists. The five accessors below
// work the same way.
DrawingOptions& ClientDrawingOptions() {
    static DrawingOptionsAnswer answer;
    return answer;
}

WorldOptions& ClientWorldOptions() {
    static WorldOptionsAnswer answer;
    return answer;
}

ScreenOptions& ClientScreenOptions() {
    static ScreenOptionsAnswer answer;
    return answer;
}

SoundOptions& ClientSoundOptions() {
    static SoundOptionsAnswer answer;
    return answer;
}

WindowOptions& ClientWindowOptions() {
    static WindowOptionsAnswer answer;
    return answer;
}

LoginOptions& ClientLoginOptions() {
    static LoginOptionsAnswer answer;
    return answer;
}
