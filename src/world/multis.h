// Multis: structures (houses, boats) that the server sends as one object and that the
// client draws as many. The multi object owns a component list with one plain CObj per
// part and its offset from the multi's point. The parts come from the install's multi data
// by multi id, or, for customised houses, from the component lists kept in the multi cache
// (world/multi_cache.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CObj;
class CDynamicObj;
class CHouseDesignGrid;

// One record of the multi data (12 bytes on disk, little-endian there, big-endian when a
// server sends it). The first record describes the multi object itself.
struct MultiComponent {
    uint16_t graphic = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint32_t flags = 0;
};
inline constexpr int32_t kMultiRecordSize = 12;

// One part as the multi cache and the server's house messages keep it.
struct MultiCacheComponent {
    uint16_t graphic = 0;
    uint16_t hue = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    bool operator==(const MultiCacheComponent&) const = default;
};

class CMultiCompList {
public:
    struct Node {
        CObj* part = nullptr;  // owned unless the list keeps its components
        int16_t x = 0;
        int16_t y = 0;
        int16_t z = 0;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    explicit CMultiCompList(CDynamicObj* owner, int32_t multiId);
    ~CMultiCompList();
    CMultiCompList(const CMultiCompList&) = delete;
    CMultiCompList& operator=(const CMultiCompList&) = delete;

    // Releases every part (unless kept), frees the nodes; placed 0, multi id -1.
    void Clear();
    // Set when something else releases the parts (the world clear): Clear then only frees
    // the nodes.
    void SetKeepComponents(int32_t keep) { keepComponents = keep; }
    // Every part into the world at the point plus its offset; placed 1.
    void Place(int16_t atX, int16_t atY, int16_t atZ);
    // First node at the offsets whose part has the graphic, or null.
    Node* Find(int16_t offX, int16_t offY, int16_t offZ, uint16_t graphic) const;
    // Drops the first node at the offsets whose part has the graphic and hue; false when none.
    bool RemoveComponent(const MultiCacheComponent& component);
    // Drops every node at the offsets.
    void RemoveAt(int16_t offX, int16_t offY, int16_t offZ);
    // Clears the grid's pieces, then enters every part with its offsets and graphic.
    void CopyToDesignGrid(CHouseDesignGrid& grid) const;
    // A new node at the tail.
    void Append(CObj* part, int16_t offX, int16_t offY, int16_t offZ);
    int32_t Count() const;

    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t multiId = -1;
    int32_t keepComponents = 0;
    int32_t extent = 0;  // largest Chebyshev distance of a part from the multi's point
    int32_t placed = 0;  // 1 once the parts stand in the world
    CDynamicObj* owner = nullptr;

private:
    void Unlink(Node* node);
};

namespace MzoroVanager {

// Start-up report only.
void startup();
// The multi data item of the id: its raw records and record count; false without an item.
bool GetComponentCount(int32_t multiId, const uint8_t** records, int32_t* count);
// Record i of raw multi data (little-endian).
MultiComponent ReadRecord(const uint8_t* records, int32_t index);
// Builds the object's component list from the multi data; false when the id has no data
// (the object keeps what it had).
bool LoadMultiData(int32_t multiId, CDynamicObj* object);
// Builds the list from cached components (the first is the multi object itself), then
// places the object and its parts at the object's own point.
bool SetComponentsFromList(CDynamicObj* object, int32_t count, const MultiCacheComponent* components);
// One record: the first sets the multi object's own look; later ones with flags exactly 1
// become parts.
void AddComponent(CDynamicObj* object, int16_t offX, int16_t offY, int16_t offZ, uint16_t graphic, int32_t* extent,
                  bool first, uint32_t flags, uint16_t hue);
// The object manager's server update of a multi.
void UpdateMultiObject(CDynamicObj* object, int16_t atX, int16_t atY, int16_t atZ, int32_t multiId);
// A copy of `length` bytes of server-sent multi records with every field turned from
// big-endian into the host's little-endian form; a tail shorter than a record is copied as
// it is.
std::vector<uint8_t> ConvertMultiRecords(const uint8_t* data, size_t length);
// The world clear: every multi's list stops owning its parts (the clear releases the placed
// ones) ...
void KeepAllComponents();
// ... and afterwards the parts that stood nowhere are released as well.
void ReleaseStrayComponents();

}  // namespace MzoroVanager
