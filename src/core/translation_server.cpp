/*
 * Talks to a translation program on this machine over a socket. install starts the program or
 * joins a running one; after that Packet::update must be called again and again, since it makes
 * the connection, sends and receives. requestTranslation records a pending request and puts its
 * bytes in the outbox; replies collect in the inbox, are cut at their zero unit and are matched by
 * text id to a callback. Everything lives in g without locking, so calls belong on one thread. The
 * address and port must be set before install, which checks them.
 */
#include "core/translation_server.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>

#include "core/file_manager.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/system_messages.h"
#include "core/translation_sock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/sockets.h"
#include "platform/user_folders.h"

namespace {

constexpr size_t kReplyHeader = 12;
constexpr uint16_t kUnknownReplyHue = 946;
constexpr uint16_t kUnknownReplyFont = 3;

// One request as it was made, with the language codes of that moment. It stays in the list after
// its answer, until newer requests push it out or shutdown clears it.
struct PendingRequest {
    LanguageTranslationServer::Callback callback = nullptr;
    void* userData = nullptr;
    int32_t value = 0;
    char targetCode[4] = {};
    char userCode[4] = {};
    std::u16string text;
    std::u16string prefix;
    bool hasPrefix = false;
    int32_t textId = 0;
    // Set by the first answer; a second one with the same id is reported but still delivered.
    bool translated = false;
    std::u16string translatedText;
};

// shutdown resets by assigning a fresh one, so a member's initial value here is also its value
// after a shutdown, settings included.
struct TranslationState {
    // Settings.
    bool enabled = false;
    uint32_t address = 0;
    int32_t port = 0;
    std::string translatorName;
    std::string nfwMarker;
    char topicalGlossaries = 'S';
    char documentType = 'S';
    // State.
    bool installed = false;
    bool started = false;
    qxp::ProcessHandle process;
    bool connected = false;
    // Once set, connecting and new requests stop until shutdown clears it.
    bool gaveUp = false;
    uint32_t installTick = 0;
    std::unique_ptr<CTranslationSock> sock;
    char userCode[4] = {0, 0, 0, 0};
    char targetCode[4] = {0, 0, 0, 0};
    std::deque<PendingRequest> pending;  // newest first
    std::vector<uint8_t> outbox;         // request bytes the socket has not taken yet
    std::vector<uint8_t> inbox;          // reply bytes; those before inboxHead are taken already
    size_t inboxHead = 0;
    // Where the search for the next reply's terminator goes on (from inboxHead): the bytes
    // before it are known to hold none, so a reply arriving in many pieces is searched once.
    size_t searchedTo = 0;
    std::u16string reply;  // storage the replies are read into, one after another
    // Runs from 1 up; 0 marks that the ids have run out and start over.
    int32_t nextId = 1;
};

TranslationState g;

size_t Units(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Compares the first two letters without case, so "ENU" and "eng" are the same language. Both
// arguments must have two readable bytes.
bool SameLanguage(const char* a, const char* b) {
    return std::tolower(static_cast<unsigned char>(a[0])) == std::tolower(static_cast<unsigned char>(b[0])) &&
           std::tolower(static_cast<unsigned char>(a[1])) == std::tolower(static_cast<unsigned char>(b[1]));
}

// One connect attempt; a socket that closed after an error is replaced next time.
void TryConnect() {
    if (g.connected || g.gaveUp || !g.started) return;
    // Timed from install, since a program just started needs a while before it listens. After the
    // limit gaveUp ends the attempts, so the warning comes once.
    if (qxp::TickElapsed(qxp::TickCount(), g.installTick) > LanguageTranslationServer::kConnectGiveUpMs) {
        g.gaveUp = true;
        g.sock.reset();
        QXReport::warning(
            "LanguageTranslationServer: the translation program never answered on port %d; "
            "translations are off.\n",
            g.port);
        return;
    }
    // A socket whose handle is still valid is kept and asked again at the next poll.
    if (!g.sock || g.sock->handle == qxp::kInvalidSocket)
        g.sock = std::make_unique<CTranslationSock>(g.address, static_cast<uint16_t>(g.port));
    if (g.sock->Connect()) g.connected = true;
}

// Final until shutdown: gaveUp keeps TryConnect from opening a new socket. The socket is gone on
// return, so callers must leave or test g.connected before they use its handle again.
void Disconnected(const char* why) {
    QXReport::warning("LanguageTranslationServer: %s; translations are off.\n", why);
    g.connected = false;
    g.gaveUp = true;
    g.sock.reset();
}

// Sends what waits; what the socket does not take now stays for the next poll.
void Flush() {
    while (g.connected && !g.outbox.empty()) {
        const qxp::IoResult r = qxp::SocketSend(g.sock->handle, g.outbox.data(), g.outbox.size());
        if (r.status == qxp::IoStatus::Ok) {
            // The socket may take part of the data: with 100 bytes waiting and 60 taken, the last
            // 40 move to the front and are tried next.
            g.outbox.erase(g.outbox.begin(), g.outbox.begin() + static_cast<std::ptrdiff_t>(r.bytes));
            // Without this a send that takes nothing would keep the loop turning.
            if (r.bytes == 0) return;
        } else if (r.status == qxp::IoStatus::WouldBlock) {
            return;
        } else {
            Disconnected("the connection failed while sending");
            return;
        }
    }
}

// Finds the request by its id, starting with the newest, and hands the reply to its callback.
void Deliver(int32_t id, const std::u16string& reply) {
    for (PendingRequest& p : g.pending) {
        if (p.textId != id) continue;
        if (p.translated) QXReport::warning("LanguageTranslationServer::Packet::update: Packet already translated!\n");
        // The stored text has the prefix joined on, while the callback gets prefix and reply
        // apart.
        p.translatedText = (p.hasPrefix ? p.prefix : std::u16string()) + reply;
        p.translated = true;
        if (p.callback) p.callback(p.userData, p.value, p.hasPrefix ? p.prefix.c_str() : nullptr, reply.c_str());
        // Leaving here matters: the callback may make a new request, and adding it to the deque
        // invalidates the loop's iterators.
        return;
    }
    // No request has this id, for instance because it was pushed out of the full list; the text is
    // shown as a system message instead.
    PostSystemMessageUnicode(kUnknownReplyHue, kUnknownReplyFont, reply.c_str(), "ENU");
}

}  // namespace

void LanguageTranslationServer::enable(bool on) { g.enabled = on; }
void LanguageTranslationServer::setAddress(uint32_t address) { g.address = address; }
void LanguageTranslationServer::setPort(int32_t port) { g.port = port; }
void LanguageTranslationServer::setTranslatorName(const char* name) { g.translatorName = name ? name : ""; }
void LanguageTranslationServer::setNFWMarker(const char* marker) {
    // Longer markers are cut to their first 16 bytes.
    g.nfwMarker = marker ? std::string(marker).substr(0, 16) : std::string();
}
void LanguageTranslationServer::setTopicalGlossaries(char c) { g.topicalGlossaries = c; }
void LanguageTranslationServer::setDocumentType(char c) { g.documentType = c; }

void LanguageTranslationServer::install() {
    if (g.installed) return;
    // Set before the checks, so a disabled or failed install also counts as installed and a second
    // call does nothing until shutdown. isStarted tells whether there is a program to talk to.
    g.installed = true;
    RunningManagers::Mark("LanguageTranslationServer");
    if (!g.enabled) return;
    // One missing value replaces both: a port set without an address gives way to the default
    // port.
    if (g.address == 0 || g.port == 0) {
        g.address = kLoopbackAddress;
        g.port = kDefaultPort;
    }
    if (g.translatorName.empty()) g.translatorName = "Systran";
    // The port range also guards the cast to 16 bits in TryConnect, which would otherwise turn
    // 65537 into 1.
    if (g.address != kLoopbackAddress || g.port < 1 || g.port > 65535) {
        qxp::ShowMessageBox("currently no support for translationServerIPAddress != 0x7f000001 (127.0.0.1)",
                            "LanguageTranslationServer::install:", qxp::MessageBoxIcon::Warning);
        return;
    }
    // Taken ahead of both ways to start, as the time limit for connecting counts from here in
    // each.
    g.installTick = qxp::TickCount();
    // On this path the process handle stays unset, so shutdown leaves the other client's program
    // running.
    if (qxp::NamedMutex::exists(kMutexName)) {
        // Another client's program runs: this client talks to it too.
        g.started = true;
        return;
    }
    const std::string folder = FileManager::getHDPath();
    // An install of its own may carry the program; an installed client keeps it among its
    // helpers (../lib/qx/ beside its bin folder).
    std::string program = folder + kProgramName;
    if (!qxp::FileExists(program, qxp::CaseLookup::Exact)) {
        const std::string helpers = qxp::ProgramLibraryFolder();
        if (!helpers.empty() && qxp::FileExists(helpers + kProgramName, qxp::CaseLookup::Exact))
            program = helpers + kProgramName;
    }
    // The program is told the port to use and the install folder.
    const std::vector<std::string> argv = {program, "-p=" + std::to_string(g.port), "-d=" + folder};
    if (!qxp::SpawnProcess(argv, &g.process)) {
        QXReport::warning("LanguageTranslationServer::install: cannot start '%s'; translations are off.\n",
                          argv[0].c_str());
        return;
    }
    g.started = true;
}

void LanguageTranslationServer::shutdown() {
    if (!g.installed) return;
    g.sock.reset();
    // Valid only if this client started the program itself.
    if (g.process.valid()) qxp::TerminateProcess(g.process);
    // The settings go as well, so they must be made again before another install.
    g = TranslationState{};
    RunningManagers::Unmark("LanguageTranslationServer");
}

bool LanguageTranslationServer::isInstalled() { return g.installed; }
bool LanguageTranslationServer::isEnabled() { return g.enabled; }
bool LanguageTranslationServer::isStarted() { return g.started; }
bool LanguageTranslationServer::isConnected() { return g.connected; }

void LanguageTranslationServer::setUserLanguageCode(const char* code) {
    if (!code) {
        QXReport::warning("LanguageTranslationServer::setUserLanguageCode: ! ul. not setting user language code\n");
        return;
    }
    std::memset(g.userCode, 0, sizeof g.userCode);
    // Up to three letters are copied and the fourth byte stays 0, so the code is terminated
    // whatever the input's length.
    for (int i = 0; i < 3 && code[i]; ++i) g.userCode[i] = code[i];
}

const char* LanguageTranslationServer::getUserLanguageCode() { return g.userCode; }

// Returns false and keeps the earlier target for an empty code or the user's own language.
bool LanguageTranslationServer::setTargetLanguageCode(const char* code) {
    if (!code || code[0] == 0) return false;
    // A one-letter code skips the comparison, which needs two letters. The user's code may still
    // change later, so requestTranslation compares again.
    if (code[1] != 0 && g.userCode[0] != 0 && SameLanguage(code, g.userCode)) return false;
    std::memset(g.targetCode, 0, sizeof g.targetCode);
    for (int i = 0; i < 3 && code[i]; ++i) g.targetCode[i] = code[i];
    return true;
}

namespace {

// A request's size in bytes: the 12-byte header, the text's units and the zero unit.
size_t RequestBytes(size_t units) { return 12 + 2 * units + 2; }

// Writes the id in bytes 0 to 3, the target's id and third code letter at 4 and 6, the source's at
// 8 and 10, then the UTF-16LE text and a zero unit. "Hi" takes 12 + 4 + 2 = 18 bytes.
void AppendRequest(std::vector<uint8_t>& out, int32_t textId, uint8_t targetId, const char* targetCode,
                   uint8_t sourceId, const char* sourceCode, const char16_t* text, size_t units) {
    const size_t at = out.size();
    out.resize(at + RequestBytes(units));
    // Taken after the resize, which may move the vector's storage.
    uint8_t* p = out.data() + at;
    // Low byte first on any machine: id 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(static_cast<uint32_t>(textId) >> (8 * i));
    // An empty code gives 0 for its third letter.
    const uint8_t header[8] = {targetId, 0, static_cast<uint8_t>(targetCode[0] ? targetCode[2] : 0), 0,
                               sourceId, 0, static_cast<uint8_t>(sourceCode[0] ? sourceCode[2] : 0), 0};
    for (uint8_t b : header) *p++ = b;
    for (size_t i = 0; i < units; ++i) {
        *p++ = static_cast<uint8_t>(text[i]);
        *p++ = static_cast<uint8_t>(text[i] >> 8);
    }
    *p++ = 0;
    *p = 0;
}

}  // namespace

// Gives the bytes of one request without queuing it or touching the shared state. The text must
// not be null, as its units are counted unchecked.
std::vector<uint8_t> LanguageTranslationServer::BuildRequest(int32_t textId, uint8_t targetId, const char* targetCode,
                                                             uint8_t sourceId, const char* sourceCode,
                                                             const char16_t* text) {
    std::vector<uint8_t> out;
    AppendRequest(out, textId, targetId, targetCode, sourceId, sourceCode, text, std::min(Units(text), kMaxTextUnits));
    return out;
}

// Returns the request's id, or -1 if it was refused, in which case the callback will not be
// called. The translation comes later, from within Packet::update. A connection is not needed yet:
// until there is one the requests wait in the outbox.
int32_t LanguageTranslationServer::requestTranslation(const char16_t* prefix, const char16_t* text, Callback callback,
                                                      void* userData, int32_t value) {
    if (!g.installed || !g.enabled || !g.started || g.gaveUp) return -1;
    if (g.targetCode[0] == 0 || (g.userCode[0] != 0 && SameLanguage(g.targetCode, g.userCode))) return -1;
    if (!text) return -1;
    const int32_t id = Packet::generateId();
    // Longer text is cut here, and the size check, the stored copy and the bytes sent all use this
    // same count.
    const size_t units = std::min(Units(text), kMaxTextUnits);
    // Checked before anything is stored, so a dropped request leaves no pending entry, though its
    // id is used up.
    if (g.outbox.size() + RequestBytes(units) > kMaxOutgoingBytes) {
        QXReport::warning(
            "LanguageTranslationServer::requestTranslation: the program is not keeping up; "
            "request dropped.\n");
        return -1;
    }
    PendingRequest p;
    p.callback = callback;
    p.userData = userData;
    p.value = value;
    std::memcpy(p.targetCode, g.targetCode, sizeof p.targetCode);
    std::memcpy(p.userCode, g.userCode, sizeof p.userCode);
    p.text.assign(text, units);
    // The prefix is not sent to the program; it is kept for the callback. hasPrefix tells an empty
    // prefix from none, which the callback receives as null.
    if (prefix) {
        p.prefix.assign(prefix, std::min(Units(prefix), kMaxTextUnits));
        p.hasPrefix = true;
    }
    p.textId = id;
    if (g.pending.size() >= kMaxPending) g.pending.pop_back();  // the oldest request is forgotten
    g.pending.push_front(std::move(p));
    // Written straight into what waits to be sent.
    AppendRequest(g.outbox, id, LanguageManager::getLanguageId(g.targetCode), g.targetCode,
                  LanguageManager::getLanguageId(g.userCode[0] ? g.userCode : nullptr), g.userCode, text, units);
    // Does nothing while unconnected; update sends the bytes later.
    Flush();
    return id;
}

// Gives ids from 1 to INT32_MAX, then starts again at 1.
int32_t LanguageTranslationServer::Packet::generateId() {
    if (g.nextId <= 0) {
        qxp::ShowMessageBox("Warning. Text Id has wrapped. Restarting at id=1.",
                            "LanguageTranslationServer::Packet::generateId:", qxp::MessageBoxIcon::Warning);
        g.nextId = 2;
        return 1;
    }
    const int32_t id = g.nextId;
    // Adding 1 to INT32_MAX would overflow, so 0 is stored and the next call takes the branch
    // above, returns 1 and leaves 2.
    g.nextId = id == INT32_MAX ? 0 : id + 1;
    return id;
}

// Takes bytes as they arrive, where one piece may hold part of a reply or several. Complete
// replies are delivered in order and the rest waits for the next call.
void LanguageTranslationServer::Packet::takeReceived(const uint8_t* data, size_t n) {
    if (!data || n == 0) return;
    // The replies taken since the last receive leave in one move, not one move per reply.
    if (g.inboxHead != 0) {
        // searchedTo counts from inboxHead, so it stays right when the front is removed.
        g.inbox.erase(g.inbox.begin(), g.inbox.begin() + static_cast<std::ptrdiff_t>(g.inboxHead));
        g.inboxHead = 0;
    }
    // Room for the longest reply with what arrived, taken at once rather than grown.
    if (g.inbox.capacity() < g.inbox.size() + n) g.inbox.reserve(std::max(g.inbox.size() + n, kMaxReplyBytes + 256));
    g.inbox.insert(g.inbox.end(), data, data + n);
    // A reply: u32 text id, two u32 values, then UTF-16LE text up to its zero unit.
    while (g.inbox.size() - g.inboxHead >= kReplyHeader + 2) {
        // Fetched anew each round, because a delivery may change the inbox and move its storage.
        const uint8_t* at = g.inbox.data() + g.inboxHead;
        const size_t held = g.inbox.size() - g.inboxHead;
        // 0 can stand for "not found", since a terminator lies at byte 12 or later.
        size_t end = 0;
        // Starting at 12 and stepping by 2 keeps to whole units. The units 0x0061 and 0x0100 are
        // the bytes 61 00 00 01, whose middle zeros belong to two units and do not end the text.
        size_t i = std::max(kReplyHeader, g.searchedTo);
        for (; i + 1 < held && i + 2 <= kMaxReplyBytes; i += 2)
            if (at[i] == 0 && at[i + 1] == 0) {
                end = i;
                break;
            }
        if (end == 0) {
            if (held >= kMaxReplyBytes) {
                QXReport::warning(
                    "LanguageTranslationServer::Packet::update: a reply longer than %zu bytes; "
                    "dropped.\n",
                    kMaxReplyBytes);
                g.inbox.clear();
                g.inboxHead = 0;
                g.searchedTo = 0;
            } else {
                // With 41 bytes held and no end found, i stops at 40; the odd byte is looked at
                // again once its partner has come.
                g.searchedTo = i;
            }
            return;
        }
        // The id is put together low byte first, as AppendRequest wrote it; the two values after
        // it are not used.
        const int32_t id = static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                                uint32_t{at[3]} << 24);
        // Taken out while it is delivered: what the delivery starts may read replies of its own.
        std::u16string reply = std::move(g.reply);
        // For "Hi" the terminator is at 16, so (16 - 12) / 2 = 2 units.
        reply.resize((end - kReplyHeader) / 2);
        for (size_t k = kReplyHeader, u = 0; k < end; k += 2, ++u)
            reply[u] = static_cast<char16_t>(at[k] | at[k + 1] << 8);
        // Moved past the text and its zero unit before the delivery, so a nested read goes on with
        // the next reply and does not deliver this one twice.
        g.inboxHead += end + 2;
        g.searchedTo = 0;
        Deliver(id, reply);
        // Gives the storage back, so the next reply can reuse its allocation.
        g.reply = std::move(reply);
    }
}

// One poll: tries to connect if need be, sends what waits, then reads what has arrived. Callbacks
// run inside this call.
void LanguageTranslationServer::Packet::update() {
    if (!g.installed || !g.enabled) return;
    TryConnect();
    if (!g.connected) return;
    Flush();
    // At most 16 reads a call, so a busy program cannot hold the caller here; the rest waits in
    // the socket. The connection is tested each time because a callback may have ended it.
    for (int reads = 0; g.connected && reads < 16; ++reads) {
        uint8_t buffer[CTranslationSock::kReceiveSize];
        const qxp::IoResult r = qxp::SocketReceive(g.sock->handle, buffer, sizeof buffer);
        if (r.status == qxp::IoStatus::Ok && r.bytes > 0) {
            takeReceived(buffer, r.bytes);
            continue;
        }
        // When there is simply nothing to read, neither test applies and the loop ends with the
        // connection kept.
        if (r.status == qxp::IoStatus::Closed) Disconnected("the translation program closed the connection");
        if (r.status == qxp::IoStatus::Error) Disconnected("the connection failed while receiving");
        break;
    }
}

// Counts answered requests too, as they stay in the list.
size_t LanguageTranslationServer::pendingCount() { return g.pending.size(); }
