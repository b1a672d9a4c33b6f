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
