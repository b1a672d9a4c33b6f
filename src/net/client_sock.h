// The socket layer: the buffered server connection `CClientSock` with its connect sequence,
// poll, send and flush, and the receive path that turns the byte stream into messages.
// There is no network thread: the network poll services every connection once per main-loop
// pass on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/packet_buffer.h"
#include "net/stream_ciphers.h"
#include "net/traffic_stats.h"
#include "platform/sockets.h"

// The text of a socket error code; "UNKNOWN ERROR." for a code with no text.
const char* GetWinsockErrorText(int code);

// `CNetInfo`: the socket service holder; one lives for the whole run.
class CNetInfo {
public:
    CNetInfo();
    virtual ~CNetInfo() = default;
};

// `CSocketBase`: a handle and the close that every socket class shares.
class CSocketBase {
public:
    CSocketBase() = default;
    virtual ~CSocketBase();
    CSocketBase(const CSocketBase&) = delete;
    CSocketBase& operator=(const CSocketBase&) = delete;

    virtual void Reset() { handle = qxp::kInvalidSocket; }
    // Closes an open handle, then `Reset` of the object's own class.
    virtual void Close();

    qxp::SocketHandle handle = qxp::kInvalidSocket;
};

// `CSocket`: a socket with traffic statistics (index 0 received, 1 sent).
class CSocket : public CSocketBase {
public:
    CSocket();
    ~CSocket() override;

    bool IsOpen() const { return handle != qxp::kInvalidSocket; }
    bool SetNonBlocking();
    bool SetBlocking();
    void AddReceivedBytes(uint32_t n) { byteRates[0].Add(n); }
    void AddSentBytes(uint32_t n) { byteRates[1].Add(n); }
    void CountReceivedMessage(const uint8_t* msg);

    CByteRateStats byteRates[2];
    CMessageStats messageStats[2];
    TrafficTotals totals[2];
};

// `GroupedPackets`: the server asked (message 0x33) that the following messages be held and
// handled together. Held messages stay where they are in the buffer; only their offsets are kept.
struct GroupedPackets {
    bool hold = false;
    uint32_t heldBytes = 0;             // length of the held region at the front of the buffer
    std::vector<uint32_t> heldOffsets;  // in arrival order

    // Inlined into the connection's resets (see CClientSock::ResetState).
    [[gnu::always_inline]] void Clear() {
        hold = false;
        heldBytes = 0;
        // Its memory goes too, when it has any.
        if (heldOffsets.capacity() != 0) {
            heldOffsets.clear();
            heldOffsets.shrink_to_fit();
        }
    }
};

class CClientSock : public CSocket {
public:
    static constexpr uint32_t kBufferSize = 65536;
    // The longest a connect may keep the interface waiting.
    static constexpr uint32_t kDefaultConnectTimeoutMs = 5000;

    CClientSock();
    ~CClientSock() override;

    void Reset() override;
    void Close() override;
    // Returns the connection to the state it was made in (no handle, log-in phase, no
    // transforms, no statistics, nothing received, decoded or queued, no closes counted),
    // keeping the buffers it has made: for a caller that would otherwise delete it and make
    // another one for the same purpose (the receive-path harness runs one per input).
    void Renew();
    // Makes the decoded and send buffers now rather than when first needed, so that what the
    // connection allocates later no longer depends on how it was used before a renewal.
    void MakeBuffers();

    // Address and port in host order. Connects with a bounded wait, sends the seed and prepares
    // the transforms of a ciphered connection. Failure returns false and reports nothing.
    bool Connect(uint32_t address, uint16_t port);
    // One service pass: receive, flush when writable, process what arrived.
    void Poll();
    // Sends what the send buffer holds; true while bytes remain queued.
    bool Flush();
    // Flushes until the buffer is empty, the connection fails or a bounded wait runs out.
    void FlushAll();
    // Queues one built message. The caller's bytes are never changed. Returns 1 when queued,
    // 0 when the message was refused (malformed, too long, or no room) with a report.
    int SendPacket(const PacketBuffer& msg);
    int SendPacket(std::span<const uint8_t> msg);
    void ReportError(int code);

