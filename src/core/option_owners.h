// The owners of the options that the option table and the configuration reader only read
// and write through. They live in the floors above, so the base declares what it asks of them
// here, one small port per concern; the application installs their answers at start-up
// (app/option_owners_client.h). Until one is installed its owned values read 0 and changes
// reach nobody.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/port_slot.h"

// How pixels and letters are drawn: the pixel format, the font shading, the censored blood tint.
class DrawingOptions : public PortSlot<DrawingOptions> {
public:
    virtual ~DrawingOptions() = default;

    virtual bool ShadedFonts() { return false; }
    virtual void SetShadedFonts(bool /*on*/) {}
    virtual bool Use565() { return false; }
    virtual void SetUse565(bool /*on*/) {}
    // The "use565" directive's value.
    virtual void SetPixelFormatDirective(const char* /*value*/) {}
    // The tint censored blood is drawn in (15 bits).
    virtual void SetCensoredBloodColor(uint16_t /*colour*/) {}
};

// The world's own settings: the transparency circle, the notoriety hues, the colouring of what
// is out of range and the house cache's size.
class WorldOptions : public PortSlot<WorldOptions> {
public:
    virtual ~WorldOptions() = default;

    virtual int32_t CircleRadius() { return 0; }
    virtual void SetCircleRadius(int32_t /*radius*/) {}
    virtual void SetCircleCentre(int32_t /*x*/, int32_t /*y*/) {}
    // Notoriety levels 1 (innocent) .. 6 (murderer).
    virtual int32_t NotorietyHue(int32_t /*level*/) { return 0; }
    virtual void SetNotorietyHue(int32_t /*level*/, int32_t /*hue*/) {}
    virtual bool ColorOutOfRange() { return false; }
    virtual void SetColorOutOfRange(bool /*on*/) {}
    // The house cache shrinks to its (new) size.
    virtual void TrimHouseCache() {}
};

// The screen: full screen or a window, and the sizes of the layout and the game area.
class ScreenOptions : public PortSlot<ScreenOptions> {
public:
    virtual ~ScreenOptions() = default;

    virtual void SetFullScreen(bool /*on*/) {}
    // The layout size (which re-makes the back buffer), the edge strips around the game area
    // and the player's place on the screen.
    virtual void ApplyGamePlayWindowSize(int32_t /*width*/, int32_t /*height*/) {}
    // The layout size alone, as the configuration file gives it (the windows are not made yet).
    virtual void SetLayoutResolution(int32_t /*width*/, int32_t /*height*/) {}
};

// The sound effects and the music: each one's switch and volume.
class SoundOptions : public PortSlot<SoundOptions> {
public:
    virtual ~SoundOptions() = default;

    virtual void SetSoundEnabled(bool /*on*/) {}
    virtual void SetMusicEnabled(bool /*on*/) {}
    virtual void SetSoundVolume(int32_t /*volume*/) {}
    virtual void SetMusicVolume(int32_t /*volume*/) {}
};

// The game's windows: the tooltip's stickiness, colour and font, how item properties show and
// the file the journal is saved to.
class WindowOptions : public PortSlot<WindowOptions> {
public:
    virtual ~WindowOptions() = default;

    virtual void SetPopupHelpSticky(bool /*on*/) {}
    virtual void SetPopupHelpTextColour(int32_t /*colour*/) {}
    virtual void SetPopupHelpFont(int32_t /*font*/) {}
    virtual void SetItemPropsMode(int32_t /*mode*/) {}
    virtual void SetJournalFile(const char* /*name*/) {}
};

// The login's secrets from the configuration file: the cipher constants and the stored password.
class LoginOptions : public PortSlot<LoginOptions> {
public:
    virtual ~LoginOptions() = default;

    // One cipher constant directive; false when the value is not a 32-bit number.
    virtual bool SetCipherConstant(const char* /*key*/, const char* /*value*/) { return false; }
    // The account password as stored in the file, made readable.
    virtual std::string RevealPassword(const std::string& /*stored*/) { return {}; }
};
