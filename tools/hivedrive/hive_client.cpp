/*
 * Builds requests word by word, sends them as frames over a socket and turns the bytes that come
 * back into replies and events. Received bytes go from ReadAvailable into a frame splitter and
 * leave it through Take, on which Poll, Wait and WaitReply are built. Connect has to succeed
 * before anything can be sent, and a failed socket, frame or record marks the client broken. The
 * parsing and describing functions convert between these messages and one-line text.
 */
#include "hivedrive/hive_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "hiveserver/hive_socket.h"

namespace hivedrive {

using hivewire::PutWord;

// Mode 2 alone carries a length word, placed before the target: mode 2, target 0, length 8 becomes
// 2, 8, 0. For other modes the length is ignored.
Request::Request(uint32_t mode, uint32_t target, uint32_t length) {
    PutWord(bytes_, mode);
    if (mode == 2) PutWord(bytes_, length);
    PutWord(bytes_, target);
}

// Each argument starts with a word naming its type: 0 for an integer, 1 for text, 2 for raw bytes.
Request& Request::Int(int32_t value) {
    PutWord(bytes_, 0);
    PutWord(bytes_, static_cast<uint32_t>(value));
    return *this;
}

Request& Request::Text(const std::string& text) {
    PutWord(bytes_, 1);
    hivewire::PutText(bytes_, text);
    return *this;
}

// The byte count is not sent. Zeros fill the request up to a multiple of four, so the receiver
// cannot tell padding from data.
Request& Request::Raw(const std::vector<uint8_t>& bytes) {
    PutWord(bytes_, 2);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
}

// Reads high byte first. An index past the end gives 0, so callers check words() where a missing
// word must differ from a zero.
uint32_t Reply::Word(size_t index) const {
    if (index >= words()) return 0;
    const uint8_t* p = bytes.data() + index * 4;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Only a reply of exactly five words counts: word 3 is the type, 0 for an integer, and word 4 is
// the value.
std::optional<uint32_t> Reply::Value() const {
    if (!wellFormed() || status() != 0 || words() != 5 || Word(3) != 0) return std::nullopt;
    return Word(4);
}

// The text starts at byte 16, after four words, and must use up the rest of the reply. No value
// can mean either a null text or a reply that is not text; Describe tells the two apart.
std::optional<std::string> Reply::Text() const {
    if (!wellFormed() || status() != 0 || words() < 5 || Word(3) != 1) return std::nullopt;
    hivewire::BodyReader r(bytes.data() + 16, bytes.size() - 16);
    std::optional<std::string> text = r.Text();
    if (!r.ok() || r.left() != 0) return std::nullopt;
    return text;
}

namespace {

// A newline comes out as \x0a, so the result stays on one line. Bytes from 0x80 up pass unchanged,
// and reading them as unsigned keeps them from counting as control characters.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = from; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A node prints as its kind, a colon and its bytes in hex, with its children in brackets of their
// own after it. A single node of kind 1 holding the byte 0a gives " [1:0a]".
void DescribeNodes(const std::vector<hivewire::ValueNode>& nodes, std::string& out) {
    out += " [";
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(nodes[i].kind) + ":" + Hex(nodes[i].bytes, 0);
        if (!nodes[i].children.empty()) DescribeNodes(nodes[i].children, out);
    }
    out += "]";
}

}  // namespace

// Text and raw replies show four words in decimal and then their content. Others show all their
// words, and then in hex the bytes left over that do not fill a word.
std::string Reply::Describe() const {
    std::string out;
    const bool text = wellFormed() && status() == 0 && words() >= 5 && Word(3) == 1;
    const bool raw = wellFormed() && status() == 0 && words() >= 4 && Word(3) == 2;
    const size_t shown = (text || raw) ? 4 : words();
    for (size_t i = 0; i < shown; ++i) out += (i ? " " : "") + std::to_string(Word(i));
    if (text) {
        const std::optional<std::string> t = Text();
        out += t ? " s:" + Quoted(*t) : " s:null";
    } else if (raw && bytes.size() > 16) {
        out += " b:" + Hex(bytes, 16);
    } else if (bytes.size() % 4 != 0) {
        out += " b:" + Hex(bytes, words() * 4);
    }
    return out;
}

// Negative numbers are decimal and wrap to 32 bits, so "-1" gives 0xFFFFFFFF. Others also take C
// prefixes: "0x10" is 16 and "010" is 8.
bool ParseNumber(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    if (text[0] == '-') {
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || end == text.c_str() + 1 || v < INT32_MIN) return false;
        value = static_cast<uint32_t>(static_cast<int32_t>(v));
        return true;
    }
    // strtoull would itself accept leading spaces and a plus sign; requiring a digit first refuses
    // them.
    if (text[0] < '0' || text[0] > '9') return false;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > UINT32_MAX) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// "2:64" gives mode 2 with length 64 and a plain "2" gives length 0, while "1:64" is refused
