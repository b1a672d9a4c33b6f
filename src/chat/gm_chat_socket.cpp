/*
 * Keeps the client's link to the messenger service: a socket class that moves bytes, module
 * functions that build and send command lines, and a handler that acts on the lines that arrive.
 * Text travels as 16-bit units, low byte first, and a zero unit ends a line. Poll drives it: it
 * connects or reconnects, receives, flushes queued output, then cuts the input into lines for
 * GMChatHandleLine, which updates the message store, the session record and the windows. Outgoing
 * text is formatted, queued, and leaves on a later Poll or Flush. The socket, account number, list
 * state and retry times are shared through g_module, and no connection is tried until an account
 * number is set.
 */
#include "chat/gm_chat_socket.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "chat/gm_chat_gump.h"
#include "chat/message_store.h"
#include "chat/messenger_gump.h"
#include "chat/messenger_windows.h"
#include "core/session_view.h"
#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/display.h"
#include "gumps/gump_host.h"
#include "gumps/login_lists.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

// State that outlives a single connection. The socket is owned here through a raw pointer, which
// the socket's destructor clears if it still points at that socket.
struct GMChatModule {
    CGMSSock* socket = nullptr;
    // Negative means no account yet, and RecreateGMChatSocket refuses to connect while it is.
    int32_t accountNumber = -1;
    // 0 after a reconnect request, 1 once the message list has been asked for, 2 once an "/s" line
    // has filled the store.
    int32_t listState = 0;
    // Lets the first attempt skip the waiting time, as lastAttemptSeconds means nothing before it.
    bool attempted = false;
    uint64_t lastAttemptSeconds = 0;
    // The player was told that the service cannot be reached; not again until it was reached.
    bool unreachableSaid = false;
    bool unreachableWaiting = false;  // said, but not yet shown
    GMChatSessionRecord session;
    PendingMessageRequestRecord pending;
};
GMChatModule g_module;

constexpr uint64_t kReconnectSeconds = 60;
constexpr char kAddressDomain[] = "messenger.invalid";
constexpr char kHomePage[] = "http://messenger.invalid/default.htm";

// Each byte becomes one unit of the same value. The cast through uint8_t matters where char is
// signed: byte 0xE9 must become 0x00E9, not 0xFFE9. Null gives an empty string.
std::u16string Widen(const char* text) {
    std::u16string out;
    if (text == nullptr) return out;
    for (const char* p = text; *p; ++p) out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// Goes through c_str, so the text ends at its first zero byte.
std::u16string Widen(const std::string& text) { return Widen(text.c_str()); }

std::u16string Decimal(int64_t value) { return Widen(std::to_string(value)); }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Tests just the slash and the letter, in either case. What follows the letter is left to the
// caller.
bool IsCommand(const std::u16string& line, char16_t letter) {
    return line.size() >= 2 && line[0] == u'/' && Lower(line[1]) == Lower(letter);
}

// The size test is needed because substr throws when the start lies past the end; a line too short
// for a payload gives an empty one.
std::u16string PayloadFrom(const std::u16string& line, size_t start) {
    return line.size() > start ? line.substr(start) : std::u16string();
}

// A decimal number at the start of the text, as the C library reads one: leading blanks, a sign,
// digits; saturated to the 32-bit range. `end` receives the index after the digits.
int32_t ParseDecimal(const std::u16string& text, size_t& end) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Capped at 2147483648, one above INT32_MAX, so that a long run of digits cannot overflow
        // and the lowest negative value can still be reached.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(INT32_MAX) + 1);
        ++i;
    }
    // Without digits the result is 0 and `end` lies after any blanks and sign.
    end = i;
    if (negative) value = -value;
    // The cap value 2147483648 becomes 2147483647 here when positive, while -2147483648 stays as
    // it is.
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

uint16_t ConfiguredPort() {
    const uint16_t port = Config().messengerPort;
    return port != 0 ? port : CGMSSock::kDefaultPort;
}

// Writes the low byte first whatever the host's byte order, so u'/' goes out as 2F 00. UnitAt is
// the inverse.
void PutUnit(uint8_t* at, char16_t unit) {
    at[0] = uint8_t(unit & 0xFF);
    at[1] = uint8_t(unit >> 8);
}

