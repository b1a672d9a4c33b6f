#include "login/video_gump.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/music_manager.h"
#include "audio/video_playback.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/language_section.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/clear_buffer.h"
#include "graphics/text_align.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_screen.h"
#include "gumps/gump_host.h"
#include "login/acct_login_gump.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "platform/events.h"
#include "platform/clock.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr ScreenRect kTextArea{0, 0, 640, 480};

// The brand line over the second logo; its two marks land in the gap after "Quill" and after
// "Lantern".
constexpr char16_t kBrandLine[] = u"Quill  Pictures and Lantern";
constexpr char16_t kBrandMark[] = u"*";
constexpr uint32_t kBrandFirstFrame = 86;
constexpr uint32_t kBrandLastFrame = 144;
// The intro's subtitles start at this frame; the section's times run 554 ahead of the frames.
constexpr uint32_t kFirstSubtitleFrame = 127;
constexpr int32_t kSubtitleTimeOffset = 554;

GumpRef<CVideoGump> g_current;

// The keyboard over the videos (VideoKeys).
struct KeyState {
    std::vector<uint32_t> held;      // keys that went down over a video and are not up yet
    bool charsUsedUp = false;        // the last key down was used up: its characters go too
    bool endedAlone = false;         // a video played to its end ...
    uint32_t endedAloneAt = 0;       // ... at this tick
    std::vector<uint32_t> skipKeys;  // the keys the user pressed over the videos
    // After the chain: keys down within `runMs` of `runFrom` are still the user's skipping;
    // only the keys used to skip, unless `anyKey` (late keys for a video that ended by itself).
    bool run = false;
    bool anyKey = false;
    uint32_t runFrom = 0;
    uint32_t runMs = 0;
};
KeyState g_keys;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The current frame onto the back buffer at (x, y). The buffer is a ring; when it is turned,
// the frame goes through a plain screen-sized picture first.
int32_t ShowFrameOnBackBuffer(int32_t x, int32_t y) {
    BackBuffer& bb = TheBackBuffer();
    const int32_t W = bb.Width(), H = bb.Height();
    if (bb.Pixels() == nullptr) return ShowVideoFrame(nullptr, 0, 0, x, y);
    if (bb.WindowStart() == 0) return ShowVideoFrame(bb.Pixels(), W * 2, H, x, y);
    std::vector<uint16_t> screen(size_t(bb.PixelCount()), 0);
    const int32_t result = ShowVideoFrame(screen.data(), W * 2, H, x, y);
    for (int32_t row = 0; row < H; ++row) {
        const uint16_t* line = screen.data() + size_t(row) * size_t(W);
        bb.ForWindowRowSegment(0, row, W, [&](uint16_t* to, int32_t offset, int32_t count) {
            std::memcpy(to, line + offset, size_t(count) * 2);
        });
    }
    return result;
}

void DrawTextOnScreen(const char16_t* text, int32_t font, int32_t x, int32_t y, int32_t wrapWidth, TextAlign align) {
    const int32_t previous = UnicodeGetFont();
    UnicodeSetFont(font);
    ForEachScreenPiece(kTextArea, [&](const ScreenTarget& target, const ScreenRect& piece) {
        UnicodeDrawTextWrapped(target.base, wrapWidth, target.pitch, text, x, y, kWhite, piece, align);
    });
    UnicodeSetFont(previous);
}

// The keyboard goes to the field the main menu's login panel starts with: the password, or the
// account name for a game-room client, whose fields start empty.
void FocusLoginPanel(CMainMenuGump* menu) {
    CAcctLoginGump* panel = menu->acctLogin ? menu->acctLogin.Get() : LoginGumps::AcctLogin();
    if (panel == nullptr || !CGump::IsValid(panel, __FILE__, __LINE__)) return;
    CGump* field = IsIGREnabled() ? panel->accountField : panel->passwordField;
    if (field != nullptr) CGumpManager::SetFocus(field);
}

}  // namespace

CVideoGump* CVideoGump::Current() { return g_current; }

