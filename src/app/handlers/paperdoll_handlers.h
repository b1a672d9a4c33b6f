// The messages that open a window for a world object: the paperdoll (0x88), a sign (0x8B) and
// the bulletin board (0x71). Each is decoded whole into a record first; a bad one is dropped
// with a report. Every text is bounded and terminated here.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PaperdollMsg {

struct OpenPaperdoll {  // 0x88
    uint32_t serial = 0;
    char title[60] = {};  // at most 59 characters and a zero
    uint8_t flags = 0;
};

struct Sign {  // 0x8B
    uint32_t serial = 0;
    uint16_t art = 0;
    std::string first;  // at most 255 characters
    std::string second;
};

struct BoardMessage {  // 0x71
    uint8_t mode = 0;
    uint32_t board = 0;
    std::string boardName;  // mode 0, at most 30 bytes
    // The texts are UTF-8 as they came, each ending at its first zero or its field's end (a
    // field of length 0 is empty); BoardText decodes them and cuts them to their windows.
    uint32_t message = 0;
    uint32_t parent = 0;  // mode 1
    std::string poster, subject, time;
    uint16_t valueA = 0, valueB = 0;  // mode 2
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    std::vector<std::string> lines;  // at most 80 kept
};

constexpr size_t kSignTextLimit = 255;
constexpr size_t kBoardNameLimit = 30;
constexpr size_t kTextBytes = 255;
constexpr size_t kBodyLines = 80;

[[nodiscard]] bool DecodeOpenPaperdoll(const uint8_t* msg, OpenPaperdoll& out);
[[nodiscard]] bool DecodeSign(const uint8_t* msg, Sign& out);
[[nodiscard]] bool DecodeBulletinBoard(const uint8_t* msg, BoardMessage& out);
// A board text decoded from UTF-8 and cut to `limit` characters.
std::u16string BoardText(const std::string& utf8, size_t limit);

}  // namespace PaperdollMsg

void HandleOpenPaperdoll(const uint8_t* msg);
void HandleSignGump(const uint8_t* msg);
void HandleBulletinBoard(const uint8_t* msg);
