#include "chat/input_window.h"

#include "net/target_handlers.h"

namespace {
CInputWindow* gInputWindow = nullptr;
}  // namespace

CInputWindow::CInputWindow() = default;

CInputWindow::~CInputWindow() {
    if (gInputWindow == this) gInputWindow = nullptr;
}

int CInputWindow::OnKey(uint32_t, int64_t) { return 0; }

void CInputWindow::OnChar(int) {}

// FIXME: the chat input line (CInputWindow) answers with the text typed into it; the prompt
// itself is the one kept by the prompt handlers.
void CInputWindow::SendPromptReply(int flag, const char16_t* text) { SendTextPromptReply(flag, text); }
bool CInputWindow::IsPromptPending() const { return TextPrompt().pending; }

void CInputWindow::Redraw() {}

CInputWindow* GetInputWindow() { return gInputWindow; }
void SetInputWindow(CInputWindow* window) { gInputWindow = window; }

void FocusMainWindow(CInputWindow*) {
    // FIXME: the keyboard focus of the gump layer is cleared once the gump layer is in.
}
