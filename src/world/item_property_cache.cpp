#include "world/item_property_cache.h"

#include <iterator>
#include <list>
#include <map>

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "gumps/shop_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "windows/item_props.h"

namespace CItemPropertyCache {
namespace {

struct Property {
    uint32_t cliloc = 0;
    std::u16string text;  // empty: no argument
    uint32_t revision = 0;
};

struct Entry {
    bool hasList = false;
    std::list<Property> properties;
};

std::map<uint32_t, Entry>& Entries() {
    static std::map<uint32_t, Entry> entries;
    return entries;
}

const std::list<Property>* ListOf(uint32_t serial) {
    auto it = Entries().find(serial);
    if (it == Entries().end() || !it->second.hasList) return nullptr;
    return &it->second.properties;
}

// The decimal value at the start of a text (blanks skipped, an optional sign); 0 without digits.
int64_t LeadingInteger(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > INT32_MAX) break;  // far above any strength
    }
    return negative ? -value : value;
}

// A property's text: its cliloc text with the argument filled in, words capitalized.
CWideString PropertyLine(uint32_t cliloc, const std::u16string& argument) {
    CWideString line = LanguageManager::GetClilocString(static_cast<int32_t>(cliloc));
    if (!argument.empty()) LanguageManager::FormatCliloc(line, argument.c_str(), static_cast<int32_t>(cliloc));
    return line;
}

}  // namespace

void AddProperty(uint32_t serial, uint32_t revision, uint32_t cliloc, const std::u16string& text) {
    auto& entries = Entries();
    if (entries.find(serial) == entries.end() && entries.size() > kMaxEntries) PruneProperties(kPruneCount);
    Entry& entry = entries[serial];
    entry.hasList = true;
    entry.properties.remove_if([cliloc](const Property& p) { return p.cliloc == cliloc; });
    entry.properties.push_back(Property{cliloc, text, revision});
}

void ClearProperties(uint32_t serial) {
    auto it = Entries().find(serial);
    if (it != Entries().end()) it->second.properties.clear();
}

void PruneProperties(int32_t n) {
    const DragState& drag = CObjectManager::GetDragState();
    const uint32_t dragged = drag.active ? drag.serial : 0;
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end() && n > 0;) {
        if (it->first != dragged && !CObjectManager::FindObject(it->first)) {
            it = entries.erase(it);
            --n;
        } else {
            ++it;
        }
    }
}

bool NeedsProperties(uint32_t serial, uint32_t revision) {
    const std::list<Property>* list = ListOf(serial);
    if (!list || list->empty()) return true;
    return list->front().revision < revision;
}

int32_t CountProperties(uint32_t serial) {
    const std::list<Property>* list = ListOf(serial);
    return list ? static_cast<int32_t>(list->size()) : 0;
}

size_t CountEntries() { return Entries().size(); }

void RefreshPropertyViews(uint32_t serial) {
    if (serial != 0 && serial == ItemProps::ShownSerial()) ItemProps::Relayout(true);
    RedrawAllShops();
}

void BuildTooltip(uint32_t serial, CWideString& out, bool center, bool full) {
    out.assign(u"");
    if (center) out.append(u"<CENTER>");
    const std::list<Property>* list = ListOf(serial);
    if (list && !list->empty()) {
        const Property& first = list->front();
        const bool amountName = !full && first.cliloc == kAmountNameCliloc;
        std::u16string argument = first.text;
        // The amount is the first argument; the name line shows only the name.
        if (amountName) {
            const size_t tab = argument.find(u'\t');
            if (tab != std::u16string::npos) argument.erase(0, tab);
        }
        CWideString line = PropertyLine(first.cliloc, argument);
        if (amountName && line.GetLength() > 0 && *line.at(0) == u' ') line.assign(CWideString(line.at(1)));
        line.capitalizeWords();
        out.append(line);
    }
    if (center) out.append(u"</CENTER>");
}

void BuildPropertyList(uint32_t serial, CWideString& out, bool center, bool nothingWhenEmpty) {
    out.assign(u"");
    const std::list<Property>* list = ListOf(serial);
    if (list && list->size() >= 2) {
        if (center) out.append(u"<CENTER>");
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        const int64_t strength = player ? player->strength : -1;
        for (auto it = std::next(list->begin()); it != list->end(); ++it) {
            if (it != std::next(list->begin())) out.append(u"<BR>");
            CWideString line = PropertyLine(it->cliloc, it->text);
            line.capitalizeWords();
            const bool tooWeak = it->cliloc == kStrengthRequirementCliloc && LeadingInteger(it->text) > strength;
            if (tooWeak) out.append(u"<BASEFONT COLOR=#FF0000>");
            out.append(line);
            if (tooWeak) out.append(u"<BASEFONT COLOR=#FFFFFF>");
        }
    } else {
        if (nothingWhenEmpty) return;
        if (center) out.append(u"<CENTER>");
        out.append(u"No significant properties...");
    }
    if (center) out.append(u"</CENTER>");
}

void Reset() { Entries().clear(); }

}  // namespace CItemPropertyCache
