// Animation records: the record and every frame are decoded, and each frame the decoder
// accepts is drawn (plain, mirrored, hued, shaded, shadow), hit-tested and composed into the
// seated canvas at anchors around a small target. Everything must stay inside the bytes and
// inside the target.
//
// Raw bytes seldom make a frame the decoder accepts, so most inputs are a description the
// harness turns into a well-formed record: the first byte's low bit picks raw bytes (1) or a
// built record (0). A built record takes its frame count, frame boxes, run positions, run
// lengths and pixels from the input, keeps them inside the frame's box, and now and then lets
// one value through unclamped (a run off its box, rows out of order, a lost end word, a frame
// offset off the record) so the checks that refuse them run as well.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/anim_frames.h"
#include "graphics/graphic_tables.h"
#include "world/seated.h"
#include "graphics/skip_draw_handler.h"

namespace {

volatile uint32_t g_sink;

// Hands out input bytes; zeros once they run out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    bool Empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One frame: header, runs in ascending rows inside the box, the end word.
void BuildFrame(Input& in, std::vector<uint8_t>& out) {
    const uint8_t shape = in.Byte();
    const int32_t w = 1 + in.Byte() % 80;
    const int32_t h = 1 + in.Byte() % 80;
    const int32_t cx = in.Byte() % (w + 1);
    const int32_t cy = static_cast<int8_t>(in.Byte()) % 40;
    // One value in sixteen frames goes through as the input gives it.
    const bool wild = (shape & 0x0F) == 0x0F;
    Put16(out, static_cast<uint16_t>(cx));
    Put16(out, static_cast<uint16_t>(cy));
    Put16(out, static_cast<uint16_t>(wild && (shape & 0x10) ? 0xFFFF : w));
    Put16(out, static_cast<uint16_t>(h));
    const int32_t top = -cy - h;  // rows [top, -cy), columns [-cx, w - cx)
    int32_t row = top;
    const int32_t runs = in.Byte() % 24;
    for (int32_t i = 0; i < runs && !in.Empty(); ++i) {
        row += in.Byte() % 4;
        if (row >= -cy) break;
        int32_t col = -cx + in.Byte() % w;
        int32_t length = 1 + in.Byte() % (w - (col + cx));
        int32_t r = row;
        if (wild && i == runs / 2) {
            switch ((shape >> 5) & 3) {
            case 0: length += 1 + (shape >> 7); break;  // past the box's right edge
            case 1: r = top - 1; break;                 // above the box (and out of order)
            case 2: col = -cx - 1; break;               // left of the box
            default: length = 0xFFF; break;             // past the record's end
            }
        }
        Put32(out, EncodeAnimRun(length, r, col));
        const int32_t pixels = length > 0x200 ? 4 : length;
        for (int32_t p = 0; p < pixels; ++p) out.push_back(in.Byte());
    }
    if (!(wild && (shape & 0x80) && (shape & 0x10))) Put32(out, kAnimRunEnd);
}

std::vector<uint8_t> BuildRecord(Input& in) {
    std::vector<uint8_t> out;
    const uint16_t seed = in.Word();
    for (int i = 0; i < 256; ++i) Put16(out, static_cast<uint16_t>((i * 0x0421 + seed) & 0x7FFF));
    const uint32_t count = 1 + in.Byte() % 6;
    Put32(out, count);
    const size_t table = out.size();
    out.resize(out.size() + 4 * count, 0);
    for (uint32_t f = 0; f < count; ++f) {
        const uint8_t kind = in.Byte();
        if (kind % 8 == 0) continue;  // an empty frame
        Set32(out, table + 4 * f, static_cast<uint32_t>(out.size() - 512));
        if (kind == 0xFF) Set32(out, table + 4 * f, 0x7FFFFFF0u);  // off the record
        BuildFrame(in, out);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The record is a copy so reads past its end are seen by the sanitizer.
    std::vector<uint8_t> bytes;
    if (data[0] & 1) {
        bytes.assign(data + 1, data + size);
    } else {
        Input in(data + 1, size - 1);
        bytes = BuildRecord(in);
    }
    AnimRecord record;
    if (!record.Assign(bytes.data(), bytes.size())) return 0;
    static std::vector<uint16_t> target(64 * 48);
    GraphicManager::SetProjection(200, 0, 0);
    SetBlitTarget(target.data(), 64, 48);
    const ScreenRect clip{0, 0, 64, 48};
    uint32_t sum = 0;
    const int32_t frames = record.FrameCount() < 64 ? record.FrameCount() : 64;
    for (int32_t i = 0; i < frames; ++i) {
        AnimFrame frame;
        if (!record.GetFrame(i, &frame)) continue;
        for (int32_t ax : {-600, 0, 32, 700})
            for (int32_t ay : {-600, 0, 24, 700}) {
                for (AnimMirror m : {AnimMirror::No, AnimMirror::Yes}) {
                    DrawAnimFrame(m, static_cast<uint16_t>(i * 0x1235), ax, ay, clip, record.Palette(), frame);
                    DrawAnimShadow(m, ax, ay, clip, frame);
                    sum += HitTestAnimFrame(ax + 3, ay - 3, m, ax, ay, frame);
                    // The same frame made ready to draw, through the blitters that trust it.
                    const AnimFrameImage image(frame, record.Palette(), m);
                    DrawAnimImage(static_cast<uint16_t>(i * 0x1235), ax, ay, clip, image);
                    DrawAnimImageShadow(ax, ay, clip, image);
                    sum += HitTestAnimImage(ax + 3, ay - 3, ax, ay, image);
                }
            }
        for (int32_t mirrored : {0, 1}) {
            SeatedCanvas::mirrored = mirrored;
            SeatedCanvas::ComposeFrame(static_cast<uint16_t>(0x8000 | i), record.Palette(), frame);
        }
    }
    SetBlitTarget(nullptr, 0, 0);
    for (uint16_t p : target) sum += p;
    g_sink = sum;
    return 0;
}
