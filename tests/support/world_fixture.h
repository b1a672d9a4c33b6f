// Shared set-up of the draw-list, composition and display tests (and the composition
// benchmark): a back buffer of the layout size, the draw lists started, the stand-in services
// reset, and art and textures written by the install writers served from memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/art_source.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "world/frame_driver.h"
#include "graphics/graphic_tables.h"
#include "world/land_draw_items.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/mkdata_writers.h"
#include "support/test_frame_host.h"
#include "world/map_manager.h"

namespace qxgfxtest {

// Index/data pairs read from files the writers made, served as the data cache would.
class MemoryDataFiles {
public:
    static MemoryDataFiles& Get() {
        static MemoryDataFiles files;
        return files;
    }
    void Load(int32_t indexFile, const std::filesystem::path& idx, const std::filesystem::path& mul) {
        Pair& p = pairs_[indexFile];
        p.idx = ReadAll(idx);
        p.mul = ReadAll(mul);
    }
    // Writes art and textures into a scratch folder once and keeps them.
    void LoadInstallArt() {
        if (loaded_) return;
        auto dir = std::filesystem::temp_directory_path() / ("qx_gfx_art_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        mkdata::WriteArt(dir.string());
        mkdata::WriteTexmaps(dir.string());
        Load(ArtFiles::kArtIndex, dir / mkdata::gfx::kArtIndexFile, dir / mkdata::gfx::kArtFile);
        Load(TextureFiles::kIndex, dir / mkdata::gfx::kTexIndexFile, dir / mkdata::gfx::kTexmapsFile);
        std::filesystem::remove_all(dir);
        loaded_ = true;
    }
    static DataItem Source(int32_t indexFile, int32_t, int32_t item) {
        auto& pairs = Get().pairs_;
        auto it = pairs.find(indexFile);
        if (it == pairs.end() || item < 0) return {};
        const Pair& p = it->second;
        if ((static_cast<size_t>(item) + 1) * 12 > p.idx.size()) return {};
        auto at = [&](size_t o) {
            return static_cast<int32_t>(p.idx[o] | (p.idx[o + 1] << 8) | (p.idx[o + 2] << 16) |
                                        (uint32_t(p.idx[o + 3]) << 24));
        };
        int32_t offset = at(item * 12), length = at(item * 12 + 4), extra = at(item * 12 + 8);
        if (offset < 0 || length <= 0 || static_cast<size_t>(offset) + length > p.mul.size()) return {};
        return DataItem{p.mul.data() + offset, length, extra};
    }

private:
    struct Pair {
        std::vector<uint8_t> idx, mul;
    };
    static std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::map<int32_t, Pair> pairs_;
    bool loaded_ = false;
};

// Starts the draw lists on a 640 x 480 back buffer with a view whose map centre (cx, cy)
// sits in the middle of the screen; stops everything again.
class WorldFixture {
public:
    static constexpr int32_t kMapWidth = 200;

    explicit WorldFixture(int32_t bufferWidth = 640, int32_t bufferHeight = 480) {
        SetGroundHeightSource(nullptr);
        PixelFormat::Set565(false);
        // 800 x 600 buffers get the 800 x 600 layout; everything else 640 x 480.
        GraphicManager::SetLayoutSize(bufferWidth, bufferHeight);
        GraphicManager::SetDeathFadeStep(0);
        DrawManager::startup();
        DrawMapThingie::Clear();
        DirtyRectList::Reset();
        SetBackBufferSize(bufferWidth, bufferHeight);
        CreateBackBuffer();
        CenterOn(100, 100);
    }
    ~WorldFixture() {
        for (CDrawItem* item : owned_) item->Release();
        DrawManager::shutdown();
        DeleteBackBuffer();
        SetDataItemSource(nullptr);
        SetGroundHeightSource(nullptr);
        PixelFormat::Set565(false);
        GraphicManager::SetDeathFadeStep(0);
    }
    WorldFixture(const WorldFixture&) = delete;
    WorldFixture& operator=(const WorldFixture&) = delete;

    void UseInstallArt() {
        MemoryDataFiles::Get().LoadInstallArt();
        SetDataItemSource(&MemoryDataFiles::Source);
    }

    // Map centre (cx, cy) at the screen centre, and the draw window around it.
    void CenterOn(int32_t cx, int32_t cy) {
        MapManager::PlaceCenter(cx, cy, 0);
        GraphicManager::SetProjection(kMapWidth, (kMapWidth + cx - cy) * 22 - GraphicManager::GetScreenCenterX(),
                                      (cx + cy) * 22 - GraphicManager::GetScreenCenterY());
        DrawMapThingie::Scroll();
    }

    CLandTile* AddFlat(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
        CLandTile* t = CLandTile::Create();
        t->Init(graphic, x, y, z);
        t->AddToDrawList();
        owned_.push_back(t);
        return t;
    }
    CStretchedLandTile* AddStretched(uint16_t graphic, int16_t x, int16_t y, const int8_t corners[4]) {
        CStretchedLandTile* t = CStretchedLandTile::Create();
        t->Init(graphic, x, y, corners[0], corners);
        t->AddToDrawList();
        owned_.push_back(t);
        return t;
    }
    // Forgets a tile made here (it was released elsewhere, e.g. by a flush).
    void Forget(CDrawItem* item) { std::erase(owned_, item); }

    // What the frame asks of the program around it (no connection, the world shown).
    qxtest::TestFrameHost host;

private:
    std::vector<CDrawItem*> owned_;
};

// A sprite of item art standing on a tile: the run-length image with its bottom centre at the
// tile's anchor.
class ArtSprite : public CDrawItem {
public:
    ArtSprite(uint16_t graphic, int16_t tx, int16_t ty, int16_t tz) : graphic_(graphic) {
        x = tx;
        y = ty;
        z = tz;
    }
    void Release() override {}
    void ComputeBounds() override {
        const RleImage* image = GetArtImage(0x4000 + graphic_);
        int32_t w = image ? image->Width() : 0, h = image ? image->Height() : 0;
        int32_t cx = columnKey * 22, anchor = rowKey * 22 - z * 4 + 44;
        rect = ScreenRect{cx - w / 2, anchor - h, cx - w / 2 + w, anchor};
    }
    void Draw(const ScreenRect& clip) override {
        const RleImage* image = GetArtImage(0x4000 + graphic_);
        if (!image) return;
        BlitRleClipped(&SpanCopy, image, clip, rect.left - GraphicManager::GetViewScrollX(),
                       rect.top - GraphicManager::GetViewScrollY());
    }

private:
    uint16_t graphic_;
};

}  // namespace qxgfxtest
