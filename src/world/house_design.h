// The client's side of house customisation: which house is being designed, the piece lists,
// the validation grid, the current tool and piece, the floor views, the components the tools
// mark, the floor markers of the upper floors and the component counts. The server opens and
// closes the design (0xBF 0x20) and sends the full design (0xD8); every edit goes to it as a
// 0xD7 command and is shown locally at once.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/house_catalogue.h"
#include "world/house_design_grid.h"

class CDrawItem;
class CDynamicObj;
class CObj;
class HousePreviewComponent;

// The tools of the design; -1 while no tool bar is open.
enum HouseDesignTool : int32_t {
    kHouseToolNone = -1,
    kHouseToolPlace = 0,
    kHouseToolErase = 1,
    kHouseToolWall = 2,
    kHouseToolStairs = 3,
    kHouseToolStairPiece = 4,
    kHouseToolPick = 5,
    kHouseToolIdle = 6,
};

// How a floor's flat and tall pieces are drawn, 0..6.
enum FloorViewMode : int32_t { kFloorViewNormal = 0, kFloorViewCount = 7 };

struct FoundationBounds {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int32_t Width() const { return maxX - minX + 1; }
    int32_t Depth() const { return maxY - minY; }
};

// The design's 0xD7 command words.
namespace HouseCommand {
constexpr uint16_t kBackup = 2, kRestore = 3, kCommit = 4, kErase = 5, kPlace = 6, kExit = 12, kStairs = 13,
                   kSynch = 14, kDesignReceived = 15, kClear = 16, kSelectFloor = 18, kRevert = 26;
}

// Mark hues.
namespace HouseMarkHue {
constexpr uint16_t kReplaced = 52, kDisplaced = 38, kIllegal = 43;
}

struct HouseCatalogueHit {
    bool found = false;
    int32_t category = 0;
    int32_t group = 0;
    int32_t page = 0;
    bool alternate = false;
};

class HouseDesign {
public:
    // ---- life ----
    static void Begin(uint32_t serial);
    static void End();
    static void ExitDesign();
    // Forgets every piece of design state (tests; the world's teardown).
    static void Reset();

    // ---- state ----
    static bool IsActive();
    static uint32_t HouseSerial();
    // The designed house's object is gone: only the serial is forgotten.
    static void ForgetHouse();
    // A tool bar opened over a house without the server naming it takes that house.
    static void AdoptHouse(uint32_t serial);
    static CDynamicObj* House();
    static int32_t GetTool();
    static void SetTool(int32_t tool);
    static int32_t GetSelected();
    static void SetSelected(int32_t piece);
    static CHouseDesignGrid* Grid();

    // ---- tools ----
    static void ArmPlaceTool();
    static void ArmEraseTool();
    static void ArmPickTool();
    static void ArmStairsTool();
    static void Disarm();
    static void ClearMarks();
    static const std::vector<HouseComponentPlacement>& Marks();

    // ---- components (offsets from the house) ----
    static void AddComponent(uint32_t serial, const HouseComponentPlacement& placed);
    static void RemoveComponent(uint32_t serial, const HouseComponentPlacement& placed);
    static void CountComponents();
    static bool CountsChanged();
    static int32_t ComponentCount();
    static int32_t DoorCount();

    // ---- floor markers ----
    static void BuildFloorMarkers();
    static void CreateFloorMarker(int32_t x, int32_t y, int32_t z);
    static void RemoveFloorMarkersAt(int32_t x, int32_t y, int32_t z);
    static void UpdateFloorMarkers();
    static const std::vector<HousePreviewComponent*>& FloorMarkers();
    // A marker's destructor: it leaves the list (the world may release it).
    static void ForgetMarker(HousePreviewComponent* marker);

    // ---- floors and views ----
    static int32_t GetCurrentFloor();
    static void GetFloorZRange(int32_t floor, int32_t* low, int32_t* high);
    static int32_t GetFloorBaseZ(int32_t floor);
    static int32_t FoundationZ();
    static int32_t GetFloorCount();
    static int32_t GetFloorPixelOffset();
    static void SetFloorView(int32_t floor, int32_t mode, bool all);
    static void CycleFloorView(int32_t floor);
    static void ApplyFloorViews();
    static void ResetFloorViews();
    static void SelectFloor(int32_t floor);
    static int32_t GetFloorView(int32_t floor);

