// The logo and intro videos: each covers the screen, shows the current frame of its video at
// every redraw and, when it ends (a key, a mouse button, the last frame, a file that does not
// open, a screen too small), deletes itself and makes the next link of the chain:
// first logo, second logo, (intro), main menu.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/gump.h"

class LanguageSection;

class CVideoGump : public CGump {
public:
    // What the destructor makes next.
    enum ChainMode : int32_t {
        kFirstLogoWithIntro = 1,   // the second logo, then the intro
        kSecondLogoWithIntro = 2,  // the intro
        kLastVideo = 3,            // the main menu
        kFirstLogoOnly = 4,        // the second logo, then the main menu
    };

    CVideoGump(const char* videoName, int32_t chainMode);
    ~CVideoGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t, int32_t) override { return true; }
    void OnLButtonDown(int32_t, int32_t) override { EndVideo(); }
    void OnRButtonDown(int32_t, int32_t) override { EndVideo(); }
    void HandleKey(uint32_t) override { EndVideo(); }
    void HandleTab() override { EndVideo(); }
    void HandleEnter() override { EndVideo(); }
    void HandleEscape() override { EndVideo(); }

    void EndVideo() { ended = true; }

    // The video gump on the screen, or null.
    static CVideoGump* Current();

    uint8_t playing = 0;
    uint8_t ended = 0;
    uint8_t musicWasOn = 0;
    int32_t chainMode = kLastVideo;
    int32_t frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    std::string videoName;

protected:
    // Drawn over the frame just shown (its number is the video's current frame number).
    virtual void DrawOverlay(uint32_t frameNumber);

private:
    // Set when the gump ends itself at a redraw: only then does the chain go on. Any other
    // deletion (the gump layer closing everything, shutdown) is quiet.
    bool endingItself_ = false;
};

class CIntroVideoGump : public CVideoGump {
public:
    explicit CIntroVideoGump(int32_t chainMode);

    LanguageSection* subtitles = nullptr;

protected:
    void DrawOverlay(uint32_t frameNumber) override;
};

// `WinMain`'s first video: the first logo with the intro to follow when `ShowIntroAnim` or
// `ClientFirstLaunch` is on, else without it.
CVideoGump* OpenFirstLogoVideo();
