// The owners of the options that the option table and the configuration reader only read
// and write through: the renderer's font shading, pixel format, transparency circle and
// notoriety hues, the world's out-of-range colouring, the sound and music switches and
// volumes, the tooltip, the house cache, the item-properties window, the journal file, the
// full-screen switch, the game window size, the cipher constants and the remembered
// password. They live in the floors above; the application installs their answers at start-up
// (InstallClientOptionOwners, app/option_owners_client.h). Until one is installed the
// owned values read 0 and changes reach nobody.
#pragma once
#include <cstdint>
#include <string>

class OptionOwners {
public:
    virtual ~OptionOwners() = default;

    // ---- values another part of the program owns ----
    virtual bool ShadedFonts() { return false; }
    virtual void SetShadedFonts(bool /*on*/) {}
    virtual bool ColorOutOfRange() { return false; }
    virtual void SetColorOutOfRange(bool /*on*/) {}
    virtual bool Use565() { return false; }
    virtual void SetUse565(bool /*on*/) {}
    virtual int32_t CircleRadius() { return 0; }
    virtual void SetCircleRadius(int32_t /*radius*/) {}
    // Notoriety levels 1 (innocent) .. 6 (murderer).
    virtual int32_t NotorietyHue(int32_t /*level*/) { return 0; }
    virtual void SetNotorietyHue(int32_t /*level*/, int32_t /*hue*/) {}

    // ---- what a changed option sets going ----
    virtual void SetFullScreen(bool /*on*/) {}
    virtual void SetSoundEnabled(bool /*on*/) {}
    virtual void SetMusicEnabled(bool /*on*/) {}
    virtual void SetSoundVolume(int32_t /*volume*/) {}
    virtual void SetMusicVolume(int32_t /*volume*/) {}
    virtual void SetPopupHelpSticky(bool /*on*/) {}
    virtual void SetPopupHelpTextColour(int32_t /*colour*/) {}
    virtual void SetPopupHelpFont(int32_t /*font*/) {}
    // The house cache shrinks to its (new) size.
    virtual void TrimHouseCache() {}
    virtual void SetItemPropsMode(int32_t /*mode*/) {}
    // The layout size (which re-makes the back buffer), the edge strips around the game area
    // and the player's place on the screen.
    virtual void ApplyGamePlayWindowSize(int32_t /*width*/, int32_t /*height*/) {}

    // ---- what the configuration file sets at start-up ----
    // The layout size alone (the windows are not made yet).
    virtual void SetLayoutResolution(int32_t /*width*/, int32_t /*height*/) {}
    // The "use565" directive's value.
    virtual void SetPixelFormatDirective(const char* /*value*/) {}
    virtual void SetCircleCentre(int32_t /*x*/, int32_t /*y*/) {}
    // The tint censored blood is drawn in (15 bits).
    virtual void SetCensoredBloodColor(uint16_t /*colour*/) {}
    virtual void SetJournalFile(const char* /*name*/) {}
    // One cipher constant directive; false when the value is not a 32-bit number.
    virtual bool SetCipherConstant(const char* /*key*/, const char* /*value*/) { return false; }
    // The account password as stored in the file, made readable.
    virtual std::string RevealPassword(const std::string& /*stored*/) { return {}; }
};

// Installs the owners (nullptr: the ones that answer nothing).
void SetOptionOwners(OptionOwners* owners);
bool OptionOwnersInstalled();
OptionOwners& CurrentOptionOwners();
