// "anim.idx" / "anim.mul": simple figures drawn procedurally for a few bodies (a human in
// both sexes, a ridden animal, a creature) and some equipment, for the actions and the five
// stored directions the drawing code uses. Each figure shows its facing (eyes, nose, head
// position) and its action (leg stride, raised arms, a seated rider, a fall), so a picture
// of the world tells directions and actions apart. Human and equipment frames share one pose,
// so the clothes sit on the body in every frame.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata::anim {

namespace {

// ---- palette ----
// 1..31 greys (r = g = b), so hues apply in full and partial hues too; the colours after
// them are not grey and keep their colour under a partial hue.
constexpr uint8_t kEye = 40;
constexpr uint8_t kGold = 41;
constexpr uint8_t kHorse = 42;
constexpr uint8_t kHorseDark = 43;
constexpr uint8_t kSlime = 44;
constexpr uint8_t kSlimeEye = 45;

uint16_t Rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 10) | (g << 5) | b); }

std::vector<uint16_t> Palette() {
    std::vector<uint16_t> p(256, Rgb(31, 0, 31));
    for (int i = 1; i < 32; ++i) p[i] = Rgb(i, i, i);
    p[0] = Rgb(1, 1, 1);
    p[kEye] = Rgb(2, 4, 20);
    p[kGold] = Rgb(28, 22, 4);
    p[kHorse] = Rgb(18, 10, 4);
    p[kHorseDark] = Rgb(8, 4, 2);
    p[kSlime] = Rgb(4, 20, 6);
    p[kSlimeEye] = Rgb(28, 2, 2);
    return p;
}

// ---- canvas ----
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    }
    uint8_t At(int x, int y) const { return px[size_t(y) * w + x]; }
    void Rect(int x0, int y0, int x1, int y1, uint8_t c) {  // inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void Disc(double cx, double cy, double r, uint8_t c) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, c);
    }
    void Ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                double u = (x - cx) / rx, v = (y - cy) / ry;
                if (u * u + v * v <= 1.0) Set(x, y, c);
            }
    }
    void Line(double x0, double y0, double x1, double y1, int thick, uint8_t c) {
        int steps = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            double t = double(i) / steps;
            int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
            for (int d = 0; d < thick; ++d) Set(x + d - thick / 2, y, c);
        }
    }
};

// Frame bytes: header, then the non-empty pixels of every row as runs, then the end word.
// The anchor is column cx of the canvas and lies cy rows below the canvas's bottom row
// (cy < 0: above it).
std::vector<uint8_t> EncodeFrame(const Canvas& c, int cx, int cy) {
    std::vector<uint8_t> out;
    PutU16(out, static_cast<uint16_t>(cx));
    PutU16(out, static_cast<uint16_t>(cy));
    PutU16(out, static_cast<uint16_t>(c.w));
    PutU16(out, static_cast<uint16_t>(c.h));
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w;) {
            if (!c.At(x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < c.w && c.At(x, y)) ++x;
            const int row = y - c.h - cy, col = start - cx, len = x - start;
            PutU32(out, (uint32_t(len) & 0xFFF) | ((uint32_t(row) & 0x3FF) << 12) | ((uint32_t(col) & 0x3FF) << 22));
            for (int i = start; i < x; ++i) PutU8(out, c.At(i, y));
        }
    }
    PutU32(out, 0x7FFF7FFF);
    return out;
}

// Screen direction a stored direction index faces (index 0 toward the viewer, 2 to the left,
// 4 away); mirrored records face the other way.
void Facing(int dirIndex, double* dx, double* dy) {
    static const double kDx[5] = {0, -0.7, -1, -0.7, 0};
    static const double kDy[5] = {1, 0.7, 0, -0.7, -1};
    *dx = kDx[dirIndex];
    *dy = kDy[dirIndex];
}

enum class Part { Body, Hair, Beard, Shirt, Pants, Boots, Sword, TwoHanded };

Part PartOf(uint16_t id) {
    switch (id) {
    case kAnimHair: return Part::Hair;
    case kAnimBeard: return Part::Beard;
    case kAnimShirt: return Part::Shirt;
    case kAnimPants: return Part::Pants;
    case kAnimBoots: return Part::Boots;
    case kAnimSword: return Part::Sword;
    case kAnimTwoHanded: return Part::TwoHanded;
    default: return Part::Body;
    }
}

bool IsHumanLayoutId(uint16_t id) {
    switch (id) {
    case kBodyHumanMale:
    case kBodyHumanFemale:
    case kAnimHair:
    case kAnimBeard:
    case kAnimShirt:
    case kAnimPants:
    case kAnimBoots:
    case kAnimSword:
    case kAnimTwoHanded: return true;
    default: return false;
    }
}

