// The art of the container windows and of the items that lie in them: the backpack, chest and
// default window backgrounds, the amount gump with its OK button and slider, and the backpack,
// chest, coin and shirt item art with their tile data.
#include <algorithm>
#include <cmath>

#include "mkdata/container_art_ids.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// A textured panel with a dark rim.
Picture Panel(int w, int h, int r, int g, int b, int seed) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool rim = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            p.at(x, y) = rim ? Shade(r, g, b, 0.45) : Shade(r, g, b, 0.8 + 0.2 * Noise(x / 2, y / 2, seed));
        }
    return p;
}

// A leather bag seen from above: rounded body, flap and buckle.
Picture BackpackWindow() {
    Picture p(230, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 230; ++x) {
            const double dx = (x - 115) / 115.0, dy = (y - 104) / 96.0;
            if (dx * dx + dy * dy > 1.0 && y > 40) continue;
            p.at(x, y) = Shade(19, 12, 6, 0.75 + 0.2 * Noise(x / 3, y / 3, 31));
        }
    Fill(p, 20, 0, 210, 44, Shade(22, 14, 7, 0.9));   // flap
    Fill(p, 105, 30, 125, 52, Rgb(27, 23, 8));        // buckle
    Fill(p, 44, 65, 186, 159, Shade(11, 7, 4, 1.0));  // the inside
    Fill(p, 103, 161, 124, 181, Rgb(25, 21, 12));     // the minimise tab
    return p;
}

Picture BackpackMinimized() {
    Picture p = Panel(44, 44, 19, 12, 6, 32);
    Fill(p, 18, 6, 26, 14, Rgb(27, 23, 8));
    return p;
}

// An open chest: lid behind, the box's inside where the items lie.
Picture ChestWindow() {
    Picture p = Panel(180, 190, 20, 12, 5, 33);
    Fill(p, 8, 8, 172, 90, Shade(17, 10, 4, 1.0));  // the lid's inside
    for (int x = 8; x < 172; x += 20) Fill(p, x, 8, x + 2, 90, Shade(12, 7, 3, 1.0));
    Fill(p, 14, 100, 166, 182, Shade(9, 5, 2, 1.0));  // the box's inside
    Fill(p, 0, 94, 180, 98, Rgb(25, 21, 6));          // brass band
    return p;
}

Picture DefaultWindow() {
    Picture p = Panel(150, 210, 16, 14, 10, 34);
    Fill(p, 18, 83, 126, 198, Shade(8, 7, 5, 1.0));
    return p;
}

Picture Decoration(int frame) {
    Picture p(24, 16);
    Fill(p, 0, 0, 24, 16, frame ? Rgb(26, 24, 10) : Rgb(12, 11, 5));
    return p;
}

// Wide enough for the OK button at (102, 37), which is as large as the yes/no box's buttons: its
// hover look is also theirs.
Picture AmountBackground() {
    Picture p = Panel(168, 66, 24, 21, 14, 35);
    Fill(p, 26, 18, 140, 24, Shade(10, 9, 6, 1.0));   // the slider's track
    Fill(p, 26, 40, 96, 58, Shade(28, 26, 20, 1.0));  // the field the amount shows in
    return p;
}

// The yes/no box's OK face (write_chat_art.cpp) in a lighter or darker tone: its hover look is
// this one's. Its word is written over it with the other labelled buttons
// (write_button_labels.cpp).
Picture OkButton(int tone) {
    Picture p(64, 24);
    Fill(p, 0, 0, p.width, p.height, Rgb(6, 5, 3));
    Fill(p, 2, 2, p.width - 2, p.height - 2, Rgb(5 + tone, 14 + tone, 5 + tone));
    return p;
}

Picture Thumb(bool pressed) { return Panel(12, 14, pressed ? 28 : 22, pressed ? 24 : 18, 8, 37); }

