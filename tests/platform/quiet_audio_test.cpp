// Without a sound card the client says so once, through its own report: the sound library
// underneath SDL prints nothing of its own.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/sound_device.h"

namespace {

TEST(QuietAudio, AFailedAlsaOpenPrintsOnlyOurOneLine) {
    // The ALSA driver on a device name that exists on no machine: the open fails wherever the
    // test runs, and the library would print its error lines for it.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW); alsa == nullptr) GTEST_SKIP() << "no ALSA library here";
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string keptDriver = oldDriver ? oldDriver : "";
    const char* oldDevice = std::getenv("AUDIODEV");
    const std::string keptDevice = oldDevice ? oldDevice : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "qx_no_such_device", 1);

    testing::internal::CaptureStderr();
    std::string why;
    const bool opened = qxp::OpenSoundDevice("sdl", 22050, &why);
    qxp::CloseSoundDevice();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_FALSE(why.empty()) << "the reason goes to the client's own report";
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
    // At most our own one line (a process says it once).
    const std::string ours = "QX: no audio device found; the game runs without sound.\n";
    EXPECT_TRUE(err.empty() || err == ours) << err;

    // Asked again, the device says nothing more.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qxp::OpenSoundDevice("sdl", 22050, nullptr));
    qxp::CloseSoundDevice();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    if (oldDriver)
        setenv("SDL_AUDIODRIVER", keptDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    if (oldDevice)
        setenv("AUDIODEV", keptDevice.c_str(), 1);
    else
        unsetenv("AUDIODEV");
}

}  // namespace
