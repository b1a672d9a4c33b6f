// Which graphics records the synthetic install holds, so the writers, the tests and later
// writers (tile data, map, gumps) agree on numbers and names.
#pragma once
#include <cstdint>

namespace mkdata::gfx {

// File names.
inline constexpr const char* kHuesFile = "hues.mul";
inline constexpr const char* kArtIndexFile = "artidx.mul";
inline constexpr const char* kArtFile = "art.mul";
inline constexpr const char* kGumpIndexFile = "gumpidx.mul";
inline constexpr const char* kGumpFile = "gumpart.mul";
inline constexpr const char* kFontsFile = "fonts.mul";
inline constexpr const char* kUnifontFiles[3] = {"unifont.mul", "unifont1.mul", "unifont2.mul"};
inline constexpr const char* kPaletteFile = "palette.mul";
inline constexpr const char* kAnimInfoFile = "animinfo.mul";
inline constexpr const char* kTexIndexFile = "texidx.mul";
inline constexpr const char* kTexmapsFile = "texmaps.mul";

// Index sizes: art ids 0..0xffff (land 0..0x3fff, items 0x4000 + graphic), gump ids 0..0xffff.
inline constexpr uint32_t kArtIndexCount = 0x10000;
inline constexpr uint32_t kGumpIndexCount = 0x10000;
inline constexpr int32_t kItemArtBase = 0x4000;

// Land tiles (art id = tile id).
inline constexpr uint16_t kLandVoid = 0;  // also what a missing land tile draws as
inline constexpr uint16_t kLandGrass = 3;
inline constexpr uint16_t kLandDirt = 4;
inline constexpr uint16_t kLandSand = 5;
inline constexpr uint16_t kLandWater = 6;
inline constexpr uint16_t kLandStone = 7;
inline constexpr uint16_t kLandCobbles = 8;
inline constexpr uint16_t kLandFloorBoards = 9;
inline constexpr uint16_t kLandOutside = 580;  // the ground beyond the map's unwrapped strip

// Item graphics (art id = kItemArtBase + graphic).
inline constexpr uint16_t kItemStoneWallSouth = 0x0010;  // runs along x
inline constexpr uint16_t kItemStoneWallEast = 0x0011;   // runs along y
inline constexpr uint16_t kItemStoneWallCorner = 0x0012;
inline constexpr uint16_t kItemWoodWallSouth = 0x0013;
inline constexpr uint16_t kItemWoodWallEast = 0x0014;
inline constexpr uint16_t kItemTreeOak = 0x0020;
inline constexpr uint16_t kItemTreePine = 0x0021;
inline constexpr uint16_t kItemBush = 0x0022;
inline constexpr uint16_t kItemRock = 0x0023;
inline constexpr uint16_t kItemBarrel = 0x0030;
inline constexpr uint16_t kItemChest = 0x0031;
inline constexpr uint16_t kItemCoins = 0x0032;
inline constexpr uint16_t kItemSword = 0x0033;
inline constexpr uint16_t kItemBottle = 0x0034;
inline constexpr uint16_t kItemTable = 0x0035;
inline constexpr uint16_t kItemLamp = 0x0036;
// The town's buildings and decorations.
inline constexpr uint16_t kItemRoof = 0x0040;      // flat tiled roof, one tile, tiles seamlessly
inline constexpr uint16_t kItemDoorWE = 0x0041;    // closed door in a west-east wall
inline constexpr uint16_t kItemWindowNS = 0x0042;  // window in a north-south wall
inline constexpr uint16_t kItemSign = 0x0043;      // sign post
inline constexpr uint16_t kItemStairs = 0x0044;    // two steps rising to the north
inline constexpr uint16_t kItemFlowers = 0x0045;
inline constexpr uint16_t kItemFountain = 0x0048;  // animated: frames kItemFountain + 0..3
inline constexpr int kFountainFrames = 4;

// Gump art.
inline constexpr uint16_t kGumpFrameFirst = 0x0170;  // 9 pieces: top-left, top, top-right,
                                                     // left, centre, right, bottom-left,
                                                     // bottom, bottom-right
inline constexpr uint16_t kGumpPaperFirst = 0x0110;  // the same 9 pieces in parchment
inline constexpr uint16_t kGumpButtonNormal = 0x0120;
inline constexpr uint16_t kGumpButtonPressed = 0x0121;
inline constexpr uint16_t kGumpButtonOver = 0x0122;
inline constexpr uint16_t kGumpCheckOff = 0x0123;
inline constexpr uint16_t kGumpCheckOn = 0x0124;
inline constexpr uint16_t kGumpArrowUp = 0x0125;
inline constexpr uint16_t kGumpArrowDown = 0x0126;
inline constexpr uint16_t kGumpScrollThumb = 0x0127;
inline constexpr uint16_t kGumpTextField = 0x0128;
inline constexpr uint16_t kGumpLoginBackground = 0x0130;  // 640 x 480
inline constexpr uint16_t kGumpBackpack = 0x0140;         // container background
inline constexpr uint16_t kGumpPaperdoll = 0x0141;

// Gump art of the window controls, at the numbers the client's controls ask for.
// (255..257 are why the plain frame starts at 0x170 rather than at 0x100.)
inline constexpr uint16_t kGumpScrollBarUp = 250;    // 251 pressed
inline constexpr uint16_t kGumpScrollBarDown = 252;  // 253 pressed
inline constexpr uint16_t kGumpScrollBarThumb = 254;
inline constexpr uint16_t kGumpScrollBarTrackBottom = 255;  // 256 middle, 257 top
inline constexpr uint16_t kGumpBoxButtonCancel = 1150;      // 1151 hover, 1152 pressed
inline constexpr uint16_t kGumpBoxButtonOkay = 1153;        // 1154 hover, 1155 pressed
inline constexpr uint16_t kGumpListArrowUp = 2435;
inline constexpr uint16_t kGumpListArrowDown = 2437;
inline constexpr uint16_t kGumpMenuButtonNarrow = 2443;
inline constexpr uint16_t kGumpMenuButtonWide = 2445;
inline constexpr uint16_t kGumpSelectBar = 2446;
inline constexpr uint16_t kGumpBoxFrame = 2600;      // 9 pieces
inline constexpr uint16_t kGumpInnerFrame = 3500;    // 9 pieces
inline constexpr uint16_t kGumpTextBoxFrame = 3000;  // 9 pieces: the small frame of text boxes
inline constexpr uint16_t kGumpSelectArrow = 5009;
inline constexpr uint16_t kGumpMenuBarFrame = 5054;   // 9 pieces
inline constexpr uint16_t kGumpHighlightBand = 5109;  // 5110 right end
inline constexpr uint16_t kGumpBackButton = 5537;     // 5538 hover, 5539 pressed
inline constexpr uint16_t kGumpNextButton = 5540;     // 5541 hover, 5542 pressed
// The login screens.
inline constexpr uint16_t kGumpLoginEmblem = 1418;
inline constexpr uint16_t kGumpMainMenuTile = 3604;
inline constexpr uint16_t kGumpMainMenu = 5500;  // 640 x 480
inline constexpr uint16_t kGumpMainMenuTitle = 5536;
// The main menu's button row: normal, pressed, hover follow as +0, +2, +1.
inline constexpr uint16_t kGumpRowCredits = 5507;
inline constexpr uint16_t kGumpRowIntro = 5510;
inline constexpr uint16_t kGumpRowQuit = 5513;
inline constexpr uint16_t kGumpRowAccount = 5519;
inline constexpr uint16_t kGumpRowNew = 5522;
inline constexpr uint16_t kGumpRowHelp = 5525;
inline constexpr uint16_t kGumpRatingsBadge = 9013;
inline constexpr uint16_t kGumpListScrollFirst = 0x0150;  // top, three middle pieces, bottom

// Fonts: fonts.mul holds this many 8-bit fonts (0..kFontCount-1), all slots after empty.
inline constexpr int32_t kFontCount = 10;

// unifont.hex of the installed Unifont package: the source of every glyph.
inline constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";

}  // namespace mkdata::gfx
