// Arbitrary bytes through the readers of the version patch file, multi records, the speech
// keyword file, the word lists and the settings files the server sends. The first byte picks
// the reader; the rest is the file:
//   0 "verdata.mul" (then the hue and font patches it holds are applied)
//   1 multi records as the server sends them
//   2 "speech.mul" (then a few sentences are matched against it)
//   3 "ignore.lst"   4 "qxbscene.lst" (then a sentence is masked)
//   5 a settings file received from the server (the second byte picks its kind; the rest
//     is the file, compressed here as the server does)
// Files go into a temporary install folder made once per process (in memory-backed storage
// when there is some).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/client_ports.h"
#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "core/settings_files.h"
#include "core/verdata.h"
#include "core/word_lists.h"
#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "net/speech_senders.h"
#include "platform/settings_store.h"
#include "world/multis.h"

namespace {

volatile uint32_t g_sink;

std::filesystem::path g_root;

// A folder for the install: memory-backed storage when the system has it, so the files
// written for every input never wait for a disk.
std::filesystem::path InstallParent() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

bool Setup() {
    std::string pattern = (InstallParent() / "qxfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    setenv("QX_INSTALL", g_root.c_str(), 1);
    qxp::SettingsStore::SetFolderOverride((g_root / ".cfg").string());
    std::filesystem::create_directories(g_root / "Desktop" / "common");
    FileManager::startup();
    // Removed when the fuzzer ends normally.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    return true;
}

void Write(const char* relative, const uint8_t* data, size_t size) {
    std::ofstream out(g_root / relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Reset() {
    CApp::resetState();
    ResetConfigValues();
    ResetOptionValues();
    WordLists() = WordListState{};
    CServerConfigFiles::Reset();
    Config().firstLoginsRuleDone = true;
}

uint32_t VersionFile(const uint8_t* data, size_t size) {
    // The reader keeps pointing into the bytes until clear().
    std::vector<uint8_t> file(data, data + size);
    VersionPatches::clear();
    VersionPatches::loadFrom(file.data(), static_cast<int64_t>(file.size()));
    uint32_t sum = 0;
    for (int32_t id : {0, 3, 4, 11, 12, 14, 15, 30, 31, VersionPatches::kAnimDataFileId})
        for (int32_t block : {0, 1, 2, 0x4001, 0xffff})
            if (const VerdataEntry* e = VersionPatches::find(id, block)) {
                const uint8_t* bytes = VersionPatches::bytes(*e);
                if (bytes && e->length > 0) sum += bytes[0] + bytes[e->length - 1];
            }
    for (const auto& [entry, patch] : VersionPatches::animDataPatches()) sum += patch.frameCount + entry;
    for (const auto& [hue, patch] : VersionPatches::huePatches()) sum += patch.colors[31] + patch.name[0];
    for (const auto& [font, patch] : VersionPatches::fontPatches())
        for (const auto& glyph : patch.glyphs)
            sum += glyph.pixels.size() == size_t(glyph.width) * glyph.height ? glyph.baseline : 0x10000u;
    sum += static_cast<uint32_t>(HueManager::ApplyVersionPatches());
    sum += static_cast<uint32_t>(FontManager::ApplyVersionPatches());
    VersionPatches::clear();
    return sum;
}

uint32_t MultiRecords(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> converted = MzoroVanager::ConvertMultiRecords(data, size);
    if (converted.size() != size) std::abort();
    uint32_t sum = 0;
    const int32_t count = static_cast<int32_t>(size / kMultiRecordSize);
    for (int32_t i = 0; i < count; ++i) sum += MzoroVanager::ReadRecord(converted.data(), i).graphic;
    return sum;
}

uint32_t SpeechKeywords(const uint8_t* data, size_t size) {
    Write("speech.mul", data, size);
    CApp::LoadSpeechKeywords();
    uint32_t sum = 0;
    for (const char* said : {"", "hello", "i wish to buy bank guards", "a*b", "vendor sell"})
        for (uint16_t id : MatchSpeechKeywords(said)) sum += id;
    WordLists().keywords.clear();
    return sum;
}

uint32_t WordList(const char* name, const uint8_t* data, size_t size) {
    Write(name, data, size);
    CApp::LoadTextLists();
    const WordListState& lists = WordLists();
    if (lists.ignoreCount < 0 || lists.ignoreCount > WordListState::kMaxIgnoreEntries) std::abort();
    if (lists.obsceneCount < 0 || lists.obsceneCount > WordListState::kMaxObsceneWords) std::abort();
    char16_t text[] = u"what a darn fine day, darn it";
    MaskObsceneWords(text);
    char narrow[] = "what a darn fine day";
    MaskObsceneWordsNarrow(narrow);
    uint32_t sum = static_cast<uint32_t>(CApp::IsIgnored(1) + text[7] + narrow[7]);
    std::filesystem::remove(g_root / name);
    return sum;
}

uint32_t ReceivedSettings(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t kind = data[0] % 13;
    // The server's payload is compressed; most inputs become a valid payload this way.
    uLongf packed = compressBound(size - 1);
    std::vector<uint8_t> payload(packed);
    if (compress(payload.data(), &packed, data + 1, size - 1) != Z_OK) return 0;
    payload.resize(packed);
    CServerConfigFiles::SetEnabled(1);
    CApp::session().inWorld = true;
    CServerConfigFiles::Receive(kind, payload.data(), static_cast<int32_t>(payload.size()));
    return CServerConfigFiles::StoredChecksum(kind);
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
    if (size == 0 || size > 200000) return 0;
    Reset();
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    uint32_t sum = 0;
    switch (data[0] % 6) {
    case 0: sum = VersionFile(body, n); break;
    case 1: sum = MultiRecords(body, n); break;
    case 2: sum = SpeechKeywords(body, n); break;
    case 3: sum = WordList("ignore.lst", body, n); break;
    case 4: sum = WordList("qxbscene.lst", body, n); break;
    default: sum = ReceivedSettings(body, n); break;
    }
    g_sink = sum;
    return 0;
}
