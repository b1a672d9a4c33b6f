// The server's book messages: the fixed header 0x93, the variable header 0xD4 and the page
// contents 0x66. Each message is decoded whole into a record first; a bad one is dropped with a
// report and changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace BookMsg {

struct Header {
    uint32_t serial = 0;
    bool writable = false;
    bool editing = false;
    uint16_t pageCount = 0;
    std::string title;   // UTF-8 bytes as sent (0x93: at most 60, up to the first zero)
    std::string author;  // UTF-8 bytes as sent (0x93: at most 30)
};
[[nodiscard]] bool DecodeHeader(const uint8_t* msg, Header& out);          // 0x93
[[nodiscard]] bool DecodeHeaderVariable(const uint8_t* msg, Header& out);  // 0xD4

struct PageRecord {
    uint16_t page = 0;
    std::vector<std::u16string> lines;  // at most 20 lines of at most 79 characters
};
struct Pages {
    uint32_t serial = 0;
    std::vector<PageRecord> records;
};
// Lines past 20 are read and dropped; a line without its terminator ends at the message's end.
[[nodiscard]] bool DecodePages(const uint8_t* msg, Pages& out);  // 0x66

}  // namespace BookMsg

void HandleBookHeader(const uint8_t* msg);
void HandleBookHeaderVariable(const uint8_t* msg);
void HandleBookPages(const uint8_t* msg);
