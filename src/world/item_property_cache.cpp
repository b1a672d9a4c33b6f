#include "world/item_property_cache.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"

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
    // When the entry last changed, on the cache's own counter (oldest makes room first).
    uint64_t changed = 0;
};

uint64_t& ChangeCounter() {
    static uint64_t counter = 0;
    return counter;
}

std::map<uint32_t, Entry>& Entries() {
    static std::map<uint32_t, Entry> entries;
    return entries;
}

// The serials whose entries stay whatever the count: the object in hand and what the open
// windows show.
std::set<uint32_t> KeptSerials() {
    std::set<uint32_t> kept;
    const DragState& drag = CObjectManager::GetDragState();
    if (drag.active) kept.insert(drag.serial);
    WorldViews::Current().CollectShownSerials(kept);
    return kept;
}

// Makes room among objects still in the world: erases the `n` entries changed longest ago,
// except the kept ones.
void EvictOldest(size_t n) {
    auto& entries = Entries();
    const std::set<uint32_t> kept = KeptSerials();
    std::vector<std::pair<uint64_t, uint32_t>> candidates;
    candidates.reserve(entries.size());
    for (const auto& [serial, entry] : entries)
        if (kept.count(serial) == 0) candidates.emplace_back(entry.changed, serial);
    n = std::min(n, candidates.size());
    std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(n), candidates.end());
    for (size_t i = 0; i < n; ++i) entries.erase(candidates[i].second);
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

}  // namespace

// The server's argument text made plain for the HTML the lines go into: a backslash makes the
// next character ordinary there, so each '<' gets one (no tag of the server's opens) and so does
// each backslash (none escapes the '<' of the markup that follows the argument).
std::u16string EscapeArgumentForHtml(const std::u16string& argument) {
    std::u16string out;
    out.reserve(argument.size());
    for (char16_t c : argument) {
        if (c == u'<' || c == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

namespace {

// A property's text: its cliloc text (ours, markup allowed) with the server's argument filled
// in as plain text.
CWideString PropertyLine(uint32_t cliloc, const std::u16string& argument) {
    CWideString line = LanguageManager::GetClilocString(static_cast<int32_t>(cliloc));
    if (argument.empty()) return line;
    LanguageManager::FormatCliloc(line, EscapeArgumentForHtml(argument).c_str(), static_cast<int32_t>(cliloc));
    // A line cut at its length cap can end inside an escape; its lone backslash goes, so it
    // cannot make the markup after the line ordinary text.
    std::u16string text = line.GetText() ? std::u16string(line.GetText()) : std::u16string();
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == u'\\') ++trailing;
    if (trailing % 2 == 1) {
        text.pop_back();
        line.assign(text.c_str());
    }
    return line;
}

}  // namespace

void AddProperty(uint32_t serial, uint32_t revision, uint32_t cliloc, const std::u16string& text) {
    auto& entries = Entries();
    if (entries.find(serial) == entries.end() && entries.size() > kMaxEntries) {
        PruneProperties(kPruneCount);
        if (entries.size() > kMaxEntries) EvictOldest(kPruneCount);
    }
    Entry& entry = entries[serial];
    entry.hasList = true;
    entry.changed = ++ChangeCounter();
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

void RefreshPropertyViews(uint32_t serial) { WorldViews::Current().PropertiesChanged(serial); }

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
