#include "world/frame_driver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/config.h"
#include "core/data_cache.h"
#include "core/qx_report.h"
#include "graphics/art_source.h"
#include "graphics/back_buffer.h"
#include "graphics/death_fade.h"
#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "graphics/graphic_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/le_bytes.h"
#include "graphics/frame_host.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "platform/message_box.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "graphics/screen_windows.h"

namespace {

// While the frame counter is on the input line shows the frame rate, so it is drawn again
// every frame.
void RedrawInputLine() {
    if (!Config().frameCounter) return;
    GetScreenWindows().RedrawInputLine();
}

// The player as the last frame saw it: the fade starts on the frame that finds the player's
// own character dead after it was seen alive (logging in as a ghost starts none).
struct SeenPlayer {
    uint32_t serial = 0;
    bool alive = false;
} g_seenPlayer;

void StartFadeOnPlayerDeath() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) {
        g_seenPlayer = SeenPlayer{};
        return;
    }
    const bool alive = !player->IsDead();
    if (player->serial == g_seenPlayer.serial && g_seenPlayer.alive && !alive && GraphicManager::DeathFadeStep() == 0)
        GraphicManager::StoreDeathFadeStep(1);
    g_seenPlayer = SeenPlayer{player->serial, alive};
}

constexpr int32_t kLandArtLength = 2048;
constexpr int32_t kItemArtBase = 0x4000;

}  // namespace

namespace GraphicManager {

void SetDeathFadeStep(int32_t step) {
    StoreDeathFadeStep(step);
    if (step == 0) g_seenPlayer = SeenPlayer{};
}

void DrawFrame() {
    if (!GetFrameHost().HaveGameConnection()) return;
    StartFadeOnPlayerDeath();
    BackBuffer& bb = TheBackBuffer();
    if (DeathFadeStep() == 0) {
        // On the login screens there is no world yet: the gumps draw over the cleared buffer,
        // and only on frames where something may have changed them.
        if (GetFrameHost().WorldShown()) {
            ComposeFrame();
        } else {
            if (!GetScreenWindows().LoginScreensDue()) return;
            GetFrameHost().DrawAllGumps(ScreenRect{0, 0, bb.Width(), bb.Height()}, 1);
            GetScreenWindows().LoginScreensDrawn();
            RedrawInputLine();
            return;
        }
    } else {
        if (bb.Pixels()) {
            const int32_t total = bb.PixelCount();
            const int32_t rows = std::min(GetScreenHeight(), bb.Height());
            const int32_t count = std::min(GetScreenWidth(), bb.Width());
            int32_t pos = bb.RingOffset();
            for (int32_t row = 0; row < rows; ++row) {
                if (pos + count > total) {
                    DarkenPixels(bb.Pixels() + pos, total - pos);
                    DarkenPixels(bb.Pixels(), count - (total - pos));
                } else {
                    DarkenPixels(bb.Pixels() + pos, count);
                }
                pos += bb.Width();
                if (pos >= total) pos -= total;
            }
        }
        const int32_t step = DeathFadeStep() + 1;
        StoreDeathFadeStep(step);
        // "You are dead." in the middle of the layout screen, halfway through the fade.
        if (step == 16) GetScreenWindows().ShowDeathText();
        if (step >= 32) {
            StoreDeathFadeStep(0);
            InvalidateScreen();
            GetFrameHost().SendDeathStatus(2);
        }
    }
    GetFrameHost().DrawAllGumps(ScreenRect{0, 0, bb.Width(), bb.Height()}, 1);
    RedrawInputLine();
}

bool CompareScreenWithBitmap(const char* path) {
    if (!path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);

    const BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels() || bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t dataOffset = qxgfx::LoadU32(&bytes[10]);
    const int32_t width = static_cast<int32_t>(qxgfx::LoadU32(&bytes[18]));
    const int32_t height = static_cast<int32_t>(qxgfx::LoadU32(&bytes[22]));
    const uint16_t bitsPerPixel = qxgfx::LoadU16(&bytes[28]);
    if (bitsPerPixel != 24 || height != bb.Height()) return false;
    if (width != bb.Width() && width != ((bb.Width() + 3) & ~3)) return false;
    // Rows of a 24-bit file are padded to a multiple of 4 bytes.
    const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    if (uint64_t(dataOffset) + stride * uint64_t(height) > bytes.size()) return false;

    const bool is565 = PixelFormat::Is565();
    for (int32_t i = 0; i < bb.Height(); ++i) {
        const uint8_t* row = bytes.data() + dataOffset + stride * uint64_t(bb.Height() - 1 - i);
        for (int32_t j = 0; j < bb.Width(); ++j) {
            const uint8_t* f = row + 3 * j;
            const uint32_t filePixel = (uint32_t(f[2]) << 16) | (uint32_t(f[1]) << 8) | f[0];
            if (filePixel == 0) continue;
            const uint16_t p = bb.Pixels()[bb.IndexOf(j, i)];
            uint32_t r5, g5, b5;
            if (is565) {
                r5 = p >> 11;
                g5 = (p >> 6) & 31;
                b5 = p & 31;
            } else {
                r5 = (p >> 10) & 31;
                g5 = (p >> 5) & 31;
                b5 = p & 31;
            }
            const uint32_t screenPixel = ((r5 << 3) << 16) | ((g5 << 3) << 8) | (b5 << 3);
            if (screenPixel != filePixel) return false;
        }
    }
    return true;
}

}  // namespace GraphicManager

