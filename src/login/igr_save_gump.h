// The button-less wait box shown while a log-out waits for the server to store the player's
// settings. It is the modal gump while it exists, can be dragged, and ignores Enter, Escape and
// closing: whoever opened it deletes it when the server has answered.
#pragma once
#include <string>

#include "gumps/gump.h"

class CIGR_SaveGump : public CGump {
public:
    // The creator adds the box as a top-level gump.
    explicit CIGR_SaveGump(const std::u16string& message);
    ~CIGR_SaveGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleEnter() override {}
    void HandleEscape() override {}
    bool IsClosable() override { return false; }

    // The box now on screen, if any.
    static CIGR_SaveGump* Current();

private:
    bool dragging_ = false;
};
