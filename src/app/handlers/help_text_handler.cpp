/*
 * Shows the server's help text for an object in a popup at the pointer, provided the object is
 * still known and the option is on, and tracks the open popup through the gump manager's help text
 * slot.
 */
#include "app/handlers/help_text_handler.h"
#include "net/dropped_message.h"

#include "core/byte_reader.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/text_popup_gump.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/world_calls.h"

namespace HelpTextMsg {

bool DecodeHelpText(const uint8_t* msg, HelpText& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    if (!r.ok()) return false;
    out.text.clear();
    while (r.remaining() >= 2) {
        const uint16_t unit = r.readU16BE();
        if (unit == 0) break;
        out.text.push_back(char16_t(unit));
    }
    return true;
}

}  // namespace HelpTextMsg

void HandleHelpText(const uint8_t* msg) {
    HelpTextMsg::HelpText m;
    if (!HelpTextMsg::DecodeHelpText(msg, m)) {
        ReportDroppedMessage("HandleHelpText", msg);
        return;
    }
    if (WorldCalls::FindObject(m.serial) == nullptr) return;
    CheckLanguageIsEnglish();
    if (!Options().popupHelpEnabled) return;
    if (CGump* open = CGumpManager::GetHelpTextGump()) {
        // With this option an open popup stays and the new text is discarded; otherwise the old
        // popup is deleted and its slot cleared before another is made.
        if (Options().popupHelpPersistant) return;
        delete open;
        CGumpManager::SetHelpTextGump(nullptr);
    }
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    auto* popup = new CTextPopupGump(mx, my, CTextPopupGump::kWidth, CTextPopupGump::kHeight, m.text);
    CGumpManager::SetHelpTextGump(popup);
    // Moves the popup left and up by half its size, which puts its middle rather than its corner
    // at the pointer.
    if (!Options().popupHelpSticky) popup->MoveBy(-popup->width / 2, -popup->height / 2, true, true);
}
