// LanguageTranslationServer: the client of the local machine-translation program. When the
// configuration enables it, the client starts "XlatHost.exe" from the install folder (unless
// another client's copy already runs) and talks to it over a loopback TCP connection: each
// request carries a text id, the target and source languages and the UTF-16 text; each reply
// carries the id and the translated text, and goes to the requester's callback.
//
// The user language code it holds is read by the message builders as the language of what the
// client sends, whether the translation server is enabled or not.
//
// Only 127.0.0.1 is ever used. The connection is made from the poll (never blocking start-up)
// and given up after a while; replies may arrive split or joined in any way; what the socket
// does not take at once is kept and sent later; the lists and buffers are bounded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LanguageTranslationServer {
public:
    // callback(userData, value, prefix, reply text): the reply text alone, without the prefix.
    using Callback = void (*)(void* userData, int32_t value, const char16_t* prefix, const char16_t* text);

    static constexpr uint32_t kLoopbackAddress = 0x7F000001;
    static constexpr int32_t kDefaultPort = 28888;
    static constexpr const char* kProgramName = "XlatHost.exe";
    static constexpr const char* kMutexName = "Tessaly Local Translation Server";
    static constexpr size_t kMaxPending = 256;
    static constexpr size_t kMaxTextUnits = 2048;   // a request's text, without its terminator
    static constexpr size_t kMaxReplyBytes = 1024;  // one reply: header, text and terminator
    static constexpr size_t kMaxOutgoingBytes = 64 * 1024;
    // The connection is retried from the poll until this long after installation.
    static constexpr uint32_t kConnectGiveUpMs = 30000;

    // Settings (the configuration reader).
    static void enable(bool on = true);
    static void setAddress(uint32_t address);
    static void setPort(int32_t port);
    static void setTranslatorName(const char* name);
    static void setNFWMarker(const char* marker);
    static void setTopicalGlossaries(char c);
    static void setDocumentType(char c);

    static void install();
    static void shutdown();
    static bool isInstalled();
    static bool isEnabled();
    static bool isStarted();
    static bool isConnected();

    // Copies the first three letters of the code; a null code is reported and ignored.
    static void setUserLanguageCode(const char* code);
    // Three letters and a terminating 0; empty before it is set and after shutdown.
    static const char* getUserLanguageCode();
    // False for a null or empty code and for the user's own language (first two letters,
    // case-blind); else its first three letters become the target.
    static bool setTargetLanguageCode(const char* code);

    // Queues a translation of `text` into the target language; the id, or -1 when the client is
    // not installed, enabled and started, the target is unusable or the text is null.
    static int32_t requestTranslation(const char16_t* prefix, const char16_t* text, Callback callback, void* userData,
                                      int32_t value);

    // The request's bytes (little-endian, as the program reads them).
    static std::vector<uint8_t> BuildRequest(int32_t textId, uint8_t targetId, const char* targetCode, uint8_t sourceId,
                                             const char* sourceCode, const char16_t* text);

    class Packet {
    public:
        // The main loop's poll: connects, sends what waits and takes the replies.
        static void update();
        static int32_t generateId();
        // Takes received bytes as they came off the socket (the poll's receive path; tests).
        static void takeReceived(const uint8_t* data, size_t n);
    };

    // Pending requests now (tests and diagnostics).
    static size_t pendingCount();
};
