// The logo and intro videos in the running client: the whole program starts on a generated
// install whose settings say it is the first launch, with the real video layer and SDL's dummy
// display. Time is the fake clock, 50 ms a main-loop pass; keys and mouse buttons go through
// the window procedure, and what is checked is read from the presented frames and the managers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "audio/music_manager.h"
#include "audio/video_playback.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "login/acct_login_gump.h"
#include "login/login_gumps.h"
#include "login/main_menu_gump.h"
#include "login/video_gump.h"
#include "mkdata/video_writers.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "support/live_input.h"
#include "support/report_capture.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"

namespace {

// The one bound on a run gone wrong. The intro alone is a few hundred passes of decoding and
// drawing under the sanitizers, which a fully loaded machine (ctest -j8 beside other work) can
// stretch past two minutes.
constexpr auto kLimit = std::chrono::seconds(300);
constexpr ScreenRect kScreen{0, 0, 640, 480};
// Where the brand line and the subtitles are written (both below the pictures' own colours
// never reach full white).
constexpr ScreenRect kBrandArea{180, 450, 640, 480};
constexpr ScreenRect kSubtitleArea{0, 380, 640, 480};

size_t WhitePixels(const ScreenRect& area) {
    const qxtest::PresentedPart& p = qxtest::Presented();
    if (p.rgb.size() != size_t(kScreen.Width()) * kScreen.Height() * 3) return 0;
    size_t count = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint8_t* px = p.rgb.data() + (size_t(y) * kScreen.Width() + x) * 3;
            count += px[0] == 248 && px[1] == 248 && px[2] == 248;
        }
    return count;
}

