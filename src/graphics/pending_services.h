// FIXME: what the draw lists, the frame composition, the frame driver and the display need
// from parts of the program that are not built yet. Every entry is a stand-in with the least
// body those callers need, kept in one place so each can be swapped for the real service in
// one edit; tests set the values directly. Replace each with the owner's interface once it
// lands:
//   update range, player state, below-land cut-off          -> world model / visibility
//   tile data (land texture ids, item flags), remap tables  -> TileData, ArtTable (world model)
//   RefreshItemsOfTile's graphic query, footsteps           -> CObj (world model)
//   multi-placement preview                                 -> CMultiPreview (world model)
//   BarkGump, system text, RedrawInputLine                  -> speech and chat
//   main game connection, BuildDeathStatus, SendPacket      -> network
//   animation fields, figures of mobiles and corpses, pick info of objects, corpse links,
//   effect sequences, highlight serials                     -> CObjectManager, CSequence,
//                                                               game area, GM tools
//   the player's walking offsets and frame counter          -> Movement (walk queue)
//   options (ColoredLighting, FullScreen, PageFlip, GDIFullScreen,
//   FullScreenRes, RuntimeDebugMsg), SaveConfigOptions      -> configuration (application core)
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/screen_rect.h"

class CDrawItem;
struct ObjectAnimation;
struct MobileFigure;

namespace pendingsvc {

// What picking needs of a world object that is not a mobile (CObj, world model).
struct ObjectPickInfo {
    int32_t graphic = 0;        // the object's graphic (not the draw graphic)
    int32_t artGraphic = -1;    // the image it draws (draw graphic + increment, pile art); -1: none
    uint32_t drawModeBits = 0;
    bool drawnDoubled = false;
    bool isCorpse = false;
};

struct Services {
    // ---- MapManager (the calls below go to the world model's MapManager) ----
    // Tests may put ground of their own in place of the map's corner heights of cell (x, y):
    // top (x, y), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
    std::function<void(int32_t x, int32_t y, int8_t z[4])> cornerHeights;

    // ---- world model ----
    bool havePlayer = false;
    int32_t updateRange = 18;
    bool playerDead = false;
    bool belowLandCutoff = false;
    int32_t belowLandCutoffZ = 0;
    // Land tile data: texture id of a land graphic. Unset: the graphic itself (the synthetic
    // install keeps texture ids equal to land ids).
    std::function<int32_t(int32_t landGraphic)> landTextureId;
    // ArtTable remaps of land art and of textures. Unset: unchanged.
    std::function<int32_t(int32_t graphic)> remapLandArt;
    std::function<int32_t(int32_t graphic)> remapTexture;
    // Graphic plus graphic offset of an object that is not a mobile; -1 for anything else.
    std::function<int32_t(const CDrawItem* item)> objectArtGraphic;
    // Draw a hidden foliage object translucent. Unset: the visibility code's translucent drawing.
    std::function<void(CDrawItem* item, const ScreenRect& clip)> drawTranslucent;

    // ---- options ----
    // (ColorOutOfRange is the update range's own switch, world/update_range.h.)
    bool coloredLighting = false;
    bool fullScreenOption = false;
    bool pageFlip = false;
    bool gdiFullScreen = false;
    std::string fullScreenRes = "640x480";
    bool runtimeDebugMsg = false;
    int32_t saveConfigCalls = 0;

    // ---- light passes ----
    // Unset: the light map's passes (graphics/light.h); tests may put their own in place.
    std::function<void(const ScreenRect& rect)> coloredLightPass;
    std::function<void(const ScreenRect& rect)> monochromeLightPass;

    // ---- multi-placement preview ----
    bool previewActive = false;
    std::function<void(int32_t tileX, int32_t tileY)> previewPlaceAt;
    std::function<void()> previewDeleteAll;

    // ---- gump layer (the pointer comes from the mouse manager, the world place under it
    // from its land picking) ----
    int32_t houseDesignFloor = -1;
    int32_t houseFloorPixelOffset = 0;
    // Tests may watch the gump pass here. Unset: CGumpManager::DrawAllGumps (only presenting
    // while the gump manager is not running).
    std::function<void(const ScreenRect& rect, int32_t flag)> drawAllGumps;
    // Whether the frame composes the world: on the login screens there is none to compose and
    // the gumps are drawn over the cleared back buffer. Unset: always (the renderer's tests).
    std::function<bool()> worldShown;
    // Tests may watch the re-making of the back buffer here. Unset: CGumpManager::CreateGumpDC.
    std::function<void()> createGumpDC;
    int32_t barkGumps = 0;  // "You are dead." speech gumps made
    int32_t redrawInputLineCalls = 0;
    std::string lastSystemMessage;

    // ---- network ----
    // Set by tests; the running program has its main game connection (made at start-up and
    // after every disconnect, connected or not), which counts as well.
    bool haveGameConnection = false;
    int32_t deathStatusSent = 0;

