#include "net/pointer_web_handlers.h"
#include "net/dropped_message.h"

#include "chat/text_manager.h"
#include "core/byte_reader.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/web_browser.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump_manager.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace PointerWebMsg {

bool DecodePointer(const uint8_t* msg, Pointer& out) {
    ByteReader r = PacketPayload(msg);
    out.show = r.readU8();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    return r.ok();
}

bool DecodeWebPage(const uint8_t* msg, std::string& address) {
    ByteReader r = PacketPayload(msg);
    if (!r.ok()) return false;
    address.clear();
    while (r.remaining() > 0) {
        const uint8_t c = r.readU8();
        if (c == 0) break;
        address.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace PointerWebMsg

namespace {

CPointerGump* g_pointer = nullptr;

}  // namespace

CPointerGump* GetPointerGump() {
    // The gump manager may have deleted it (closing every window): a dead one is forgotten.
    if (g_pointer != nullptr && !CGump::IsAlive(g_pointer))
        g_pointer = nullptr;
    return g_pointer;
}

void ShowPointerGump(int32_t x, int32_t y, int32_t show) {
    CPointerGump* pointer = GetPointerGump();
    if (pointer == nullptr) {
        // Hiding a pointer that was never shown needs no gump.
        if (show == 0 || !CGumpManager::IsStarted()) return;
        pointer = new CPointerGump(x, y, show);
        CGumpManager::AddGump(pointer, nullptr, 0);
        g_pointer = pointer;
        return;
    }
    if (show != 0) {
        pointer->locationX = x;
        pointer->locationY = y;
        pointer->visible = true;
    } else {
        pointer->visible = false;
    }
}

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