// The login panel's field that has the keyboard, or null.
CGump* FocusedLoginField() {
    CAcctLoginGump* panel = LoginGumps::AcctLogin();
    CGump* focus = CGumpManager::GetFocusGump();
    if (panel == nullptr || focus == nullptr) return nullptr;
    return (focus == panel->accountField || focus == panel->passwordField) ? focus : nullptr;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The switches are set before the fixture writes its install.
struct RealVideos {
    qxtest::ScopedEnv layer{"QX_MOVIE", "libav"};
    qxtest::ScopedEnv files{"QX_MKDATA_VIDEOS", "on"};
};

class LiveVideo : public RealVideos, public qxtest::ProgramOnInstall {
protected:
    void TearDown() override {
        BackBufferPresentHook() = nullptr;
        qxtest::Presented() = qxtest::PresentedPart{};
        ProgramOnInstall::TearDown();
    }

    // Starts presenting through the capture of the whole screen (each pass: the program's
    // start-up puts its own presentation back).
    static void Capture() {
        qxtest::Presented().part = kScreen;
        qxtest::CapturePresentedFrames();
    }

    // What one run saw of the chain.
    struct Chain {
        std::vector<std::string> played;  // the videos that opened, in order
        std::vector<int32_t> modes;
        bool menuFocused = false;
        bool introOpened = false;
    };
    // Follows the chain: notes each video that plays and, from `skipAt` frames on, ends it with
    // a key; once no video is left and the login panel has the keyboard, the program quits.
    std::function<void()> Follow(Chain& chain, uint32_t skipAt) {
        return [&chain, skipAt, this] {
            Capture();
            if (CVideoGump* v = CVideoGump::Current()) {
                if (v->playing && (v != last_ || chain.played.empty() || chain.played.back() != v->videoName)) {
                    chain.played.push_back(v->videoName);
                    chain.modes.push_back(v->chainMode);
                    if (v->videoName == mkdata::kIntroVideo) chain.introOpened = true;
                }
                last_ = v;
                if (v->playing && GetVideoFrameNumber() >= skipAt) qxtest::PostKey(qxp::VK_SPACE, u' ');
                return;
            }
            if (FocusedLoginField() != nullptr && !chain.menuFocused) {
                chain.menuFocused = true;
                qxp::PostMessage(qxp::WM_CLOSE);
            }
        };
    }

    qxtest::DummySdlVideo display;
    CVideoGump* last_ = nullptr;
};

TEST_F(LiveVideo, TheFirstLaunchPlaysBothLogosAndTheIntroThenTheMenuTakesTheKeyboard) {
    struct {
        bool firstLogo = false, goldenTaken = false, musicOffDuringVideo = false;
        int32_t firstMode = 0, secondMode = 0, introMode = 0;
        bool secondLogo = false, brandBefore = false, brandDuring = false, clicked = false;
        bool intro = false, subtitleEarly = false, subtitleLate = false;
        uint32_t introLastFrame = 0;
        bool menu = false, musicBack = false, videoClosed = false;
        std::vector<uint8_t> shot;
        uint32_t shotFrame = 0;
    } seen;
    bool timedOut = false;
    const int code = RunProgram(kLimit, timedOut, [&] {
        Capture();
        CVideoGump* v = CVideoGump::Current();
        const uint32_t frame = GetVideoFrameNumber();
        if (v != nullptr && v->playing && v->videoName == mkdata::kFirstLogoVideo) {
            seen.firstLogo = true;
            seen.firstMode = v->chainMode;
            seen.musicOffDuringVideo = !MusicManager::IsEnabled() && CGumpManager::GetFocusGump() == v;
            if (frame >= 11 && !seen.goldenTaken) {
                // The last presented frame is the one before the current number.
                seen.goldenTaken = true;
                seen.shot = qxtest::Presented().rgb;
                seen.shotFrame = frame - 1;
                qxtest::PostKey(qxp::VK_SPACE, u' ');
            }
        } else if (v != nullptr && v->playing && v->videoName == mkdata::kSecondLogoVideo) {
            seen.secondLogo = true;
            seen.secondMode = v->chainMode;
            if (frame >= 70 && frame <= 85) seen.brandBefore |= WhitePixels(kBrandArea) > 0;
            if (frame >= 90 && frame <= 140) seen.brandDuring |= WhitePixels(kBrandArea) > 0;
            if (frame >= 100 && !seen.clicked) {
                seen.clicked = true;
                qxtest::Click(qxtest::Point{320, 240});
            }
        } else if (v != nullptr && v->playing && v->videoName == mkdata::kIntroVideo) {
            seen.intro = true;
            seen.introMode = v->chainMode;
            seen.introLastFrame = frame;
            // The overlay goes with the number the frame left behind: from 127 on.
            if (frame <= 126) seen.subtitleEarly |= WhitePixels(kSubtitleArea) > 0;
            if (frame >= 135) seen.subtitleLate |= WhitePixels(kSubtitleArea) > 0;
        } else if (v == nullptr && seen.intro && !seen.menu && FocusedLoginField() != nullptr) {
            seen.menu = true;
            seen.musicBack = MusicManager::IsEnabled();
            seen.videoClosed = !IsVideoPlaying();
            qxp::PostMessage(qxp::WM_CLOSE);
        }
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(code, 0);

    EXPECT_TRUE(seen.firstLogo);
    EXPECT_EQ(seen.firstMode, CVideoGump::kFirstLogoWithIntro);
    EXPECT_TRUE(seen.musicOffDuringVideo);
    ASSERT_TRUE(seen.goldenTaken);
    // The frame on the screen is the install's picture, doubled, pixel for pixel.
    ASSERT_EQ(seen.shot.size(), size_t(640 * 480 * 3));
    size_t wrong = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t rgb =
                mkdata::InstallVideoPixel(mkdata::kFirstLogoVideo, int32_t(seen.shotFrame) - 1, x / 2, y / 2);
            const uint16_t p = qxp::PackVideoPixel(rgb, qxp::VideoPixelLayout::Rgb555);
            const uint8_t* got = seen.shot.data() + (size_t(y) * 640 + x) * 3;
            wrong += got[0] != uint8_t(((p >> 10) & 31) << 3) || got[1] != uint8_t(((p >> 5) & 31) << 3) ||
                     got[2] != uint8_t((p & 31) << 3);
        }
    EXPECT_EQ(wrong, 0u);
    std::vector<uint8_t> part;
    for (int32_t y = 40; y < 200; ++y)  // the sweeping band, the background and the mark's corner
        part.insert(part.end(), seen.shot.begin() + (size_t(y) * 640 + 100) * 3,
                    seen.shot.begin() + (size_t(y) * 640 + 420) * 3);
    qxgfxtest::ExpectGoldenRgb("video_first_logo.png", 320, 160, part);

    EXPECT_TRUE(seen.secondLogo);
    EXPECT_EQ(seen.secondMode, CVideoGump::kSecondLogoWithIntro);
    EXPECT_FALSE(seen.brandBefore);
    EXPECT_TRUE(seen.brandDuring);
    EXPECT_TRUE(seen.intro);
    EXPECT_EQ(seen.introMode, CVideoGump::kLastVideo);
    EXPECT_FALSE(seen.subtitleEarly);
    EXPECT_TRUE(seen.subtitleLate);
    EXPECT_GE(seen.introLastFrame, 190u);  // it played to its end
    EXPECT_TRUE(seen.menu);
    EXPECT_TRUE(seen.musicBack);
    EXPECT_TRUE(seen.videoClosed);

    // The first launch is over: the settings say so, and the next start plays only the logos.
    EXPECT_NE(ReadText(install.path() / "qx.cfg").find("ClientFirstLaunch=no"), std::string::npos);
    qxtest::ResetProgramState();
    Chain next;
    timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut, Follow(next, 3)), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(next.played, (std::vector<std::string>{mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo}));
    EXPECT_EQ(next.modes, (std::vector<int32_t>{CVideoGump::kFirstLogoOnly, CVideoGump::kLastVideo}));
    EXPECT_TRUE(next.menuFocused);
}

// A user skips the chain with Space, once for each video, holding the key for a pass: each
// press ends the video it was pressed over and no other, and none reaches the login panel.
TEST_F(LiveVideo, EachSpaceEndsOneVideoAndNoneReachesTheLoginPanel) {
    struct Press {
        std::string over;  // the video on the screen when the key went down
        bool released = false;
    };
    std::vector<Press> presses;
    std::vector<std::string> played;
    CVideoGump* pressedOver = nullptr;
    bool menu = false;
    std::string password = "?", account = "?";
    int passesAfterMenu = 0;
    bool timedOut = false;
    const int code = RunProgram(kLimit, timedOut, [&] {
        CVideoGump* v = CVideoGump::Current();
        if (!presses.empty() && !presses.back().released) {
            // The key comes up a pass after it went down.
            qxp::PostMessage(qxp::WM_KEYUP, qxp::VK_SPACE, int64_t{3} << 30 | 1);
            presses.back().released = true;
            return;
        }
        if (v != nullptr && v->playing) {
            if (played.empty() || played.back() != v->videoName || v != pressedOver) {
                if (played.empty() || played.back() != v->videoName) played.push_back(v->videoName);
            }
            if (v != pressedOver && GetVideoFrameNumber() >= 3) {
                pressedOver = v;
                presses.push_back({v->videoName});
                qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_SPACE, 1);
                qxp::PostMessage(qxp::WM_CHAR, u' ', 1);
            }
            return;
        }
        if (v == nullptr && !menu && FocusedLoginField() != nullptr) menu = true;
        // A few passes more, for anything left in the queue to arrive.
        if (menu && ++passesAfterMenu == 5) {
            CAcctLoginGump* panel = LoginGumps::AcctLogin();
            password = panel->passwordField->GetText();
            account = panel->accountField->GetText();
            qxp::PostMessage(qxp::WM_CLOSE);
        }
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(played,
              (std::vector<std::string>{mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo, mkdata::kIntroVideo}));
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].over, mkdata::kFirstLogoVideo);
    EXPECT_EQ(presses[1].over, mkdata::kSecondLogoVideo);
    EXPECT_EQ(presses[2].over, mkdata::kIntroVideo);
    EXPECT_TRUE(menu);
    EXPECT_EQ(password, "");
    EXPECT_EQ(account.find(' '), std::string::npos);
}