CVideoGump::CVideoGump(const char* name, int32_t mode) {
    Init();
    nameTag = "Video gump";
    x = normalX = minimizedX = 0;
    y = normalY = minimizedY = 0;
    width = 640;
    height = 480;
    chainMode = mode;
    musicWasOn = MusicManager::IsEnabled() ? 1 : 0;
    videoName = name ? name : "";
    CGumpManager::AddGump(this, nullptr, 1);
    g_current = this;

    const std::string relative = "music\\" + videoName;
    const std::string path = CAppCore::MakeInstallPath(relative.c_str());
    int32_t result = -1;
    if (StartsWith(videoName, "intro")) {
        frameX = 0, frameY = 54, frameWidth = 640, frameHeight = 320;
        UseDirectSoundForVideo();
        result = OpenVideo(path.c_str(), 320, 160, 1, 0);
    } else if (StartsWith(videoName, "pmlogo") || StartsWith(videoName, "bhslogo")) {
        frameX = 0, frameY = 0, frameWidth = 640, frameHeight = 480;
        UseDirectSoundForVideo();
        result = OpenVideo(path.c_str(), 320, 240, 1, 0);
    } else {
        return;  // nothing to play: the gump goes at its first redraw
    }
    if (result == 0) SetVideoSurfaceType(DisplayVideoSurfaceType());
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    if (result == 0) {
        playing = 1;
        ended = 0;
        MusicManager::SetEnabled(false);
    } else {
        playing = 0;
        ended = 1;
    }
}

CVideoGump::~CVideoGump() {
    if (g_current == this) g_current = nullptr;
    // No video outlives its gump, however the gump goes.
    if (playing) StopVideo();
    playing = 0;
    if (!endingItself_ || GetGumpHost().ApplicationClosing()) return;

    MusicManager::SetEnabled(musicWasOn != 0);
    CGumpManager::KillFocus();
    switch (chainMode) {
    case kFirstLogoWithIntro: new CVideoGump("bhslogo.bik", kSecondLogoWithIntro); break;
    case kSecondLogoWithIntro: new CIntroVideoGump(kLastVideo); break;
    case kFirstLogoOnly: new CVideoGump("bhslogo.bik", kLastVideo); break;
    default:
        if (CMainMenuGump* menu = LoginGumps::MainMenu())
            FocusLoginPanel(menu);
        else
            LoginScreens::CreateMainMenu();
        // After the menu is made, which on a slow machine takes long enough for keys to queue
        // up behind it: the user had not seen it when pressing them.
        VideoKeys::ChainEnded(endedByKey, playedThrough);
        break;
    }
}

void CVideoGump::Draw(const ScreenRect&) {
    BringToFront(true);
    if (CGumpManager::GetFocusGump() != this) CGumpManager::SetFocus(this);
    const BackBuffer& bb = TheBackBuffer();
    if (bb.Width() < frameX + frameWidth || bb.Height() < frameY + frameHeight) ended = 1;
    if (!playing || ended) {
        endingItself_ = true;
        delete this;
        return;
    }
    ClearBackBuffer();
    const int32_t result = ShowFrameOnBackBuffer(frameX, frameY);
    DrawOverlay(GetVideoFrameNumber());
    if (result == 3 && !ended) {
        ended = 1;
        playedThrough = true;
        g_keys.endedAlone = true;
        g_keys.endedAloneAt = qxp::TickCount();
    }
}

void CVideoGump::DrawOverlay(uint32_t frameNumber) {
    if (!StartsWith(videoName, "bhslogo") || frameNumber < kBrandFirstFrame || frameNumber > kBrandLastFrame) return;
    DrawTextOnScreen(kBrandLine, 1, 190, 460, 640 - 190, TextAlign::Left);
    DrawTextOnScreen(kBrandMark, 2, 230, 457, 640 - 230, TextAlign::Left);
    DrawTextOnScreen(kBrandMark, 2, 410, 457, 640 - 410, TextAlign::Left);
}

CIntroVideoGump::CIntroVideoGump(int32_t mode) : CVideoGump("intro.bik", mode) {
    const char* code = LanguageManager::getUserLanguageCodeString();
    subtitles = LanguageManager::loadSection("intro", code, "intro", false, false, false);
}

