// The placement preview: while the server asks where a multi (a house, a boat) should stand,
// its components are shown around the tile under the mouse. The frame composition places one
// preview object per component at the start of each frame and deletes them all at its end.
#pragma once
#include <cstdint>
#include <vector>

#include "world/objects.h"

struct MultiPreviewComponent {
    int16_t x = 0;  // offsets from the base point
    int16_t y = 0;
    int16_t z = 0;
    uint16_t graphic = 0;
    uint16_t hue = 0;
    int32_t reserved = 0;
};

// The kind a preview object is made with: a server placement shows it translucent.
inline constexpr int32_t kPreviewForDesign = 0;
inline constexpr int32_t kPreviewForPlacement = 1;

// One component of the preview in the world: a plain object placed for one frame.
class CMultiPreviewObj : public CObj {
public:
    // Pushed at the front of the preview list and placed at (x, y, z).
    CMultiPreviewObj(uint16_t graphic, int16_t atX, int16_t atY, int16_t atZ, uint16_t hue, int32_t kind);
    ~CMultiPreviewObj() override;
    // Drawn as a plain object whose tile flags are only the translucency its kind asks for.
    void Draw(const ScreenRect& clip) override;
    uint32_t GetTileFlags() const override;

    CMultiPreviewObj* previewNext = nullptr;
    CMultiPreviewObj* previewPrev = nullptr;
    int32_t kind = 0;

private:
    bool drawing_ = false;
};

namespace PreviewObjects {
ObjList<CMultiPreviewObj>& List();
}

class CMultiPreview {
public:
    // The one preview (made by the start-up, deleted at exit); null outside that span.
    static CMultiPreview* Instance();
    static void Create();
    static void Destroy();

    // Every record of the multi's data, offsets less the base point; false (and the old set
    // kept) when the multi has no data.
    bool LoadFromMulti(int32_t multiId, int32_t baseX, int32_t baseY, int32_t baseZ);
    // Five values per record {graphic, hue, x, y, z} (low 16 bits), less the base point.
    bool LoadFromList(int32_t count, const int32_t* records, int32_t baseX, int32_t baseY, int32_t baseZ);
    // The preview objects around a tile, on the tile's placement height.
    void PlaceAt(int32_t tileX, int32_t tileY);
    // Deletes every preview object.
    static void DeleteAll();
    // Frees a pending set (false); true when a set stays that is not pending; false without one.
    bool Clear();
    void SetHue(uint16_t hue);
    // Frees the set at exit.
    void Shutdown();

    bool HasSet() const { return !components_.empty(); }
    bool Pending() const { return pending_ != 0; }
    const std::vector<MultiPreviewComponent>& Components() const { return components_; }
    int32_t LastX() const { return lastX_; }
    int32_t LastY() const { return lastY_; }
    int32_t LastZ() const { return lastZ_; }
    void SetZBase(int32_t z) { zBase_ = z; }

private:
    std::vector<MultiPreviewComponent> components_;
    int32_t pending_ = 0;
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
    int32_t lastZ_ = 0;
    int32_t zBase_ = 0;
    int32_t componentZ_ = 0;
};