// because only mode 2 has a length.
bool ParseMode(const std::string& text, uint32_t& mode, uint32_t& length) {
    length = 0;
    const size_t colon = text.find(':');
    if (!ParseNumber(text.substr(0, colon), mode)) return false;
    if (colon == std::string::npos) return true;
    return mode == 2 && ParseNumber(text.substr(colon + 1), length);
}

// Takes "i:5", "s:hi" or "b:0aff". The request is touched only after the value has parsed, so a
// false result leaves it unchanged.
bool AddArgument(Request& request, const std::string& argument) {
    if (argument.size() < 2 || argument[1] != ':') return false;
    const std::string value = argument.substr(2);
    switch (argument[0]) {
    case 'i': {
        uint32_t v = 0;
        if (!ParseNumber(value, v)) return false;
        request.Int(static_cast<int32_t>(v));
        return true;
    }
    case 's': request.Text(value); return true;
    case 'b': {
        if (value.size() % 2 != 0) return false;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < value.size(); i += 2) {
            auto nibble = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int hi = nibble(value[i]), lo = nibble(value[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        request.Raw(bytes);
        return true;
    }
    default: return false;
    }
}

std::string DescribeEvent(const hivewire::Record& record) {
    std::string out = "event " + std::to_string(record.number);
    if (record.kind == hivewire::kValueList) {
        DescribeNodes(record.nodes, out);
        return out;
    }
    for (const hivewire::EventValue& v : record.values) {
        if (v.letter == 'i')
            out += " i:" + std::to_string(v.integer);
        else
            out += v.text ? " s:" + Quoted(*v.text) : std::string(" s:null");
    }
    return out;
}

Client::~Client() { Close(); }

bool Client::Connect(const std::string& path, std::string& error) {
    Close();
    fd_ = hivesock::Connect(path, error);
    broken_ = fd_ < 0;
    return fd_ >= 0;
}

// A fresh splitter keeps half a frame of the old connection from being joined to the first bytes
// of the next.
void Client::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    in_ = hivewire::FrameSplitter();
}

bool Client::SendFrame(const std::vector<uint8_t>& body) {
    if (fd_ < 0) return false;
    const std::vector<uint8_t> frame = hivewire::Frame(body);
    size_t sent = 0;
    while (sent < frame.size()) {
        // send may take only part of the frame, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken_ = true;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool Client::SendRaw(uint32_t entry, const std::vector<uint8_t>& requestBytes) {
    std::vector<uint8_t> body;
    PutWord(body, entry);
    body.insert(body.end(), requestBytes.begin(), requestBytes.end());
    return SendFrame(body);
}

bool Client::Send(uint32_t entry, const Request& request) { return SendRaw(entry, request.bytes()); }

bool Client::Subscribe(bool on) {
    std::vector<uint8_t> body;
    PutWord(body, hivewire::kControlEntry);
    PutWord(body, on ? 1 : 0);
    return SendFrame(body);
}

// Makes at most one read of up to 65536 bytes, which may hold part of a frame or several. A
// timeout simply returns.
void Client::ReadAvailable(int timeoutMs) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    uint8_t chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        in_.Feed(chunk, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Zero bytes means the peer has closed. Only the socket is dropped, not the splitter, so
        // frames that arrived before the end can still be taken.
        broken_ = true;
        close(fd_);
        fd_ = -1;
    }
}

std::optional<hivewire::Record> Client::Take() {
    std::optional<std::vector<uint8_t>> body = in_.Next();
    if (in_.broken()) broken_ = true;
    if (!body) return std::nullopt;
    std::optional<hivewire::Record> record = hivewire::DecodeRecord(*body);
    if (!record) broken_ = true;
    return record;
}

std::optional<hivewire::Record> Client::Poll() {
    if (std::optional<hivewire::Record> r = Take()) return r;
    ReadAvailable(0);
    return Take();
}

// Take runs before the socket and the deadline are checked, so a complete record already received
// is returned even with a timeout of 0 or after the peer has closed. The deadline is set once, so
// frames arriving in pieces do not extend the wait.
std::optional<hivewire::Record> Client::Wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (std::optional<hivewire::Record> r = Take()) return r;
        if (fd_ < 0 || broken_) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        ReadAvailable(static_cast<int>(left.count()));
    }
}

// One deadline covers the whole wait, however many events come first. Events met on the way are
// appended in order, or dropped when events is null.
std::optional<Reply> Client::WaitReply(int timeoutMs, std::vector<hivewire::Record>* events) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<hivewire::Record> r = Wait(static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (!r) return std::nullopt;
        if (r->kind == hivewire::kReply) return Reply{std::move(r->reply)};
        if (events) events->push_back(std::move(*r));
    }
}

}  // namespace hivedrive
