// Texts over world objects: an object shows at most three untagged texts (the oldest go
// first), and the texts of an object the server deletes are kept for a few seconds by
// serial, so an item that is moved or sent again shows them again with the time they had
// left.
#pragma once
#include <cstdint>

class CObj;
class CGump;
class CBarkGump;

// Drops old untagged texts, then makes an 8-bit text gump over the object.
CBarkGump* AddOverheadText(CObj* object, const char* text, uint16_t hue, uint16_t font, CGump* parent, uint32_t tag);
// A UTF-16 text over the object (after the same pruning); language code may be null.
CBarkGump* ShowOverheadText(CObj* object, const char16_t* text, uint16_t hue, uint16_t font, const char* languageCode,
                            CGump* parent);
// Deletes every untagged text, then makes the new one (tag 0).
CBarkGump* ReplaceOverheadTexts(CObj* object, const char* text, uint16_t hue, uint16_t font, CGump* parent);
// The UTF-16 form of ReplaceOverheadTexts.
CBarkGump* ReplaceOverheadTextsUnicode(CObj* object, const char16_t* text, uint16_t hue, uint16_t font,
                                       const char* languageCode, CGump* parent);
// The pruning of AddOverheadText without adding a text.
void PruneOverheadTexts(CObj* object);
void DeleteUntaggedTexts(CObj* object);
// Deletes every text of the object (release and destruction).
void DeleteOverheadTexts(CObj* object);
int32_t CountOverheadTexts(const CObj* object);
// The object moved on the screen: each of its texts keeps its place above it, and the stack is
// fitted to the screen again.
void FollowOverheadTexts(CObj* object);

// Keeps every text of a server object that is about to be deleted.
void KeepOverheadTexts(const CObj* object);
// Puts back every kept text with the object's serial (newly created items).
void RestoreOverheadTexts(CObj* object);
// Once a second: kept texts older than about five seconds are dropped.
void AgeKeptTexts();

namespace KeptTexts {
int32_t Count();
void Clear();  // start-up, exit and tests
}  // namespace KeptTexts

// Set while an object's texts are being deleted. (While kept texts are re-created,
// TextManager::SuppressJournal keeps them out of the journal.)
extern bool g_deletingTexts;
