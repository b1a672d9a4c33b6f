/*
 * Assembles the messages the client sends to the servers. Each Build function opens the caller's
 * buffer with PacketBegin and the message id, then appends the fields in wire order, so swapping
 * two writes changes the message. The builders keep no state between calls and leave the sending
 * to the caller. Text goes out in a fixed-width field, as bytes with a terminator, as UTF-8
 * through AppendUtf8, or as 16-bit units; where a length or count comes first, it is worked out
 * before the text or the items are written.
 */
#include "net/client_builders.h"

#include <algorithm>

namespace {

// Writes neither a length nor a terminator; the caller adds what its message needs. The cap at the
// buffer size keeps AppendUtf8 inside buf whatever limit is passed.
void WriteUtf8Text(PacketBuffer& msg, std::u16string_view text, size_t limit) {
    uint8_t buf[1024];
    const size_t n = AppendUtf8(text, std::min(limit, sizeof buf), buf);
    PacketWriteBytes(msg, buf, n);
}

// A length-prefixed UTF-8 text with its terminator: u8 L (terminator included) then L bytes.
void WriteShortUtf8(PacketBuffer& msg, std::u16string_view text) {
    uint8_t buf[255];
    // The limit of 254 leaves room for the zero, at buf[254] at the latest, and the count then
    // reaches 255, the most one byte can hold. An empty text goes out as the two bytes 1, 0.
    const size_t n = AppendUtf8(text, 254, buf);
    buf[n] = 0;
    PacketWriteByte(msg, static_cast<uint32_t>(n + 1));
    PacketWriteBytes(msg, buf, n + 1);
}

// An 8-bit text up to its first zero, then a terminator.
void WriteTerminated(PacketBuffer& msg, std::string_view text) {
    // find gives npos, the largest size_t, when the text has no zero, so min falls back to the
    // whole length.
    const size_t len = std::min(text.size(), text.find('\0'));
    PacketWriteBytes(msg, text.data(), len);
    PacketWriteByte(msg, 0);
}

// Makes the same cut as WriteTerminated, so a length written ahead of a text agrees with the bytes
// that follow it.
size_t TextLength(std::string_view text) { return std::min(text.size(), text.find('\0')); }

}  // namespace