char16_t UnitAt(const uint8_t* at) { return char16_t(at[0] | (at[1] << 8)); }

// A connection that could not be made, or broke before it was made. The first attempt comes
// with the login confirmation, before the world shows: the line waits for the world screen,
// whose switch closes every text shown before it.
void SayUnreachable() {
    // Repeated failures stay quiet after the first, until Reached or ReplaceGMChatSocket clears
    // the flag.
    if (g_module.unreachableSaid) return;
    g_module.unreachableSaid = true;
    g_module.unreachableWaiting = true;
}

void ShowWaitingLine() {
    if (!g_module.unreachableWaiting || !CurrentSession().WorldShown()) return;
    g_module.unreachableWaiting = false;
    TextManager::SystemMessage(0, 3, kMessengerUnreachableText);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CGMSSock

CGMSSock::CGMSSock() : input_(new uint8_t[kBufferSize]), output_(new uint8_t[kBufferSize]) {
    QXReport::message("CGMSSock::CGMSSock(): begin.\n");
    localAddress = qxp::LocalAddress();
}

// The pointer is compared first, so deleting a socket that is not the module's leaves the module's
// own in place.
CGMSSock::~CGMSSock() {
    Close();
    if (g_module.socket == this) g_module.socket = nullptr;
}

// True means the attempt was started, not that the service answered; Poll finds that out later.
// Any connection still open is closed first.
bool CGMSSock::Connect(uint16_t port) {
    if (handle != qxp::kInvalidSocket) Close();
    reached_ = false;
    // A partial line of the last connection would run into the first line of this one.
    ClearInput();
    // The service is looked for at the address of the game server's connection. Without one the
    // attempt ends here and the player is told nothing.
    CGameSock* game = Net().mainConnection;
    const uint32_t address = game != nullptr ? game->peerAddress : 0;
    if (address == 0) return false;
    handle = qxp::TcpCreate();
    if (handle == qxp::kInvalidSocket) return false;
    int error = 0;
    if (qxp::TcpConnectStart(handle, address, port, &error) == qxp::ConnectResult::Failed) {
        QXReport::message("CGMSSock::Connect: no connection to the messenger service on port %u (%d)\n", unsigned(port),
                          error);
        qxp::SocketClose(handle);
        handle = qxp::kInvalidSocket;
        SayUnreachable();
        return false;
    }
    return true;
}

// Called on each writable poll but acts on the first one per connection. Clearing the flags allows
// a new notice if the service is lost and cannot be reached again, and drops one that was not yet
// shown.
void CGMSSock::Reached() {
    if (reached_) return;
    reached_ = true;
    g_module.unreachableSaid = g_module.unreachableWaiting = false;
}

void CGMSSock::Fail() {
    // A connect the service refused (or that timed out) ends here before it was ever made.
    if (!reached_) SayUnreachable();
    // Cleared after the test above, which needs the old value to tell a failed connect from a lost
    // connection.
    reached_ = false;
    Close();
    // Usually refused when the last attempt was a short time ago; the closed handle then makes
    // later Polls ask again until the waiting time is over.
    RecreateGMChatSocket();
}

// One step of the connection's work. The order matters: the connection state is settled before
// data is read, and queued output is sent before the input is handled, so replies queued by a
// handler wait for a later Flush.
void CGMSSock::Poll() {
    ShowWaitingLine();
    // Asks for a reconnect on each call while closed; RecreateGMChatSocket spaces out the real
    // attempts.
    if (handle == qxp::kInvalidSocket) {
        if (!GetGumpHost().ApplicationClosing()) RecreateGMChatSocket();
        return;
    }
    // Until the connection is made its writability is what says it was made.
    const qxp::PollState st = qxp::SocketPoll(handle, outputCount_ > 0 || !reached_);
    if (!st.ok) return;
    if (st.exception) return Fail();
    if (st.writable) Reached();
    if (st.readable && inputCount_ < kBufferSize) {
        const qxp::IoResult r =
            qxp::SocketReceive(handle, input_.get() + inputCount_, size_t(kBufferSize - inputCount_));
        switch (r.status) {
        case qxp::IoStatus::Ok:
            inputCount_ += int32_t(r.bytes);
            AddReceivedBytes(uint32_t(r.bytes));
            break;
        case qxp::IoStatus::WouldBlock: break;
        case qxp::IoStatus::Closed:
            // The service hung up: polling a closed peer would find it readable forever.
            QXReport::message("CGMSSock::Poll: the messenger service closed the connection\n");
            return Fail();
        case qxp::IoStatus::Error: return Fail();
        }
    }
    if (st.writable) Flush();
    // Flush may have failed and closed the handle, or even started a new connection, whose input
    // is empty. Both cases must skip the parsing.
    if (handle != qxp::kInvalidSocket && inputCount_ > 0) ProcessInput();
}

// Returns true while bytes are left to send. False covers an empty queue, a closed socket and a
// failed send alike.
bool CGMSSock::Flush() {
    if (handle == qxp::kInvalidSocket) {
        if (!GetGumpHost().ApplicationClosing()) RecreateGMChatSocket();
        return false;
    }
    if (outputCount_ <= 0) return false;
    const qxp::IoResult r = qxp::SocketSend(handle, output_.get(), size_t(outputCount_));
    if (r.status == qxp::IoStatus::WouldBlock) return true;
    if (r.status != qxp::IoStatus::Ok) {
        Fail();
        return false;
    }
    const int32_t sent = int32_t(r.bytes);
    // A send may take part of the queue, so the rest moves to the front: with 100 bytes queued and
    // 60 sent, 40 remain and go first next time.
    std::memmove(output_.get(), output_.get() + sent, size_t(outputCount_ - sent));
    outputCount_ -= sent;
    AddSentBytes(uint32_t(sent));
    return outputCount_ > 0;
}

// Splits the input at zero units. For the bytes 2F 00 65 00 00 00 the scan stops at i = 4, the
// line is "/e", and the next line starts at byte 6. `i` counts from inputStart_, not from the
// start of the buffer.
void CGMSSock::ProcessInput() {
    inputStart_ = 0;
    // Continues where the last call stopped instead of scanning a partial line again. The mask
    // keeps the offset on a whole unit.
    int32_t i = inputScanned_ & ~1;
    // Whole units only: a trailing odd byte waits for its partner.
    while (inputStart_ + i + 2 <= inputCount_) {
        const uint8_t* at = input_.get() + inputStart_;
        if (UnitAt(at + i) != 0) {
            i += 2;
            continue;
        }
        std::u16string line;
        line.reserve(size_t(i / 2));
        for (int32_t k = 0; k < i; k += 2) line.push_back(UnitAt(at + k));
        // Steps over the whole run of zero units, so repeated terminators do not produce empty
        // lines.
        int32_t next = inputStart_ + i;
        while (next + 2 <= inputCount_ && UnitAt(input_.get() + next) == 0) next += 2;
        inputStart_ = next;
        i = 0;
        // The line leaves the buffer before it acts: a handler may queue lines, close windows or
        // forget the input (which starts the buffer over).
        if (!line.empty()) GMChatHandleLine(line);
    }
    // Moves the unfinished line to the front, which makes the room that Poll receives into.
    if (inputStart_ > 0) {
        std::memmove(input_.get(), input_.get() + inputStart_, size_t(inputCount_ - inputStart_));
        inputCount_ -= inputStart_;
        inputStart_ = 0;
    }
    inputScanned_ = std::min(i, inputCount_);
    if (inputCount_ >= kBufferSize) {
        // Nothing could ever end this line: the buffer would stay full and the socket unread.
        QXReport::warning("CGMSSock::ProcessInput: %d bytes without a line end dropped\n", inputCount_);
        ClearInput();
    }
}

// Adds a line to the output buffer without sending it. The text needs no zero unit of its own, as
// one is added here.
void CGMSSock::QueueLine(const std::u16string& text) {
    // The line ends at its first zero unit, as the wire does: nothing after it can become a
    // line of its own.
    const size_t units = std::min(text.size(), text.find(u'\0'));
    const size_t bytes = (units + 1) * 2;
    // A line goes in whole or not at all; half a line without its terminator would run into the
    // next. Five units need 12 bytes, the terminator included.
    if (bytes > size_t(kBufferSize - outputCount_)) {
        QXReport::warning("CGMSSock::QueueLine: a line of %zu units does not fit the output buffer; dropped\n", units);
        return;
    }
    uint8_t* at = output_.get() + outputCount_;
    for (size_t k = 0; k < units; ++k) PutUnit(at + 2 * k, text[k]);
    PutUnit(at + 2 * units, 0);
    outputCount_ += int32_t(bytes);
}

// Appends bytes as if they had been received, cut to the free space, and returns how many were
// taken. It does not parse them.
size_t CGMSSock::InjectReceived(const uint8_t* data, size_t n) {
    n = std::min(n, size_t(kBufferSize - inputCount_));
    if (n > 0) std::memcpy(input_.get() + inputCount_, data, n);
    inputCount_ += int32_t(n);
    return n;
}

// A copy of what waits to be sent, with the zero units between lines included; the queue is left
// as it is.
std::u16string CGMSSock::QueuedUnits() const {
    std::u16string out;
    for (int32_t k = 0; k + 2 <= outputCount_; k += 2) out.push_back(UnitAt(output_.get() + k));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Module

CGMSSock* GetGMChatSocket() { return g_module.socket; }
void SetGMChatSocket(CGMSSock* socket) { g_module.socket = socket; }
bool IsGMChatSocketConnected() { return g_module.socket != nullptr && g_module.socket->IsOpen(); }

int32_t MessengerAccountNumber() { return g_module.accountNumber; }
void SetMessengerAccountNumber(int32_t number) { g_module.accountNumber = number; }
int32_t MessageListState() { return g_module.listState; }
void SetMessageListState(int32_t state) { g_module.listState = state; }
GMChatSessionRecord& GMChatSession() { return g_module.session; }
PendingMessageRequestRecord& PendingMessageRequest() { return g_module.pending; }

// Forgets the chat request and the pending message request, but leaves the socket, account number
// and list state alone.
void ResetGMChatSessionState() {
    g_module.session = GMChatSessionRecord{};
    g_module.pending = PendingMessageRequestRecord{};
}

const char* MessengerAddressDomain() { return kAddressDomain; }
const char* MessengerHomePage() { return kHomePage; }

void ResetGMChatModule() {
    // Must come before the assignment below, which overwrites the one pointer to the socket.
    delete g_module.socket;
    g_module = GMChatModule{};
    MessageStore::ClearMessages();
    MessageStore::ClearAddresses();
}

// Starts a connection attempt if the option, the game connection, the account number and the
// waiting time allow it. The list state falls back to 0 even when no attempt follows.
void RecreateGMChatSocket() {
    g_module.listState = 0;
    if (!Options().enableMessenger) return;
    if (!IsConnected() || g_module.accountNumber < 0) return;
    const uint64_t now = qxp::WallTimeMillis() / 1000;
    // After an attempt at second 1000, second 1060 is still refused and 1061 is let through. The
    // subtraction is unsigned, so a clock set back gives a huge difference and the attempt goes
    // ahead at once.
    if (g_module.attempted && now - g_module.lastAttemptSeconds <= kReconnectSeconds) return;
    if (g_module.socket == nullptr) g_module.socket = new CGMSSock;
    g_module.socket->Connect(ConfiguredPort());
    // Recorded whatever Connect returned, so a failed attempt also has to wait out the interval.
    g_module.attempted = true;
    g_module.lastAttemptSeconds = now;
}

// Prepares for another session: stored messages and addresses go, and the new socket stays
// unconnected until an account number is set. The time of the last attempt is kept, so the waiting
// time still counts from it.
void ReplaceGMChatSocket() {
    delete g_module.socket;
    g_module.socket = nullptr;
    MessageStore::ClearMessages();
    MessageStore::ClearAddresses();
    g_module.socket = new CGMSSock;
    g_module.accountNumber = -1;
    // The next session tells its player again.
    g_module.unreachableSaid = g_module.unreachableWaiting = false;
}

// ---------------------------------------------------------------------------------------------
// Lines out

void GMChatFormatLine(std::u16string* out, int32_t code, const std::u16string& text) {
    // The line is appended to `out`, so text already there stays in front. The zero unit that ends
    // it on the wire is added by QueueLine.
    if (out == nullptr) return;
    std::u16string& o = *out;
    switch (code) {
    case kGMChatPage: o += u"/g " + text; break;
    case kGMChatAddressBook: o += u"/b "; break;
    case kGMChatStoreAddress:
        o += u"/a <" + Decimal(g_module.accountNumber) + u"@" + Widen(kAddressDomain) + u"> " + text;
        break;
    case kGMChatDeleteAddress: o += u"/d " + text; break;
    case kGMChatDeleteCard: o += u"/v " + text; break;
    case kGMChatReadMessage: o += u"/r " + text; break;
    case kGMChatSendMail: o += u"/x\r\n" + text; break;
    case kGMChatDeleteMessage: o += u"/o " + text; break;
    case kGMChatMessageList: o += u"/s "; break;
    case kGMChatJoin: o += u"/i " + text; break;
    case kGMChatEnd: o += u"/e " + text; break;
    case kGMChatText: o += u"/m " + text; break;
    case kGMChatListClosed: o += u"/y "; break;
    case kGMChatMarkRead: o += u"/j " + text + u" 1"; break;
    case kGMChatQuery: o += u"/q " + text; break;
    default: o += u"ECHO: " + text; break;
    }
    o += u"\r\n";
}

void GMChatSendLine(int32_t code, const std::u16string& text) {
    // Set before the socket test, so the list counts as requested even when there is no socket to
    // carry the request.
    if (code == kGMChatMessageList) g_module.listState = 1;
    if (g_module.socket == nullptr) return;
    std::u16string line;
    GMChatFormatLine(&line, code, text);
    g_module.socket->QueueLine(line);
}

void GMChatSendLineA(int32_t code, const char* text) { GMChatSendLine(code, Widen(text)); }

std::u16string MessengerSenderName(bool fromAccount) {
    const CAppCore::State& s = CAppCore::state();
    if (fromAccount) return Widen(s.accountName);
    const int32_t slot = s.currentSlot;
    // The slot must be in range before it indexes the names. An empty or invalid slot falls back
    // to the state's character name.
    const bool listed = slot >= 0 && slot < CharacterSlotValues::kSlots && !CharacterSlots().names[slot].empty();
    std::u16string name = listed ? Widen(CharacterSlots().names[slot]) : Widen(s.characterName);
    name += u" of ";
    // The result reads like "Ann of Nowhere" when no shard name is known.
    name += s.shardName.empty() ? u"Nowhere" : Widen(s.shardName);
    return name;
}

void ComposeMessengerMail(bool openWindow, const std::u16string& recipientAddress, const std::u16string& recipientName,
                          bool fromAccount, bool editableSubject, const std::u16string& subject, bool editableBody,
                          const std::u16string& body, const std::u16string& windowTitle,
                          const std::u16string* senderAddress) {
    // Any part the player may still edit needs the window; a mail that is complete is built and
    // queued straight away.
    if (openWindow || editableSubject || editableBody) {
        // The window takes the open message list's size; without one nothing opens.
        if (CMessageListGump* list = CMessageListGump::Instance())
            new CNewMessageGump(nullptr, 0, 0, list->width, list->height, openWindow, recipientAddress, recipientName,
                                fromAccount, editableSubject, subject, editableBody, body, windowTitle);
        return;
    }
    const std::u16string senderName = MessengerSenderName(fromAccount);
    std::u16string mail = u"To: <" + SanitizeHeaderField(HeaderFieldKind::kAddress, recipientAddress) + u"> \"" +
                          SanitizeHeaderField(HeaderFieldKind::kName, recipientName) + u"\" (dummy)\r\nFrom: <";
    mail += senderAddress != nullptr ? SanitizeHeaderField(HeaderFieldKind::kAddress, *senderAddress)
                                     : Decimal(g_module.accountNumber);
    // The empty line after the subject separates the header from the body.
    mail += u"@" + Widen(kAddressDomain) + u"> \"" + SanitizeHeaderField(HeaderFieldKind::kName, senderName) +
            u"\"\r\nSubject: " + SanitizeHeaderField(HeaderFieldKind::kSubject, subject) + u"\r\n\r\n" + body;
    GMChatSendLine(kGMChatSendMail, mail);
}

// ---------------------------------------------------------------------------------------------
// Lines in

void GMChatHandleLine(const std::u16string& received) {
    // Without a zero unit find returns npos, the largest size_t, so min picks the full length.
    const size_t end = std::min(received.size(), received.find(u'\0'));
    if (end > kGMChatMaxLineUnits) {
        QXReport::message("GMChatHandleLine: a line of %zu units dropped\n", end);
        return;
    }
    const std::u16string line = received.substr(0, end);
    CGMChatGump* chat = CGMChatGump::Instance();

    // The branches exclude each other, and a line that matches none of them is ignored. Payloads
    // start at index 4, except for "/k", which starts at 3.
    if (IsCommand(line, u'h')) {
        if (CMessengerMainGump* main = CMessengerMainGump::Instance()) main->SetPage(PayloadFrom(line, 4));
    } else if (IsCommand(line, u'f')) {
        if (CMessengerMainGump* main = CMessengerMainGump::Instance())
            main->SetPage(u"Cannot load the requested page.");
    } else if (IsCommand(line, u'e')) {
        if (chat == nullptr) return;
        // Centred on the chat window: at x 100 and width 400 the notice starts at 225 and, 150
        // wide, ends at 375. It has to be made before the chat is deleted, as it reads the chat's
        // position and size.
        new CMessengerNoticeGump(nullptr, chat->x + chat->width / 2 - 75, chat->y + chat->height / 2 - 50, 150, 100, 0,
                                 u"The GM has ended this chat session.");
        delete chat;  // its destructor says goodbye ("/e")
    } else if (IsCommand(line, u'i')) {
        // A request that arrives while a chat is open is dropped, and the session record keeps its
        // values.
        if (chat != nullptr) return;
        const std::u16string payload = PayloadFrom(line, 4);
        size_t at = 0;
        GMChatSessionRecord& session = g_module.session;
        session.number = ParseDecimal(payload, at);
        // The name is all that follows the first blank after the number: "12 Ann Lee" gives 12 and
        // "Ann Lee". Without a blank the name is empty.
        const size_t blank = payload.find(u' ', at);
        session.requester = blank == std::u16string::npos ? std::u16string() : payload.substr(blank + 1);
        if (session.requester.size() > GMChatSessionRecord::kMaxNameUnits)
            session.requester.resize(GMChatSessionRecord::kMaxNameUnits);
        // Asks the player first; the session record filled above holds the number and name
        // meanwhile.
        new CMessengerConfirmGump(nullptr, (WindowWidth() - 150) / 2, (WindowHeight() - 100) / 2, 150, 100,
                                  CMessengerConfirmGump::kOpenGMChat, u"A GM is requesting a chat session.");
    } else if (IsCommand(line, u'm')) {
        if (chat != nullptr) chat->AddServiceLine(line);
    } else if (IsCommand(line, u'p')) {
        // The service prompts for a new list request. State 1 lasts until the "/s" answer sets it
        // to 2.
        g_module.listState = 1;
        if (g_module.socket != nullptr) {
            std::u16string request;
            GMChatFormatLine(&request, kGMChatMessageList, {});
            g_module.socket->QueueLine(request);
        }
    } else if (IsCommand(line, u'b')) {
        MessageStore::ResetAddresses();
        MessageStore::ParseAddressList(PayloadFrom(line, 4));
    } else if (IsCommand(line, u's')) {
        MessageStore::ResetMessages();
        MessageStore::ParseMessageList(PayloadFrom(line, 4));
        // The store and the state are both up to date before the windows are refreshed.
        g_module.listState = 2;
        RefreshMessengerWindows();
        if (MessageStore::CountUnread() > 0) TextManager::SystemMessage(0, 3, "You have a new message.");
    } else if (IsCommand(line, u'k')) {
        std::u16string text = PayloadFrom(line, 3);
        // Cuts at the first line break, so "/k Hello\r\n" shows as "Hello" and further lines are
        // left out.
        const size_t cut = text.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) text.resize(cut);
        TextManager::SystemMessageUnicode(43, 3, text.c_str(), nullptr);
    } else if (IsCommand(line, u'r')) {
        // Bodies are stored only while the message list window is open.
        if (CMessageListGump::Instance() == nullptr) return;
        const int32_t index = MessageStore::StoreMessageBody(PayloadFrom(line, 4));
        MessengerMessage stored;
        // A negative index means the body was not stored. The entry is read back because the
        // window is opened by message number, not by index.
        if (index < 0 || !MessageStore::GetMessageAt(index, stored)) return;
        OpenPendingMessageWindow(stored.number);
    }
}