template <size_t N>
bool Has(const int (&list)[N], int v) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

// ---- the human figure (40 x 64, anchor under the feet) ----
struct Pose {
    double stride = 0;   // foot offset, pixels
    double armLift = 0;  // 0 down .. 1 straight up (right arm)
    bool bothArms = false;
    bool seated = false;
    bool war = false;
};

Pose HumanPose(int action, int frame, int frames) {
    Pose p;
    const double phase = frames > 1 ? std::sin(2 * M_PI * frame / frames) : 0;
    switch (action) {
    case 0:
    case 1:
    case 15: p.stride = 4 * phase; break;
    case 2:
    case 3: p.stride = 7 * phase; break;
    case 7:
    case 8: p.war = true; break;
    case 9: p.armLift = frames > 1 ? double(frame) / (frames - 1) : 1; break;
    case 16:
        p.bothArms = true;
        p.armLift = 1;
        break;
    case 23:
    case 24:
    case 25:
        p.seated = true;
        p.stride = action == 25 ? 0 : 2 * phase;
        break;
    default: break;
    }
    if (action == 15) p.war = true;
    return p;
}

void DrawHuman(Canvas& c, Part part, bool female, const Pose& pose, int dirIndex) {
    double fdx, fdy;
    Facing(dirIndex, &fdx, &fdy);
    const bool side = dirIndex == 2;
    const int torsoL = side ? 17 : (female ? 16 : 15), torsoR = side ? 23 : (female ? 24 : 25);
    const uint8_t skin = 26;
    // Legs: hip at row 36; seated riders bend them forward and down the mount's flanks.
    auto leg = [&](int hipX, double footDx, uint8_t col, int fromRow, int toRow) {
        if (pose.seated) {
            const double kneeX = hipX + (hipX < 20 ? -5 : 5);
            if (fromRow <= 40) c.Line(hipX, 36, kneeX, 40, 3, col);
            c.Line(kneeX, std::max(40, fromRow), kneeX + footDx, std::min(52, toRow), 3, col);
        } else {
            const double t0 = (fromRow - 36) / 27.0, t1 = (toRow - 36) / 27.0;
            c.Line(hipX + footDx * t0, fromRow, hipX + footDx * t1, toRow, 4, col);
        }
    };
    const int lastRow = pose.seated ? 52 : 63;
    switch (part) {
    case Part::Body: {
        c.Disc(20, 8, 5.5, skin);
        c.Rect(19, 13, 21, 14, skin);
        c.Rect(torsoL, 14, torsoR, 35, 20);
        if (female) c.Rect(torsoL - 3, 30, torsoR + 3, 40, 18);  // skirt line of the body
        leg(18, -pose.stride, skin, 36, lastRow);
        leg(22, pose.stride, skin, 36, lastRow);
        // Arms: the left hangs; the right rises with the action.
        const double lift = pose.armLift * M_PI;
        const int shoulderR = torsoR + 1, shoulderL = torsoL - 2;
        c.Line(shoulderL, 15, shoulderL - (pose.war ? 5 : 1), pose.war ? 26 : 32, 2, skin);
        c.Line(shoulderR, 15, shoulderR + 1 + 10 * std::sin(lift) + (pose.war ? 5 : 0),
               15 + 17 * std::cos(lift) - (pose.war ? 6 : 0), 2, skin);
        if (pose.bothArms) c.Line(shoulderL, 15, shoulderL - 8, 2, 2, skin);
        // Eyes (none from behind) and the nose on the side the figure faces.
        if (dirIndex < 4) {
            const double ex = 20 + fdx * 3.5, ey = 7 + (fdy < 0 ? -1 : 0);
            c.Set(int(ex - 2 + (side ? 1 : 0)), int(ey), kEye);
            if (!side && dirIndex != 3) c.Set(int(ex + 2), int(ey), kEye);
            c.Set(int(20 + fdx * 6.5), 9, skin);
        }
        break;
    }
    case Part::Hair:
        if (dirIndex == 4)
            c.Disc(20, 7.5, 5.8, 12);
        else
            c.Rect(15, 2, 25, 4, 12), c.Rect(fdx > 0 ? 15 : 23, 4, fdx > 0 ? 17 : 25, 9, 12);
        break;
    case Part::Beard:
        if (dirIndex < 4) c.Rect(17 + int(fdx * 2), 11, 23 + int(fdx * 2), 13, 10);
        break;
    case Part::Shirt:
        c.Rect(torsoL, 14, torsoR, 30, 29);
        c.Rect(torsoL - 2, 14, torsoL - 1, 20, 29);
        c.Rect(torsoR + 1, 14, torsoR + 2, 20, 29);
        break;
    case Part::Pants:
        c.Rect(torsoL, 30, torsoR, 35, 16);
        leg(18, -pose.stride, 16, 36, pose.seated ? 48 : 56);
        leg(22, pose.stride, 16, 36, pose.seated ? 48 : 56);
        break;
    case Part::Boots:
        leg(18, -pose.stride, 5, pose.seated ? 48 : 57, lastRow);
        leg(22, pose.stride, 5, pose.seated ? 48 : 57, lastRow);
        break;
    case Part::Sword:
    case Part::TwoHanded: {
        const double lift = pose.armLift * M_PI;
        const double hx = torsoR + 2 + 10 * std::sin(lift) + (pose.war ? 5 : 0);
        const double hy = 15 + 17 * std::cos(lift) - (pose.war ? 6 : 0);
        const double len = part == Part::Sword ? 16 : 24;
        c.Line(hx, hy, hx + (pose.war ? 6 : 2), hy - len, part == Part::Sword ? 1 : 2, 30);
        c.Rect(int(hx) - 2, int(hy), int(hx) + 2, int(hy), kGold);
        break;
    }
    }
}

