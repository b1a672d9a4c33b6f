// Arbitrary bytes as an animation record: the record and every frame are decoded, and each
// frame the decoder accepts is drawn (plain, mirrored, hued, shaded, shadow), hit-tested and
// composed into the seated canvas at anchors around a small target. Everything must stay
// inside the bytes and inside the target.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/anim_frames.h"
#include "graphics/graphic_tables.h"
#include "graphics/seated.h"
#include "graphics/skip_draw_handler.h"

namespace {

volatile uint32_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record is copied so reads past its end are seen by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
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
