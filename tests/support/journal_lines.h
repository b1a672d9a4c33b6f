// What the player saw as text: the journal's lines (every system line and every speech gump
// journals its text), with the generated fonts loaded so that system lines are shown at all;
// and the messages the client queued for the server on a fresh unconnected game connection.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "graphics/font_manager.h"
#include "graphics/text_record.h"
#include "gumps/gump.h"
#include "gumps/text_manager.h"
#include "mkdata/graphics_encode.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "support/queued_messages.h"

namespace qxtest {

// Loads the generated fonts for the test's span and starts an empty journal.
class ScopedJournalFonts {
public:
    ScopedJournalFonts() {
        const std::vector<uint8_t> fonts = mkdata::MakeFontsMul();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        TextManager::startup();
    }
    ~ScopedJournalFonts() {
        TextManager::shutdown();
        FontManager::LoadFontsFromBytes(nullptr, 0);
    }
    ScopedJournalFonts(const ScopedJournalFonts&) = delete;
    ScopedJournalFonts& operator=(const ScopedJournalFonts&) = delete;
};

// How far apart the lightest and the darkest colour of a line's picture stand (its light strokes
// and their black outline), as a contrast ratio: at 4.5 or more the line reads over any ground.
// 0 for a window without a picture.
inline double StrokeContrast(CGump* line) {
    uint16_t* block = line != nullptr ? line->CurrentFrameBlock() : nullptr;
    if (block == nullptr) return 0;
    const uint16_t* px = PixelBlockPixels(block);
    const size_t n = size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block));
    double lightest = -1, darkest = 2;
    for (size_t i = 0; i < n; ++i) {
        if (px[i] == 0) continue;
        const double l = textrec::Luminance555(px[i]);
        lightest = std::max(lightest, l);
        darkest = std::min(darkest, l);
    }
    return lightest < 0 ? 0 : textrec::ContrastRatio(lightest, darkest);
}

// A journal line as 8-bit text (UTF-16 lines keep their characters below 128).
inline std::string JournalText(const JournalLine& line) {
    if (!line.unicode) return line.text;
    std::string out;
    for (char16_t c : line.wide)
        if (c < 128) out += static_cast<char>(c);
    return out;
}

inline std::vector<std::string> JournalLines() {
    std::vector<std::string> out;
    for (const JournalLine* l = TextManager::Oldest(); l; l = l->next) out.push_back(JournalText(*l));
    return out;
}

// Whether some journal line starts with `prefix`.
inline bool JournalHas(const std::string& prefix) {
    for (const std::string& l : JournalLines())
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// The game connection of a fresh network module, unconnected: what the client sends stays in
// its send buffer.
class SentToServer {
public:
    SentToServer() {
        ShutdownNetwork();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        EnsureGameConnection();
    }
    ~SentToServer() {
        ShutdownNetwork();
        PacketManager::shutdown();
    }
    SentToServer(const SentToServer&) = delete;
    SentToServer& operator=(const SentToServer&) = delete;

    std::vector<std::vector<uint8_t>> All() const { return QueuedMainConnectionMessages(); }
    std::vector<std::vector<uint8_t>> WithId(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (auto& m : All())
            if (m[0] == id) out.push_back(m);
        return out;
    }
};

}  // namespace qxtest
