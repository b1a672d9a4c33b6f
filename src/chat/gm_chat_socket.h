// The GM chat and messenger text socket (`CGMSSock`) and its line protocol.
//
// Besides the login and game connections the client keeps one more TCP connection, to the GM
// chat and messenger service. Lines travel both ways as UTF-16 little-endian code units:
// the client sends a command prefix, a text and CR LF followed by one zero unit; the service
// sends lines that end at a zero unit (runs of further zero units are skipped) and begin with a
// two-character command ("/i", "/m", "/K" ...).
//
// The socket connects to the game server's host on port 5300 (the local-only directive
// `MessengerPort` names another) once the login confirmation gave the messenger account number,
// and tries again at most once a minute after a failure. `EnableMessenger` off keeps it closed.
// An attempt that fails tells the player once with a system line, since without the service a
// GM's chat request and the mail can never arrive; the line comes again only after the service
// was reached and then lost.
// Everything runs on the main thread: the network poll calls `CGMSSock::Poll` once per pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/client_sock.h"

// What a line the client sends asks for (the prefix `GMChatFormatLine` writes).
enum GMChatCommandCode : int32_t {
    kGMChatEcho = 0,           // "ECHO: " text (any code outside 1..15)
    kGMChatPage = 1,           // "/g " page address
    kGMChatAddressBook = 2,    // "/b "
    kGMChatStoreAddress = 3,   // "/a <account@domain> " address line
    kGMChatDeleteAddress = 4,  // "/d " address line
    kGMChatDeleteCard = 5,     // "/v " address line
    kGMChatReadMessage = 6,    // "/r " message number
    kGMChatSendMail = 7,       // "/x" CR LF mail text
    kGMChatDeleteMessage = 8,  // "/o " message number
    kGMChatMessageList = 9,    // "/s "
    kGMChatJoin = 10,          // "/i " session, blank, requester
    kGMChatEnd = 11,           // "/e " session, blank, requester
    kGMChatText = 12,          // "/m " session, blank, requester, blank, text
    kGMChatListClosed = 13,    // "/y "
    kGMChatMarkRead = 14,      // "/j " message number " 1"
    kGMChatQuery = 15,         // "/q " text
};

class CGMSSock : public CSocket {
public:
    static constexpr int32_t kBufferSize = 65536;
    static constexpr uint16_t kDefaultPort = 5300;

    CGMSSock();
    ~CGMSSock() override;

    // Starts a non-blocking connect to the game server's host on `port`. True when the
    // connection is made or under way (the handle is then set); false leaves the handle at -1.
    bool Connect(uint16_t port);
    // One network pass: reconnect when closed, receive, flush when writable, split lines.
    void Poll();
    // Sends what is queued; true while bytes are still queued.
    bool Flush();
    // Splits the input buffer into lines and hands each to `GMChatHandleLine`.
    void ProcessInput();
    // Appends the text and one zero unit to the output buffer when both fit whole; otherwise
    // the line is dropped with a report.
    void QueueLine(const std::u16string& text);

    // Appends bytes as if they had just been received; returns how many fitted (tests, fuzzing).
    size_t InjectReceived(const uint8_t* data, size_t n);
    int32_t inputCount() const { return inputCount_; }
    int32_t outputCount() const { return outputCount_; }
    const uint8_t* outputBuffer() const { return output_.get(); }
    // The queued output as UTF-16 units (tests).
    std::u16string QueuedUnits() const;
    // Forgets the queued output (tests).
    void ClearOutput() { outputCount_ = 0; }
    // Forgets what was received and not yet made into lines (tests, fuzzing).
    void ClearInput() { inputCount_ = inputStart_ = inputScanned_ = 0; }
    // Whether the connection of the present handle has been made (not merely started).
    bool reached() const { return reached_; }

    uint32_t localAddress = 0;  // host order; 0 when the look-up failed

private:
    // A socket fault: the handle is closed and the reconnect policy runs.
    void Fail();
    // The connection of the present handle was made: the service answers.
    void Reached();