    // ---- bounds and limits ----
    static bool GetFoundationBounds(FoundationBounds* out);
    static bool FoundationBoundsOf(const CDynamicObj* house, FoundationBounds* out);
    static int32_t FloorCountFor(const FoundationBounds& b);
    static int32_t MaxComponentsFor(const FoundationBounds& b);
    static int32_t GetMaxComponents();
    static int32_t GetMaxDoors();
    static int32_t GetCost();
    static CDynamicObj* FindHouseAt(int32_t x, int32_t y);

    // ---- drawing ----
    static int32_t GetComponentHue(const CObj* object);

    // ---- commands ----
    static void Backup();
    static void Restore();
    static void Synch();
    static void Clear();
    static bool Commit();
    static void Revert();

    // ---- messages of the server ----
    // 0xBF 0x20 (types 1, 2, 4 and 5; others are not the design's).
    static void OnCustomizeMessage(uint32_t serial, int32_t type, uint16_t graphic, int16_t x, int16_t y, int16_t z);
    // 0xBF 0x1D after the world model took it.
    static void OnRevision(uint32_t serial);
    // 0xD8 after the house's components were replaced.
    static void OnFullDesign(uint32_t serial);
    // After every confirmed step of the player.
    static void OnPlayerStep();

    // ---- piece lists ----
    static const HouseComponentCatalogue& Catalogue(HouseCategory category);
    static void ReloadCatalogues();
    static int32_t GetPageGraphics(int32_t page, int32_t category, int32_t* out);
    static int32_t CountPages(int32_t category);
    static int32_t GetWallSlots(int32_t group, int32_t page, bool alternate, int32_t* out);
    static int32_t CountWallPages(int32_t group);
    static int32_t GetMiscSlots(int32_t group, int32_t page, int32_t* out);
    static int32_t CountMiscPages(int32_t group);
    static int32_t GetStairsSlots(int32_t page, int32_t* out, int32_t variant);
    static int32_t GetStairsMultiId(int32_t slot, int32_t page);
    static int32_t CountStairsPages();
    static HouseCatalogueHit FindInCatalogues(int32_t graphic);
    static bool IsDoorOrTeleporter(int32_t graphic);
    static int32_t StairDirection(int32_t graphic);
    static bool IsStairsGraphic(int32_t graphic);

    // ---- the tools' work (house_design_tools.cpp) ----
    static void TrackMouse(int32_t force);
    static void OnTargetClick(CDrawItem* clicked);
    // The game area is targeting for the design and the tool places pieces (place, wall, single
    // stairs piece): such a tool acts on the press and on every drag, so floors and walls are
    // painted by dragging.
    static bool ToolActsOnPress();
    static bool CanPlaceAt(int32_t x, int32_t y);
    static bool HasComponentInBox(bool tall, bool flat, bool stairs, int32_t x0, int32_t y0, int32_t z0, int32_t x1,
                                  int32_t y1, int32_t z1);
    static void PlaceSelected(CDynamicObj* house);
    static void PlaceLocal(CDynamicObj* house, int32_t x, int32_t y, int32_t z, uint16_t graphic, uint16_t hue,
                           int32_t extent);
    static void PlaceStairs(CDynamicObj* house);
    static void EraseComponent(CDynamicObj* house, CDrawItem* clicked);
    static void RemoveStairsRun(const HouseComponentPlacement& record);
    static void RemoveTallAt(int32_t offX, int32_t offY, bool allKinds);
    static CObj* FindHouseComponent(int32_t x, int32_t y, int32_t z, bool tall);
    // The tile under a game-area point during design (the floor's pixel offset added).
    static bool TileUnderPoint(int32_t px, int32_t py, int32_t* tx, int32_t* ty);
    // The mouse position in game-area coordinates.
    static void MousePoint(int32_t* px, int32_t* py);

    // Sends a 0xD7 design command from the player.
    static void SendCommand(uint16_t command, std::initializer_list<int32_t> values);
};

// Tile-data height below 2.
bool IsFlatHousePiece(uint16_t graphic);