// The keys a user gives the chain less neatly. The first logo plays to its end and Space comes
// a moment late, in the first pass of the second logo: it was meant for the first and ends
// nothing. Later Space is held over the second logo, repeating for some passes while the intro
// starts: it ends the second logo only. One more press ends the intro; none of these keys
// reaches the login panel.
TEST_F(LiveVideo, AHeldKeyEndsOneVideoAndALateOneEndsNone) {
    qxtest::Scenario s;
    std::vector<std::string> played;
    CVideoGump* lateOver = nullptr;
    uint32_t lateFrame = 0, secondLastFrame = 0, introFrameAtRelease = 0;
    bool secondEndedByHold = false, introPlayedThroughRepeats = false, reachedMenu = false;
    int repeats = 0, menuPasses = 0;
    bool introPressed = false;
    // The late key ended the second logo after all: the held key's steps stand aside.
    bool lateEnded = false;
    std::string password = "?";
    bool timedOut = false;
    auto now = [] {
        CVideoGump* v = CVideoGump::Current();
        return v != nullptr ? v->videoName : std::string();
    };
    // The keyboard repeats the held key, a key-down with its character each pass.
    auto repeat = [] {
        qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_SPACE, qxp::kKeyPreviousBit | 1);
        qxp::PostMessage(qxp::WM_CHAR, u' ', qxp::kKeyPreviousBit | 1);
    };

    s.EachPass([&] {
        CVideoGump* v = CVideoGump::Current();
        if (v != nullptr && v->playing && (played.empty() || played.back() != v->videoName))
            played.push_back(v->videoName);
    });
    // The first logo ended by itself this pass: the key comes now.
    s.Step("the second logo", qxtest::Until("the second logo", [&] { return now() == mkdata::kSecondLogoVideo; }), [&] {
        lateOver = CVideoGump::Current();
        lateFrame = GetVideoFrameNumber();
        qxtest::PostKey(qxp::VK_SPACE, u' ');
    });
    s.Step("the late key",
           qxtest::Until("twenty frames of the second logo after the late key",
                         [&] {
                             if (CVideoGump::Current() != lateOver) {
                                 // Ended by the late key: the checks below say so; the road goes on to the menu.
                                 introFrameAtRelease = GetVideoFrameNumber();
                                 lateEnded = true;
                                 return true;
                             }
                             secondLastFrame = GetVideoFrameNumber();
                             return secondLastFrame >= lateFrame + 20;
                         }),
           [&] {
               if (lateEnded) return;
               qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_SPACE, 1);
               qxp::PostMessage(qxp::WM_CHAR, u' ', 1);
           });
    s.Step("hold", qxtest::Now(), [&] {
        if (lateEnded) return;
        secondEndedByHold = now() == mkdata::kIntroVideo;
        ++repeats;
        repeat();
    });
    s.Step("release",
           qxtest::Until("eight repeats of the held key",
                         [&] {
                             if (lateEnded) return true;
                             if (++repeats > 8) return true;
                             repeat();
                             return false;
                         }),
           [&] {
               if (lateEnded) return;
               qxp::PostMessage(qxp::WM_KEYUP, qxp::VK_SPACE, int64_t{3} << 30 | 1);
               introPlayedThroughRepeats = now() == mkdata::kIntroVideo;
               introFrameAtRelease = GetVideoFrameNumber();
           });
    s.Step("the intro",
           qxtest::Until("no video left",
                         [&] {
                             if (CVideoGump::Current() == nullptr) return true;
                             if (!introPressed && GetVideoFrameNumber() >= introFrameAtRelease + 5) {
                                 introPressed = true;
                                 qxtest::PostKey(qxp::VK_SPACE, u' ');
                             }
                             return false;
                         }),
           [&] { reachedMenu = true; });
    s.Step("the menu",
           qxtest::Until("the login panel's keyboard for five passes",
                         [&] { return FocusedLoginField() != nullptr && ++menuPasses >= 5; }),
           [&] {
               password = LoginGumps::AcctLogin()->passwordField->GetText();
               qxp::PostMessage(qxp::WM_CLOSE);
           });
    s.QuitWhenDone(false);
    const int code = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(played,
              (std::vector<std::string>{mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo, mkdata::kIntroVideo}));
    EXPECT_GE(secondLastFrame, lateFrame + 20) << "the late key ended the second logo";
    EXPECT_TRUE(secondEndedByHold);
    EXPECT_TRUE(introPlayedThroughRepeats) << "the repeats of the held key ended the intro";
    EXPECT_TRUE(reachedMenu) << s.Where();
    EXPECT_EQ(password, "");
}

