/*
 * Turns the help index into HTML pages and decides when they reach the help window. Index lines
 * become entries in one shared state, which also holds the page history, the recent topics and the
 * last search results. A topic request records a page, builds its text from that state and hands
 * it to the open window, or makes the menu bar button flash when there is none. The history stores
 * what to build and not the HTML, so going back builds the page again. The index has to be read
 * before a topic page can have any text.
 */
#include "gumps/context_help_manager.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/file_manager.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "gumps/context_help.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/menubar_help_button.h"
#include "graphics/display.h"
#include "gumps/html_box.h"

namespace ContextHelpManager {

namespace {

// Must equal ContextHelp::kWidth and kHeight, or the right and bottom places in HandleHelpMessage
// miss the window's real edge.
constexpr int32_t kWindowWidth = 400;
constexpr int32_t kWindowHeight = 300;
constexpr size_t kMaxIndexFile = size_t(16) << 20;  // far beyond any real index

// shutdown replaces the whole struct, so a field added here is cleared without further code. The
// map keeps topics in ascending number, which becomes the order of the index page.
struct State {
    std::map<int32_t, HelpIndexEntry> index;
    std::deque<HelpPageRecord> history;
    // Newest first and free of duplicates, because PushPage erases a topic before it puts it in
    // front.
    std::deque<int32_t> recent;
    std::vector<int32_t> results;
};
State g;

// ---- the index file ----------------------------------------------------------------------

// A field as a decimal number: leading white space, an optional sign, digits up to the first
// other character; no digits reads 0. Values beyond 32 bits are held at the limit.
int32_t ReadNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t value = 0;
    // The value stops at 2^31, so a long row of digits cannot overflow. The sign comes afterwards:
    // "-2147483648" is exact, while "2147483648" is clamped to 2147483647.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(1) << 31);
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Stores one line as an entry. The tab-separated fields are topic, title, body, keywords and then
// any related topics: 12, 100, 200, 300, 14, 15 gives topic 12 the title 100 and the related
// topics 14 and 15.
void ReadLine(std::string_view piece) {
    if (piece.empty() || piece[0] == '#') return;
    if (piece.size() >= kIndexPiece) {
        char text[96];
        std::snprintf(text, sizeof text, "Bad index data likely, discarding entry for index: %d", ReadNumber(piece));
        QXReport::warning("Context Help Manager : %s\n", text);
        return;
    }
    uint8_t listed = 1;
    // The mark has to go before the fields are read: ReadNumber finds no digit at the start of
    // "@12" and returns 0, and the line would be dropped.
    if (piece[0] == '@') {
        listed = 0;
        piece.remove_prefix(1);
    }
    // The line end is not a field.
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.remove_suffix(1);
    std::vector<int32_t> fields;
    size_t at = 0;
    while (at < piece.size()) {
        // Tabs in a row count as one separator, so an empty field does not read as 0; the next
        // field moves up instead.
        if (piece[at] == '\t') {
            ++at;
            continue;
        }
        const size_t end = std::min(piece.find('\t', at), piece.size());
        fields.push_back(ReadNumber(piece.substr(at, end - at)));
        at = end;
    }
    // Missing fields become 0, which makes the four reads below valid and drops a short line.
    fields.resize(std::max<size_t>(fields.size(), 4), 0);
    // A line with a zero among its first four fields stores nothing, its related numbers
    // included: they would hang on a topic that has no text.
    if (fields[0] == 0 || fields[1] == 0 || fields[2] == 0 || fields[3] == 0) return;
    // A topic that appears twice keeps its later line, which overwrites the whole entry, the
    // related list included.
    HelpIndexEntry& e = g.index[fields[0]];
    e.titleNumber = fields[1];
    e.bodyNumber = fields[2];
    e.keywordsNumber = fields[3];
    e.listed = listed;
    e.related.assign(fields.begin() + 4, fields.end());
}

// ---- texts ---------------------------------------------------------------------------------

std::u16string TextOf(int32_t number) {
    if (number == 0) return {};
    const CWideString s = LanguageManager::GetClilocString(number, 0, 1);
    return s.GetText() != nullptr ? std::u16string(s.GetText()) : std::u16string();
}

// The pointer leads into the index. Adding other topics leaves it valid; shutdown does not.
const HelpIndexEntry* Find(int32_t topic) {
    auto it = g.index.find(topic);
    return it != g.index.end() ? &it->second : nullptr;
}

std::u16string TitleOf(int32_t topic) {
    const HelpIndexEntry* e = Find(topic);
    return e != nullptr ? TextOf(e->titleNumber) : std::u16string();
}

bool HasRelated(int32_t topic) {
    const HelpIndexEntry* e = Find(topic);
    return e != nullptr && !e->related.empty();
}

std::u16string Capitals(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return s;
}

// Search lowers both sides with this, so letters outside A to Z match only in the same case.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
}

std::u16string Num(int32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

void AppendLink(std::u16string& out, const std::u16string& address, const std::u16string& text) {
    out += u"<A HREF=\"";
    out += address;
    out += u"\">";
    out += text;
    out += u"</A>";
}

// A topic line of the index and related-topics pages: "[+]" before topics that have related
// topics, three blanks before the others.
void AppendTopicLine(std::u16string& out, int32_t topic) {
    if (HasRelated(topic)) {
        AppendLink(out, u"?RelatedTopics" + Num(topic), u"[+]");
        out += u" ";
    } else {
        out += u"   ";
    }
    AppendLink(out, u"?" + Num(topic), TitleOf(topic));
    out += u"<BR>";
}

// A pointer that CGump::IsValid rejects counts as no window, so callers need to test for null
// alone.
ContextHelp* Window() {
    return ContextHelpWindow != nullptr && CGump::IsValid(ContextHelpWindow, __FILE__, __LINE__) ? ContextHelpWindow
                                                                                                 : nullptr;
}

}  // namespace

void startup() {
    // Clearing first keeps a second start from mixing old topics and pages with the new ones.
    shutdown();
    ReadIndex();
    PushPage(kHelpIndexPage, 0, {});
    RunningManagers::Mark("ContextHelpManager");
}

void shutdown() {
    g = State{};
    RunningManagers::Unmark("ContextHelpManager");
}

void ReadIndex() {
    FILE* file = FileManager::open("helpindx.dat", "r");
    if (file == nullptr) {
        QXReport::warning("Context Help Manager : Couldn't open help index file\n");
        return;
    }
    std::string bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    // After a failed seek the size is still -1 and, as with an empty file, nothing is read. The
    // second resize keeps just the bytes that arrived, which in text mode can be fewer than ftell
    // reported.
    if (size > 0) {
        bytes.resize(std::min(size_t(size), kMaxIndexFile));
        bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    }
    FileManager::close(file);
    ReadIndexText(bytes.data(), bytes.size());
}

void ReadIndexText(const char* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        // One piece: up to and including the line end, at most kIndexPiece characters.
        size_t end = at;
        while (end < size && end - at < kIndexPiece && data[end] != '\n') ++end;
        // The line end counts towards the limit: 509 characters and a line end make 510 and pass,
        // while 510 and a line end fill the piece and ReadLine discards it.
        if (end < size && data[end] == '\n' && end - at < kIndexPiece) ++end;
        std::string_view piece(data + at, end - at);
        // A zero byte ends the text of its piece.
        piece = piece.substr(0, std::min(piece.find('\0'), piece.size()));
        ReadLine(piece);
        at = end;
    }
}

