// ContextHelpManager: the small hypertext help inside the client. A help index read once at
// start-up from "helpindx.dat" maps topic numbers to three localized texts (title, body,
// search keywords) and to a list of related topics. The manager keeps that index, a history
// of the pages shown and the recently shown topics, builds the HTML text of every help page,
// searches the index and answers the server's context-help message. The window that shows the
// pages is ContextHelp (context_help.h); the menu bar's "< ? >" button flashes while a topic
// waits to be read.
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// The value of one topic. A new entry holds 0, 0, 0, listed and no related topics.
struct HelpIndexEntry {
    int32_t titleNumber = 0;
    int32_t bodyNumber = 0;
    int32_t keywordsNumber = 0;
    uint8_t listed = 1;            // 0 for a line marked '@': not on the index page
    std::vector<int32_t> related;  // in file order, duplicates kept
};

enum HelpPageKind : int32_t { kHelpIndexPage = 0, kHelpTopicPage = 1, kHelpRelatedPage = 2, kHelpSearchPage = 3 };

struct HelpPageRecord {
    int32_t kind = kHelpIndexPage;
    int32_t topic = 0;
    std::u16string text;  // the search words of a search page, else empty
};

namespace ContextHelpManager {

// The page history keeps 31 records, the recent topics 16.
constexpr size_t kHistoryLimit = 31;
constexpr size_t kRecentLimit = 16;
// A line of the index is read in pieces of at most this many characters (line end included);
// a piece that fills them is a line too long to trust and is discarded.
constexpr size_t kIndexPiece = 511;

constexpr int32_t kRelatedLinkText = 3010007;
constexpr int32_t kNothingFoundText = 3010011;

// Reads the index, then records the index page as the first current page.
void startup();
// Forgets everything (the index, the history, the recent topics and the search results).
void shutdown();

// Reads "helpindx.dat" through the file manager; a missing file leaves the index empty.
void ReadIndex();
// Reads index lines from memory (what ReadIndex does with the file's bytes).
void ReadIndexText(const char* data, size_t size);

void ShowTopic(int32_t topic, bool force);
void PushPage(int32_t kind, int32_t topic, const std::u16string& text);
void BuildCurrentPage(std::u16string& out);
void GoBack(std::u16string& out);
void BuildPage(const HelpPageRecord& record, std::u16string& out);
void BuildIndexPage(std::u16string& out);
void BuildTopicPage(int32_t topic, std::u16string& out);
void BuildRelatedTopicsPage(int32_t topic, std::u16string& out);
void BuildRecentTopicsPage(std::u16string& out);
void BuildSearchResultsPage(std::u16string& out);
// Fills the search results; the number of topics found.
int32_t Search(const std::u16string& text);
// The server's context-help message (0xBF sub-command 0x17), decoded: command 1 shows `topic`
// (forced when `value` is not 0), 2 stops the flashing, 3 places the window on a 3 x 3 grid,
// 4 fixes it in place, 5 makes it sticky.
void HandleHelpMessage(uint8_t command, uint32_t topic, uint8_t value);
void StopHelpButtonFlash();

const std::map<int32_t, HelpIndexEntry>& Index();
// Newest first; the newest is the current page.
const std::deque<HelpPageRecord>& History();
// Newest first.
const std::deque<int32_t>& RecentTopics();
const std::vector<int32_t>& SearchResults();

}  // namespace ContextHelpManager