// The user does not count the videos: Space goes on at a steady pace (every eight passes, 400 ms)
// from the first logo on, one press more than the start plays videos, and the password is typed
// at once after the last press. Each press over a video ends that video; the press that finds the
// menu is still skipping and types nothing; the letters typed at once are the user's again.
// Later, once the skipping is over, Space is the user's too.
TEST_F(LiveVideo, SkipKeysAtAPaceEndTheVideosAndTheOneTooManyTypesNothing) {
    struct Case {
        const char* name;
        bool firstLaunch;
        std::vector<std::string> videos;
    } const cases[] = {
        {"the first start", true, {mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo, mkdata::kIntroVideo}},
        {"a later start", false, {mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo}},
    };
    const std::string settings = ReadText(install.path() / "qx.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::ResetProgramState();
        install.write("qx.cfg", settings + (c.firstLaunch ? "" : "ClientFirstLaunch=off\r\n"));
        const size_t presses = c.videos.size() + 1;
        std::vector<std::string> played;       // the videos on the screen, in order
        std::vector<std::string> pressedOver;  // what each press found: a video's name, or "" the menu
        std::vector<uint32_t> lastFrames;      // each video's last frame seen
        std::string afterSkipping = "?", typedAtOnce = "?", typedLater = "?", account = "?";
        qxtest::Scenario s;
        s.EachPass([&] {
            CVideoGump* v = CVideoGump::Current();
            if (v == nullptr || !v->playing) return;
            if (played.empty() || played.back() != v->videoName) {
                played.push_back(v->videoName);
                lastFrames.push_back(0);
            }
            lastFrames.back() = GetVideoFrameNumber();
        });
        s.Step("the first logo", qxtest::Until("the first logo's third frame", [] {
                   return CVideoGump::Current() != nullptr && GetVideoFrameNumber() >= 3;
               }));
        for (size_t i = 0; i < presses; ++i) {
            s.Step("press " + std::to_string(i + 1), i == 0 ? qxtest::Now() : qxtest::Passes(8), [&] {
                CVideoGump* v = CVideoGump::Current();
                pressedOver.push_back(v != nullptr ? v->videoName : std::string());
                qxtest::PostKey(qxp::VK_SPACE, u' ');
            });
        }
        auto password = [] {
            CAcctLoginGump* panel = LoginGumps::AcctLogin();
            return panel != nullptr ? std::string(panel->passwordField->GetText()) : std::string("?");
        };
        s.Step("type at once", qxtest::Passes(2), [&] {
            afterSkipping = password();
            qxtest::Type("ab");
        });
        // Well past the skipping: a second and a half.
        s.Step("type later", qxtest::Passes(30), [&] {
            typedAtOnce = password();
            qxtest::PostKey(qxp::VK_SPACE, u' ');
        });
        s.Step("the end", qxtest::Passes(3), [&] {
            typedLater = password();
            account = LoginGumps::AcctLogin()->accountField->GetText();
        });
        bool timedOut = false;
        EXPECT_EQ(RunProgram(kLimit, timedOut, s.Runner()), 0) << s.Where();
        EXPECT_FALSE(timedOut) << s.Where();
        EXPECT_EQ(played, c.videos);
        // Every press but the last found a video of its own, and ended it long before its end.
        std::vector<std::string> expectedPresses = c.videos;
        expectedPresses.push_back("");
        EXPECT_EQ(pressedOver, expectedPresses);
        for (uint32_t last : lastFrames) EXPECT_LT(last, 30u);
        EXPECT_EQ(afterSkipping, "");
        EXPECT_EQ(typedAtOnce, "ab");
        EXPECT_EQ(typedLater, "ab ");
        EXPECT_EQ(account.find(' '), std::string::npos) << account;
    }
}

