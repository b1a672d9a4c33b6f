#include "login/login_redraw.h"

#include <algorithm>

#include "audio/video_playback.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "net/network.h"
#include "platform/clock.h"

namespace {

// How long after the last activity frames keep being drawn: the tooltip delay and a little.
constexpr uint32_t kSettleMs = 250;
// Bounds on the tree walk (a broken list never loops it).
constexpr int32_t kMaxGumps = 20000;
constexpr int32_t kMaxDepth = 64;

struct State {
    bool drawnOnce = false;
    bool activity = false;
    uint32_t lastActivity = 0;
    uint64_t lastLook = 0;
    uint64_t lookBeforeDraw = 0;  // the look Due saw, before the frame it allowed was drawn
    bool lookSeen = false;
    uint64_t lastChanges = 0;
    uint64_t frames = 0;
};
State g;

struct Look {
    uint64_t hash = 1469598103934665603ull;
    bool animating = false;
    int32_t count = 0;

    void Add(uint64_t v) { hash = (hash ^ v) * 1099511628211ull; }
};

// What decides a gump's picture without drawing it: place, size, shown state, frame, and for
// the controls their pressed, hovered and flashing states.
void AddGump(Look& look, const CGump* gump, int32_t depth) {
    for (const CGump* node = gump; CGump::IsAlive(node) && look.count < kMaxGumps; node = node->nextSibling) {
        ++look.count;
        look.Add(reinterpret_cast<uintptr_t>(node));
        look.Add(uint64_t(uint32_t(node->x)) << 32 | uint32_t(node->y));
        look.Add(uint64_t(uint32_t(node->width)) << 32 | uint32_t(node->height));
        look.Add(uint64_t(node->visible) | uint64_t(node->minimized) << 1 |
                 uint64_t(uint32_t(node->currentFrame)) << 2);
        look.Add(reinterpret_cast<uintptr_t>(node->frames));
        if (const auto* b = GumpCast<CButtonGump>(node)) {
            // The flash phase runs all the time but shows only with a flash picture; a control
            // that has one changes with every step.
            look.Add(uint64_t(b->hover) | uint64_t(b->held) << 1 | uint64_t(b->disabled) << 2 |
                     uint64_t(uint32_t(b->flashArt)) << 3);
            if (b->visible && b->flashArt != 0) look.animating = true;
        }
        if (depth < kMaxDepth) AddGump(look, node->firstChild, depth + 1);
    }
}

Look CurrentLook() {
    Look look;
    const BackBuffer& bb = TheBackBuffer();
    look.Add(uint64_t(uint32_t(bb.Width())) << 32 | uint32_t(bb.Height()));
    if (CGumpManager::IsStarted()) {
        // The list runs front to back from the front gump.
        AddGump(look, CGumpManager::GetFrontGump(), 0);
        look.Add(reinterpret_cast<uintptr_t>(CGumpManager::GetFocusGump()));
        look.Add(reinterpret_cast<uintptr_t>(CGumpManager::GetModalGump()));
    }
    return look;
}

}  // namespace

namespace LoginRedraw {

void NoteActivity() {
    g.activity = true;
    g.lastActivity = qxp::TickCount();
}

bool Due() {
    const Look look = CurrentLook();
    g.lookBeforeDraw = look.hash;
    g.lookSeen = true;
    if (!g.drawnOnce || g.activity || look.animating || look.hash != g.lastLook) return true;
    if (DirtyRectList::Changes() != g.lastChanges) return true;
    if (IsGameSocketOpen() || IsVideoPlaying()) return true;
    const uint32_t settle = uint32_t(std::clamp(Options().toolTipPreDelay, 0, 10000)) + kSettleMs;
    return qxp::TickElapsed(qxp::TickCount(), g.lastActivity) <= settle;
}

void Drawn() {
    g.drawnOnce = true;
    g.activity = false;
    // The look before this frame was drawn: a gump that the drawing itself made or moved (the
    // last video ending opens the menu from its own draw) differs from it and gets its frame.
    g.lastLook = g.lookSeen ? g.lookBeforeDraw : CurrentLook().hash;
    g.lookSeen = false;
    g.lastChanges = DirtyRectList::Changes();
    ++g.frames;
}

uint64_t FramesDrawn() { return g.frames; }

void Reset() { g = State{}; }

}  // namespace LoginRedraw