void PushPage(int32_t kind, int32_t topic, const std::u16string& text) {
    if (kind == kHelpTopicPage) {
        // Erasing before the limit is checked means that showing a listed topic again pushes no
        // other topic out: 7, 5, 9 becomes 9, 7, 5.
        g.recent.erase(std::remove(g.recent.begin(), g.recent.end(), topic), g.recent.end());
        if (g.recent.size() >= kRecentLimit) g.recent.pop_back();
        g.recent.push_front(topic);
    }
    if (g.history.size() >= kHistoryLimit) g.history.pop_back();
    g.history.push_front(HelpPageRecord{kind, topic, text});
}

void ShowTopic(int32_t topic, bool force) {
    if (topic == 0) return;
    // Recorded before the window is looked up, so the topic is the current page even when nothing
    // can show it yet.
    PushPage(kHelpTopicPage, topic, {});
    std::u16string page;
    BuildPage(g.history.front(), page);
    ContextHelp* window = Window();
    // Without the gump layer there is nowhere to open a window; the topic stays recorded.
    if (window == nullptr && force && CGumpManager::IsStarted()) {
        window = new ContextHelp();
        ContextHelpWindow = window;
    }
    if (window != nullptr) {
        // A topic without an entry builds an empty page, and the window then keeps its text.
        if (!page.empty()) window->ShowPage(page);
        window->ClampToScreen();
        window->BringToFront(false);
        return;
    }
    // The topic already heads the history, so BuildCurrentPage yields it when the window is opened
    // later.
    if (MenuBarHelpButton != nullptr) MenuBarHelpButton->flashArt = 1;
}

