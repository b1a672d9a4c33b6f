// The item property list (0xD6) and encoded command (0xD7) handlers: decode, then replace the
// object's properties in the cache or pass command 17's values to the automation events.
#include "app/handlers/property_handlers.h"

#include <vector>

#include "core/byte_reader.h"
#include "core/config.h"
#include "core/hive_events.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "core/wide_string.h"
#include "net/app_hooks.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "net/property_messages.h"
#include "world/item_property_cache.h"

namespace {

// Any other command ends here without a trace. The event gets a pointer to the caller's own list,
// which lives only until HandleEncodedCommand returns.
void ForwardEncodedCommand17(uint16_t command, uint32_t serial, const std::vector<CEncodedValue>& list) {
    if (command != 17) return;
    QXReport::message("HandleEncodedCommand: command 17 for 0x%08X with %zu values\n", serial, list.size());
    HiveEvents::Server()->PostValueList(9, &list);
}

}  // namespace

// Decodes the whole list before touching the cache, so an ignored or malformed message leaves the
// object's old properties in place.
void HandlePropertyList(const uint8_t* msg) {
    PropertyListRecord o;
    switch (DecodePropertyList(msg, o)) {
    case PropertyListDecode::Ignored: return;
    case PropertyListDecode::Malformed:
        QXReport::warning("HandlePropertyList: malformed property list (%u bytes); dropped\n", GetPacketLength(msg));
        return;
    case PropertyListDecode::Ok: break;
    }
    // The new list replaces the old one rather than adding to it; a valid list with no entries
    // leaves the object without properties.
    CItemPropertyCache::ClearProperties(o.serial);
    for (const PropertyListEntry& e : o.entries) {
        // With debug messages on, each property is also shown as a line, its arguments filled in
        // only when the entry carries some.
        if (Config().runtimeDebugMsg) {
            CWideString line = LanguageManager::GetClilocString(static_cast<int32_t>(e.cliloc));
            if (!e.text.empty()) LanguageManager::FormatCliloc(line, e.text.c_str(), static_cast<int32_t>(e.cliloc));
            AppHooks().SystemMessageUnicode(33, 3, line.GetText());
        }
        CItemPropertyCache::AddProperty(o.serial, o.revision, e.cliloc, e.text);
    }
    // Views are refreshed once, after the last entry, so they do not show a half-filled list.
    CItemPropertyCache::RefreshPropertyViews(o.serial);
}

// The values are read for every command, though only command 17 passes them on.
void HandleEncodedCommand(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint32_t serial = r.readU32BE();
    const uint16_t command = r.readU16BE();
    if (!r.ok()) {
        QXReport::warning("HandleEncodedCommand: message too short (%u bytes); dropped\n", GetPacketLength(msg));
        return;
    }
    std::vector<CEncodedValue> list;
    ReadEncodedValues(r, list);
    ForwardEncodedCommand17(command, serial, list);
}

void RegisterPropertyHandlers() {
    PacketManager::RegisterHandler(0xD6, &HandlePropertyList, "HandlePropertyList");
    PacketManager::RegisterHandler(0xD7, &HandleEncodedCommand, "HandleEncodedCommand");
}
