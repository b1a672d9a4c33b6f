/*
 * Builds the settings paths and moves the hues of the character slots between the shared state and
 * a 20-byte file. Loading tries the character's copy first and then the plain file, and saving
 * stops at the first of the two that it manages to write. Both directions use one layout: the
 * speech hues of all slots, then the emote hues, each as 16 bits with the low byte first.
 */
#include "core/char_data.h"

#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "core/settings_io.h"
#include "core/word_lists.h"

namespace {
constexpr size_t kCharDataSize = 20;
}

bool HaveCharacterNames() { return !CAppCore::state().shardName.empty() && CAppCore::state().characterName[0] != 0; }

// strnlen stops at kNameField, so a name that fills its field without a terminator is not read
// beyond that length.
std::string CharacterFilePath(const std::string& file) {
    const CAppCore::State& s = CAppCore::state();
    std::string character =
        SanitizeFolderName(std::string(s.characterName, strnlen(s.characterName, CAppCore::kNameField)));
    return "Desktop/" + SafePathComponent(std::string(s.accountName, strnlen(s.accountName, CAppCore::kNameField))) +
           "/" + SafePathComponent(s.shardName) + "/" + SafePathComponent(character) + "/" + SafePathComponent(file);
}

std::string CommonFilePath(const std::string& file) { return "Desktop/common/" + SafePathComponent(file); }

std::string CharacterCopyPath(const std::string& file) {
    if (!HaveCharacterNames()) return {};
    return CServerConfigFiles::IsEnabled() ? CommonFilePath(file) : CharacterFilePath(file);
}

// The defaults go in first, so a missing file leaves every slot usable; that early return does not
// touch the current speechHue and emoteHue.
void CAppCore::LoadCharData() {
    State& s = state();
    for (int32_t i = 0; i < kCharacterSlots; ++i) {
        s.slotSpeechHues[i] = kDefaultSlotSpeechHue;
        s.slotEmoteHues[i] = kDefaultSlotEmoteHue;
    }
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (HaveCharacterNames()) loaded = settings_io::Load(CharacterCopyPath(kCharDataFile), bytes);
    if (!loaded) loaded = settings_io::Load(kCharDataFile, bytes);
    if (!loaded) {
        QXReport::print("CApp::LoadCharData: cannot open file '%s'.\n", kCharDataFile);
        return;
    }
    if (bytes.size() < kCharDataSize) {
        // A short file gives what it holds; the other slots keep their defaults.
        QXReport::warning("CApp::LoadCharData: '%s' holds %zu bytes, not %zu.\n", kCharDataFile, bytes.size(),
                          kCharDataSize);
    }
    // The index counts 16-bit values, not bytes. With a file of 7 bytes, index 2 reads bytes 4 and
    // 5, but index 3 would need byte 7 and gives the fallback.
    auto hueAt = [&](size_t index, uint16_t fallback) -> uint16_t {
        size_t at = index * 2;
        if (at + 2 > bytes.size()) return fallback;
        return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    for (int32_t i = 0; i < kCharacterSlots; ++i) {
        s.slotSpeechHues[i] = hueAt(static_cast<size_t>(i), kDefaultSlotSpeechHue);
        s.slotEmoteHues[i] = hueAt(static_cast<size_t>(kCharacterSlots + i), kDefaultSlotEmoteHue);
    }
    // A current slot outside the table takes the hues of slot 0, which keeps the two lookups below
    // in bounds.
    int32_t slot = (s.currentSlot >= 0 && s.currentSlot < kCharacterSlots) ? s.currentSlot : 0;
    s.speechHue = s.slotSpeechHues[slot];
    s.emoteHue = s.slotEmoteHues[slot];
}

// Hue 690 (0x02B2) is stored as B2 02, the order that hueAt in LoadCharData puts together again.
void CAppCore::SaveCharData() {
    const State& s = state();
    uint8_t bytes[kCharDataSize];
    for (int32_t i = 0; i < kCharacterSlots; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(s.slotSpeechHues[i] & 0xff);
        bytes[2 * i + 1] = static_cast<uint8_t>(s.slotSpeechHues[i] >> 8);
        bytes[2 * (kCharacterSlots + i)] = static_cast<uint8_t>(s.slotEmoteHues[i] & 0xff);
        bytes[2 * (kCharacterSlots + i) + 1] = static_cast<uint8_t>(s.slotEmoteHues[i] >> 8);
    }
    // The copy is tried only when its folder already exists; without names, without the folder or
    // after a failed write, the plain file takes the hues instead.
    if (HaveCharacterNames()) {
        std::string copy = CharacterCopyPath(kCharDataFile);
        if (settings_io::FolderOfExists(copy) && settings_io::WriteAtomic(copy, bytes, sizeof bytes)) return;
    }
    if (!settings_io::WriteAtomic(kCharDataFile, bytes, sizeof bytes))
        QXReport::warning("CApp::SaveCharData: cannot open file '%s' with mode '%s'.\n", kCharDataFile, "wb");
}
