/*
 * Opens the window that the server asks for, choosing the path by gump id. The message yields a
 * serial and an id; the serial is resolved to an owner, and ids without a case of their own need
 * that owner to be a container. While the saved layout is still being reopened, new container and
 * spellbook windows are also passed to the desktop layout to be placed.
 */
#include "app/handlers/window_open_handlers.h"
#include "net/dropped_message.h"

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "gumps/radar_gump.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/world_calls.h"
#include "windows/spellbook_gump.h"
#include "world/objects.h"

namespace WindowMsg {

bool DecodeOpenGump(const uint8_t* msg, OpenGump& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.gumpId = r.readU16BE();
    return r.ok();
}

}  // namespace WindowMsg

namespace {

constexpr uint16_t kSpellbookGump = 0xFFFF;
constexpr uint16_t kPaperdollGump = 10;
constexpr uint16_t kShopGump = 48;
constexpr uint16_t kRadarGump = 5010;
constexpr uint16_t kRadarGumpLarge = 5011;

}  // namespace

void HandleOpenContainer(const uint8_t* msg) {
    WindowMsg::OpenGump m;
    if (!WindowMsg::DecodeOpenGump(msg, m)) {
        ReportDroppedMessage("HandleOpenContainer", msg);
        return;
    }
    // A container or spellbook window that a saved layout asked for takes its saved place.
    if (m.serial == 0xFFFFFFFF) {
        // This serial stands for no object, so the gump opens without an owner and skips the id
        // checks below.
        CGump* gump = CGumpManager::OpenGump(nullptr, m.gumpId, nullptr, false, false);
        if (gump && !DesktopLayout::Get().reopenDone) DesktopLayout::PlaceReopenedContainer(m.serial, gump, nullptr);
        return;
    }
    // The player's own serial gives the player directly, any other is looked up. The result may be
    // null, so each case below has to allow for that.
    CObj* owner = WorldCalls::Player() && m.serial == WorldCalls::PlayerSerial() ? WorldCalls::Player()
                                                                                 : WorldCalls::FindObject(m.serial);
    switch (m.gumpId) {
    case kSpellbookGump:
        // The order matters: IsSpellbook() is reached through a cast that is valid only for a
        // dynamic object, and that test needs an owner.
        if (owner == nullptr || !owner->IsDynamic() || !static_cast<CDynamicObj*>(owner)->IsSpellbook()) {
            QXReport::warning("HandleOpenContainer: 0x%08X is not a known spellbook; not opened\n", m.serial);
            return;
        }
        {
            CGump* book = OpenSpellbookGump(static_cast<CSpellbookObj*>(static_cast<CDynamicObj*>(owner)));
            // The layout takes a spellbook as its third argument and a container window as its
            // second, with null for the other.
            if (book && !DesktopLayout::Get().reopenDone)
                DesktopLayout::PlaceReopenedContainer(m.serial, nullptr, book);
        }
        return;
    case kPaperdollGump:
    // The owner goes on unchecked here, and may be null.
    case kShopGump: CGumpManager::OpenGump(owner, m.gumpId, nullptr, false, false); return;
    case kRadarGump:
    case kRadarGumpLarge:
        // Serial 1 opens the radar, serial 0 closes it; other serials do nothing.
        if (m.serial == 1)
            CGumpManager::OpenGump(owner, m.gumpId, nullptr, false, false);
        else if (m.serial == 0)
            CRadarGump::CloseOpen();
        return;
    case 500:
    case 501: CGumpManager::OpenGump(owner, m.gumpId, nullptr, false, false); return;
    default: break;
    }
    // Every id without a case ends here and opens only for a known container.
    if (owner == nullptr || !owner->IsContainer()) {
        QXReport::warning("HandleOpenContainer: 0x%08X is not a known container; gump %u not opened\n", m.serial,
                          m.gumpId);
        return;
    }
    // This is the one call that passes true as the fourth argument.
    CGump* container = CGumpManager::OpenGump(owner, m.gumpId, nullptr, true, false);
    if (container && !DesktopLayout::Get().reopenDone)
        DesktopLayout::PlaceReopenedContainer(m.serial, container, nullptr);
}
