// SoundManager: sound effects on the streaming buffers of the sound device.
// FIXME: only the start-up, the release, the device opening, the refill call and the busy
// flag exist so far; the buffers, the mixer and playing sounds come with the audio work.
#pragma once

class SoundManager {
public:
    static void startup();
    // The sound release (registered on the exit list right after startup).
    static void shutdown();
    static bool isStarted();

    // Opens the sound device once the main window exists.
    static void OpenDevice();
    static bool IsDeviceOpen();

    // Refills the sound buffers; called after every window message, after every network
    // pass and once per world step.
    static void Update();

    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // The sound busy flag: set while the sound code works on its buffers. The 25 ms mouse
    // timer only tries it and returns at once when it is set; it never waits for it.
    static bool TryTakeBusy();
    static void ReleaseBusy();
};