    // Overridden by the game connection.
    virtual void OnClose(const char* /*text*/) {}
    virtual void HandlePacket(const uint8_t* /*msg*/) {}

    // --- receive path ------------------------------------------------------------------
    // Decodes (game phase) and splits what the buffers hold.
    void ProcessReceived();
    // The one entry through which a complete message leaves the splitter.
    void DispatchOrHold(uint8_t* msg);
    // Appends bytes as if they had just been received (the pad is applied in the game phase
    // of a ciphered connection); returns how many fitted. Used by the poll, tests and fuzzing.
    size_t InjectReceived(const uint8_t* data, size_t n);

    // --- state -------------------------------------------------------------------------
    void SetGameServerFlag(bool on) { gameServer_ = on; }
    void SetGamePhase(bool on);
    bool gameServer() const { return gameServer_; }
    bool gamePhase() const { return gamePhase_; }
    bool cipherEnabled() const { return cipherEnabled_; }
    void SetConnectTimeout(uint32_t ms) { connectTimeoutMs_ = ms; }
    // Set up the transforms without a connect, as `Connect` does after the seed (tests).
    void PrepareCipherForTest(uint32_t seed);

    uint32_t sendLength() const { return sendLen_; }
    const uint8_t* sendBuffer() const { return send_.get(); }
    const uint8_t* decodedBuffer() const { return decoded_.get(); }
    uint32_t encipheredCount() const { return enciphered_; }
    uint32_t receiveLength() const { return receiveLen_; }
    uint32_t decodedLength() const { return decodedLen_; }
    int bitPosition() const { return bitPos_; }
    // Counts every close, so the receive path can tell that a handler closed the connection.
    uint64_t closeCount() const { return closeCount_; }
    GroupedPackets& grouped() { return grouped_; }
    const ReceivePad& receivePad() const { return pad_; }
    const CSockCipher& cipher() const { return cipher_; }
    const LoginKeyStream& keyStream() const { return keyStream_; }

    int32_t shardConnection = 0;  // set and read by the application core
    int32_t loginConfirmed = 0;   // set by the login confirmation
    uint32_t peerAddress = 0;     // host order: the server this connection last reached

private:
    // Inlined where they are used, so that a renewal, which runs outside any message, does not
    // run the close's own copy of them.
    [[gnu::always_inline]] inline void ResetState();
    [[gnu::always_inline]] inline void ClearTransferState();
    void AfterReceive(uint8_t* bytes, size_t n);
    bool SendSeed(uint32_t seed);
    void Split();
    void Hold(uint8_t* msg);
    void Release();
    void Malformed(const uint8_t* msg, const char* why);
    uint8_t* splitBuffer() { return gamePhase_ ? decoded_.get() : receive_.get(); }
    uint32_t& splitLength() { return gamePhase_ ? decodedLen_ : receiveLen_; }

    bool gameServer_ = false;
    bool gamePhase_ = false;
    bool cipherEnabled_ = false;
    uint32_t enciphered_ = 0;
    // The decoded bytes of the game phase's compression and the bytes waiting to be sent are
    // made when first needed (or by MakeBuffers): a connection that never enters the game phase
    // (the log-in) or never sends has no use for them. The send buffer is null while nothing
    // was ever queued. Once made they stay until the connection is deleted, renewed or not.
    std::unique_ptr<uint8_t[]> decoded_;
    std::unique_ptr<uint8_t[]> receive_;
    std::unique_ptr<uint8_t[]> send_;
    uint32_t decodedLen_ = 0;
    int bitPos_ = 0;
    uint32_t receiveLen_ = 0;
    uint32_t sendLen_ = 0;
    LoginKeyStream keyStream_;
    GroupedPackets grouped_;
    CSockCipher cipher_;
    ReceivePad pad_;
    uint64_t closeCount_ = 0;
    uint32_t connectTimeoutMs_ = kDefaultConnectTimeoutMs;
};
