#include "graphics/hue_manager.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/verdata.h"
#include "graphics/install_file.h"
#include "graphics/le_bytes.h"

namespace {

HueEntry g_hues[HueManager::kHueCount];

// Reads one entry from `avail` bytes; fields past the end stay zero.
void ReadEntry(const uint8_t* p, size_t avail, HueEntry* e) {
    uint8_t raw[HueManager::kEntryBytes] = {};
    std::memcpy(raw, p, avail < sizeof(raw) ? avail : sizeof(raw));
    for (int i = 0; i < 32; ++i) e->colors[i] = qxgfx::LoadU16(raw + 2 * i);
    e->startColor = qxgfx::LoadU16(raw + 64);
    e->endColor = qxgfx::LoadU16(raw + 66);
    std::memcpy(e->name, raw + 68, sizeof(e->name));
}

// 0 is transparent to the blitters, and bit 15 is not a colour: either becomes 1.
void FixRamp(HueEntry* e) {
    for (uint16_t& c : e->colors)
        if (c == 0 || c > 0x7fff) c = 1;
}

}  // namespace

void HueManager::Clear() { std::memset(g_hues, 0, sizeof(g_hues)); }

int32_t HueManager::LoadFromBytes(const uint8_t* data, size_t size) {
    Clear();
    if (!data) size = 0;
    size_t pos = 0;
    int32_t whole = 0;
    int32_t read = 0;
    for (int32_t n = 0; n < kHueCount && pos < size; ++n) {
        if (n % kEntriesPerBlock == 0) pos += 4;
        if (pos >= size) break;
        size_t avail = size - pos;
        HueEntry& e = g_hues[n];
        ReadEntry(data + pos, avail, &e);
        read = n + 1;
        if (avail >= kEntryBytes) ++whole;
        pos += kEntryBytes;
        if (e.startColor != 0 || e.endColor != 0)
            for (uint16_t& c : e.colors)
                if (c == 0) c = 1;
    }
    if (whole < kHueCount)
        QXReport::warning("HueManager::startup: hues.mul holds %d of %d entries.\n", whole, kHueCount);
    for (int32_t n = 0; n < read; ++n) FixRamp(&g_hues[n]);
    // The entries the file does not reach are all zeros, which the fix turns into ramps of 1:
    // copied whole from one such entry, they cost a copy each instead of a pass over 32 colours.
    static const HueEntry kUnread = [] {
        HueEntry e{};
        FixRamp(&e);
        return e;
    }();
    for (int32_t n = read; n < kHueCount; ++n) g_hues[n] = kUnread;
    return whole;
}

bool HueManager::PatchBlock(int32_t blockId, const uint8_t* data, size_t size) {
    if (blockId < 0 || blockId >= kBlockCount || !data || size < kBlockBytes) return false;
    for (int32_t i = 0; i < kEntriesPerBlock; ++i) {
        HueEntry& e = g_hues[blockId * kEntriesPerBlock + i];
        ReadEntry(data + 4 + i * kEntryBytes, kEntryBytes, &e);
        e.name[sizeof(e.name) - 1] = 0;
        // Patched ramps reach the same blitters as loaded ones, so they get the same fix.
        FixRamp(&e);
    }
    return true;
}

int32_t HueManager::ApplyVersionPatches() {
    int32_t n = 0;
    for (const auto& [index, patch] : VersionPatches::huePatches()) {
        if (index < 0 || index >= kHueCount) continue;
        HueEntry& e = g_hues[index];
        std::memcpy(e.colors, patch.colors, sizeof(e.colors));
        e.startColor = patch.tableStart;
        e.endColor = patch.tableEnd;
        std::memcpy(e.name, patch.name, sizeof(e.name));
        e.name[sizeof(e.name) - 1] = 0;
        // Patched ramps reach the same blitters as loaded ones, so they get the same fix.
        FixRamp(&e);
        ++n;
    }
    return n;
}

void HueManager::startup() {
    QXReport::message("HueManager::startup: begin.\n");
    std::vector<uint8_t> bytes;
    std::string path;
    if (qxgfx::ReadInstallFile("hues.mul", &bytes, &path)) {
        LoadFromBytes(bytes.data(), bytes.size());
    } else {
        QXReport::error(
            "File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be correct.\n",
            "client/src/shared/base/hue");
        Clear();
        for (HueEntry& e : g_hues) FixRamp(&e);
    }
    RunningManagers::Mark("HueManager");
}

void HueManager::shutdown() {
    Clear();
    RunningManagers::Unmark("HueManager");
}

const HueEntry& HueManager::GetHue(int32_t hueNumber) {
    if (hueNumber < 1 || hueNumber > kHueCount) return g_hues[0];
    return g_hues[hueNumber - 1];
}

const HueEntry& HueManager::GetEntry(int32_t index) {
    if (index < 0 || index >= kHueCount) return g_hues[0];
    return g_hues[index];
}

const HueEntry* HueManager::Table() { return g_hues; }