void BuildCurrentPage(std::u16string& out) {
    out.clear();
    if (!g.history.empty())
        BuildPage(g.history.front(), out);
    else
        BuildIndexPage(out);
}

void GoBack(std::u16string& out) {
    out.clear();
    // The last record is never popped. With topics 14 and 12 over the index page, one step leaves
    // 12 over the index page and builds 12; the recent topics do not change.
    if (g.history.size() > 1) {
        g.history.pop_front();
        BuildPage(g.history.front(), out);
    } else {
        BuildIndexPage(out);
    }
}

// The record is usually a reference into the history, so nothing called from here may push or pop
// a page.
void BuildPage(const HelpPageRecord& record, std::u16string& out) {
    out.clear();
    switch (record.kind) {
    case kHelpIndexPage: BuildIndexPage(out); break;
    case kHelpTopicPage: BuildTopicPage(record.topic, out); break;
    case kHelpRelatedPage: BuildRelatedTopicsPage(record.topic, out); break;
    case kHelpSearchPage:
        // A search page keeps its words and not its hits. The search runs again first, because
        // BuildSearchResultsPage reads the shared results, and whatever they held before is lost.
        if (!record.text.empty()) {
            Search(record.text);
            BuildSearchResultsPage(out);
        }
        break;
    default: break;
    }
}

void BuildIndexPage(std::u16string& out) {
    out.clear();
    // Unlisted topics are missing here but can still be reached through links and searches.
    for (const auto& [topic, entry] : g.index)
        if (entry.listed) AppendTopicLine(out, topic);
}

void BuildTopicPage(int32_t topic, std::u16string& out) {
    out.clear();
    const HelpIndexEntry* e = Find(topic);
    if (e == nullptr) return;
    out += u"<U>" + Capitals(TextOf(e->titleNumber)) + u"</U>";
    if (!e->related.empty()) {
        out += u" ";
        AppendLink(out, u"?RelatedTopics" + Num(topic), TextOf(kRelatedLinkText));
    }
    out += u"<BR>";
    out += TextOf(e->bodyNumber);
}

void BuildRelatedTopicsPage(int32_t topic, std::u16string& out) {
    out.clear();
    const HelpIndexEntry* e = Find(topic);
    if (e == nullptr) return;
    AppendLink(out, u"?" + Num(topic), Capitals(TextOf(e->titleNumber)));
    out += u"<BR>";
    // A related number without an entry of its own has nothing to show and is left out.
    for (int32_t r : e->related)
        if (Find(r) != nullptr) AppendTopicLine(out, r);
}

