/*
 * Shows the lines of a tip or notice on a paper scroll and keeps the text, the thumb and the first
 * visible line in step. New lines come in through the constructor or ShowLines, are copied into
 * the window's own array, and then the thumb is placed and the paper redrawn. Column clicks and
 * thumb moves both work by changing firstLine and redrawing from it. The arrow buttons only send a
 * request, and SplitTipText cuts raw text into rows of the size the window takes.
 */
#include "gumps/tips_gump.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "gumps/gump_buttons.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/gump_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"

namespace {

// "Previous" and "next" ask the server for the tip before or after the last one it sent; its
// answer replaces the lines of the open window (see OpenTip).
void RequestTip(uint8_t direction) {
    // The request carries the low 16 bits of lastTip and leaves lastTip itself unchanged, so two
    // quick clicks in one direction ask for the same tip unless an answer has updated it in
    // between.
    PacketBuffer out;
    BuildTipRequest(out, static_cast<uint16_t>(Config().lastTip), direction);
    SendPacket(out);
}
void NextTip(CGump*) { RequestTip(1); }
void PreviousTip(CGump*) { RequestTip(0); }

}  // namespace

CTipsGump::CTipsGump(int32_t px, int32_t py, int32_t count, const char (*given)[kLineBytes], bool tip)
    : CScrollPaperGump(px, py, 49, tip ? kTipMinimizedArt : kNoticeMinimizedArt, "gumpbak tipsgump") {
    nameTag = "tips gump";
    isTip = tip;
    if (!isTip) {
        x = normalX = 20;
        y = normalY = 20;
    }
    CopyLines(count, given);
    // The arrows act through the scroll column under them.
    AddCommonChildren(nullptr, nullptr);
    if (isTip) {
        // The row is measured up from the bottom rod: with a height of 300 and a rod of 30, the
        // arrows stand at y 246 and the box at 243.
        const int32_t rowY = height - BottomRodHeight() - 24;
        next = new CButtonGump(251, rowY, this, kPushButton, 0, &NextTip, kNextArt, 0, false);
        CGumpManager::AddGump(next, this, 1);
        previous = new CButtonGump(35, rowY, this, kPushButton, 0, &PreviousTip, kPreviousArt, 0, false);
        CGumpManager::AddGump(previous, this, 1);
        dontShow = new CToggleControlGump(96, height - BottomRodHeight() - 27, this, kBoxArt, kCheckedBoxArt, 9, 648,
                                          "Don't show again", Config().showTips == 0, 0, 0);
        CGumpManager::AddGump(dontShow, this, 1);
    }
    // This has to follow AddCommonChildren, since PlaceThumb does nothing while there is no thumb.
    PlaceThumb();
    Redraw();
}

CTipsGump::~CTipsGump() {
    if (!isTip) return;
    CToggleControlGump* box = DontShowBox();
    // A box that is already gone counts as unchecked, which means tips stay on.
    const bool checked = box != nullptr && box->checked;
    const uint8_t show = checked ? 0 : 1;
    // The box left as the settings had it (it opened so, and most tips close untouched): they
    // hold this already, and saving it would read and rewrite the file for nothing.
    if (Config().showTips == show) return;
    Config().showTips = show;
    saveConfigDirective(DirectiveId::ShowTips, checked ? "no" : "yes");
}

void CTipsGump::CopyLines(int32_t count, const char (*given)[kLineBytes]) {
    // Null input gives no lines, and a count of 150 is cut to 100.
    lineCount = given != nullptr ? std::clamp(count, 0, kMaxLines) : 0;
    for (int32_t i = 0; i < lineCount; ++i) {
        // The copy takes 79 bytes whatever the text's length, so each given row must be a full
        // kLineBytes array. The last byte is then set to zero, which ends even a row that came
        // without a terminator.
        std::memcpy(lines[i], given[i], kLineBytes - 1);
        lines[i][kLineBytes - 1] = 0;
    }
    firstLine = 0;
}

CTipsGump* CTipsGump::OpenTip() {
    // The search starts at the front, so with several tip windows open the frontmost one is
    // returned.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (auto* tip = GumpCast<CTipsGump>(g); tip != nullptr && tip->isTip) return tip;
    return nullptr;
}

void CTipsGump::ShowLines(int32_t count, const char (*given)[kLineBytes]) {
    CopyLines(count, given);
    PlaceThumb();
    Redraw();
}

void CTipsGump::KeepInsideGameArea() {
    // The sums are made in 64 bits so that a position near the integer limit cannot overflow when
    // the size is added.
    const int64_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    const int64_t gw = GraphicManager::GetScreenWidth(), gh = GraphicManager::GetScreenHeight();
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    const bool inClient = x >= 0 && y >= 0 && right <= WindowWidth() && bottom <= WindowHeight();
    const bool beside = x >= gx + gw || y >= gy + gh || right <= gx || bottom <= gy;
    // Touching the picture's edge still counts as beside it. Otherwise the window is pushed in:
    // with a picture 640 wide starting at x 4, a window 300 wide at x 500 moves to 344.
    if (inClient && beside) return;
    // A picture smaller than the window: its top-left corner wins.
    x = normalX = int32_t(std::clamp<int64_t>(x, gx, std::max(gx, gx + gw - width)));
    y = normalY = int32_t(std::clamp<int64_t>(y, gy, std::max(gy, gy + gh - height)));
}

