// CItemPropertyCache: the property lists the server sends for objects (a localized text number
// with its argument text per property, and the revision the list belongs to), kept per serial.
// The first property of a list is the object's name line, the others its property lines; the
// tooltip, the item-properties view, the shop and the bill read them as HTML text.
#pragma once
#include <cstdint>
#include <string>

class CWideString;

namespace CItemPropertyCache {

// Above this many entries a new serial first prunes `kPruneCount` entries of objects that are
// gone from the world. When the world itself holds more objects with properties than that,
// the entries changed longest ago make room (kPruneCount of them at a time), so the cache never
// holds more than kMaxEntries + 1 entries whatever the server sends. The object in hand and
// the objects an open window shows (the item-properties window, the rows of a shop) are never
// made room with; their windows would lose their text.
constexpr size_t kMaxEntries = 5000;
constexpr int32_t kPruneCount = 500;
// The name line that carries an amount in front of the name.
constexpr uint32_t kAmountNameCliloc = 1050039;
// The strength requirement line; shown in red when the player is weaker.
constexpr uint32_t kStrengthRequirementCliloc = 1061170;

// Adds (or moves to the end, with the new text) the property `cliloc` of `serial`. An empty
// text means the property has no argument.
void AddProperty(uint32_t serial, uint32_t revision, uint32_t cliloc, const std::u16string& text);
// Deletes every property of the serial; its entry stays, with an empty list.
void ClearProperties(uint32_t serial);
// Erases up to n entries of objects no longer in the world, in ascending serial order; the
// object being dragged keeps its entry.
void PruneProperties(int32_t n);
// True when the serial has no properties, or its list is older than `revision`.
bool NeedsProperties(uint32_t serial, uint32_t revision);
int32_t CountProperties(uint32_t serial);
// Number of entries (also those without properties).
size_t CountEntries();
// The windows that show the serial's properties lay themselves out again.
void RefreshPropertyViews(uint32_t serial);

// The name line: the first property's text with its argument, words capitalized. Unless
// `full`, the amount of an amount-and-name line is left out.
void BuildTooltip(uint32_t serial, CWideString& out, bool center, bool full);
// The property lines (all but the first), separated by "<BR>"; "No significant properties..."
// when there are none, unless `nothingWhenEmpty`.
void BuildPropertyList(uint32_t serial, CWideString& out, bool center, bool nothingWhenEmpty);

// A server's argument text as plain text inside the HTML of the property lines.
std::u16string EscapeArgumentForHtml(const std::u16string& argument);

// Forgets everything (tests; a relogin keeps the cache).
void Reset();

}  // namespace CItemPropertyCache
