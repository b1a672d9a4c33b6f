/*
 * Turns credit text into measured lines and scrolls them up the back buffer one pixel per frame.
 * Play loads the text and then calls Step until the done flag is set, either by HandleMessage or
 * by the last line leaving at the top. Load hands the file's bytes to LoadFromText, which applies
 * "!" directive lines to the credit line after them and stores each line's size, so Draw only has
 * to place it. The default colour and font live outside the roll and carry over to the next one.
 */
#include "login/credits_roll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music_manager.h"
#include "core/file_manager.h"
#include "core/main_window_ops.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/hue_gump.h"
#include "login/video_gump.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace {

constexpr int32_t kStartDefaultColour = 0x7777;
// The longest sleep between two looks at the message queue, so a key press during a frame's wait
// is noticed within about 20 ms.
constexpr uint32_t kSliceMs = 20;

// ParseDirective writes these two; LoadFromText falls back to them at its start and after every
// credit line.
int32_t g_defaultColour = kStartDefaultColour;
int32_t g_defaultFont = 0;

// A bounded decimal number: atoi without its overflow.
int32_t ParseNumber(const char* text) {
    // strtol gives 0 for text without digits and saturates on overflow. The clamp then brings a
    // 64-bit long into range, so "99999999999" becomes 2147483647.
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(v, -0x7fffffffL, 0x7fffffffL));
}

// Splits the text into lines ended by CR, LF, CR LF or LF CR. A final line end yields one more,
// empty, line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    // "A\r\n\r\nB" gives "A", "" and "B": each CR LF pair counts as one line end. Two equal
    // characters in a row are two line ends. Empty text gives no lines at all.
    while (i < text.size() && out.size() < CreditsRoll::kMaxLines) {
        size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        // Only the copy is cut: end already stands at the real line end, so the cut-off part does
        // not turn into a line of its own.
        out.emplace_back(text.substr(i, std::min(end - i, CreditsRoll::kMaxLineLength)));
        if (end >= text.size()) return out;
        const char first = text[end];
        ++end;
        if (end < text.size() && (text[end] == '\r' || text[end] == '\n') && text[end] != first) ++end;
        i = end;
        if (i == text.size() && out.size() < CreditsRoll::kMaxLines) out.emplace_back();
    }
    return out;
}

}  // namespace

int32_t CreditsDefaultColour() { return g_defaultColour; }
int32_t CreditsDefaultFont() { return g_defaultFont; }
void ResetCreditsDefaults() {
    g_defaultColour = kStartDefaultColour;
    g_defaultFont = 0;
}

CreditsRoll::CreditsRoll() = default;
CreditsRoll::~CreditsRoll() = default;

// strtok_r writes zeros into rest, so the caller must pass a writable, zero-ended buffer. The
// words are read as key and value pairs: "font 3 song 7" sets the font and appends a song. An
// unknown word is skipped alone, and the word after it is then tried as a key.
void CreditsRoll::ParseDirective(char* rest, int32_t& colour, int32_t& font) {
    constexpr const char* kBlanks = " \t\r\n\f";
    char* save = nullptr;
    for (char* key = strtok_r(rest, kBlanks, &save); key; key = strtok_r(nullptr, kBlanks, &save)) {
        const bool isColour = std::strcmp(key, "color") == 0, isDefaultColour = std::strcmp(key, "defaultcolor") == 0;
        const bool isFont = std::strcmp(key, "font") == 0, isDefaultFont = std::strcmp(key, "defaultfont") == 0;
        const bool isSong = std::strcmp(key, "song") == 0;
        if (!isColour && !isDefaultColour && !isFont && !isDefaultFont && !isSong) continue;  // unknown: skipped
        char* value = strtok_r(nullptr, kBlanks, &save);
        // A key without a value ends the directive; the pairs before it stay in force.
        if (!value) return;
        if (isColour || isDefaultColour) {
            colour = ParseColour(value);
            // colour was set just above, so a new default already applies to the very next credit
            // line.
            if (isDefaultColour) g_defaultColour = colour;
        } else if (isFont || isDefaultFont) {
            font = ParseNumber(value);
            if (isDefaultFont) g_defaultFont = font;
        } else if (songs.count < kMaxSongs) {
            // A song beyond the limit is dropped, but its value has been consumed and is not
            // mistaken for a key.
            songs.songs[songs.count++] = ParseNumber(value);
        }
    }
}