TEST_F(LiveVideo, WithoutTheIntroFileTheLogosLeadToTheMenu) {
    std::filesystem::remove(install.path() / "music" / mkdata::kIntroVideo);
    Chain chain;
    bool timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut, Follow(chain, 3)), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(chain.played, (std::vector<std::string>{mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo}));
    EXPECT_FALSE(chain.introOpened);
    EXPECT_TRUE(chain.menuFocused);
}

TEST_F(LiveVideo, ATruncatedOrForeignFileIsSkippedWithADiagnostic) {
    const std::vector<uint8_t>& logo = mkdata::InstallVideoBytes(mkdata::kFirstLogoVideo);
    install.write(std::string("music/") + mkdata::kFirstLogoVideo,
                  std::vector<uint8_t>(logo.begin(), logo.begin() + 300));
    install.write(std::string("music/") + mkdata::kSecondLogoVideo,
                  std::string("This is a text file, not a video.\r\n"));
    qxtest::ReportCapture reports;
    Chain chain;
    bool timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut, Follow(chain, 3)), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(chain.played, (std::vector<std::string>{mkdata::kIntroVideo}));
    EXPECT_TRUE(chain.menuFocused);
    EXPECT_EQ(reports.count("OpenVideo:"), 2u);
}

TEST_F(LiveVideo, WithTheNullLayerTheChainGoesToTheMenuAtOnce) {
    qxtest::ScopedEnv none("QX_MOVIE", "null");
    Chain chain;
    int passes = 0;
    bool timedOut = false;
    auto follow = Follow(chain, 3);
    EXPECT_EQ(RunProgram(kLimit, timedOut,
                         [&] {
                             ++passes;
                             follow();
                         }),
              0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(chain.played.empty());
    EXPECT_TRUE(chain.menuFocused);
    EXPECT_LE(passes, 5);
}

TEST_F(LiveVideo, QuittingDuringALogoClosesItWithoutGoingOnToTheNext) {
    std::vector<std::string> seen;
    bool quit = false, timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut,
                         [&] {
                             CVideoGump* v = CVideoGump::Current();
                             if (v != nullptr && (seen.empty() || seen.back() != v->videoName))
                                 seen.push_back(v->videoName);
                             if (!quit && v != nullptr && v->playing && GetVideoFrameNumber() >= 3) {
                                 quit = true;
                                 qxp::PostMessage(qxp::WM_CLOSE);
                             }
                         }),
              0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(quit);
    EXPECT_EQ(seen, (std::vector<std::string>{mkdata::kFirstLogoVideo}));
    EXPECT_EQ(CVideoGump::Current(), nullptr);
    EXPECT_FALSE(IsVideoPlaying());
}

