#include "core/verdata.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/data_cache.h"
#include "core/data_file_table.h"
#include "core/file_manager.h"
#include "core/mmf.h"
#include "core/qx_report.h"
#include "platform/files.h"

namespace {

constexpr int32_t kBucketsPerFile = 1024;
constexpr int32_t kRecordSize = 20;
constexpr int32_t kAnimDataEntrySize = 68;
constexpr int32_t kHueEntrySize = 88;

struct Node {
    VerdataEntry entry;
    int32_t next;
};

// Everything the version file left behind, in one place so it can be dropped at once.
struct VersionState {
    bool loaded = false;
    std::unique_ptr<CMMF> mmf;
    const uint8_t* base = nullptr;
    int64_t size = 0;
    std::vector<int32_t> heads;  // NUM_DATA_FILES * kBucketsPerFile
    std::vector<Node> nodes;
    std::map<int32_t, VersionPatches::AnimDataPatch> animData;
    std::map<int32_t, VersionPatches::HuePatch> hues;
    std::map<int32_t, VersionPatches::FontPatch> fonts;
};

VersionState g;
bool g_useVerData = true;

int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void AddAnimData(int32_t block, const uint8_t* p, int32_t length) {
    if (block < 0 || block >= VersionPatches::kAnimDataGroups || length < 4 + 8 * kAnimDataEntrySize) return;
    p += 4;
    for (int i = 0; i < 8; ++i, p += kAnimDataEntrySize) {
        VersionPatches::AnimDataPatch a{};
        std::memcpy(a.frames, p, 64);
        a.unknown = p[64];
        a.frameCount = p[65] > 64 ? 64 : p[65];
        a.frameInterval = p[66];
        a.startInterval = p[67];
        g.animData[block * 8 + i] = a;
    }
}

void AddHues(int32_t block, const uint8_t* p, int32_t length) {
    if (block < 0 || block >= VersionPatches::kHueGroups || length < 4 + 8 * kHueEntrySize) return;
    p += 4;
    for (int i = 0; i < 8; ++i, p += kHueEntrySize) {
        VersionPatches::HuePatch h{};
        for (int c = 0; c < 32; ++c) h.colors[c] = U16(p + c * 2);
        h.tableStart = U16(p + 64);
        h.tableEnd = U16(p + 66);
        std::memcpy(h.name, p + 68, 20);
        h.name[19] = 0;
        g.hues[block * 8 + i] = h;
    }
}

// A font of 224 glyphs {u8 width, u8 height, u8 baseline, width * height u16 pixels}; every
// glyph must lie inside the record or the whole font patch is dropped.
bool AddFont(int32_t block, const uint8_t* p, int32_t length) {
    if (block < 0 || block >= VersionPatches::kMaxFonts) return true;  // outside the font table: ignored
    VersionPatches::FontPatch font;
    font.glyphs.resize(VersionPatches::kGlyphsPerFont);
    int64_t at = 0;
    for (auto& glyph : font.glyphs) {
        if (at + 3 > length) return false;
        glyph.width = p[at];
        glyph.height = p[at + 1];
        glyph.baseline = p[at + 2];
        at += 3;
        const int64_t pixels = int64_t{glyph.width} * glyph.height;
        if (at + pixels * 2 > length) return false;
        glyph.pixels.resize(static_cast<size_t>(pixels));
        for (int64_t k = 0; k < pixels; ++k) glyph.pixels[static_cast<size_t>(k)] = U16(p + at + k * 2);
        at += pixels * 2;
    }
    g.fonts[block] = std::move(font);
    return true;
}

}  // namespace

void VersionPatches::SetUseVerData(bool on) { g_useVerData = on; }
bool VersionPatches::GetUseVerData() { return g_useVerData; }
bool VersionPatches::isLoaded() { return g.loaded; }

const VerdataEntry* VersionPatches::find(int32_t fileId, int32_t blockId) {
    if (!g.loaded || !IsDataFileId(fileId)) return nullptr;
    for (int32_t n = g.heads[static_cast<size_t>(fileId * kBucketsPerFile + (blockId & (kBucketsPerFile - 1)))]; n >= 0;
         n = g.nodes[static_cast<size_t>(n)].next)
        if (g.nodes[static_cast<size_t>(n)].entry.blockId == blockId) return &g.nodes[static_cast<size_t>(n)].entry;
    return nullptr;
}