bool CreditsRoll::LoadFromText(std::string_view text) {
    lines.clear();
    int32_t colour = g_defaultColour, font = g_defaultFont;
    const int32_t savedFont = UnicodeGetFont();
    for (std::string& line : SplitLines(text.substr(0, std::min(text.size(), kMaxFileBytes)))) {
        // A directive line's first token, split at blanks and '=', is "!".
        const size_t start = line.find_first_not_of(" \t\r\n\f=");
        const size_t stop = start == std::string::npos ? start : line.find_first_of(" \t\r\n\f=", start);
        if (start != std::string::npos &&
            line.compare(start, stop == std::string::npos ? line.size() - start : stop - start, "!") == 0) {
            std::string rest = stop == std::string::npos ? std::string() : line.substr(stop + 1);
            ParseDirective(rest.data(), colour, font);
            continue;
        }
        CreditLine out;
        out.text.resize(line.size());
        // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 0x00E9, where a
        // signed char would give 0xFFE9.
        for (size_t i = 0; i < line.size(); ++i) out.text[i] = static_cast<unsigned char>(line[i]);
        out.colour = colour;
        out.font = font;
        // The line is measured in its own font, because Step and Draw rely on the stored width and
        // height. The current font is shared state and is put back straight after.
        UnicodeSetFont(font);
        int32_t third = 0;
        UnicodeCalcInfo(out.text.c_str(), &out.width, &out.height, &third);
        UnicodeSetFont(savedFont);
        lines.push_back(std::move(out));
        // A "color" or "font" directive lasts for one credit line. After "! font 3", the next line
        // uses font 3 and the one after it the default again.
        colour = g_defaultColour;
        font = g_defaultFont;
    }
    return !lines.empty();
}

