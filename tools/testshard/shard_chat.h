// The test shard's chat system and GM call queue. A chat open request (0xB5) with a name opens
// the chat window (event 1005) in the conference "Lobby" (events 1000, 1009) with two users
// (event 1006, the guard as an operator); without a name it asks for one (event 1003). A chat
// command line (0xB3) of conference talk (letter "a") comes back as the player's line (event
// 37). The spoken word "chatsys" asks for a chat name, "gmcall" reports the queue (0xCB) and
// hands out one call (0xC3). The GM tools' text commands (0x12 types 107, 219, 239) are logged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

constexpr const char* kChatWord = "chatsys";
constexpr const char* kGMCallWord = "gmcall";
constexpr const char16_t* kChatConference = u"Lobby";
constexpr const char16_t* kChatOtherUser = u"Oren";
constexpr uint32_t kGMCallId = 4242;
constexpr uint32_t kGMCallCustomer = 77;     // the number the player commands take
constexpr uint32_t kGMCallQueueNumber = 12;  // the number shown in brackets
constexpr uint32_t kGMCallQueueSize = 3;
constexpr uint32_t kGMCallSeconds = 3725;
constexpr const char* kGMCallCustomerName = "Wren";

// 0xB2: event, "enu", two zero-terminated UTF-16 big-endian arguments.
std::vector<uint8_t> ChatEvent(uint16_t event, const std::u16string& first, const std::u16string& second);

// The chat's state on the shard: the player's chat name once given.
class ShardChat {
public:
    // The answers to 0xB5 and 0xB3 from the client, and the log note ("chat open 'name'",
    // "chat a 'hello'"). Empty for other messages.
    std::vector<std::vector<uint8_t>> OnMessage(const std::vector<uint8_t>& msg, std::string& note);
    // The answers to a spoken word (empty when the word is not the chat's or the calls').
    std::vector<std::vector<uint8_t>> OnWord(const std::string& word, const std::string& shardName, uint32_t customer,
                                             uint16_t x, uint16_t y, int8_t z);

private:
    std::u16string name_;
};

// 0xCB and 0xC3 as the shard sends them.
std::vector<uint8_t> GlobalQueueCountMessage(uint32_t calls);
std::vector<uint8_t> GlobalQueueCallMessage(const std::string& shardName, uint32_t customerSerial, uint16_t x,
                                            uint16_t y, int8_t z);
// The log note of a GM tool text command (0x12 types 107, 219 and 239): "gm 107 'vislist 0'",
// "gm 239 '3' 'text'"; empty for other messages.
std::string GMToolNote(const std::vector<uint8_t>& msg);

}  // namespace testshard