const uint8_t* VersionPatches::bytes(const VerdataEntry& entry) { return g.base ? g.base + entry.offset : nullptr; }

const std::map<int32_t, VersionPatches::AnimDataPatch>& VersionPatches::animDataPatches() { return g.animData; }
const std::map<int32_t, VersionPatches::HuePatch>& VersionPatches::huePatches() { return g.hues; }
const std::map<int32_t, VersionPatches::FontPatch>& VersionPatches::fontPatches() { return g.fonts; }

void VersionPatches::clear() {
    // The bucket table (160 KiB) keeps its storage for the next load; everything else goes.
    std::vector<int32_t> heads = std::move(g.heads);
    heads.clear();
    g = VersionState{};
    g.heads = std::move(heads);
    CDHDCache::NoteContentChanged();
}

void VersionPatches::loadFrom(const uint8_t* base, int64_t size) {
    CDHDCache::NoteContentChanged();
    g.loaded = false;
    g.heads.assign(static_cast<size_t>(NUM_DATA_FILES) * kBucketsPerFile, -1);
    g.nodes.clear();
    g.animData.clear();
    g.hues.clear();
    g.fonts.clear();
    g.base = base;
    g.size = size;
    if (!base || size < 4) {
        QXReport::error("LoadVersionFile(): version file too short; no patches.\n");
        return;
    }
    int64_t count = I32(base);
    const int64_t room = (size - 4) / kRecordSize;
    if (count < 0 || count > room) {
        QXReport::error("LoadVersionFile(): record count %lld exceeds the file; reading %lld records.\n",
                        static_cast<long long>(count), static_cast<long long>(room));
        count = count < 0 ? 0 : room;
    }
    int32_t bad = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* r = base + 4 + i * kRecordSize;
        VerdataEntry e{I32(r), I32(r + 4), I32(r + 8), I32(r + 12), I32(r + 16)};
        if (e.offset < 0 || e.length < 0 || e.offset > size || e.length > size - e.offset) {
            ++bad;
            continue;
        }
        const uint8_t* p = base + e.offset;
        if (IsDataFileId(e.fileId)) {
            int32_t bucket = e.fileId * kBucketsPerFile + (e.blockId & (kBucketsPerFile - 1));
            g.nodes.push_back(Node{e, g.heads[static_cast<size_t>(bucket)]});
            g.heads[static_cast<size_t>(bucket)] = static_cast<int32_t>(g.nodes.size() - 1);
        } else if (e.fileId == kAnimDataFileId) {
            AddAnimData(e.blockId, p, e.length);
        } else if (e.fileId == kHueFileId) {
            AddHues(e.blockId, p, e.length);
        } else if (e.fileId == kFontFileId) {
            if (!AddFont(e.blockId, p, e.length)) ++bad;
        }
    }
    if (bad)
        QXReport::error("LoadVersionFile(): %d records lie outside the version file or are cut short; ignored.\n", bad);
    g.loaded = true;
}

void LoadVersionFile() {
    QXReport::print("LoadVersionFile(): begin.\n");
    if (!g_useVerData) return;
    // No version file is the usual case of a fresh install: nothing to patch, nothing to say.
    std::string path = qxp::JoinPath(FileManager::getHDPath(), "verdata.mul");
    std::string resolved;
    if (!qxp::ResolveCaseBlind(path, resolved)) return;
    FILE* f = FileManager::open("verdata.mul", "rb");
    if (!f) return;
    FileManager::close(f);
    VersionPatches::clear();
    QXReport::print("LoadVersionFile(): mapping file '%s'.\n", resolved.c_str());
    auto mmf = std::make_unique<CMMF>(resolved.c_str());
    const uint8_t* base = mmf->Open(true);
    if (!base) return;
    int64_t size = mmf->size();
    VersionPatches::loadFrom(base, size);
    g.mmf = std::move(mmf);
}
