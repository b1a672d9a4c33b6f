// The button-less wait box shown while a log-out waits for the server to store the player's
// settings. Whoever opened it deletes it when the server has answered.
#pragma once
#include <string>

#include "gumps/modal_box_gump.h"

class CIGR_SaveGump : public CModalBoxGump {
public:
    // The creator adds the box as a top-level gump.
    explicit CIGR_SaveGump(const std::u16string& message);
    ~CIGR_SaveGump() override;

    // The whole screen belongs to the box while it waits.
    bool HitTest(int32_t, int32_t) override { return true; }

    // The box now on screen, if any.
    static CIGR_SaveGump* Current();
};
