/*
 * Keeps a text display in a static buffer of two-byte cells, character first and attribute second.
 * putchar writes at the cursor and moves it on; past the last line it either scrolls or starts
 * again at the top, as the scroll flag says. The state is one shared global, so output from
 * different callers lands on the same screen.
 */
#include "core/monochrome_monitor.h"

#include <cstring>

#include "core/qx_report.h"

namespace {

struct MonitorState {
    uint8_t screen[MonochromeMonitor::kScreenBytes] = {};
    int column = 0;
    int line = 0;
    bool scroll = false;
    int mode = 0;
    bool initialised = false;
    uint32_t videoAddress = 0;
};

MonitorState g_monitor;

constexpr uint8_t kAttribute = 7;  // light grey on black

}  // namespace

void MonochromeMonitor::init() {
    if (g_monitor.initialised) return;
    g_monitor.videoAddress = kVideoAddress;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) putchar(' ');
    // With scrolling on, the last blank can leave the cursor on the bottom line, so it is set back
    // explicitly.
    g_monitor.column = 0;
    g_monitor.line = 0;
    g_monitor.initialised = true;
}

void MonochromeMonitor::setMode(int mode) {
    switch (mode) {
    // Mode 0 leaves the scroll flag as it was; values outside 0..2 change nothing.
    case 0: g_monitor.mode = 0; break;
    case 1:
        g_monitor.scroll = false;
        g_monitor.mode = 1;
        break;
    case 2:
        g_monitor.scroll = true;
        g_monitor.mode = 2;
        break;
    default: break;
    }
}

void MonochromeMonitor::putchar(int ch) {
    MonitorState& m = g_monitor;
    if (ch == '\n') {
        m.column = 0;
        ++m.line;
    } else {
        int offset = (m.line * SCREEN_WIDTH + m.column) * 2;
        if (offset >= kScreenBytes || offset < 0) {
            QXReport::error("MonochromeMonitor::putchar: offset >= SCREEN_WIDTH * SCREEN_HEIGHT * 2\n");
            m.line = 0;
            m.column = 0;
            offset = 0;
        }
        m.screen[offset] = static_cast<uint8_t>(ch);
        m.screen[offset + 1] = kAttribute;
        if (++m.column >= SCREEN_WIDTH) {
            m.column = 0;
            ++m.line;
        }
    }
    if (m.line >= SCREEN_HEIGHT) {
        if (m.scroll) {
            const int row = SCREEN_WIDTH * 2;
            std::memmove(m.screen, m.screen + row, size_t(kScreenBytes - row));
            // The freed bottom row is filled with zero bytes, attributes included, not with
            // blanks.
            std::memset(m.screen + kScreenBytes - row, 0, size_t(row));
            m.line = SCREEN_HEIGHT - 1;
        } else {
            m.line = 0;
        }
        m.column = 0;
    }
}

const uint8_t* MonochromeMonitor::screen() { return g_monitor.screen; }
int MonochromeMonitor::column() { return g_monitor.column; }
int MonochromeMonitor::line() { return g_monitor.line; }
int MonochromeMonitor::mode() { return g_monitor.mode; }
bool MonochromeMonitor::scrolling() { return g_monitor.scroll; }
bool MonochromeMonitor::initialised() { return g_monitor.initialised; }
uint32_t MonochromeMonitor::videoAddress() { return g_monitor.videoAddress; }
void MonochromeMonitor::resetForTests() { g_monitor = MonitorState(); }
