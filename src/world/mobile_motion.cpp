#include "world/mobile_motion.h"

#include "core/qx_report.h"
#include "graphics/graphic_tables.h"

namespace MobileMotion {
namespace {

int32_t DefaultFrames(uint16_t body, bool running) {
    const AnimInfoPair pair = AnimInfoTable::Get(body);
    return running ? pair.runFrames : pair.walkFrames;
}

struct State {
    FrameSource source = &DefaultFrames;
    bool zeroReported = false;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

int32_t SafeFramesPerTile(int32_t frames) {
    if (frames > 0) return frames;
    if (!S().zeroReported) {
        S().zeroReported = true;
        QXReport::error("UpdateMovement: a body has zero frames per tile; its steps take one frame\n");
    }
    return 1;
}

void SetFrameSource(FrameSource source) { S().source = source ? source : &DefaultFrames; }

int32_t MobileFramesPerTile(uint16_t body, bool running, bool descending, int32_t drop) {
    const uint16_t b = BodyForFrames(body);
    return FramesPerTile(S().source(b, false), S().source(b, true), descending, drop, running);
}

}  // namespace MobileMotion
