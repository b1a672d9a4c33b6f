// LanguageTranslationServer: the client of the local machine-translation program. The
// user language code it holds is read by the message builders as the language of what the
// client sends, whether the translation server is enabled or not.
// FIXME: only the installation, the user language code, the poll and the shutdown exist so
// far; starting the program, its socket and the requests come with the translation work.
#pragma once

class LanguageTranslationServer {
public:
    static void install();
    static void shutdown();
    static bool isInstalled();

    // Copies the first three letters of the code; a null code is reported and ignored.
    static void setUserLanguageCode(const char* code);
    // Three letters and a terminating 0; empty before it is set and after shutdown.
    static const char* getUserLanguageCode();

    class Packet {
    public:
        // Takes the waiting replies; the main loop calls it after every window message.
        static void update();
    };
};
