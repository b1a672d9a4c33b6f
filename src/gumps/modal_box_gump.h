// The small modal boxes drawn on art 2070: centred in the window, the modal gump while they
// exist, dragged by the left button, deaf to Enter, Escape and closing. The yes/no question and
// the settings wait box are made on it.
#pragma once
#include "gumps/gump.h"

class CModalBoxGump : public CGump {
public:
    ~CModalBoxGump() override;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleEnter() override {}
    void HandleEscape() override {}
    bool IsClosable() override { return false; }

protected:
    // Makes the box modal and centred with the art drawn into its frame (null when the frame
    // could not be made), which the caller writes its text into.
    CModalBoxGump(const char* name, const char* frameTag);
    uint16_t* Frame() { return frames[0]; }

private:
    bool dragging_ = false;
};
