// The small two-button confirmation box: a message and Yes and No buttons whose actions run on
// the box (each is expected to delete the box when it has done its work). It is the modal gump
// while it exists and ignores Enter and Escape: only its buttons end it.
#pragma once
#include <string>

#include "gumps/gump_buttons.h"
#include "gumps/modal_box_gump.h"

class CYesNoGump : public CModalBoxGump {
public:
    static constexpr GumpKind kKind = GumpKind::YesNo;
    const GumpKindMark<kKind> kindMark_{this};
    // The creator adds the box as a top-level gump.
    CYesNoGump(const char* message, ButtonCallback yesAction, ButtonCallback noAction);

    bool HitTest(int32_t x, int32_t y) override;

    GumpRef<CButtonGump> yesButton;
    GumpRef<CButtonGump> noButton;
    std::string message;  // the question as drawn
};
