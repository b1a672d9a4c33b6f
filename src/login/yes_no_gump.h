// The small two-button confirmation box: a message and Yes and No buttons whose actions run on
// the box (each is expected to delete the box when it has done its work). It is the modal gump
// while it exists and ignores Enter and Escape: only its buttons end it.
#pragma once
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"

class CYesNoGump : public CGump {
public:
    // The creator adds the box as a top-level gump.
    CYesNoGump(const char* message, ButtonCallback yesAction, ButtonCallback noAction);
    ~CYesNoGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleEnter() override {}
    void HandleEscape() override {}
    bool IsClosable() override { return false; }

    CButtonGump* yesButton = nullptr;
    CButtonGump* noButton = nullptr;

private:
    bool dragging_ = false;
};