void BuildRecentTopicsPage(std::u16string& out) {
    out.clear();
    for (int32_t topic : g.recent) {
        // PushPage also records topics that have no entry; they have no title to show.
        if (Find(topic) == nullptr) continue;
        AppendLink(out, u"?" + Num(topic), TitleOf(topic));
        out += u"<BR>";
    }
}

void BuildSearchResultsPage(std::u16string& out) {
    out.clear();
    if (g.results.empty()) {
        out = TextOf(kNothingFoundText);
        return;
    }
    for (int32_t topic : g.results) {
        if (Find(topic) == nullptr) continue;
        AppendLink(out, u"?" + Num(topic), TitleOf(topic));
        out += u"<BR>";
    }
}

// Finds topics that contain at least one of the words. Text of nothing but blanks and tabs has no
// words, so the results end up empty and the page says that nothing was found.
int32_t Search(const std::u16string& text) {
    g.results.clear();
    int32_t count = 0;
    const std::u16string lowered = Lower(text);
    std::vector<std::u16string> words;
    size_t at = 0;
    while (at < lowered.size()) {
        if (lowered[at] == u' ' || lowered[at] == u'\t') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < lowered.size() && lowered[end] != u' ' && lowered[end] != u'\t') ++end;
        words.push_back(lowered.substr(at, end - at));
        at = end;
    }
    // Hits are ordered by word, then by topic number. If the first word matches 3 and 8 and the
    // second 3 and 5, the results are 3, 8, 5 and the count is 3.
    for (const std::u16string& word : words) {
        for (const auto& [topic, entry] : g.index) {
            // A plain substring test, so "art" also finds "start".
            const bool match = Lower(TextOf(entry.titleNumber)).find(word) != std::u16string::npos ||
                               Lower(TextOf(entry.bodyNumber)).find(word) != std::u16string::npos ||
                               Lower(TextOf(entry.keywordsNumber)).find(word) != std::u16string::npos;
            if (!match || std::find(g.results.begin(), g.results.end(), topic) != g.results.end()) continue;
            g.results.push_back(topic);
            ++count;
        }
    }
    return count;
}

void HandleHelpMessage(uint8_t command, uint32_t topic, uint8_t value) {
    switch (command) {
    case 1: ShowTopic(int32_t(topic), value != 0); return;
    case 2: StopHelpButtonFlash(); return;
    default: break;
    }
    // The commands below change an open window and do nothing without one; the two above also work
    // while it is closed.
    ContextHelp* window = Window();
    if (window == nullptr) return;
    switch (command) {
    case 3: {
        const int32_t w = WindowWidth(), h = WindowHeight();
        // Places run row by row from the top left. In an 800 x 600 area, value 6 is column 2, row
        // 1 and gives x 400, y 150. Other values leave the window where it is, yet it is still
        // clamped and raised.
        if (value >= 1 && value <= 9) {
            const int32_t column = (value - 1) % 3, row = (value - 1) / 3;
            const int32_t xs[3] = {0, (w - kWindowWidth) / 2, w - kWindowWidth};
            const int32_t ys[3] = {0, (h - kWindowHeight) / 2, h - kWindowHeight};
            window->x = xs[column];
            window->y = ys[row];
        }
        window->ClampToScreen();
        window->BringToFront(false);
        return;
    }
    // The sense is reversed: a value other than 0 takes the movability away.
    case 4: window->movable = value == 0 ? 1 : 0; return;
    case 5: window->sticky = value != 0 ? 1 : 0; return;
    default: return;
    }
}

void StopHelpButtonFlash() {
    if (MenuBarHelpButton != nullptr) MenuBarHelpButton->flashArt = 0;
}

// These four return live references; a later push, search or restart changes what the caller sees
// and can invalidate its iterators.
const std::map<int32_t, HelpIndexEntry>& Index() { return g.index; }
const std::deque<HelpPageRecord>& History() { return g.history; }
const std::deque<int32_t>& RecentTopics() { return g.recent; }
const std::vector<int32_t>& SearchResults() { return g.results; }

}  // namespace ContextHelpManager
