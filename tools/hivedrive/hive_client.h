// The tools' end of the automation library's socket: builds requests, sends them framed and
// reads the library's records (replies and events).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hiveserver/hive_wire.h"

namespace hivedrive {

// One request's words in the order a stub takes them.
class Request {
public:
    // `length` is sent only with mode 2.
    Request(uint32_t mode, uint32_t target, uint32_t length = 0);
    Request& Int(int32_t value);                      // kind 0
    Request& Text(const std::string& text);           // kind 1
    Request& Raw(const std::vector<uint8_t>& bytes);  // kind 2, padded to whole words
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A reply as the stubs write it: 1, 1, status, then (status 0 with a result) the mode word and
// the result.
struct Reply {
    std::vector<uint8_t> bytes;

    size_t words() const { return bytes.size() / 4; }
    uint32_t Word(size_t index) const;  // 0 past the end
    // The reply's head is well formed (at least 1, 1, status).
    bool wellFormed() const { return words() >= 3 && Word(0) == 1 && Word(1) == 1; }
    uint32_t status() const { return Word(2); }
    // The result of a mode-0 request: the fifth word; nullopt unless the reply is 1, 1, 0, 0, value.
    std::optional<uint32_t> Value() const;
    // The result of a mode-1 request: the text after 1, 1, 0, 1; nullopt for the null text or a
    // reply of another shape.
    std::optional<std::string> Text() const;
    // Every word in decimal, and for a text result the text, as the driver prints them.
    std::string Describe() const;
};

// Parses an argument as the driver takes it: "i:5", "i:-1", "i:0x40000001", "s:text",
// "b:0a0b0c" (kind 2, raw bytes). False for anything else.
bool AddArgument(Request& request, const std::string& argument);
// Parses a mode: "0", "1", "2" or "2:L" (mode 2 with the length L). False for anything else.
bool ParseMode(const std::string& text, uint32_t& mode, uint32_t& length);
// A number in decimal or with 0x; negative numbers in decimal. False when it is not one or it
// does not fit 32 bits.
bool ParseNumber(const std::string& text, uint32_t& value);

// Prints an event record as one line: "event N i:V s:\"T\" ..." (value lists: their nodes).
std::string DescribeEvent(const hivewire::Record& record);

class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connect(const std::string& path, std::string& error);
    void Close();
    bool connected() const { return fd_ >= 0; }

    bool Send(uint32_t entry, const Request& request);
    bool SendRaw(uint32_t entry, const std::vector<uint8_t>& requestBytes);
    bool Subscribe(bool on);

    // The next record if one has arrived, without waiting.
    std::optional<hivewire::Record> Poll();
    // Waits up to `timeoutMs` for the next record.
    std::optional<hivewire::Record> Wait(int timeoutMs);
    // Waits for the reply to the last request, keeping the events that arrive before it in
    // `events` (when given).
    std::optional<Reply> WaitReply(int timeoutMs, std::vector<hivewire::Record>* events = nullptr);
    // The connection failed or the library sent something it should not.
    bool broken() const { return broken_; }

private:
    bool SendFrame(const std::vector<uint8_t>& body);
    void ReadAvailable(int timeoutMs);
    std::optional<hivewire::Record> Take();

    int fd_ = -1;
    bool broken_ = false;
    hivewire::FrameSplitter in_;
};

}  // namespace hivedrive