TEST_F(LiveVideo, TheMenusIntroButtonPlaysTheIntroAndReturnsToTheMenu) {
    install.write("qx.cfg", ReadText(install.path() / "qx.cfg") + "ClientFirstLaunch=off\r\n");
    Chain chain;
    bool clicked = false, introSeen = false, back = false;
    bool timedOut = false;
    auto follow = Follow(chain, 3);
    EXPECT_EQ(
        RunProgram(kLimit, timedOut,
                   [&] {
                       Capture();
                       CVideoGump* v = CVideoGump::Current();
                       if (!clicked) {
                           if (v != nullptr || FocusedLoginField() == nullptr) {
                               if (v && v->playing && GetVideoFrameNumber() >= 3) qxtest::PostKey(qxp::VK_ESCAPE, 27);
                               return;
                           }
                           CAcctLoginGump* panel = LoginGumps::AcctLogin();
                           for (CGump* c = panel->firstChild; c != nullptr; c = c->nextSibling) {
                               if (!c->IsButtonGump() || qxtest::WindowAs<CButtonGump>(c)->callback != &ReplayIntro)
                                   continue;
                               qxtest::Click(qxtest::ScreenPointOfGump(c, c->width / 2, c->height / 2));
                               clicked = true;
                           }
                           return;
                       }
                       if (v != nullptr && v->playing && v->videoName == mkdata::kIntroVideo) {
                           introSeen = v->chainMode == CVideoGump::kLastVideo;
                           if (GetVideoFrameNumber() >= 5) qxtest::Click(qxtest::Point{10, 10});
                           return;
                       }
                       if (introSeen && v == nullptr && FocusedLoginField() != nullptr && !back) {
                           back = true;
                           qxp::PostMessage(qxp::WM_CLOSE);
                       }
                   }),
        0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(introSeen);
    EXPECT_TRUE(back);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, 1u);  // the same menu, not a new one
}

}  // namespace