// Death: the figure sinks for three frames, then lies on its side (the fall variant to the
// other side). The lying frames turn the standing canvas a quarter.
Canvas DeathFrame(const Canvas& standing, int frame, bool fallVariant) {
    if (frame < 3) {
        const int h = standing.h - frame * 12;
        Canvas out(standing.w, standing.h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < standing.w; ++x) out.Set(x, standing.h - h + y, standing.At(x, y * standing.h / h));
        return out;
    }
    Canvas out(standing.h, standing.w);
    for (int y = 0; y < standing.h; ++y)
        for (int x = 0; x < standing.w; ++x) {
            const int ox = fallVariant ? standing.h - 1 - y : y;
            out.Set(ox, x, standing.At(x, y));
        }
    return out;
}

// ---- the ridden animal (72 x 52) and the creature (40 x 30) ----
void DrawAnimal(Canvas& c, int action, int frame, int frames, int dirIndex) {
    double dx, dy;
    Facing(dirIndex, &dx, &dy);
    const double phase = frames > 1 ? std::sin(2 * M_PI * frame / frames) : 0;
    const double stride = action == 1 ? 6 * phase : action == 0 ? 4 * phase : 0;
    const double cx = 36, cy = 26, rx = 8 + 16 * std::abs(dx), ry = 8;
    // Legs first, so the body covers their tops.
    const double legX[4] = {cx - rx + 4, cx - rx + 9, cx + rx - 9, cx + rx - 4};
    for (int i = 0; i < 4; ++i) {
        const double s = (i % 2 ? stride : -stride) * (std::abs(dx) > 0.1 ? 1 : 0.3);
        c.Line(legX[i], cy + 4, legX[i] + s, 49, 3, i < 2 ? kHorse : kHorseDark);
        c.Rect(int(legX[i] + s) - 1, 50, int(legX[i] + s) + 1, 51, 4);
    }
    // Tail behind, then the body, then neck and head toward the facing.
    c.Line(cx - dx * rx, cy - 4 - dy * 4, cx - dx * (rx + 6), cy + 12, 2, kHorseDark);
    c.Ellipse(cx, cy, rx, ry, kHorse);
    const double headX = cx + dx * (rx + 4), headY = cy - 14 + dy * 8;
    if (dirIndex != 4) {
        c.Line(cx + dx * (rx - 4), cy - 4, headX, headY, 5, kHorse);
        c.Disc(headX + dx * 3, headY, 4.5, kHorse);
        c.Line(headX - 2, headY - 4, headX - dx * 4, cy - 6, 2, kHorseDark);  // mane
        c.Set(int(headX + dx * 4 - (dirIndex == 0 ? 2 : 0)), int(headY - 1), kEye);
        if (dirIndex == 0) c.Set(int(headX + 2), int(headY - 1), kEye);
    } else {
        c.Disc(cx, cy - 12, 4, kHorseDark);  // the head seen from behind, over the back
    }
}

void DrawCreature(Canvas& c, int action, int frame, int frames, int dirIndex) {
    double dx, dy;
    Facing(dirIndex, &dx, &dy);
    const double phase = frames > 1 ? std::sin(2 * M_PI * frame / frames) : 0;
    const double squash = action == 0 ? 2 * phase : action == 4 ? -3 * phase : 0;
    for (int i = 0; i < 6; ++i) {  // legs
        const double a = M_PI * (i + 0.5) / 6;
        c.Line(20 + 14 * std::cos(a), 20, 20 + 17 * std::cos(a) + (i % 2 ? squash : -squash), 29, 1, 6);
    }
    c.Ellipse(20, 18, 13, 8 + squash / 2, kSlime);
    if (dirIndex != 4) {
        c.Disc(20 + dx * 8 - 2, 16 + dy * 3, 1.5, kSlimeEye);
        c.Disc(20 + dx * 8 + 2, 16 + dy * 3, 1.5, kSlimeEye);
    }
}

}  // namespace

