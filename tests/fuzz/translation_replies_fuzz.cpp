// Arbitrary bytes as the translation program's replies, cut into receives by the input's own
// bytes: the first byte of each piece gives its length. A few requests are pending so replies
// can match them; the rest become system lines. The lock folder is a scratch one, where the
// program's mutex is held so the client counts as started without starting anything.
// Unmatched replies go to the journal as system lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/client_ports.h"
#include "gumps/text_manager.h"
#include "core/translation_server.h"
#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "platform/named_mutex.h"
#include "fuzz_small_font.h"

namespace {

void Answered(void*, int32_t, const char16_t*, const char16_t*) {}

bool Setup() {
    char folder[] = "/tmp/qx-translation-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("QX_LOCK_DIR", folder, 1);
    // Unmatched replies become system lines over no object: the gump layer and a small font,
    // one glyph for printable ASCII. Without glyphs every line would be one pixel tall,
    // and the stack of system lines, trimmed to the screen's height, would hold hundreds of
    // them where the client holds a few dozen: each new line would walk all of them.
    for (int i = 0; i < 3; ++i) UnicodeSetFontData(i, qxfuzz::SmallFont().data(), qxfuzz::SmallFont().size());
    // A hue table, as the client loads one at start-up: with none every hue is near black,
    // too dark over the world, so each line would be drawn a second time in the readable hue,
    // a step the client takes only for the few dark hues. Every hue here is a grey ramp up to
    // white, as the system lines' hue is in an install.
    std::vector<uint8_t> hues(size_t(HueManager::kBlockCount) * HueManager::kBlockBytes, 0);
    for (int32_t entry = 0; entry < HueManager::kHueCount; ++entry) {
        const size_t at = size_t(entry / HueManager::kEntriesPerBlock) * HueManager::kBlockBytes + 4 +
                          size_t(entry % HueManager::kEntriesPerBlock) * HueManager::kEntryBytes;
        for (uint16_t i = 0; i < 32; ++i) {
            const uint16_t grey = uint16_t(i << 10 | i << 5 | i);
            hues[at + 2 * i] = uint8_t(grey);
            hues[at + 2 * i + 1] = uint8_t(grey >> 8);
        }
    }
    HueManager::LoadFromBytes(hues.data(), hues.size());
    MouseManager::startup();
    CGumpManager::startup();
    static qxp::NamedMutex program;
    if (program.create(LanguageTranslationServer::kMutexName) != qxp::NamedMutex::CreateResult::Created) std::abort();
    return true;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    // The journal and the skill groups are reached as in the running client.
    InstallClientPorts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LanguageTranslationServer::enable();
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode("enu");
    LanguageTranslationServer::setTargetLanguageCode("fra");
    for (int i = 0; i < 3; ++i) LanguageTranslationServer::requestTranslation(u"p: ", u"text", &Answered, nullptr, i);
    size_t at = 0;
    while (at < size) {
        const size_t piece = std::min<size_t>(1 + data[at], size - at - 1);
        ++at;
        LanguageTranslationServer::Packet::takeReceived(data + at, piece);
        at += piece;
    }
    LanguageTranslationServer::shutdown();
    // The system lines' windows and journal lines go with the input: what an input leaves
    // behind would make libFuzzer look for a leak after every one.
    CGumpManager::CloseAllGumps();
    TextManager::shutdown();
    return 0;
}
