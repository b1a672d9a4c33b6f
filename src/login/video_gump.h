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
    void HandleKey(uint32_t) override { EndVideoByKey(); }
    void HandleTab() override { EndVideoByKey(); }
    void HandleEnter() override { EndVideoByKey(); }
    void HandleEscape() override { EndVideoByKey(); }

    void EndVideo() { ended = true; }
    // A key ended it: the user is skipping, and may go on pressing after the last video.
    void EndVideoByKey() {
        ended = true;
        endedByKey = true;
    }

    // The video gump on the screen, or null.
    static CVideoGump* Current();

    uint8_t playing = 0;
    uint8_t ended = 0;
    uint8_t musicWasOn = 0;
    bool endedByKey = false;
    // The video played to its last frame.
    bool playedThrough = false;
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

// The keyboard while the videos play. A key going down over a video ends it and is used up by
// it: its characters, its repeats while it is held and its release go nowhere else, so one key
// ends one video and nothing typed over the videos reaches the login panel behind them. A key
// that goes down just after a video played to its end was meant for that video and is used up
// the same way, without ending the next one.
// The user does not know how many videos a start plays (the intro plays on the first start
// only), so skip keys go on coming after the last one: while the keys used to skip come in quick
// succession after the last video ended by a key, they are used up too; any other key (the
// password typed at once) is the user's again and ends the skipping.
namespace VideoKeys {
// The window procedure asks for every keyboard message first; true when the message is used up.
bool Consume(uint32_t message, uint64_t wParam, int64_t lParam);
// How long after a video ended by itself a key still counts as meant for it.
inline constexpr uint32_t kLateKeyMs = 300;
// How long after the last video ended (the main menu made) or the last skip key after it, the
// same key (any key, when the video played to its end) still counts as skipping.
inline constexpr uint32_t kSkipRunMs = 1000;
// The last video of the chain went; `byKey` when a key ended it, `playedThrough` when it ran
// to its end.
void ChainEnded(bool byKey, bool playedThrough);
// Another full-screen show (the credits roll) ended on this key going down: its characters,
// its repeats and its release go nowhere else.
void UseUp(uint32_t virtualKey);
// Forgets the keys held and the last end (a new run of the program).
void Reset();
}  // namespace VideoKeys

// `WinMain`'s first video: the first logo with the intro to follow when `ShowIntroAnim` or
// `ClientFirstLaunch` is on, else without it.
CVideoGump* OpenFirstLogoVideo();
