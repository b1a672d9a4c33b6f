// CInputWindow: the chat input line under the game area, which takes the keys and
// characters that no gump with the keyboard focus takes.
// FIXME: only what the main window calls exists so far; the line itself, its speech modes
// and the text prompts come with the speech work.
#pragma once
#include <cstdint>

class CInputWindow {
public:
    CInputWindow();
    virtual ~CInputWindow();
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    // A key the window procedure did not route elsewhere; non-zero when the line took it.
    virtual int OnKey(uint32_t virtualKey, int64_t keyData);
    // A character code for the line.
    virtual void OnChar(int code);
    // Answers the pending server text prompt (an empty text for Escape).
    virtual void SendPromptReply(int flag, const char16_t* text);
    // Whether the server asked for a text and waits for it.
    bool IsPromptPending() const;
    // Rebuilds the line.
    virtual void Redraw();

protected:
    bool promptPending_ = false;
};

// The chat input line while one exists (WinMain creates it; null before and after).
CInputWindow* GetInputWindow();
void SetInputWindow(CInputWindow* window);

// Gives the keyboard focus back to the main window (the chat input line).
void FocusMainWindow(CInputWindow* window);
