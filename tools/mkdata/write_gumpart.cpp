// Gump art: window frames, buttons, check boxes, scroll parts and backgrounds, made
// procedurally, with the gump index (extra word: width << 16 | height).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mkdata/button_labels.h"
#include "mkdata/board_art.h"
#include "mkdata/book_art.h"
#include "mkdata/creation_data.h"
#include "mkdata/credits_data.h"
#include "mkdata/effect_art.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/help_data.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/options_data.h"
#include "mkdata/paperdoll_art.h"
#include "mkdata/skill_data.h"
#include "mkdata/window_art.h"
#include "mkdata/spellbook_art.h"
#include "mkdata/house_design_data.h"

namespace mkdata {

namespace {

uint16_t Rgb(int r, int g, int b) {
    // Clamping lets callers pass brightened or negative channels without one spilling into the
    // next.
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    // 0 is the transparent pixel, so pure black is stored as 1, the darkest blue.
    return p ? p : 1;
}

// Hashes the position and seed into a value from 0 up to but not including 1. There is no stored
// state, so the same arguments give the same grain on every run; the unsigned arithmetic wraps by
// design.
double Noise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65536.0;
}

struct Palette3 {
    int r, g, b;
    // A factor above 1 is allowed, since Rgb clamps: 28 at 1.25 gives 35 and is stored as 31.
    uint16_t At(double f) const {
        return Rgb(static_cast<int>(r * f), static_cast<int>(g * f), static_cast<int>(b * f));
    }
};

// A textured surface, optionally with a raised (or sunken) bevel on the given sides.
Picture Surface(int w, int h, Palette3 c, int seed, bool top, bool left, bool bottom, bool right, bool sunken = false,
                int bevel = 3) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Halving the coordinates makes grain of 2 by 2 pixels, with brightness between 0.85
            // and 1.
            double f = 0.85 + 0.15 * Noise(x / 2, y / 2, seed);
            bool lit = (top && y < bevel) || (left && x < bevel);
            bool dark = (bottom && y >= h - bevel) || (right && x >= w - bevel);
            // A sunken surface is the raised one with its light and shadow exchanged, so the side
            // flags keep their meaning.
            if (sunken) std::swap(lit, dark);
            if (lit) f = 1.25;
            // Tested after lit, so a corner pixel that belongs to both a lit and a dark side comes
            // out dark.
            if (dark) f = 0.5;
            p.at(x, y) = c.At(f);
        }
    return p;
}

// Fills nine consecutive ids, row by row from the top left corner to the bottom right. Each piece
// is bevelled only on its outer sides, so no edge shows where pieces meet. The middle piece is a
// quarter darker and takes another seed.
void NinePieces(std::map<int32_t, Picture>& out, int first, Palette3 c, int seed) {
    const int e = 20, m = 40;
    out[first + 0] = Surface(e, e, c, seed, true, true, false, false);
    out[first + 1] = Surface(m, e, c, seed, true, false, false, false);
    out[first + 2] = Surface(e, e, c, seed, true, false, false, true);
    out[first + 3] = Surface(e, m, c, seed, false, true, false, false);
    out[first + 4] =
        Surface(m, m, Palette3{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4}, seed + 1, false, false, false, false);
    out[first + 5] = Surface(e, m, c, seed, false, false, false, true);
    out[first + 6] = Surface(e, e, c, seed, false, true, true, false);
    out[first + 7] = Surface(m, e, c, seed, false, false, true, false);
    out[first + 8] = Surface(e, e, c, seed, false, false, true, true);
}

Picture Check(bool on) {
    Picture p = Surface(19, 19, Palette3{22, 20, 16}, 5, true, true, true, true, true, 2);
    if (on)
        for (int i = 0; i < 11; ++i) {
            // The tick goes down from (4, 9) to (8, 13) and then up to (14, 7). The second pixel,
            // one row above, thickens the stroke.
            int x = 4 + i, y = i < 4 ? 9 + i : 13 - (i - 4) * 8 / 7;
            p.at(x, y) = Rgb(3, 12, 3);
            p.at(x, y - 1) = Rgb(3, 14, 3);
        }
    return p;
}

Picture Arrow(bool up) {
    Picture p(16, 16);
    for (int y = 3; y < 13; ++y) {
        int row = up ? y - 3 : 12 - y;
        // Widens from 2 pixels at the tip to 16 at the base: row 9 gives half = 7, which spans x =
        // 0..15, the full width of the picture. A taller arrow would need a wider canvas.
        int half = row * 7 / 9;
        for (int x = 8 - half - 1; x <= 8 + half; ++x) p.at(x, y) = Rgb(24, 22, 14);
    }
    return p;
}