void CIntroVideoGump::DrawOverlay(uint32_t frameNumber) {
    if (subtitles == nullptr || frameNumber < kFirstSubtitleFrame) return;
    int32_t index = -1;
    const CWideString* text = subtitles->getStrForFrame(int32_t(frameNumber) + kSubtitleTimeOffset, index);
    if (text == nullptr || text->isEmpty()) return;
    const int32_t wrapWidth = std::max<int32_t>(TheBackBuffer().Width() - 80, 1);
    DrawTextOnScreen(text->at(0), 0, 40, 400, wrapWidth, TextAlign::Centre);
}

namespace VideoKeys {

namespace {
void Hold(KeyState& k, uint32_t vk) {
    if (std::find(k.held.begin(), k.held.end(), vk) == k.held.end()) k.held.push_back(vk);
    k.charsUsedUp = true;
}
}  // namespace

bool Consume(uint32_t message, uint64_t wParam, int64_t lParam) {
    KeyState& k = g_keys;
    const bool down = message == qxp::WM_KEYDOWN || message == qxp::WM_SYSKEYDOWN;
    const bool up = message == qxp::WM_KEYUP || message == qxp::WM_SYSKEYUP;
    const bool character = message == qxp::WM_CHAR || message == qxp::WM_SYSCHAR;
    if (!down && !up && !character) return false;
    CVideoGump* video = CVideoGump::Current();
    const uint32_t vk = static_cast<uint32_t>(wParam & 0xffff);
    const auto held = std::find(k.held.begin(), k.held.end(), vk);
    if (character) return video != nullptr || k.charsUsedUp;
    if (up) {
        if (held == k.held.end()) return video != nullptr;
        k.held.erase(held);
        return true;
    }
    const uint32_t now = qxp::TickCount();
    const bool repeat = qxp::KeyIsRepeat(lParam);
    if (repeat && held != k.held.end()) {
        k.charsUsedUp = true;
        return true;
    }
    if (video != nullptr) {
        const bool late = k.endedAlone && qxp::TickElapsed(now, k.endedAloneAt) < kLateKeyMs;
        Hold(k, vk);
        if (std::find(k.skipKeys.begin(), k.skipKeys.end(), vk) == k.skipKeys.end()) k.skipKeys.push_back(vk);
        if (!repeat && !late) video->EndVideoByKey();
        return true;
    }
    const bool skipKey = std::find(k.skipKeys.begin(), k.skipKeys.end(), vk) != k.skipKeys.end();
    if (k.run && !repeat && (k.anyKey || skipKey) && qxp::TickElapsed(now, k.runFrom) < k.runMs) {
        // Still skipping: the run goes on from this key.
        Hold(k, vk);
        if (skipKey) {
            k.anyKey = false;
            k.runFrom = now;
            k.runMs = kSkipRunMs;
        }
        return true;
    }
    // A key of the user's own: the skipping is over.
    if (!repeat) k.run = false;
    // A key that comes down afresh is the user's again (its release may have been lost).
    if (held != k.held.end()) k.held.erase(held);
    k.charsUsedUp = false;
    return false;
}

void ChainEnded(bool byKey, bool playedThrough) {
    KeyState& k = g_keys;
    k.endedAlone = false;
    if (byKey) {
        k.run = true;
        k.anyKey = false;
        k.runFrom = qxp::TickCount();
        k.runMs = kSkipRunMs;
    } else if (playedThrough) {
        // The user may have meant to skip it as it ended: the key comes a reaction's time later,
        // longer than the moment a key stays meant for a video between two of them.
        k.run = true;
        k.anyKey = true;
        k.runFrom = qxp::TickCount();
        k.runMs = kSkipRunMs;
    } else {
        k.run = false;  // no video showed (a file missing) or a click ended it: nobody is skipping
    }
}

void UseUp(uint32_t virtualKey) { Hold(g_keys, virtualKey & 0xffff); }

void Reset() { g_keys = KeyState{}; }

}  // namespace VideoKeys

CVideoGump* OpenFirstLogoVideo() {
    const bool withIntro = Options().showIntroAnim != 0 || Config().clientFirstLaunch != 0;
    return new CVideoGump("pmlogo.bik", withIntro ? CVideoGump::kFirstLogoWithIntro : CVideoGump::kFirstLogoOnly);
}