int FrameCountOf(uint16_t id, int action) {
    if (IsHumanLayoutId(id)) {
        switch (action) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 15: return 10;
        case 4:
        case 7:
        case 8:
        case 25: return 1;
        case 23:
        case 24: return 5;
        default: return 7;
        }
    }
    if (id == kBodyMount) return action == 2 ? 1 : action == 1 ? 5 : action == 0 ? 10 : 7;
    if (id == kBodyCreature) return action == 1 ? 1 : action == 0 ? 10 : 7;
    return 0;
}

int32_t AnimRecordNumber(uint16_t id, int action, int directionIndex) {
    if (IsHumanLayoutId(id)) return 35000 + (id - 400) * 175 + action * 5 + directionIndex;
    if (id == kBodyMount) return 22000 + (id - 200) * 65 + action * 5 + directionIndex;
    if (id == kBodyCreature) return id * 110 + action * 5 + directionIndex;
    return -1;
}

std::vector<uint8_t> MakeAnimRecord(uint16_t id, int action, int directionIndex) {
    if (directionIndex < 0 || directionIndex > 4) return {};
    const bool human = IsHumanLayoutId(id);
    if (human && !Has(kHumanActions, action)) return {};
    if (id == kBodyMount && !Has(kAnimalActions, action)) return {};
    if (id == kBodyCreature && !Has(kMonsterActions, action)) return {};
    if (!human && id != kBodyMount && id != kBodyCreature) return {};

    const int frames = FrameCountOf(id, action);
    std::vector<std::vector<uint8_t>> frameBytes;
    for (int f = 0; f < frames; ++f) {
        if (human) {
            const bool dying = action == 21 || action == 22;
            Canvas standing(40, 64);
            DrawHuman(standing, PartOf(id), id == kBodyHumanFemale, HumanPose(dying ? 4 : action, f, frames),
                      directionIndex);
            if (dying) {
                Canvas d = DeathFrame(standing, f, action == 22);
                frameBytes.push_back(EncodeFrame(d, d.w / 2, 0));
            } else {
                // A rider's frames sit higher, on the mount's back.
                const bool seated = action >= 23 && action <= 25;
                frameBytes.push_back(EncodeFrame(standing, 20, seated ? 7 : 0));
            }
        } else if (id == kBodyMount) {
            Canvas c(72, 52);
            DrawAnimal(c, action, f, frames, directionIndex);
            if (action == 8 || action == 12) c = DeathFrame(c, f, action == 12);
            frameBytes.push_back(EncodeFrame(c, c.w / 2, 0));
        } else {
            Canvas c(40, 30);
            DrawCreature(c, action, f, frames, directionIndex);
            if (action == 2 || action == 3) c = DeathFrame(c, f, action == 3);
            frameBytes.push_back(EncodeFrame(c, c.w / 2, 0));
        }
    }

    std::vector<uint8_t> out;
    for (uint16_t colour : Palette()) PutU16(out, colour);
    PutU32(out, static_cast<uint32_t>(frames));
    uint32_t offset = 4 + 4 * static_cast<uint32_t>(frames);  // counted from byte 512
    for (const auto& fb : frameBytes) {
        PutU32(out, offset);
        offset += static_cast<uint32_t>(fb.size());
    }
    for (const auto& fb : frameBytes) out.insert(out.end(), fb.begin(), fb.end());
    return out;
}

}  // namespace mkdata::anim

namespace mkdata {

bool WriteAnims(const std::string& folder) {
    using namespace anim;
    IdxMulWriter w(kIndexCount);
    auto writeId = [&](uint16_t id, const int* actions, size_t count) {
        for (size_t i = 0; i < count; ++i)
            for (int d = 0; d < 5; ++d)
                w.set(static_cast<uint32_t>(AnimRecordNumber(id, actions[i], d)), MakeAnimRecord(id, actions[i], d));
    };
    // Records in ascending number, so the data file is laid out in index order.
    writeId(kBodyCreature, kMonsterActions, std::size(kMonsterActions));
    for (uint16_t id : {kBodyHumanMale, kBodyHumanFemale, kAnimHair, kAnimBeard, kAnimShirt, kAnimPants, kAnimBoots})
        writeId(id, kHumanActions, std::size(kHumanActions));
    writeId(kBodyMount, kAnimalActions, std::size(kAnimalActions));
    for (uint16_t id : {kAnimTwoHanded, kAnimSword}) writeId(id, kHumanActions, std::size(kHumanActions));
    return w.write(folder + "/" + kIndexFile, folder + "/" + kDataFile);
}

}  // namespace mkdata
