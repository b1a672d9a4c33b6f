// TextManager: the journal of system and speech lines.
// FIXME: only the start-up, the shutdown and the journal-file close exist so far; the
// journal, system lines and the journal file come with the speech work.
#pragma once

class TextManager {
public:
    static void startup();
    static void shutdown();
    static bool isStarted();

    // Closes the journal file when one is open (the program's shutdown calls it).
    static void CloseJournalFile();
};

// Leaves full screen when the window is in it: asks the main window for the screen-mode
// toggle, puts the game area at the window's top left and redraws the whole screen.
void LeaveFullScreen();
// The same toward the given mode; nothing happens when the window is in it already.
void SetFullScreen(bool on);
