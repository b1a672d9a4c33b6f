/*
 * Carries out the server's trade commands on trade windows: one opens with a partner, closes, or
 * shows new accept marks. The message is decoded into a record whose a, b and c change meaning
 * with the action. Opening looks for the partner by serial, while closing and marking find the
 * window by its container.
 */
#include "app/handlers/trade_handlers.h"
#include "net/dropped_message.h"

#include "app/app.h"
#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "gumps/gump_manager.h"
#include "gumps/trade_gump.h"
#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace TradeMsg {

// The fixed part takes 14 bytes and one ok() covers all of its reads. A set name flag asks for 30
// more, 44 in all. The name is copied, since the view points into the message.
bool DecodeSecureTrade(const uint8_t* msg, SecureTrade& out) {
    ByteReader r = PacketPayload(msg);
    out.action = r.readU8();
    out.a = r.readU32BE();
    out.b = r.readU32BE();
    out.c = r.readU32BE();
    out.hasName = r.readU8() != 0;
    if (!r.ok()) return false;
    out.name.clear();
    if (out.hasName) {
        std::string_view name;
        if (!r.tryReadFixedString(30, name)) return false;
        out.name.assign(name);
    }
    return true;
}

}  // namespace TradeMsg

void HandleSecureTrade(const uint8_t* msg) {
    TradeMsg::SecureTrade m;
    if (!TradeMsg::DecodeSecureTrade(msg, m)) {
        ReportDroppedMessage("HandleSecureTrade", msg);
        return;
    }
    switch (m.action) {
    case 0: {
        CDynamicObj* partner = CObjectManager::FindObject(m.a);
        // Only a mobile can be a partner, and this test makes the cast further down valid.
        if (partner == nullptr || !partner->IsMobile()) return;
        if (CApp::IsIgnored(m.a)) {
            // Refused without a window: the server closes the trade it opened.
            PacketBuffer refusal;
            BuildTradeCommand(refusal, 1, m.b, 0, 0);
            CObjectManager::Send(refusal);
            return;
        }
        auto* window = new CTradeGump(static_cast<CMobile*>(partner), m.b, m.c, m.name.c_str());
        CGumpManager::AddGump(window, nullptr, 0);
        return;
    }
    case 1:
        // An unknown container gives null, and nothing happens.
        if (CTradeGump* window = TradeGumpOfContainer(m.a)) delete window;
        return;
    case 2:
        if (CTradeGump* window = TradeGumpOfContainer(m.a)) window->SetAccepted(m.b != 0, m.c != 0);
        return;
    default: return;
    }
}
