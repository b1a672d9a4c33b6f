// Encoders of the graphics file formats, shared by the writers and the tests, so a test can
// build exactly the record it needs in the same format the install holds.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mkdata {

// A picture of 15-bit pixels, 0 transparent.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> px;
    Picture() = default;
    Picture(int32_t w, int32_t h) : width(w), height(h), px(static_cast<size_t>(w) * h, 0) {}
    uint16_t& at(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * width + x]; }
    uint16_t get(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Run-length item art: u32 byte length of the run data, u16 width, u16 height, row offsets,
// runs of non-zero pixels.
std::vector<uint8_t> EncodeRleArt(const Picture& pic);
// A land tile: the 1012 pixels of the 44x44 diamond read from a 44x44 square picture.
std::vector<uint8_t> EncodeLandTile(const Picture& square);
// Gump art: row offsets and {colour, length} runs; the index extra word is GumpExtra.
std::vector<uint8_t> EncodeGumpArt(const Picture& pic);
inline int32_t GumpExtra(const Picture& pic) { return (pic.width << 16) | (pic.height & 0xffff); }

// 3000 hue entries in 375 blocks.
std::vector<uint8_t> MakeHuesMul();

// 8-bit fonts.
struct FontGlyph {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t baseline = 0;
    std::vector<uint16_t> px;  // width x height
};
using Font8 = std::vector<FontGlyph>;  // 224 glyphs, codes 32..255
// One slot per element; an empty optional is an empty slot.
std::vector<uint8_t> EncodeFontsMul(const std::vector<std::optional<Font8>>& fonts);
std::vector<uint8_t> MakeFontsMul();

// Unicode fonts.
struct UniGlyph {
    int8_t xOffset = 0;
    int8_t yOffset = 0;
    int8_t width = 0;
    int8_t height = 0;
    std::vector<uint8_t> rows;  // height rows of (width + 7) / 8 bytes
};
std::vector<uint8_t> EncodeUnifont(const std::map<uint16_t, UniGlyph>& glyphs);
// Font 0, 1 or 2 of the install, made from unifont.hex; empty when the file is missing.
std::vector<uint8_t> MakeUnifont(int32_t index);

// The Unifont source: code point -> 16 rows of 16 bits (8-wide glyphs in the high byte),
// and which glyphs are 16 wide. Reads the file once.
struct HexGlyph {
    bool wide = false;
    uint16_t rows[16] = {};
};
const std::map<uint16_t, HexGlyph>& UnifontHexGlyphs();

std::vector<uint8_t> MakePaletteMul();
std::vector<uint8_t> MakeAnimInfoMul();

// Every item art and land tile of the install, by art id; every gump art by gump id.
std::map<int32_t, std::vector<uint8_t>> MakeArtRecords();
std::map<int32_t, Picture> MakeGumpPictures();
// "gump art N by A and B" for every id two makers of gump art write.
std::vector<std::string> GumpArtWrittenTwice();
// The window controls' art (frames, buttons, check boxes, scroll parts, the menu bar).
void AddControlGumpPictures(std::map<int32_t, Picture>& pictures);
// The choice windows' art: hue picker, object and string pickers, text query, popup menu.
void AddPickerGumpPictures(std::map<int32_t, Picture>& pictures);
// The test shard's server-described dialog (write_dialog_art.cpp).
void AddDialogGumpPictures(std::map<int32_t, Picture>& pictures);
// The container windows, the amount gump and the items that lie in containers.
void AddContainerGumpPictures(std::map<int32_t, Picture>& pictures);
void AddTradeGumpPictures(std::map<int32_t, Picture>& pictures);
void AddPartyGumpPictures(std::map<int32_t, Picture>& pictures);
// The chat window's and the GM tools' art (write_chat_art.cpp); it never replaces another's.
void AddChatGumpPictures(std::map<int32_t, Picture>& pictures);
void AddMessengerGumpPictures(std::map<int32_t, Picture>& pictures);
void AddMessengerButtonPictures(std::map<int32_t, Picture>& pictures);
void AddShopGumpPictures(std::map<int32_t, Picture>& pictures);
// The tooltip and item properties art (write_itemprops_art.cpp).
void AddItemPropsGumpPictures(std::map<int32_t, Picture>& pictures);
void AddContainerItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
struct ContainerItemTile {
    uint16_t graphic;
    uint32_t flags;
    uint8_t weight;
    uint8_t quality;
    uint8_t height;
    const char* name;
};
std::vector<ContainerItemTile> ContainerItemTiles();

}  // namespace mkdata