Picture LoginBackground() {
    Picture p(640, 480);
    for (int y = 0; y < 480; ++y) {
        // Brightens from 6 at the top to 17 at the bottom.
        int sky = 6 + y * 12 / 480;
        for (int x = 0; x < 640; ++x) p.at(x, y) = Rgb(sky / 2, sky / 2 + 2, sky + 6);
    }
    // Two mountain ranges.
    for (int x = 0; x < 640; ++x) {
        int far = 300 - static_cast<int>(60 * std::fabs(std::sin(x * 0.011)) + 25 * std::sin(x * 0.037));
        int near = 360 - static_cast<int>(45 * std::fabs(std::sin(x * 0.007 + 1)) + 15 * std::sin(x * 0.05));
        // Both ranges are filled down to the bottom edge, and the near one is painted second so
        // that it covers the far one.
        for (int y = far; y < 480; ++y) p.at(x, y) = Rgb(7, 8, 12);
        for (int y = near; y < 480; ++y) p.at(x, y) = Rgb(4, 6, 6);
    }
    return p;
}

Picture Backpack() {
    Picture p = Surface(230, 200, Palette3{17, 11, 5}, 9, true, true, true, true, false, 4);
    // The stitches run 8 pixels inside each edge of the 230 by 200 surface, so 191 and 221 have to
    // change with its size.
    for (int x = 8; x < 222; x += 4) p.at(x, 8) = p.at(x, 191) = Rgb(25, 21, 12);  // stitches
    for (int y = 8; y < 192; y += 4) p.at(8, y) = p.at(221, y) = Rgb(25, 21, 12);
    return p;
}

Picture Paperdoll() {
    Picture p = Surface(260, 240, Palette3{28, 25, 18}, 10, true, true, true, true, false, 3);
    // A figure outline to show where the worn items go.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 260; ++x) {
            // The body is centred on x = 90, not on the middle of the picture: a head of radius
            // 16, a torso 55 pixels wide, and two legs centred 12 pixels to either side.
            double dx = x - 90, head = std::hypot(dx, y - 45.0);
            bool figure = head < 16 || (y > 60 && y < 150 && std::fabs(dx) < 28) ||
                          (y >= 150 && y < 225 && std::fabs(std::fabs(dx) - 12) < 9);
            if (figure) p.at(x, y) = Rgb(20, 17, 12);
        }
    return p;
}

}  // namespace

// Encodes each row as pairs of colour and run length, placed after a table with one offset per
// row. Transparent pixels are stored as runs too, so the lengths of a row add up to the picture's
// width. The width itself is not stored here.
std::vector<uint8_t> EncodeGumpArt(const Picture& pic) {
    std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        auto& r = rows[static_cast<size_t>(y)];
        int x = 0;
        while (x < pic.width) {
            uint16_t c = pic.get(x, y);
            // Runs stop at the row's end and at 0x7fff pixels; a longer stretch of one colour
            // continues in another pair.
            int start = x;
            while (x < pic.width && pic.get(x, y) == c && x - start < 0x7fff) ++x;
            r.push_back(c);
            r.push_back(static_cast<uint16_t>(x - start));
        }
    }
    std::vector<uint8_t> out;
    // Offsets count 4-byte words, the size of both a table entry and a run pair. With two rows,
    // the first holding three runs, the table reads 2 and 5.
    uint32_t word = static_cast<uint32_t>(pic.height);  // runs start after the offset table
    for (auto& r : rows) {
        PutU32(out, word);
        word += static_cast<uint32_t>(r.size() / 2);
    }
    for (auto& r : rows)
        for (uint16_t v : r) PutU16(out, v);
    return out;
}

namespace {

// Ids assigned twice within one maker overwrite each other unnoticed, because Catalogue compares
// makers only after each has finished. The two nine-piece sets take nine ids each from their
// first.
void AddBaseGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace gfx;
    NinePieces(g, kGumpFrameFirst, Palette3{14, 14, 17}, 1);
    NinePieces(g, kGumpPaperFirst, Palette3{29, 26, 19}, 2);
    // The three button faces share a size and a seed, so the grain stays put when the state
    // changes and only colour and bevel differ.
    g[kGumpButtonNormal] = Surface(64, 24, Palette3{12, 14, 20}, 3, true, true, true, true);
    g[kGumpButtonPressed] = Surface(64, 24, Palette3{9, 10, 15}, 3, true, true, true, true, true);
    g[kGumpButtonOver] = Surface(64, 24, Palette3{16, 18, 25}, 3, true, true, true, true);
    g[kGumpCheckOff] = Check(false);
    g[kGumpCheckOn] = Check(true);
    g[kGumpArrowUp] = Arrow(true);
    g[kGumpArrowDown] = Arrow(false);
    g[kGumpScrollThumb] = Surface(16, 24, Palette3{20, 18, 12}, 4, true, true, true, true, false, 2);
    g[kGumpTextField] = Surface(200, 24, Palette3{6, 6, 8}, 6, true, true, true, true, true, 2);
    g[kGumpLoginBackground] = LoginBackground();
    g[kGumpBackpack] = Backpack();
    g[kGumpPaperdoll] = Paperdoll();
}