    // ---- data cache ----
    // Tests put a recorder in place of CDHDCache::AddVersionedItem (index file, data file, id,
    // extra, data, length); unset: the data cache itself.
    std::function<void(int32_t indexFile, int32_t dataFile, int32_t id, int32_t extra, const uint8_t* data,
                       int32_t length)>
        addVersionedItem;

    // ---- world objects: animations, figures and picking ----
    // The animation fields of an object (CObj). Unset: none (the object never animates).
    std::function<ObjectAnimation*(CDrawItem* object)> objectAnimation;
    // Releases the effect sequence attached to an object (CSequence).
    std::function<void(CDrawItem* object)> releaseEffectSequence;
    // Hands a dying mobile whose death action ended to its corpse link (CObjectManager).
    std::function<void(CDrawItem* object, int32_t runFlag)> handToCorpseLink;
    int32_t corpseLinkHandOvers = 0;
    // Fills the drawing description of a mobile, the player or a corpse. Unset: from the
    // world object classes (world_figures.h); tests put their own items here.
    std::function<bool(const CDrawItem* item, MobileFigure* figure)> mobileFigure;
    // Fills what picking needs of an object. Unset: from the world object classes.
    std::function<bool(const CDrawItem* item, ObjectPickInfo* info)> objectPickInfo;
    // Circle of transparency: on, and whether an object lies inside it.
    std::function<bool(const CDrawItem* item)> withinTransparencyCircle;
    bool houseDesignActive = false;
    // Highlight state the mobile drawing reads.
    bool playerWarMode = false;
    bool gameAreaModeFlag = false;
    uint32_t mouseOverMobileSerial = 0;
    uint32_t currentOpponentSerial = 0;
    uint32_t highlightedSerial = 0;
    uint32_t gmCallCustomerSerial = 0;
    std::function<bool(uint32_t serial)> inConnectionSerialSet;
    int32_t playerBody = 400;
    bool playerHidden = false;
    // Layer order B: the character-list flag bit 5, or an unciphered game server address.
    bool layerOrderBCondition = false;
    // "Missing animation!" system lines of the player.
    int32_t missingAnimationLines = 0;
    // The player's movement state of the walk queue (Movement): walking offsets, frame
    // counter, running flag and the frame within the step being animated.
    int32_t playerWalkOffsetX = 0;
    int32_t playerWalkOffsetY = 0;
    int32_t playerFrameCounter = 0;
    bool playerRunning = false;
    int32_t playerStepFrame = 0;
};

Services& Get();
void Reset();

// The calls, through the design's names; each uses the values above. The MapManager ones
// forward to the world model's MapManager (world/map_manager.h).
namespace MapManager {
int32_t GetMapCenterX();
int32_t GetMapCenterY();
int32_t GetRightWrap();
int32_t GetBottomWrap();
void GetTileCornerHeights(int32_t x, int32_t y, int8_t z[4]);
}  // namespace MapManager

bool HavePlayer();
int32_t PlayerUpdateRange();
bool IsPlayerDead();
bool BelowLandCutoffActive();
int32_t BelowLandCutoffZ();
int32_t LandTextureId(int32_t landGraphic);
int32_t RemapLandArt(int32_t graphic);
int32_t RemapTexture(int32_t graphic);
int32_t ObjectArtGraphic(const CDrawItem* item);
void DrawTranslucent(CDrawItem* item, const ScreenRect& clip);

bool ColorOutOfRange();
bool ColoredLighting();
void ColoredLightPass(const ScreenRect& rect);
void MonochromeLightPass(const ScreenRect& rect);

bool PreviewActive();
void PreviewPlaceAtMouse();
void PreviewDeleteAll();

void DrawAllGumps(const ScreenRect& rect, int32_t flag);
bool WorldShown();
void CreateGumpDC();
void CreateDeathBarkGump();
void RedrawInputLine();
void SystemMessage(const char* text);

bool HaveGameConnection();
void SendDeathStatus(int32_t value);

void AddVersionedItem(int32_t indexFile, int32_t dataFile, int32_t id, int32_t extra, const uint8_t* data,
                      int32_t length);
void SaveConfigOptions();

ObjectAnimation* ObjectAnimationOf(CDrawItem* object);
void ReleaseEffectSequence(CDrawItem* object);
void HandToCorpseLink(CDrawItem* object, int32_t runFlag);
bool GetMobileFigure(const CDrawItem* item, MobileFigure* figure);
bool GetObjectPickInfo(const CDrawItem* item, ObjectPickInfo* info);
bool WithinTransparencyCircle(const CDrawItem* item);
bool HouseDesignActive();
bool InConnectionSerialSet(uint32_t serial);
bool LayerOrderBCondition();
// The player's system line for a body without an animation record (hue 0, font 3).
void MissingAnimationLine();
// IsLayerCovered of the character windows: whether the item of `layer` is hidden by another
// worn item, from the graphics of the layer slots (-1: empty).
bool IsLayerCovered(int32_t layer, const int32_t layerGraphics[26]);

}  // namespace pendingsvc