CButtonGump* CTipsGump::NextButton() const { return next; }
CButtonGump* CTipsGump::PreviousButton() const { return previous; }

CToggleControlGump* CTipsGump::DontShowBox() const { return CGump::IsAlive(dontShow) ? dontShow : nullptr; }

void CTipsGump::PlaceThumb() {
    CThumbGump* t = Thumb();
    if (t == nullptr) return;
    if (lineCount > 0)
        t->SetPosition(firstLine, lineCount);
    else
        t->y = t->trackStartY;
}

void CTipsGump::Redraw() {
    const int32_t topRod = TopRodHeight();
    if (isTip)
        DrawPaper(kTipHeaderArt, 127, topRod + 9);
    else
        DrawPaper(kNoticeHeaderArt, 112, topRod + 11);
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    // The area's right and bottom are inclusive while the clip's are exclusive, hence the added 1.
    // The loop also draws a line that starts on the last row, and the clip cuts it.
    const ScreenRect clip{areaLeft, areaTop, areaRight + 1, areaBottom + 1};
    int32_t yy = areaTop;
    for (int32_t i = firstLine; i < lineCount && yy <= areaBottom; ++i, yy += kLineStep) {
        FontManager::DrawstringBuf(areaLeft, yy, kFont, 0, lines[i], WrapWidth(), px, width, clip, 0, 0,
                                   TextAlign::Left);
        PaperDrawnOn();
    }
}

void CTipsGump::ColumnClick(int32_t py) {
    CThumbGump* t = Thumb();
    if (t == nullptr || lineCount <= 0) return;
    const int32_t c = py - 8;
    const bool back = c < t->y;
    firstLine = std::clamp(firstLine + (back ? -kColumnLines : kColumnLines), 0, lineCount - 1);
    PlaceThumb();
    const bool passed = back ? (t->y < c || t->y < t->trackStartY) : t->y > c;
    // When that step carries the thumb beyond the clicked point, the thumb is set at the point
    // instead and firstLine is worked out again from there, so repeated clicks settle under the
    // pointer and do not jump to and fro.
    if (passed) {
        t->y = std::clamp(c, t->trackStartY, std::max(t->trackEndY, t->trackStartY));
        HandleThumbMove(t->y - t->trackStartY, t->trackEndY - t->trackStartY, t);
    }
    Redraw();
}

void CTipsGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (lineCount <= 0) {
        firstLine = 0;
    } else if (position <= 1 || range <= 0) {
        firstLine = 0;
    } else if (position >= range) {
        firstLine = lineCount - 1;
    } else {
        firstLine = int32_t(std::clamp<int64_t>(int64_t(position) * lineCount / range, 0, lineCount - 1));
    }
    Redraw();
}

bool CTipsGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr && frameCount > 1 ? frames[minimized ? 1 : 0] : CurrentFrameBlock();
    // The whole rectangle of the current picture counts as a hit, transparent pixels included.
    return block != nullptr && px >= 0 && py >= 0 && px < PixelBlockWidth(block) && py < PixelBlockHeight(block);
}

void CTipsGump::AfterResize() {
    PlaceThumb();
    Redraw();
}

int32_t SplitTipText(const char* text, size_t length, int32_t wrapWidth, char (*out)[CTipsGump::kLineBytes],
                     int32_t maxLines) {
    if (text == nullptr || length < 2 || out == nullptr) return 0;
    int32_t n = 0;
    auto emit = [&](const std::string& line) {
        if (n >= maxLines) return;
        const size_t keep = std::min(line.size(), size_t(CTipsGump::kLineBytes - 1));
        std::memcpy(out[n], line.data(), keep);
        // The rest of the line is zeroed, not just ended: a line is copied whole, and the
        // caller need not clear the lines first.
        std::memset(out[n] + keep, 0, size_t(CTipsGump::kLineBytes) - keep);
        ++n;
    };
    size_t start = 0;
    // Start may equal length, so a carriage return at the very end adds an empty line: "ab" and a
    // return give two lines. A zero byte ends the text early.
    while (start <= length && n < maxLines) {
        size_t end = start;
        while (end < length && text[end] != '\r' && text[end] != 0) ++end;
        std::string rest(text + start, end - start);
        // Word-wrap the paragraph into lines that fit; every line takes at least one character.
        do {
            if (n >= maxLines) break;
            const int32_t fits = FontManager::GetStringWidth(CTipsGump::kFont, int32_t(rest.size()), rest.c_str());
            size_t take = rest.size();
            if (FontManager::IsFontLoaded(CTipsGump::kFont) && fits > wrapWidth) {
                const int32_t last = FontManager::FindLineBreak(CTipsGump::kFont, rest.c_str(), wrapWidth);
                // FindLineBreak gives the index of the last character that stays, so 11 keeps 12.
                // A negative result still takes one character, without which the loop would never
                // end.
                take = last >= 0 ? size_t(last) + 1 : 1;
            }
            // The byte limit applies even when the pixels fit: 100 narrow characters become rows
            // of 79 and 21.
            take = std::min(take, size_t(CTipsGump::kLineBytes - 1));
            emit(rest.substr(0, take));
            rest.erase(0, take);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        } while (!rest.empty());
        if (end >= length || text[end] == 0) break;
        start = end + 1;
    }
    return n;
}