void DarkenPixels(uint16_t* pixels, int32_t count) {
    if (!pixels) return;
    auto down = [](uint32_t c) { return c ? c - 1 : 0; };
    if (PixelFormat::Is565()) {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            pixels[i] = static_cast<uint16_t>((down(p >> 11) << 11) | (down((p >> 6) & 31) << 6) | down(p & 31));
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            pixels[i] = static_cast<uint16_t>((down((p >> 10) & 31) << 10) | (down((p >> 5) & 31) << 5) | down(p & 31));
        }
    }
}

bool ArtUpdate(const uint8_t* data, int32_t length, int32_t artId, int32_t lengthField, int32_t extra) {
    if (artId < 0 || artId > 65535) {
        qxp::ShowMessageBox("Tried to update art less than 0 or greater then 65535.", "damn art bug",
                            qxp::MessageBoxIcon::Warning);
        return false;
    }
    if (lengthField == -1) {
        if (CDHDCache::isInitialised()) CDHDCache::AddVersionedItem(3, 4, artId, extra, nullptr, 0);
    } else {
        if (!data || length < 0) length = 0;
        int64_t need;
        if (artId < kItemArtBase) {
            need = kLandArtLength;
        } else {
            // The run data's byte length (first u32) after the header and the row table.
            need = length >= 8 ? int64_t(qxgfx::LoadU32(data)) + 2 * int64_t(qxgfx::LoadU16(data + 6)) + 8 : 8;
        }
        if (need > length) {
            QXReport::warning("ArtUpdate: art 0x%x needs %lld bytes, the message holds %d; dropped.\n", artId,
                              static_cast<long long>(need), length);
            return false;
        }
        if (artId >= kItemArtBase) {
            RleImage image;
            if (!image.Assign(data, static_cast<size_t>(need))) {
                QXReport::warning("ArtUpdate: item art 0x%x is not a valid run-length image; dropped.\n", artId);
                return false;
            }
        }
        if (CDHDCache::isInitialised())
            CDHDCache::AddVersionedItem(3, 4, artId, extra, data, static_cast<int32_t>(need));
    }
    ForgetValidatedArtItem(artId);
    if (artId < kItemArtBase)
        InvalidateByGraphic(artId);
    else
        RefreshItemsOfTile(artId - kItemArtBase);
    return true;
}
