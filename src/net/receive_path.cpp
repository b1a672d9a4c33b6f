// The receive path of a connection: Huffman decoding (game phase), cutting whole messages off
// the front of the buffer by the message length table, and holding grouped messages.
#include <cstring>

#include "core/qx_report.h"
#include "net/client_sock.h"
#include "net/huffman.h"

void CClientSock::ProcessReceived() {
    const uint64_t closes = closeCount_;
    for (;;) {
        bool filled = false;
        if (gamePhase_ && receiveLen_ > 0) {
            const uint32_t space = kBufferSize - decodedLen_;
            if (space > 0) {
                const HuffmanDecodeResult r =
                    HuffmanDecode(receive_.get(), receiveLen_, bitPos_, decoded_.get() + decodedLen_, space);
                decodedLen_ += static_cast<uint32_t>(r.produced);
                std::memmove(receive_.get(), receive_.get() + r.wholeBytes, receiveLen_ - r.wholeBytes);
                receiveLen_ -= static_cast<uint32_t>(r.wholeBytes);
                bitPos_ = r.bitPosition;
                filled = r.produced == space;
            }
        }
        Split();
        if (closeCount_ != closes) return;
        // A full decoded buffer left data undecoded: go on once the splitter has made room.
        if (!filled) return;
    }
}

void CClientSock::Malformed(const uint8_t* msg, const char* why) {
    // Such a stream cannot be resynchronised: the bytes after it have no known boundary.
    QXReport::warning("CClientSock::ProcessReceived: message 0x%02X %s; closing the connection\n", msg[0], why);
    Close();
    OnClose("malformed message from server");
}

void CClientSock::Split() {
    const uint64_t closes = closeCount_;
    const bool phase = gamePhase_;
    // Messages dispatched from the front are removed with one move at the end instead of one
    // move per message; a group being held needs the plain layout, so it compacts first.
    uint32_t consumed = 0;
    auto compact = [&] {
        if (consumed == 0) return;
        uint8_t* b = phase ? decoded_.get() : receive_.get();
        uint32_t& len = phase ? decodedLen_ : receiveLen_;
        std::memmove(b, b + consumed, len - consumed);
        len -= consumed;
        consumed = 0;
    };
    for (;;) {
        if (gamePhase_ != phase) break;  // a handler switched the phase: the rest waits
        if (grouped_.hold || grouped_.heldBytes != 0) compact();
        uint8_t* const b = splitBuffer();
        const uint32_t len = splitLength();
        const uint32_t held = grouped_.heldBytes;
        const uint32_t base = consumed + held;
        if (len <= base + 1) break;  // a one-byte message waits until another byte follows it
        uint8_t* m = b + base;
        const uint8_t id = m[0];
        if (!IsKnownMessageId(id)) {
            Malformed(m, "has no length rule");
            return;
        }
        uint32_t total;
        const bool variable = IsVariableLengthId(id);
        if (variable) {
            if (len < base + 3) break;
            total = (uint32_t{m[1]} << 8) | m[2];
            if (total < 3) {
                Malformed(m, "has a length shorter than its header");
                return;
            }
        } else {
            total = GetMessageLength(id);
        }
        if (held + total > kBufferSize) {
            // The group cannot grow past the buffer: release it early.
            grouped_.hold = false;
            Release();
            if (closeCount_ != closes) return;
            continue;
        }
        if (len < base + total) break;  // incomplete: its bytes stay as they are
        if (variable) WriteHostWord(m + 1, static_cast<uint16_t>(total));
        const bool holding = grouped_.hold;
        DispatchOrHold(m);
        if (closeCount_ != closes) return;
        if (!holding) consumed += total;
    }
    compact();
}

void CClientSock::DispatchOrHold(uint8_t* msg) {
    if (!grouped_.hold) {
        HandlePacket(msg);
        return;
    }
    if (msg[0] != 0x33) {
        Hold(msg);
        return;
    }
    if (msg[1] == 0) {  // release: the message joins the held region and everything goes
        grouped_.heldBytes += 2;
        grouped_.hold = false;
        Release();
        return;
    }
    // A second hold request inside a group vanishes.
    uint8_t* b = splitBuffer();
    uint32_t& len = splitLength();
    const uint32_t at = static_cast<uint32_t>(msg - b);
    std::memmove(msg, msg + 2, len - at - 2);
    len -= 2;
}

void CClientSock::Hold(uint8_t* msg) {
    grouped_.hold = true;
    grouped_.heldOffsets.push_back(static_cast<uint32_t>(msg - splitBuffer()));
    grouped_.heldBytes += GetPacketLength(msg);
}

void CClientSock::Release() {
    const uint64_t closes = closeCount_;
    for (size_t i = 0; i < grouped_.heldOffsets.size(); ++i) {
        DispatchOrHold(splitBuffer() + grouped_.heldOffsets[i]);
        if (closeCount_ != closes) return;
    }
    grouped_.heldOffsets.clear();
    uint8_t* b = splitBuffer();
    uint32_t& len = splitLength();
    const uint32_t h = grouped_.heldBytes <= len ? grouped_.heldBytes : len;
    std::memmove(b, b + h, len - h);
    len -= h;
    grouped_.heldBytes = 0;
}