// Item art.
Picture BackpackItem() {
    Picture p(26, 28);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 26; ++x) {
            const double dx = (x - 13) / 13.0, dy = (y - 15) / 13.0;
            if (dx * dx + dy * dy <= 1.0) p.at(x, y) = Shade(19, 12, 6, 0.7 + 0.3 * Noise(x, y, 38));
        }
    Fill(p, 11, 2, 15, 6, Rgb(27, 23, 8));
    return p;
}

Picture ChestItem() {
    Picture p(40, 30);
    Fill(p, 0, 10, 40, 30, Shade(18, 10, 4, 0.85));
    Fill(p, 0, 0, 40, 10, Shade(21, 12, 5, 1.0));
    Fill(p, 0, 9, 40, 12, Rgb(25, 21, 6));
    Fill(p, 18, 12, 23, 18, Rgb(27, 23, 7));
    return p;
}

void Coin(Picture& p, int cx, int cy) {
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy > 9) continue;
            p.at(x, y) = Shade(30, 24, 4, 0.8 + 0.25 * (-(dx + dy) / 6.0));
        }
}

Picture Coins(int count) {
    Picture p(8 + 4 * (count - 1), 8 + (count > 3 ? 4 : 0));
    for (int i = 0; i < count; ++i) Coin(p, 4 + 4 * i, count > 3 && i % 2 ? 4 : p.height - 4);
    return p;
}

Picture ShirtItem() {
    Picture p(26, 24);
    Fill(p, 5, 4, 21, 24, Shade(8, 12, 24, 0.95));
    Fill(p, 0, 4, 26, 10, Shade(8, 12, 24, 0.85));
    Fill(p, 10, 4, 16, 7, 0);
    return p;
}

}  // namespace

void AddContainerGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace container;
    g[kGumpDefaultKind] = DefaultWindow();
    g[kGumpDecoration] = Decoration(0);
    g[kGumpDecoration + 1] = Decoration(1);
    g[kGumpBackpackKind] = BackpackWindow();
    g[kGumpBackpackMinimized] = BackpackMinimized();
    g[kGumpChestKind] = ChestWindow();
    g[kGumpAmount] = AmountBackground();
    g[kGumpAmountOk] = OkButton(0);
    g[kGumpAmountOkPressed] = OkButton(-4);
    g[kGumpAmountOkHover] = OkButton(4);
    g[kGumpAmountThumb] = Thumb(false);
    g[kGumpAmountThumbPressed] = Thumb(true);
}

void AddContainerItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    using namespace container;
    constexpr int32_t kItemArtBase = 0x4000;
    art[kItemArtBase + kItemBackpack] = EncodeRleArt(BackpackItem());
    art[kItemArtBase + kItemWoodenChest] = EncodeRleArt(ChestItem());
    art[kItemArtBase + kItemGoldCoin] = EncodeRleArt(Coins(1));
    art[kItemArtBase + kItemGoldCoin + 1] = EncodeRleArt(Coins(3));
    art[kItemArtBase + kItemGoldCoin + 2] = EncodeRleArt(Coins(6));
    art[kItemArtBase + kItemShirt] = EncodeRleArt(ShirtItem());
}

std::vector<ContainerItemTile> ContainerItemTiles() {
    using namespace container;
    constexpr uint32_t kSurface = 0x200, kStackable = 0x800, kArticleA = 0x4000, kContainer = 0x200000;
    return {
        {kItemBackpack, kContainer | kArticleA, 3, 0, 4, "backpack"},
        {kItemWoodenChest, kContainer | kSurface | kArticleA, 25, 0, 4, "wooden chest"},
        {kItemGoldCoin, kStackable, 0, 0, 1, "gold coin%s%"},
        {kItemGoldCoin + 1, kStackable, 0, 0, 1, "gold coin%s%"},
        {kItemGoldCoin + 2, kStackable, 0, 0, 1, "gold coin%s%"},
    };
}

}  // namespace mkdata
