// The client message builders: one free function per message, writing the message into the
// caller's PacketBuffer with the field codec. They hold no state and check nothing about the
// meaning of the values; the callers decide them. Every fixed-length message has the length the
// message length table gives. Texts of fixed width are cut to the width and zero-padded.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "net/packet_buffer.h"

// The 30-byte client information block inside 0x00 and 0x5D.
struct ClientInfoBlock {
    uint8_t bytes[30] = {};
};
ClientInfoBlock MakeClientInfoBlock(uint16_t mapFilesMask, uint8_t serverSettingsFlag, uint32_t loginCounter,
                                    uint8_t profession);

struct CreateCharacterValues {
    std::string_view name;
    ClientInfoBlock info;
    uint8_t female = 0;
    uint8_t stats[3] = {};  // in the order of the profession screen's sliders
    uint8_t skillNumber[3] = {};
    uint8_t skillValue[3] = {};
    uint16_t skinHue = 0;  // hues as sent (the screen's choice plus 1)
    uint16_t hairStyle = 0;
    uint16_t hairHue = 0;
    uint16_t facialHairStyle = 0;
    uint16_t facialHairHue = 0;
    uint8_t serverIndex = 0;
    uint8_t cityIndex = 0xFF;
    uint32_t slot = 0;
    uint32_t localAddress = 0;
    uint16_t shirtHue = 0;
    uint16_t pantsHue = 0;
};

struct BuyItem {
    uint8_t layer;
    uint32_t serial;
    uint16_t amount;
};

struct SellItem {
    uint32_t serial;
    uint16_t amount;
};

struct HardwareSurvey {
    uint8_t processorClass = 0;  // 1 386, 2 486, 3 586, 4 otherwise
    uint16_t clockMHz = 0;       // 0 when above 750
    uint8_t processorCount = 0;
    std::string_view display1, display2, modemMaker, modemModel;
    uint16_t memoryMB = 0;
    uint16_t largestDiskMB = 0;
    uint32_t timeZoneBias = 0;
};

void BuildCreateCharacter(PacketBuffer& msg, const CreateCharacterValues& v);
void BuildDisconnectNotice(PacketBuffer& msg);
void BuildMoveRequest(PacketBuffer& msg, uint8_t direction, uint8_t sequence, uint32_t walkKey);
void BuildAttackRequest(PacketBuffer& msg, uint32_t serial);
void BuildDoubleClick(PacketBuffer& msg, uint32_t serial);
void BuildPickUpItem(PacketBuffer& msg, uint32_t serial, uint16_t amount);
void BuildDropItem(PacketBuffer& msg, uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container);
void BuildSingleClick(PacketBuffer& msg, uint32_t serial);
// The text's bytes and a terminator.
void BuildTextCommand(PacketBuffer& msg, uint8_t type, std::string_view text);
void BuildEquipItem(PacketBuffer& msg, uint32_t serial, uint8_t layer, uint32_t mobile);
void BuildResyncRequest(PacketBuffer& msg);
void BuildDeathStatus(PacketBuffer& msg, uint8_t value);
void BuildStatusRequest(PacketBuffer& msg, uint8_t type, uint32_t serial);
void BuildSkillLock(PacketBuffer& msg, uint16_t skill, uint8_t lock);
void BuildBuyItems(PacketBuffer& msg, uint32_t vendor, uint8_t flag, std::span<const BuyItem> items);
// x and y as the map gump passes them; 24 and 31 are taken off on the wire.
void BuildMapPinCommand(PacketBuffer& msg, uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y);
void BuildPlayCharacter(PacketBuffer& msg, std::string_view name, const ClientInfoBlock& info, uint32_t slot,
                        uint32_t localAddress);
void BuildBookPageRequest(PacketBuffer& msg, uint32_t book, uint16_t page);
void BuildBookPageText(PacketBuffer& msg, uint32_t book, uint16_t page, std::span<const std::u16string_view> lines);
void BuildTargetResponse(PacketBuffer& msg, uint8_t type, uint32_t requestId, uint8_t cursorType, uint32_t serial,
                         uint16_t x, uint16_t y, uint16_t z, uint16_t graphic);
void BuildTradeCommand(PacketBuffer& msg, uint8_t action, uint32_t tradeSerial, uint32_t value1, uint32_t value2);
void BuildBulletinBoardRequest(PacketBuffer& msg, uint8_t subCommand, uint32_t board, uint32_t message);
void BuildBulletinBoardPost(PacketBuffer& msg, uint8_t subCommand, uint32_t board, uint32_t replyTo,
                            std::u16string_view subject, std::span<const std::u16string_view> lines);
void BuildWarMode(PacketBuffer& msg, uint8_t war, uint8_t b2, uint8_t b3, uint8_t b4);
void BuildKeepAlive(PacketBuffer& msg, uint8_t value);
void BuildRenameRequest(PacketBuffer& msg, uint32_t serial, std::string_view name);
void BuildPickerResponse(PacketBuffer& msg, uint32_t menuSerial, uint16_t menuId, uint16_t index, uint16_t graphic,
                         uint16_t hue);
void BuildAccountLogin(PacketBuffer& msg, std::string_view account, std::string_view password, uint8_t keyByte);
void BuildDeleteCharacter(PacketBuffer& msg, std::string_view password, uint32_t slot, uint32_t localAddress);
void BuildGameLogin(PacketBuffer& msg, uint32_t seed, std::string_view account, std::string_view password);
void BuildBookHeader(PacketBuffer& msg, uint32_t book, std::string_view title, std::string_view author);
void BuildHuePickerResponse(PacketBuffer& msg, uint32_t serial, uint16_t value, uint16_t hue);
void BuildNameRequest(PacketBuffer& msg, uint32_t serial);
void BuildPromptResponse(PacketBuffer& msg, uint32_t serial, uint32_t promptId, uint32_t type, std::string_view text);
void BuildHelpRequest(PacketBuffer& msg, uint8_t value, std::string_view text);
void BuildSellItems(PacketBuffer& msg, uint32_t vendor, std::span<const SellItem> items);
void BuildSelectServer(PacketBuffer& msg, uint16_t index);
void BuildHardwareProfile(PacketBuffer& msg, const HardwareSurvey& s);
void BuildTipRequest(PacketBuffer& msg, uint16_t tip, uint8_t direction);
void BuildStringQueryResponse(PacketBuffer& msg, uint32_t serial, uint16_t id, uint8_t button, std::string_view text);
// `language`: the first three bytes of the current language code.
void BuildObjectHelpRequest(PacketBuffer& msg, uint32_t serial, uint8_t request, std::string_view language);
// `language`: four bytes of the user's language code string (zero-padded).
void BuildUnicodePromptResponse(PacketBuffer& msg, uint32_t serial, uint32_t promptId, uint32_t type,
                                std::string_view language, std::u16string_view text);
void BuildUpdateRange(PacketBuffer& msg, uint8_t range);
void BuildIGRAccountLogin(PacketBuffer& msg, std::string_view account, std::string_view password, uint8_t keyByte,
                          std::span<const uint8_t, 16> roomField);
void BuildBookHeaderVariable(PacketBuffer& msg, uint32_t book, std::string_view title, std::string_view author);

// UTF-16 to UTF-8 into at most `limit` bytes, never splitting a character; lone surrogates
// become U+FFFD. Appends to `out` and returns the bytes written.
size_t AppendUtf8(std::u16string_view text, size_t limit, uint8_t* out);
