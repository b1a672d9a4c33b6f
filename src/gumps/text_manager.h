// TextManager: the journal (the last 100 lines the player saw as speech or system text), the
// speaker state the speech gumps read for the journal prefix, the two entry points for a
// one-line system message at the bottom left of the screen, and the journal file.
//
// Lines reach the journal only through the speech gumps (bark_gump.h), so everything shown as
// speech or as a system line is journaled exactly once.
#pragma once
#include <cstdint>
#include <string>

class CBarkGump;

struct JournalLine {
    std::string text;     // 8-bit text (when !unicode)
    std::u16string wide;  // UTF-16 text (when unicode)
    uint32_t hue = 0;
    int32_t height = 0;
    int32_t baseline = 0;
    bool unicode = false;
    JournalLine* next = nullptr;  // newer
    JournalLine* prev = nullptr;  // older
};

class TextManager {
public:
    static constexpr int32_t kJournalCapacity = 100;
    static constexpr int32_t kSpeakerNameField = 30;

    // How the next speech gump prefixes its journal line.
    enum SpeakerModes : uint8_t { kPlain = 1, kSpeech = 2, kLabel = 3 };

    static void startup();
    static void shutdown();
    static bool isStarted();

    static void AddJournalLine(const char* text, uint32_t hue);
    static void AddJournalLineUnicode(const char16_t* text, uint32_t hue);

    // The hue a system line is drawn in over the world: the asked hue, or 0 (the font's own light
    // fill) when even the hue's lightest colour does not stand this far apart from the black
    // outline. The journal keeps the asked hue.
    static constexpr double kSystemLineContrast = 4.5;
    static uint16_t SystemLineHue(uint16_t hue);
    // A system line at the bottom left (8-bit): nothing when the font is not loaded.
    static CBarkGump* SystemMessage(uint16_t hue, uint16_t font, const char* text);
    // The same for UTF-16 text with a language code (null allowed).
    static CBarkGump* SystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* languageCode);

    // The journal, oldest first.
    static const JournalLine* Oldest();
    static const JournalLine* Newest();
    static int32_t LineCount();

    // The speaker state: set just before a speech gump is made, consumed by it.
    static uint8_t SpeakerMode;
    static char SpeakerName[kSpeakerNameField];
    // Sets the speaker for the next speech gump (the name cut to 29 characters).
    static void SetSpeaker(uint8_t mode, const char* name);
    static void ResetSpeaker();
    // While set no line is journaled (texts being re-created for an object that came back).
    static bool SuppressJournal;

    // The journal file: naming it switches saving on; lines are appended from then on.
    static void SetJournalFile(const char* name);
    // Closes the journal file when one is open (the program's shutdown calls it).
    static void CloseJournalFile();
};

// The base's system lines (core/system_messages.h) go to the journal and the game area.
void InstallClientSystemMessages();

// Leaves full screen when the window is in it: asks the main window for the screen-mode
// toggle, puts the game area at the window's top left and redraws the whole screen.
void LeaveFullScreen();
// The same toward the given mode; nothing happens when the window is in it already.
void SetFullScreen(bool on);
// This client has no privileged mode: callers keep their ordinary limits.
bool IsPrivilegedClient();
