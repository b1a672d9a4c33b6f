#include "app/handlers/pointer_web_handlers.h"
#include "net/dropped_message.h"

#include <string>

#include "gumps/text_manager.h"
#include "core/qx_report.h"
#include "gumps/pointer_gump.h"
#include "gumps/web_browser.h"
#include "net/message_length_table.h"
#include "net/pointer_web_messages.h"

void HandlePointer(const uint8_t* msg) {
    PointerWebMsg::Pointer m;
    if (!PointerWebMsg::DecodePointer(msg, m)) {
        ReportDroppedMessage("HandlePointer", msg);
        return;
    }
    ShowPointerGump(m.x, m.y, m.show);
}

void HandleOpenWebPage(const uint8_t* msg) {
    std::string address;
    if (!PointerWebMsg::DecodeWebPage(msg, address)) {
        ReportDroppedMessage("HandleOpenWebPage", msg);
        return;
    }
    // OpenWebBrowser refuses anything but an http or https address and starts the opener with
    // the address as its only argument.
    LeaveFullScreen();
    OpenWebBrowser(address.c_str());
}
