// Internet-game-room sessions. A client installed in a game room carries the room's identifier
// in the local settings store ("noid", with the room's page address in "nourl"). Only then does
// it run in the room mode: it logs in with 0xCF, keeps no account name or password, and reports
// each play session to the room's accounting service over HTTP: a start message, a heartbeat
// every interval and an end message. Each session runs on a thread of its own; a new session
// record stops the old ones; logging out, quitting and disconnecting stop them all, and quitting
// waits for the end messages up to 5 seconds.
//
// A server can never switch the mode on: a session record (0xCE) starts a session only when
// the mode came from the store at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CGameSock;

// The values of a session record (message 0xCE), already bounded by the handler.
struct IGRSessionRecord {
    std::string userName;  // the account name, "default" when it is empty
    uint32_t port = 0;
    uint32_t interval = 0;  // seconds between heartbeats
    std::string igrId;      // at most 16 characters
    std::string contextId;  // at most 36 characters
    uint32_t serviceId = 0;
    std::string host;  // where the accounting service listens: at most 256 characters
    std::string path;
};

inline constexpr size_t kIGRIdLength = 16;
inline constexpr size_t kIGRContextLength = 36;
inline constexpr size_t kIGRHostLength = 256;
inline constexpr size_t kIGRPathLength = 256;
// The longest stored value the mode accepts (the store's own limit).
inline constexpr size_t kIGRMaxStoredLength = 1023;
inline constexpr uint32_t kIGRQuitWaitMs = 5000;
// Each request gives up after this long (connecting, sending and the answer together).
inline constexpr uint32_t kIGRRequestTimeoutMs = 5000;

// Makes the mutex of the session list (start-up, before any session).
void CreateIGRMutex();
// Reads "noid" and then "nourl" from the settings store; true when both were found. A stored
// "noid" turns the mode on. A value the store holds at its full length turns the mode off with
// a report.
bool ReadIGRRegistry();
bool IsIGREnabled();
const std::string& StoredIGRId();
const std::string& IGRPageAddress();

// The account login on the connection: 0xCF with the stored room identifier in the room mode,
// else 0x80.
void SendAccountLogin(CGameSock* sock, const char* account, const char* password, uint8_t key);

// A session record arrives: a changed identifier is stored, then the session starts (only in the
// room mode; otherwise the record is dropped with a report).
void SetIGRId(const IGRSessionRecord& record);
// Starts a session thread for a copy of the record, after telling every older session to stop.
// False (reported) when the record's host, path or port cannot be used.
bool StartIGRSession(const IGRSessionRecord& record);
// Tells every session to stop, without waiting.
void StopAllIGRSessions();
// Tells every session to stop and waits until each has sent its end message, at most 5 s.
void StopIGRSessionsAndWait();

// The request body: "command=%s&username=%s&igrID=%s&contextID=%s&serviceID=%u", each text
// field URL-encoded.
std::string IGRPingRequest(std::string_view command, const IGRSessionRecord& record);
// True when the host or path is usable in a request: 1..256 printable characters, no blanks.
bool IsUsableIGRText(std::string_view text);
// One HTTP POST of the body to host:port/path; true when the service answered 2xx within the
// time-out. Blocks the calling thread.
bool SendPingMessage(const char* host, int32_t port, const char* path, const char* body, int32_t length);

// Sessions in the list now (tests and diagnostics).
size_t IGRSessionCount();
// How many requests the newest session has finished (answered, refused or failed); 0 when no
// session is listed (tests and diagnostics).
uint32_t IGRNewestRequestCount();
// Stops every session, waits for their threads to end and forgets the mode (tests).
void ResetIGRForTests();
// Turns the mode on as a stored identifier would (tests).
void SetIGRModeForTests(const std::string& igrId);
