/*
 * Manages the stack of texts over a world object, walking the gumps from NewestTextOver along
 * their older and newer links. New texts first make room by pruning or deleting untagged ones,
 * then go to the gump makers. KeepOverheadTexts copies an object's texts into the list g_kept, and
 * RestoreOverheadTexts re-creates them for an object with the same serial. Entries leave that list
 * when restored, when AgeKeptTexts has counted them out, or on Clear. Keeping has to come before
 * DeleteOverheadTexts, while the gumps still exist.
 */
#include "gumps/overhead_text.h"

#include <cstring>
#include <list>
#include <string>

#include "gumps/text_manager.h"
#include "core/wide_string.h"
#include "gumps/bark_gump.h"
#include "world/objects.h"

bool g_deletingTexts = false;

namespace {

struct KeptText {
    uint32_t serial = 0;
    uint8_t kind = 0;  // 1: 8-bit text, 0: UTF-16 text
    std::string text;
    CWideString wideText;
    std::string languageCode;
    uint16_t hue = 0;
    uint16_t font = 0;
    uint8_t age = 0;  // seconds
    uint32_t shownAt = 0;
    uint32_t lifetime = 0;
};

// In the order the texts were kept.
std::list<KeptText> g_kept;

constexpr uint8_t kMaxKeptAge = 4;

CBarkGump* OldestUntagged(CObj* object) {
    // Goes down to the oldest text first and then back up, so the first one met with tag 0 is the
    // oldest that may go.
    CBarkGump* tail = NewestTextOver(object);
    while (tail && tail->older) tail = tail->older;
    for (CBarkGump* g = tail; g; g = g->newer)
        if (g->GetTag() == 0) return g;
    return nullptr;
}

}  // namespace

int32_t CountOverheadTexts(const CObj* object) {
    int32_t n = 0;
    if (object)
        for (const CBarkGump* g = NewestTextOver(object); g; g = g->older) ++n;
    return n;
}

void PruneOverheadTexts(CObj* object) {
    if (!object) return;
    // The count includes tagged texts, and the loop leaves room for the one about to be made: with
    // five texts n runs 4, 3, 2, so three go and two stay. If only tagged texts are left it stops
    // early.
    for (int32_t n = CountOverheadTexts(object) - 1; n >= 2; --n) {
        CBarkGump* oldest = OldestUntagged(object);
        if (!oldest) break;
        delete oldest;
    }
}

CBarkGump* AddOverheadText(CObj* object, const char* text, uint16_t hue, uint16_t font, CGump* parent, uint32_t tag) {
    PruneOverheadTexts(object);
    return MakeBarkGump(object, text, hue, font, parent, tag);
}

CBarkGump* ShowOverheadText(CObj* object, const char16_t* text, uint16_t hue, uint16_t font, const char* languageCode,
                            CGump* parent) {
    PruneOverheadTexts(object);
    return MakeUnicodeBarkGump(object, text, hue, font, languageCode, parent);
}

void DeleteUntaggedTexts(CObj* object) {
    if (!object) return;
    for (CBarkGump* g = NewestTextOver(object); g;) {
        // Read before the delete, which frees g and its link.
        CBarkGump* older = g->older;
        if (g->GetTag() == 0) delete g;
        g = older;
    }
}

CBarkGump* ReplaceOverheadTexts(CObj* object, const char* text, uint16_t hue, uint16_t font, CGump* parent) {
    DeleteUntaggedTexts(object);
    return MakeBarkGump(object, text, hue, font, parent, 0);
}

CBarkGump* ReplaceOverheadTextsUnicode(CObj* object, const char16_t* text, uint16_t hue, uint16_t font,
                                       const char* languageCode, CGump* parent) {
    DeleteUntaggedTexts(object);
    return MakeUnicodeBarkGump(object, text, hue, font, languageCode, parent);
}

void DeleteOverheadTexts(CObj* object) {
    if (!object || !NewestTextOver(object)) return;
    // The earlier value is put back at the end instead of false, so a call made during another
    // deletion leaves the flag set. The loop relies on each delete taking the gump off the
    // object's stack.
    const bool was = g_deletingTexts;
    g_deletingTexts = true;
    while (CBarkGump* g = NewestTextOver(object)) delete g;
    g_deletingTexts = was;
}

void FollowOverheadTexts(CObj* object) {
    if (!object) return;
    CBarkGump* newest = NewestTextOver(object);
    for (CBarkGump* g = newest; g; g = g->older) g->FollowObject();
    if (newest) newest->Restack();
}

void KeepOverheadTexts(const CObj* object) {
    if (!object || !object->IsDynamic()) return;
    const uint32_t serial = static_cast<const CDynamicObj*>(object)->serial;
    for (const CBarkGump* g = NewestTextOver(object); g; g = g->older) {
        // The tag is not recorded, so a tagged text comes back untagged and can then be pruned.
        KeptText record;
        record.serial = serial;
        record.hue = g->hue;
        record.font = g->font;
        record.shownAt = g->shownAt;
        record.lifetime = g->lifetime;
        if (g->IsEightBit()) {
            record.kind = 1;
            record.text = g->text;
        } else {
            record.kind = 0;
            record.wideText = g->wideText;
            record.languageCode.assign(g->languageCode, strnlen(g->languageCode, sizeof g->languageCode));
        }
        g_kept.push_back(std::move(record));
    }
}

void RestoreOverheadTexts(CObj* object) {
    if (!object || !object->IsDynamic()) return;
    const uint32_t serial = static_cast<const CDynamicObj*>(object)->serial;
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        if (it->serial != serial) {
            ++it;
            continue;
        }
        const bool was = TextManager::SuppressJournal;
        TextManager::SuppressJournal = true;
        CBarkGump* gump = it->kind == 1
                              ? AddOverheadText(object, it->text.c_str(), it->hue, it->font, nullptr, 0)
                              : ShowOverheadText(object, it->wideText.GetText() ? it->wideText.GetText() : u"", it->hue,
                                                 it->font, it->languageCode.c_str(), nullptr);
        if (gump) {
            // The new gump takes over the old start time and lifetime, so the text does not get a
            // fresh full span.
            gump->shownAt = it->shownAt;
            gump->lifetime = it->lifetime;
        }
        TextManager::SuppressJournal = was;
        it = g_kept.erase(it);
    }
}

void AgeKeptTexts() {
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        // Age starts at 0: after four calls an entry stands at 4 and stays, and the fifth call
        // drops it.
        if (++it->age > kMaxKeptAge)
            it = g_kept.erase(it);
        else
            ++it;
    }
}

namespace KeptTexts {
int32_t Count() { return static_cast<int32_t>(g_kept.size()); }
void Clear() { g_kept.clear(); }
}  // namespace KeptTexts
