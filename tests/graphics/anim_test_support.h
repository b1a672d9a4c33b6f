// Helpers of the animation tests: hand-built animation records, a memory source of records,
// and a small blit target with the view scroll at 0.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "graphics/anim_frames.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "support/temp_install.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/tile_data.h"

namespace animtest {

inline void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

struct TestRun {
    int32_t row, col;
    std::vector<uint8_t> bytes;
};
struct TestFrame {
    int16_t cx = 0, cy = 0;
    uint16_t w = 0, h = 0;
    std::vector<TestRun> runs;
    bool empty = false;  // offset 0
};

inline std::vector<uint8_t> FrameBytes(const TestFrame& f) {
    std::vector<uint8_t> out;
    Put16(out, uint16_t(f.cx));
    Put16(out, uint16_t(f.cy));
    Put16(out, f.w);
    Put16(out, f.h);
    for (const TestRun& r : f.runs) {
        Put32(out, EncodeAnimRun(int32_t(r.bytes.size()), r.row, r.col));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    Put32(out, kAnimRunEnd);
    return out;
}

// Palette entry i = colour (i, i, i) grey for i < 32, otherwise (31, i & 31, 0).
inline uint16_t TestColour(int i) {
    if (i < 32) return uint16_t((i << 10) | (i << 5) | i);
    return uint16_t((31 << 10) | ((i & 31) << 5));
}

inline std::vector<uint8_t> RecordBytes(const std::vector<TestFrame>& frames) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) Put16(out, TestColour(i));
    Put32(out, uint32_t(frames.size()));
    std::vector<std::vector<uint8_t>> bodies;
    uint32_t offset = 4 + 4 * uint32_t(frames.size());
    for (const TestFrame& f : frames) {
        if (f.empty) {
            Put32(out, 0);
            bodies.emplace_back();
            continue;
        }
        bodies.push_back(FrameBytes(f));
        Put32(out, offset);
        offset += uint32_t(bodies.back().size());
    }
    for (auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// While alive, animation records come from here: (file set, record) -> bytes.
class MemoryAnimSource {
public:
    MemoryAnimSource() {
        current_ = this;
        SetAnimItemSource(&Fetch);
    }
    ~MemoryAnimSource() {
        SetAnimItemSource(nullptr);
        current_ = nullptr;
    }
    MemoryAnimSource(const MemoryAnimSource&) = delete;
    MemoryAnimSource& operator=(const MemoryAnimSource&) = delete;
    // A record put after frames were drawn replaces what the frame cache made of the old one.
    void Put(int32_t set, int32_t record, std::vector<uint8_t> bytes) {
        records_[{set, record}] = std::move(bytes);
        ForgetAnimFrameImages();
    }
    std::vector<std::pair<int32_t, int32_t>> fetched;

private:
    static DataItem Fetch(int32_t set, int32_t record) {
        current_->fetched.push_back({set, record});
        auto it = current_->records_.find({set, record});
        if (it == current_->records_.end()) return {};
        return DataItem{it->second.data(), int32_t(it->second.size()), 0};
    }
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> records_;
    static inline MemoryAnimSource* current_ = nullptr;
};

// A w x h pixel surface as the blit target, with the view scroll at (0, 0).
struct TargetSurface {
    int32_t width, height;
    std::vector<uint16_t> px;
    TargetSurface(int32_t w, int32_t h, uint16_t fill = 0) : width(w), height(h), px(size_t(w) * h, fill) {
        GraphicManager::SetProjection(200, 0, 0);
        SetBlitTarget(px.data(), w, h);
    }
    ~TargetSurface() { SetBlitTarget(nullptr, 0, 0); }
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y) * width + x]; }
    int32_t CountNot(uint16_t v) const {
        int32_t n = 0;
        for (uint16_t p : px) n += p != v;
        return n;
    }
    ScreenRect all() const { return ScreenRect{0, 0, width, height}; }
};

// The body tables as start-up leaves them, features switched by the test, and remap tables
// loaded from .def texts the test gives (all ten files written, empty unless given).
class ScopedAnimWorld {
public:
    static inline bool featureOne = false;
    static inline bool featureTwo = false;
    struct Features : public FeatureQuery {
        bool Available(int f) override { return (f == 1 && featureOne) || (f == 2 && featureTwo); }
    };

    explicit ScopedAnimWorld(const std::map<ArtTableId, std::string>& defs = {}) {
        featureOne = featureTwo = false;
        FeatureQuery::Install(features_);
        BodyConv::Clear();
        BodyTypeTable::Init();
        TileData::Clear();
        qxtest::TempInstall install;
        for (int i = 0; i < static_cast<int>(ArtTableId::Count); ++i) {
            auto id = static_cast<ArtTableId>(i);
            auto it = defs.find(id);
            install.write(ArtTableFileName(id), it == defs.end() ? std::string("# none\n") : it->second);
        }
        LoadArtTablesFrom(install.str() + "/");
    }
    ~ScopedAnimWorld() {
        FeatureQuery::Uninstall();
        BodyConv::Clear();
        BodyTypeTable::Reset();
        TileData::Clear();
        FreeArtTables();
    }
    ScopedAnimWorld(const ScopedAnimWorld&) = delete;
    ScopedAnimWorld& operator=(const ScopedAnimWorld&) = delete;

private:
    Features features_;
};

}  // namespace animtest
