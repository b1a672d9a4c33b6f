// The credits roll of the main menu: the lines of "credits.dat" rise over a full-screen
// background at 30 frames a second, with music, until the last line has left the screen or
// the user presses a key or a mouse button. The roll runs its own message loop on the main
// thread; while it plays the window procedure and the gump system are not run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/frame_timer.h"

namespace qxp {
struct Message;
}

struct CreditLine {
    std::u16string text;
    int32_t colour = 0;  // 15-bit
    int32_t font = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class CreditsRoll {
public:
    static constexpr int32_t kMaxSongs = 32;
    static constexpr int32_t kBackgroundArt = 1280;
    static constexpr int32_t kMainMenuArt = 5500;
    static constexpr int32_t kScreenWidth = 640;
    static constexpr int32_t kScreenHeight = 480;
    // The width of the frame round the background's edge; the lines are drawn inside it.
    static constexpr int32_t kFrameWidth = 3;
    // Bounds on what is read from the file: longer lines are cut, further lines ignored.
    static constexpr size_t kMaxLineLength = 1024;
    static constexpr size_t kMaxLines = 4096;
    static constexpr size_t kMaxFileBytes = 1 << 20;

    struct SongList {
        int32_t count = 0;
        int32_t current = 0;
        int32_t songs[kMaxSongs] = {};
    };

    CreditsRoll();
    ~CreditsRoll();
    CreditsRoll(const CreditsRoll&) = delete;
    CreditsRoll& operator=(const CreditsRoll&) = delete;

    // Reads "credits.dat"; false when it cannot be opened or holds no credit line.
    bool Load();
    // The same on the file's bytes (also what Load uses).
    bool LoadFromText(std::string_view text);
    // Loads, plays until done, then stops the music and puts the main menu's background back.
    // False when nothing could be loaded (nothing is shown then).
    bool Play();
    // One frame: pacing, messages, scrolling, drawing and presenting.
    void Step();
    // Draws the background and the visible lines into the back buffer.
    void Draw();
    // What the roll does with one message of its queue.
    void HandleMessage(const qxp::Message& message);

    // The window was closed while the roll played: the caller ends the program.
    bool WindowClosed() const { return windowClosed_; }

    int32_t topLine = 0;
    int32_t scrollOffset = -30;
    bool done = false;
    std::vector<CreditLine> lines;
    SongList songs;
    FrameTimer frameTimer;

private:
    void ParseDirective(char* rest, int32_t& colour, int32_t& font);
    bool windowClosed_ = false;
};

// The defaults a "defaultcolor" or "defaultfont" directive sets for every later roll of the
// process (0x7777 and 0 at start).
int32_t CreditsDefaultColour();
int32_t CreditsDefaultFont();
void ResetCreditsDefaults();