// Encodes UTF-16 as UTF-8 and returns the number of bytes written, without a terminator. `out`
// must have room for `limit` bytes. Only whole characters are written, so the result can be
// shorter than the limit but does not end inside a sequence.
size_t AppendUtf8(std::u16string_view text, size_t limit, uint8_t* out) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, which is encoded below as F0 9F 98 80. The extra ++i skips the low
            // half, which would otherwise be taken for a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form; the replacement character takes
            // its place as EF BF BD.
            c = 0xFFFD;
        }
        uint8_t enc[4];
        size_t len;
        if (c < 0x80) {
            enc[0] = static_cast<uint8_t>(c);
            len = 1;
        } else if (c < 0x800) {
            enc[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
            enc[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            len = 2;
        } else if (c < 0x10000) {
            // The 16 bits are split 4, 6 and 6: 0x20AC becomes E2 82 AC.
            enc[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
            enc[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            enc[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            len = 3;
        } else {
            enc[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
            enc[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            enc[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            enc[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            len = 4;
        }
        // Stops for good at the first character that does not fit, so a shorter one further on
        // cannot slip in behind a gap. With a limit of 4, "abc" followed by a two-byte character
        // returns 3.
        if (n + len > limit) break;
        for (size_t k = 0; k < len; ++k) out[n++] = enc[k];
    }
    return n;
}

// Packs the block that the character creation and play messages carry. The mask goes low byte
// first and the counter high byte first: a mask of 0x0103 puts 03 in byte 5 and 01 in byte 6,
// while a counter of 0x01020304 fills bytes 10 to 13 with 01 02 03 04. Bytes not set here keep the
// value that ClientInfoBlock itself gives them.
ClientInfoBlock MakeClientInfoBlock(uint16_t mapFilesMask, uint8_t serverSettingsFlag, uint32_t loginCounter,
                                    uint8_t profession) {
    ClientInfoBlock b;
    b.bytes[5] = static_cast<uint8_t>(mapFilesMask);
    b.bytes[6] = static_cast<uint8_t>(mapFilesMask >> 8);
    b.bytes[9] = serverSettingsFlag;
    b.bytes[10] = static_cast<uint8_t>(loginCounter >> 24);
    b.bytes[11] = static_cast<uint8_t>(loginCounter >> 16);
    b.bytes[12] = static_cast<uint8_t>(loginCounter >> 8);
    b.bytes[13] = static_cast<uint8_t>(loginCounter);
    b.bytes[14] = profession;
    return b;
}

// The constants before the name are a fixed preamble, not values from `v`. The info block is
// copied byte for byte, so its mixed byte order, set in MakeClientInfoBlock, reaches the wire
// unchanged.
void BuildCreateCharacter(PacketBuffer& msg, const CreateCharacterValues& v) {
    PacketBegin(msg, 0x00);
    PacketWriteDword(msg, 0xEDEDEDED);
    PacketWriteWord(msg, 0xFFFF);
    PacketWriteWord(msg, 0xFFFF);
    PacketWriteByte(msg, 0);
    PacketWriteFixedText(msg, v.name, 30);
    PacketWriteBytes(msg, v.info.bytes, sizeof v.info.bytes);
    PacketWriteByte(msg, v.female);
    for (uint8_t s : v.stats) PacketWriteByte(msg, s);
    // Number and value alternate, skill by skill; the three numbers are not grouped ahead of the
    // three values.
    for (int i = 0; i < 3; ++i) {
        PacketWriteByte(msg, v.skillNumber[i]);
        PacketWriteByte(msg, v.skillValue[i]);
    }
    PacketWriteWord(msg, v.skinHue);
    PacketWriteWord(msg, v.hairStyle);
    PacketWriteWord(msg, v.hairHue);
    PacketWriteWord(msg, v.facialHairStyle);
    PacketWriteWord(msg, v.facialHairHue);
    PacketWriteByte(msg, v.serverIndex);
    PacketWriteByte(msg, v.cityIndex);
    PacketWriteDword(msg, v.slot);
    PacketWriteDword(msg, v.localAddress);
    PacketWriteWord(msg, v.shirtHue);
    PacketWriteWord(msg, v.pantsHue);
}

void BuildDisconnectNotice(PacketBuffer& msg) {
    PacketBegin(msg, 0x01);
    PacketWriteDword(msg, 0xFFFFFFFF);
}

void BuildMoveRequest(PacketBuffer& msg, uint8_t direction, uint8_t sequence, uint32_t walkKey) {
    PacketBegin(msg, 0x02);
    PacketWriteByte(msg, direction);
    PacketWriteByte(msg, sequence);
    PacketWriteDword(msg, walkKey);
}

void BuildAttackRequest(PacketBuffer& msg, uint32_t serial) {
    PacketBegin(msg, 0x05);
    PacketWriteDword(msg, serial);
}

void BuildDoubleClick(PacketBuffer& msg, uint32_t serial) {
    PacketBegin(msg, 0x06);
    PacketWriteDword(msg, serial);
}

void BuildPickUpItem(PacketBuffer& msg, uint32_t serial, uint16_t amount) {
    PacketBegin(msg, 0x07);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, amount);
}

void BuildDropItem(PacketBuffer& msg, uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) {
    PacketBegin(msg, 0x08);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, x);
    PacketWriteWord(msg, y);
    PacketWriteByte(msg, z);
    PacketWriteDword(msg, container);
}

void BuildSingleClick(PacketBuffer& msg, uint32_t serial) {
    PacketBegin(msg, 0x09);
    PacketWriteDword(msg, serial);
}

// The text is copied at its full size and the terminator is added here, so callers pass it without
// one.
void BuildTextCommand(PacketBuffer& msg, uint8_t type, std::string_view text) {
    PacketBegin(msg, 0x12);
    PacketWriteByte(msg, type);
    PacketWriteBytes(msg, text.data(), text.size());
    PacketWriteByte(msg, 0);
}

void BuildEquipItem(PacketBuffer& msg, uint32_t serial, uint8_t layer, uint32_t mobile) {
    PacketBegin(msg, 0x13);
    PacketWriteDword(msg, serial);
    PacketWriteByte(msg, layer);
    PacketWriteDword(msg, mobile);
}

void BuildResyncRequest(PacketBuffer& msg) {
    PacketBegin(msg, 0x22);
    PacketWriteByte(msg, 0);
    PacketWriteByte(msg, 0);
}

void BuildDeathStatus(PacketBuffer& msg, uint8_t value) {
    PacketBegin(msg, 0x2C);
    PacketWriteByte(msg, value);
}

// Carries the same 0xEDEDEDED marker as the creation and play messages, ahead of the type.
void BuildStatusRequest(PacketBuffer& msg, uint8_t type, uint32_t serial) {
    PacketBegin(msg, 0x34);
    PacketWriteDword(msg, 0xEDEDEDED);
    PacketWriteByte(msg, type);
    PacketWriteDword(msg, serial);
}

void BuildSkillLock(PacketBuffer& msg, uint16_t skill, uint8_t lock) {
    PacketBegin(msg, 0x3A);
    PacketWriteWord(msg, skill);
    PacketWriteByte(msg, lock);
}

// No item count is written, so the number of entries shows only in the message's size: each entry
// adds 7 bytes, one for the layer, four for the serial and two for the amount. An empty list
// leaves just the vendor and the flag.
void BuildBuyItems(PacketBuffer& msg, uint32_t vendor, uint8_t flag, std::span<const BuyItem> items) {
    PacketBegin(msg, 0x3B);
    PacketWriteDword(msg, vendor);
    PacketWriteByte(msg, flag);
    for (const BuyItem& i : items) {
        PacketWriteByte(msg, i.layer);
        PacketWriteDword(msg, i.serial);
        PacketWriteWord(msg, i.amount);
    }
}

void BuildMapPinCommand(PacketBuffer& msg, uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
    PacketBegin(msg, 0x56);
    PacketWriteDword(msg, map);
    PacketWriteByte(msg, action);
    PacketWriteByte(msg, pin);
    // Takes the caller's coordinates back by a fixed offset of 24 across and 31 down: (100, 100)
    // is sent as (76, 69). A point left of or above the offset wraps to 16 bits, so x = 10 goes
    // out as 65522, the two's complement form of -14.
    PacketWriteWord(msg, static_cast<uint16_t>(x - 24));
    PacketWriteWord(msg, static_cast<uint16_t>(y - 31));
}

// Repeats the marker, the 30-byte name and the info block of character creation, but names an
// existing character by its slot.
void BuildPlayCharacter(PacketBuffer& msg, std::string_view name, const ClientInfoBlock& info, uint32_t slot,
                        uint32_t localAddress) {
    PacketBegin(msg, 0x5D);
    PacketWriteDword(msg, 0xEDEDEDED);
    PacketWriteFixedText(msg, name, 30);
    PacketWriteBytes(msg, info.bytes, sizeof info.bytes);
    PacketWriteDword(msg, slot);
    PacketWriteDword(msg, localAddress);
}

void BuildBookPageRequest(PacketBuffer& msg, uint32_t book, uint16_t page) {
    PacketBegin(msg, 0x66);
    PacketWriteDword(msg, book);
    PacketWriteWord(msg, 1);
    PacketWriteWord(msg, page);
    // Stands where BuildBookPageText puts its line count, which is how a request for a page
    // differs from a page's text under the same message id.
    PacketWriteWord(msg, 0xFFFF);
}

// Sends one page, hence the constant 1 ahead of the page number. The line count comes first and
// each line ends in a zero, so an empty line still goes out as a single zero and keeps its place
// on the page.
void BuildBookPageText(PacketBuffer& msg, uint32_t book, uint16_t page, std::span<const std::u16string_view> lines) {
    PacketBegin(msg, 0x66);
    PacketWriteDword(msg, book);
    PacketWriteWord(msg, 1);
    PacketWriteWord(msg, page);
    PacketWriteWord(msg, static_cast<uint32_t>(lines.size()));
    for (std::u16string_view line : lines) {
        // At most 239 bytes of UTF-8, not 239 characters; a longer line is cut at a character
        // boundary.
        WriteUtf8Text(msg, line, 239);
        PacketWriteByte(msg, 0);
    }
}

void BuildTargetResponse(PacketBuffer& msg, uint8_t type, uint32_t requestId, uint8_t cursorType, uint32_t serial,
                         uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    PacketBegin(msg, 0x6C);
    PacketWriteByte(msg, type);
    PacketWriteDword(msg, requestId);
    PacketWriteByte(msg, cursorType);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, x);
    PacketWriteWord(msg, y);
    PacketWriteWord(msg, z);
    PacketWriteWord(msg, graphic);
}

// The closing zero byte is written for every action, and both values are sent whether or not the
// action uses them.
void BuildTradeCommand(PacketBuffer& msg, uint8_t action, uint32_t tradeSerial, uint32_t value1, uint32_t value2) {
    PacketBegin(msg, 0x6F);
    PacketWriteByte(msg, action);
    PacketWriteDword(msg, tradeSerial);
    PacketWriteDword(msg, value1);
    PacketWriteDword(msg, value2);
    PacketWriteByte(msg, 0);
}

// Shares message id 0x71 with BuildBulletinBoardPost; the sub-command is what tells the receiver
// which fields follow.
void BuildBulletinBoardRequest(PacketBuffer& msg, uint8_t subCommand, uint32_t board, uint32_t message) {
    PacketBegin(msg, 0x71);
    PacketWriteByte(msg, subCommand);
    PacketWriteDword(msg, board);
    PacketWriteDword(msg, message);
}

void BuildBulletinBoardPost(PacketBuffer& msg, uint8_t subCommand, uint32_t board, uint32_t replyTo,
                            std::u16string_view subject, std::span<const std::u16string_view> lines) {
    PacketBegin(msg, 0x71);
    PacketWriteByte(msg, subCommand);
    PacketWriteDword(msg, board);
    PacketWriteDword(msg, replyTo);
    // An empty subject is a bare zero length. WriteShortUtf8 would send length 1 and a terminator
    // instead, as it does below for an empty line.
    if (subject.empty())
        PacketWriteByte(msg, 0);
    else
        WriteShortUtf8(msg, subject);
    // The count is one byte: at most 255 lines go out.
    const size_t count = std::min<size_t>(lines.size(), 255);
    PacketWriteByte(msg, static_cast<uint32_t>(count));
    // Runs to the clamped count, not to lines.size(), so the number of lines sent matches the byte
    // just written.
    for (size_t i = 0; i < count; ++i) WriteShortUtf8(msg, lines[i]);
}

void BuildWarMode(PacketBuffer& msg, uint8_t war, uint8_t b2, uint8_t b3, uint8_t b4) {
    PacketBegin(msg, 0x72);
    PacketWriteByte(msg, war);
    PacketWriteByte(msg, b2);
    PacketWriteByte(msg, b3);
    PacketWriteByte(msg, b4);
}

void BuildKeepAlive(PacketBuffer& msg, uint8_t value) {
    PacketBegin(msg, 0x73);
    PacketWriteByte(msg, value);
}

void BuildRenameRequest(PacketBuffer& msg, uint32_t serial, std::string_view name) {
    PacketBegin(msg, 0x75);
    PacketWriteDword(msg, serial);
    PacketWriteFixedText(msg, name, 30);
}

void BuildPickerResponse(PacketBuffer& msg, uint32_t menuSerial, uint16_t menuId, uint16_t index, uint16_t graphic,
                         uint16_t hue) {
    PacketBegin(msg, 0x7D);
    PacketWriteDword(msg, menuSerial);
    PacketWriteWord(msg, menuId);
    PacketWriteWord(msg, index);
    PacketWriteWord(msg, graphic);
    PacketWriteWord(msg, hue);
}

// Both texts have fixed 30-byte fields, so the key byte sits at the same offset however long they
// are. BuildIGRAccountLogin begins with the same fields.
void BuildAccountLogin(PacketBuffer& msg, std::string_view account, std::string_view password, uint8_t keyByte) {
    PacketBegin(msg, 0x80);
    PacketWriteFixedText(msg, account, 30);
    PacketWriteFixedText(msg, password, 30);
    PacketWriteByte(msg, keyByte);
}

void BuildDeleteCharacter(PacketBuffer& msg, std::string_view password, uint32_t slot, uint32_t localAddress) {
    PacketBegin(msg, 0x83);
    PacketWriteFixedText(msg, password, 30);
    PacketWriteDword(msg, slot);
    PacketWriteDword(msg, localAddress);
}

// The seed leads here, ahead of the same two 30-byte fields that BuildAccountLogin uses.
void BuildGameLogin(PacketBuffer& msg, uint32_t seed, std::string_view account, std::string_view password) {
    PacketBegin(msg, 0x91);
    PacketWriteDword(msg, seed);
    PacketWriteFixedText(msg, account, 30);
    PacketWriteFixedText(msg, password, 30);
}

// The fixed-width form of the book header: 60 bytes of title and 30 of author. The bytes between
// the serial and the title are sent as zero. BuildBookHeaderVariable carries the same values with
// length prefixes.
void BuildBookHeader(PacketBuffer& msg, uint32_t book, std::string_view title, std::string_view author) {
    PacketBegin(msg, 0x93);
    PacketWriteDword(msg, book);
    PacketWriteByte(msg, 0);
    PacketWriteByte(msg, 0);
    PacketWriteWord(msg, 0);
    PacketWriteFixedText(msg, title, 60);
    PacketWriteFixedText(msg, author, 30);
}

void BuildHuePickerResponse(PacketBuffer& msg, uint32_t serial, uint16_t value, uint16_t hue) {
    PacketBegin(msg, 0x95);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, value);
    PacketWriteWord(msg, hue);
}

void BuildNameRequest(PacketBuffer& msg, uint32_t serial) {
    PacketBegin(msg, 0x98);
    PacketWriteDword(msg, serial);
}

// The text comes last and is cut at its first zero, so the terminator written after it is the only
// zero in it. An empty text still sends that terminator.
void BuildPromptResponse(PacketBuffer& msg, uint32_t serial, uint32_t promptId, uint32_t type, std::string_view text) {
    PacketBegin(msg, 0x9A);
    PacketWriteDword(msg, serial);
    PacketWriteDword(msg, promptId);
    PacketWriteDword(msg, type);
    WriteTerminated(msg, text);
}

void BuildHelpRequest(PacketBuffer& msg, uint8_t value, std::string_view text) {
    PacketBegin(msg, 0x9B);
    PacketWriteByte(msg, value);
    PacketWriteFixedText(msg, text, 256);
}

void BuildSellItems(PacketBuffer& msg, uint32_t vendor, std::span<const SellItem> items) {
    PacketBegin(msg, 0x9F);
    PacketWriteDword(msg, vendor);
    // The count is a 16-bit field, so entries past 65535 are left out and the loop stops at the
    // number announced. Unlike BuildBuyItems, the count is written ahead of the entries.
    const size_t count = std::min<size_t>(items.size(), 0xFFFF);
    PacketWriteWord(msg, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        PacketWriteDword(msg, items[i].serial);
        PacketWriteWord(msg, items[i].amount);
    }
}

void BuildSelectServer(PacketBuffer& msg, uint16_t index) {
    PacketBegin(msg, 0xA0);
    PacketWriteWord(msg, index);
}

// The four texts have 32-byte fields, which keeps the numbers after them at fixed offsets. The two
// closing zero dwords are part of the layout and do not come from the survey.
void BuildHardwareProfile(PacketBuffer& msg, const HardwareSurvey& s) {
    PacketBegin(msg, 0xA4);
    PacketWriteByte(msg, s.processorClass);
    PacketWriteWord(msg, s.clockMHz);
    PacketWriteByte(msg, s.processorCount);
    PacketWriteFixedText(msg, s.display1, 32);
    PacketWriteFixedText(msg, s.display2, 32);
    PacketWriteFixedText(msg, s.modemMaker, 32);
    PacketWriteFixedText(msg, s.modemModel, 32);
    PacketWriteWord(msg, s.memoryMB);
    PacketWriteWord(msg, s.largestDiskMB);
    PacketWriteDword(msg, s.timeZoneBias);
    PacketWriteDword(msg, 0);
    PacketWriteDword(msg, 0);
}

void BuildTipRequest(PacketBuffer& msg, uint16_t tip, uint8_t direction) {
    PacketBegin(msg, 0xA7);
    PacketWriteWord(msg, tip);
    PacketWriteByte(msg, direction);
}

void BuildStringQueryResponse(PacketBuffer& msg, uint32_t serial, uint16_t id, uint8_t button, std::string_view text) {
    PacketBegin(msg, 0xAC);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, id);
    PacketWriteByte(msg, button);
    // Capped at 0xFFFE so that the length with its terminator still fits 16 bits. "yes" is
    // announced as 4 and followed by its three letters and a zero; an empty answer is announced as
    // 1.
    const size_t len = std::min<size_t>(TextLength(text), 0xFFFE);
    PacketWriteWord(msg, static_cast<uint32_t>(len + 1));
    WriteTerminated(msg, text.substr(0, len));
}

// The language field is 3 bytes here but 4 in BuildUnicodePromptResponse, so the two widths must
// not be merged into one constant.
void BuildObjectHelpRequest(PacketBuffer& msg, uint32_t serial, uint8_t request, std::string_view language) {
    PacketBegin(msg, 0xB6);
    PacketWriteDword(msg, serial);
    PacketWriteByte(msg, request);
    PacketWriteFixedText(msg, language, 3);
}

// The 16-bit counterpart of BuildPromptResponse: the same three leading dwords, then the language,
// then the text. The text is passed by pointer and length because a string view need not end in a
// zero.
void BuildUnicodePromptResponse(PacketBuffer& msg, uint32_t serial, uint32_t promptId, uint32_t type,
                                std::string_view language, std::u16string_view text) {
    PacketBegin(msg, 0xC2);
    PacketWriteDword(msg, serial);
    PacketWriteDword(msg, promptId);
    PacketWriteDword(msg, type);
    PacketWriteFixedText(msg, language, 4);
    PacketWriteUnicode(msg, text.data(), text.size());
}

void BuildUpdateRange(PacketBuffer& msg, uint8_t range) {
    PacketBegin(msg, 0xC8);
    PacketWriteByte(msg, range);
}

// BuildAccountLogin's fields under another id, followed by the room field. The span's fixed extent
// makes the type guarantee 16 bytes, so no length check is needed.
void BuildIGRAccountLogin(PacketBuffer& msg, std::string_view account, std::string_view password, uint8_t keyByte,
                          std::span<const uint8_t, 16> roomField) {
    PacketBegin(msg, 0xCF);
    PacketWriteFixedText(msg, account, 30);
    PacketWriteFixedText(msg, password, 30);
    PacketWriteByte(msg, keyByte);
    PacketWriteBytes(msg, roomField.data(), roomField.size());
}

// Each text follows its own length, which counts the terminator: the title "Log" is sent as 4, its
// three letters and a zero, and the author's length comes right after. Both lengths stop at the
// first embedded zero and are capped at 0xFFFE, so that adding one cannot pass 16 bits.
void BuildBookHeaderVariable(PacketBuffer& msg, uint32_t book, std::string_view title, std::string_view author) {
    PacketBegin(msg, 0xD4);
    PacketWriteDword(msg, book);
    PacketWriteByte(msg, 0);
    PacketWriteByte(msg, 0);
    PacketWriteWord(msg, 0);
    const size_t t = std::min<size_t>(TextLength(title), 0xFFFE);
    PacketWriteWord(msg, static_cast<uint32_t>(t + 1));
    WriteTerminated(msg, title.substr(0, t));
    const size_t a = std::min<size_t>(TextLength(author), 0xFFFE);
    PacketWriteWord(msg, static_cast<uint32_t>(a + 1));
    // substr with the measured length keeps the bytes in step with the announced length even when
    // the text was capped.
    WriteTerminated(msg, author.substr(0, a));
}
