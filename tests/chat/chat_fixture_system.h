// The chat system's tests' world: the speech world with the generated install's "chat" texts
// handed to the chat system, and helpers that build the server's chat messages as a handler
// gets them (bytes 1-2 hold the length in host order).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat/chat_system.h"
#include "chat_fixture.h"
#include "core/language_section.h"
#include "mkdata/write_language.h"
#include "net/packet_buffer.h"

namespace chattest {

class Wire {
public:
    explicit Wire(uint8_t id) { b_ = {id, 0, 0}; }
    Wire& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Wire& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Wire& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Wire& chars(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // UTF-16 big-endian, with its zero unless `terminated` is false.
    Wire& wide(const std::u16string& s, bool terminated = true) {
        for (char16_t c : s) u16(c);
        if (terminated) u16(0);
        return *this;
    }
    Wire& wideLE(const std::u16string& s) {
        for (char16_t c : s) u8(c & 0xFF).u8(c >> 8);
        return *this;
    }
    std::vector<uint8_t> done() const {
        std::vector<uint8_t> out = b_;
        WriteHostWord(out.data() + 1, static_cast<uint16_t>(out.size()));
        return out;
    }

private:
    std::vector<uint8_t> b_;
};

inline std::vector<uint8_t> ChatEventBytes(uint16_t event, const std::u16string& a, const std::u16string& b) {
    return Wire(0xB2).u16(event).chars("enu").u8(0).wide(a).wide(b).done();
}

// The UTF-16 big-endian units of a sent message from `at` up to the zero.
inline std::u16string SentWide(const std::vector<uint8_t>& m, size_t at) {
    std::u16string s;
    for (; at + 1 < m.size(); at += 2) {
        const char16_t u = char16_t(m[at] << 8 | m[at + 1]);
        if (u == 0) break;
        s.push_back(u);
    }
    return s;
}

class ChatWorld : public SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        for (const mkdata::LanguageSectionData& d : mkdata::LanguageSectionTable()) {
            if (d.name != "chat") continue;
            image = mkdata::BuildLanguageSection(d);
            ASSERT_TRUE(section.loadFromImage(image.data(), image.size(), "chat.enu", "chat"));
        }
        UseChatSection(&section);
    }
    void TearDown() override {
        UseChatSection(nullptr);
        ChatSavedLayout() = ChatSavedGeometry{};
        SpeechWorld::TearDown();
    }

    void Event(uint16_t event, const std::u16string& a = u"", const std::u16string& b = u"") {
        const std::vector<uint8_t> m = ChatEventBytes(event, a, b);
        ChatHandleEvent(m.data());
    }
    ChatGump* OpenChat(const std::u16string& name = u"Tessa") {
        Event(1005, name);
        return ChatGump::Instance();
    }
    // The chat command lines sent (0xB3): the letter and its text.
    std::vector<std::u16string> Commands() const {
        std::vector<std::u16string> out;
        for (const auto& m : server.WithId(0xB3)) out.push_back(SentWide(m, 7));
        return out;
    }

    std::vector<uint8_t> image;
    LanguageSection section;
};

}  // namespace chattest
