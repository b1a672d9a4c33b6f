#include "gumps/object_click.h"

#include "gumps/feature_flags.h"
#include "gumps/upper_windows.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/item_property_cache.h"
#include "world/objects.h"

namespace {

// The item properties display's "Single Click" mode.
constexpr int32_t kSingleClickMode = 3;

}  // namespace

bool ItemProps::IsIgnoredGraphic(uint32_t graphic) {
    static constexpr uint32_t kRanges[][2] = {{2979, 3086}, {4759, 4766}, {15946, 15957}, {3796, 3806}, {4453, 4484}};
    for (const auto& r : kRanges)
        if (graphic >= r[0] && graphic <= r[1]) return true;
    return false;
}

bool ItemPropertiesOffered() { return CharacterListFlags().newerContent != 0 || Net().unencryptedAddress != 0; }

bool IsDescribedObject(const CObj* object) {
    if (object == nullptr) return false;
    return object->IsMovable() || object->IsMobile() || object->IsCorpse() ||
           ItemProps::IsIgnoredGraphic(object->graphic);
}

void SendObjectClick(CObj* object, ObjectClickSend send) {
    if (object == nullptr || !object->IsDynamic()) return;
    const uint32_t serial = static_cast<CDynamicObj*>(object)->serial;
    // A click in "Single Click" mode shows what the server already told about the object. Any
    // other click still asks for the name label, which servers answer in every mode.
    if (ItemPropertiesOffered() && IsDescribedObject(object) &&
        ItemPropertiesDisplay::Current().ItemPropertiesMode() == kSingleClickMode &&
        CItemPropertyCache::CountProperties(serial) > 0) {
        ItemPropertiesDisplay::Current().ShowItemProperties(serial, true, true);
        return;
    }
    PacketBuffer msg;
    BuildSingleClick(msg, serial);
    if (send != nullptr)
        send(msg);
    else
        SendPacket(msg);
}