bool CreditsRoll::Load() {
    FILE* file = FileManager::open("credits.dat", "rt");
    if (!file) return false;
    std::string text;
    char buffer[4096];
    size_t got;
    // The text may pass the limit by less than one buffer; LoadFromText cuts it to size.
    while (text.size() < kMaxFileBytes && (got = FileManager::read(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    FileManager::close(file);
    return LoadFromText(text);
}

bool CreditsRoll::Play() {
    // Loading comes first, so a failure leaves the music that is playing alone.
    if (!Load()) return false;
    MusicManager::Stop();
    if (songs.count > 0) MusicManager::PlaySong(songs.songs[songs.current], 1, 0);
    while (!done) Step();
    MusicManager::Stop();
    BackBuffer& bb = TheBackBuffer();
    if (bb.Pixels()) {
        // Clears the whole storage, not just the 640 by 480 area the menu picture is drawn into.
        std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t{0});
        const ScreenRect clip{0, 0, std::min(kScreenWidth, bb.Width()), std::min(kScreenHeight, bb.Height())};
        DrawGumpArtClipped(SpanCopyTransparent, kMainMenuArt, clip, 0, 0, bb.Pixels(), bb.Pitch(), bb.Height());
    }
    InvalidateScreen();
    return true;
}

void CreditsRoll::HandleMessage(const qxp::Message& message) {
    switch (message.message) {
    case qxp::WM_DESTROY:
    case qxp::WM_CLOSE:
    case qxp::WM_QUIT:
        done = true;
        // Lets the caller tell a closed window from a roll that merely ended; done alone covers
        // both.
        windowClosed_ = true;
        return;
    case qxp::WM_KEYDOWN:
        // The key is the roll's: what it types and its release must not reach the login panel
        // the roll returns to.
        VideoKeys::UseUp(static_cast<uint32_t>(message.wParam));
        done = true;
        return;
    case qxp::WM_LBUTTONDOWN:
    case qxp::WM_LBUTTONUP:
    case qxp::WM_RBUTTONDOWN:
    case qxp::WM_RBUTTONUP: done = true; return;
    case MM_MCINOTIFY:
        // The check also keeps the remainder below from dividing by zero. With three songs the
        // order is 0, 1, 2, 0.
        if (songs.count > 0) {
            songs.current = (songs.current + 1) % songs.count;
            MusicManager::PlaySong(songs.songs[songs.current], 1, 0);
        }
        return;
    default: return;  // nothing else reaches the window procedure while the roll plays
    }
}

// Needs at least one line, which Play ensures by stopping when Load fails. A late roll skips the
// wait and scrolls further instead: with two late frames it moves three pixels and draws once.
void CreditsRoll::Step() {
    int32_t advance = 1, wait = 0;
    if (frameTimer.IsBehind())
        advance = 1 + frameTimer.TakeLateFrames();
    else
        wait = frameTimer.TakeBalance();
    if (done) return;
    qxp::Message message;
    // A wait of 50 ms sleeps 20, 20 and 10 ms and takes at most one message after each slice.
    while (wait > 0) {
        const uint32_t slice = std::min<uint32_t>(static_cast<uint32_t>(wait), kSliceMs);
        qxp::SleepMillis(slice);
        wait -= static_cast<int32_t>(slice);
        if (done) return;
        if (qxp::PeekMessage(message)) HandleMessage(message);
        if (done) return;
    }
    if (done) return;
    // Taken even when there was no wait, so a roll that runs late can still be ended by the user.
    if (qxp::PeekMessage(message)) HandleMessage(message);
    if (done) return;

    frameTimer.StartFrame();
    for (int32_t i = 0; i < advance && !done; ++i) {
        ++scrollOffset;
        const int32_t height = lines[static_cast<size_t>(topLine)].height;
        if (scrollOffset >= height + kScreenHeight) {
            if (static_cast<size_t>(topLine) + 1 < lines.size()) {
                ++topLine;
                // Taking off the height keeps the picture still: in that example the offset
                // becomes 480, which puts the next line at y = 0, just where it already was.
                scrollOffset -= height;
            } else {
                done = true;
            }
        }
    }
    Draw();
    PresentBackBuffer();
    frameTimer.EndFrame();
    frameTimer.AddFrameBalance();
}

void CreditsRoll::Draw() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    // The roll owns the whole screen: the picture starts at the top of the storage.
    bb.SetRingOffset(0);
    const ScreenRect clip{0, 0, std::min(kScreenWidth, bb.Width()), std::min(kScreenHeight, bb.Height())};
    // Cleared first, so a missing or partly transparent background leaves no trail.
    for (int32_t row = clip.top; row < clip.bottom; ++row)
        std::fill_n(bb.Pixels() + row * bb.Pitch(), clip.right, uint16_t{0});
    DrawGumpArtClipped(SpanCopyTransparent, kBackgroundArt, clip, 0, 0, bb.Pixels(), bb.Pitch(), bb.Height());
    // The lines rise inside the background's frame, never over it.
    const ScreenRect textClip{clip.left + kFrameWidth, clip.top + kFrameWidth, clip.right - kFrameWidth,
                              clip.bottom - kFrameWidth};
    // Negative offsets start below the screen: the initial -30 puts the first line at y = 510.
    int32_t y = kScreenHeight - scrollOffset;
    const int32_t savedFont = UnicodeGetFont();
    for (size_t n = static_cast<size_t>(topLine); n < lines.size(); ++n) {
        const CreditLine& line = lines[n];
        if (UnicodeGetFont() != line.font) UnicodeSetFont(line.font);
        UnicodeDrawText(bb.Pixels(), bb.Pitch(), line.text.c_str(), (kScreenWidth - line.width) / 2, y,
                        static_cast<uint16_t>(line.colour), textClip);
        y += line.height;
        if (y > kScreenHeight - 1) break;
    }
    UnicodeSetFont(savedFont);
}
