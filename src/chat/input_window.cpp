#include "chat/input_window.h"

namespace {
CInputWindow* gInputWindow = nullptr;
}  // namespace

CInputWindow::CInputWindow() = default;

CInputWindow::~CInputWindow() {
    if (gInputWindow == this) gInputWindow = nullptr;
}

int CInputWindow::OnKey(uint32_t, int64_t) { return 0; }

void CInputWindow::OnChar(int) {}

void CInputWindow::SendPromptReply(int, const char16_t*) { promptPending_ = false; }

void CInputWindow::Redraw() {}

CInputWindow* GetInputWindow() { return gInputWindow; }
void SetInputWindow(CInputWindow* window) { gInputWindow = window; }

void FocusMainWindow(CInputWindow*) {
    // FIXME: the keyboard focus of the gump layer is cleared once the gump layer is in.
}