// The name serves only to identify a maker in the report of a clash.
struct GumpMaker {
    const char* name;
    void (*add)(std::map<int32_t, Picture>&);
};

// Every maker of gump art, each with ids of its own: a gump id is one picture, and two makers
// writing one id would leave the install with whichever happened to run first.
constexpr GumpMaker kGumpMakers[] = {
    {"window frames and buttons", &AddBaseGumpPictures},
    {"controls", &AddControlGumpPictures},
    {"paperdoll", &AddPaperdollGumpPictures},
    {"pickers", &AddPickerGumpPictures},
    {"dialog", &AddDialogGumpPictures},
    {"effects", &fx::AddEffectGumpPictures},
    {"containers", &AddContainerGumpPictures},
    {"trade", &AddTradeGumpPictures},
    {"party", &AddPartyGumpPictures},
    {"board", &AddBoardGumpPictures},
    {"house design", &house::AddHouseGumpPictures},
    {"books", &AddBookGumpPictures},
    {"help", &AddHelpGumpPictures},
    {"skills", &AddSkillGumpPictures},
    {"spellbook", &spellbook::AddSpellbookGumpPictures},
    {"shop", &AddShopGumpPictures},
    {"windows", &AddWindowGumpPictures},
    {"item properties", &AddItemPropsGumpPictures},
    {"creation", &AddCreationGumpPictures},
    {"credits", &AddCreditsGumpPictures},
    {"chat", &AddChatGumpPictures},
    {"messenger", &AddMessengerGumpPictures},
    {"messenger buttons", &AddMessengerButtonPictures},
    {"options", &AddOptionsGumpPictures},
};

// Runs the makers in table order and merges their pictures. On a clash the earlier maker's picture
// stays, and a line naming both makers is added if the caller passed a list.
std::map<int32_t, Picture> Catalogue(std::vector<std::string>* writtenTwice) {
    std::map<int32_t, Picture> g;
    std::map<int32_t, const char*> maker;
    for (const GumpMaker& m : kGumpMakers) {
        // Each maker draws into an empty map of its own; in a shared one a second picture would
        // replace the first before the clash could be seen.
        std::map<int32_t, Picture> own;
        m.add(own);
        for (auto& [id, pic] : own) {
            // When the id is already taken, emplace changes nothing and returns the existing
            // entry, so at->second names the maker that came first.
            auto [at, added] = maker.emplace(id, m.name);
            if (!added) {
                if (writtenTwice != nullptr)
                    writtenTwice->push_back("gump art " + std::to_string(id) + " by " + at->second + " and " + m.name);
                continue;
            }
            g.emplace(id, std::move(pic));
        }
    }
    // Last: the words go over the faces the makers above drew.
    AddButtonLabels(g);
    return g;
}

}  // namespace

// Drops clashing pictures silently; WriteGumpArt looks for clashes before it calls this.
std::map<int32_t, Picture> MakeGumpPictures() { return Catalogue(nullptr); }

// Draws the whole catalogue just to collect the clashes, and an empty result means there are none.
std::vector<std::string> GumpArtWrittenTwice() {
    std::vector<std::string> twice;
    Catalogue(&twice);
    return twice;
}

bool WriteGumpArt(const std::string& folder) {
    // Checked before anything is written, so a clash leaves the gump files untouched. Every clash
    // is printed, not just the first. The price is that all the art is drawn twice.
    const std::vector<std::string> twice = GumpArtWrittenTwice();
    for (const std::string& t : twice) std::fprintf(stderr, "mkdata: %s\n", t.c_str());
    if (!twice.empty()) return false;
    IdxMulWriter w(gfx::kGumpIndexCount);
    // The id is the index slot, so ids must not be negative. The extra word carries the picture's
    // size, which the encoded runs alone do not give.
    for (const auto& [id, pic] : MakeGumpPictures())
        w.set(static_cast<uint32_t>(id), EncodeGumpArt(pic), GumpExtra(pic));
    return w.write(folder + "/" + gfx::kGumpIndexFile, folder + "/" + gfx::kGumpFile);
}

}  // namespace mkdata
