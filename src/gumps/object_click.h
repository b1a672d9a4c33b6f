// The single click on a world object, shared by the game area, the container windows and the
// paperdolls: with the newer features the click can show the object's cached properties in the
// item properties display instead of asking the server for the object's name.
#pragma once
#include <cstdint>

class CObj;
class PacketBuffer;

namespace ItemProps {
// Item graphics that count as described although they are neither movable, mobiles nor
// corpses: 2979-3086, 3796-3806, 4453-4484, 4759-4766 and 15946-15957 (bounds included).
bool IsIgnoredGraphic(uint32_t graphic);
}  // namespace ItemProps

// Whether the item properties display serves this session: the server announced the newer
// features, or an unciphered server address is configured.
bool ItemPropertiesOffered();

// Whether the object is one the properties display describes: movable (a server item), a
// mobile, a corpse, or of one of the always-described graphics.
bool IsDescribedObject(const CObj* object);

// The single click on a dynamic world object: in "Single Click" mode an object that the display
// describes and whose properties are cached shows them, and nothing is sent; otherwise the look
// request 0x09 goes out through `send` (the main connection when null). Nothing for an object
// that is not dynamic.
using ObjectClickSend = int (*)(const PacketBuffer&);
void SendObjectClick(CObj* object, ObjectClickSend send = nullptr);