    bool reached_ = false;
    std::unique_ptr<uint8_t[]> input_;
    std::unique_ptr<uint8_t[]> output_;
    int32_t inputCount_ = 0;
    // While lines are being handed out: the bytes before this offset are taken already. The
    // buffer is closed up once per call, not once per line.
    int32_t inputStart_ = 0;
    // Bytes from the buffer's start known to hold no line end: a line that comes in many small
    // reads is looked through once, not again from its start on every read.
    int32_t inputScanned_ = 0;
    int32_t outputCount_ = 0;
};

// The GM chat socket while one exists (WinMain creates and deletes it).
CGMSSock* GetGMChatSocket();
void SetGMChatSocket(CGMSSock* socket);
// True while the socket exists with an open handle.
bool IsGMChatSocketConnected();
// The system line a failed attempt to reach the service shows.
inline constexpr char kMessengerUnreachableText[] = "The messenger service cannot be reached.";

// The reconnect policy: the list state goes to 0; a connect is tried only while the main game
// connection is open, the messenger account is known, `EnableMessenger` is on and more than 60
// seconds have passed since the last attempt.
void RecreateGMChatSocket();
// A new socket object in place of the old one (login refusal, logout): the message store is
// emptied and the messenger account becomes unknown again.
void ReplaceGMChatSocket();

// `GMChatFormatLine`: the line for `code` appended to `out` (nothing when `out` is null).
void GMChatFormatLine(std::u16string* out, int32_t code, const std::u16string& text);
// Queue a line on the socket when it exists.
void GMChatSendLine(int32_t code, const std::u16string& text);
// The same for an 8-bit text (bytes widened as they stand).
void GMChatSendLineA(int32_t code, const char* text);

// `ComposeMessengerMail`: sends a mail at once, or (any of the three window flags set) leaves
// it to the new-message window (opened only over an open message list). The addresses, the
// names and the subject are cleaned as header fields (control units and their field's
// delimiters dropped), so no text can end its field or add header lines of its own.
void ComposeMessengerMail(bool openWindow, const std::u16string& recipientAddress, const std::u16string& recipientName,
                          bool fromAccount, bool editableSubject, const std::u16string& subject, bool editableBody,
                          const std::u16string& body, const std::u16string& windowTitle,
                          const std::u16string* senderAddress);

// The sender's name in a mail: the account name, or the character's name " of " the shard.
std::u16string MessengerSenderName(bool fromAccount);

// `GMChatHandleLine`: one received line (without its zero unit).
void GMChatHandleLine(const std::u16string& line);
// The longest line the dispatcher takes; longer ones are dropped whole.
inline constexpr size_t kGMChatMaxLineUnits = 30000;

// ---- module state ----
// The user's number on the messenger service; -1 while unknown.
int32_t MessengerAccountNumber();
void SetMessengerAccountNumber(int32_t number);
// 0 the service is not available, 1 the list was requested, 2 it arrived, 3 a new list is
// being stored.
int32_t MessageListState();
void SetMessageListState(int32_t state);

// The GM chat session of the last "/i" line; the GM chat window copies it when it opens.
struct GMChatSessionRecord {
    static constexpr size_t kMaxNameUnits = 256;
    int32_t number = 0;
    std::u16string requester;
};
GMChatSessionRecord& GMChatSession();
// Which window must open when a requested message body arrives: command 7 reply, 10 forward,
// 49 read, -1 none.
// The number of the message asked for: only its body opens the window.
struct PendingMessageRequestRecord {
    int32_t command = -1;
    uint8_t overList = 0;
    uint8_t overRead = 0;
    int32_t number = -1;
};
PendingMessageRequestRecord& PendingMessageRequest();
// The gump manager's start-up: session 0 with no requester, no pending request.
void ResetGMChatSessionState();

// The service's mail domain and the address of its home page.
const char* MessengerAddressDomain();
const char* MessengerHomePage();

// Back to a fresh process: no socket, account -1, list state 0, no attempt yet (tests).
void ResetGMChatModule();
