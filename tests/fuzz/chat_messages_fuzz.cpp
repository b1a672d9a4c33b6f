// Arbitrary payloads through the decoders of the chat system's events and lines (0xB2, 0xB3)
// and the GM call queue's count and call (0xCB, 0xC3). The first byte picks the message id; the
// rest is the payload, cut or padded to the id's fixed length, or carried whole with its length
// in bytes 1-2 for a variable id.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "net/message_length_table.h"

namespace {

constexpr uint8_t kIds[] = {0xB2, 0xB3, 0xC3, 0xCB};

void Decode(const uint8_t* msg) {
    switch (msg[0]) {
    case 0xB2: {
        ChatEventRecord r;
        (void)DecodeChatEvent(msg, r);  // the harness wants the reads; verdicts are dropped
        break;
    }
    case 0xB3: {
        ChatTextRecord r;
        (void)DecodeChatText(msg, r);
        break;
    }
    case 0xC3: {
        GlobalQueueCallRecord r;
        if (DecodeGlobalQueueCall(msg, r)) (void)CallHTML(r);
        break;
    }
    case 0xCB: {
        uint32_t n = 0;
        (void)DecodeGlobalQueueCount(msg, n);
        break;
    }
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 60000) return 0;
    const uint8_t id = kIds[data[0] % sizeof kIds];
    std::vector<uint8_t> msg;
    msg.push_back(id);
    if (IsVariableLengthId(id)) {
        const uint16_t length = static_cast<uint16_t>(size - 1 + 3);
        msg.resize(3);
        std::memcpy(msg.data() + 1, &length, 2);
        msg.insert(msg.end(), data + 1, data + size);
    } else {
        const uint16_t length = GetMessageLength(id);
        msg.insert(msg.end(), data + 1, data + size);
        msg.resize(length, 0);
    }
    Decode(msg.data());
    return 0;
}
