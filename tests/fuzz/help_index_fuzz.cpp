// Arbitrary bytes as "helpindx.dat": reading must stay inside them, keep every related list to
// what one line can hold, and the pages and the search built from the index must not fail.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gumps/context_help_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace CHM = ContextHelpManager;
    CHM::shutdown();
    CHM::ReadIndexText(reinterpret_cast<const char*>(data), size);
    for (const auto& [topic, entry] : CHM::Index()) {
        if (topic == 0 || entry.titleNumber == 0 || entry.bodyNumber == 0 || entry.keywordsNumber == 0) std::abort();
        if (entry.related.size() > CHM::kIndexPiece / 2) std::abort();
    }
    std::u16string page;
    CHM::BuildIndexPage(page);
    for (const auto& [topic, entry] : CHM::Index()) {
        CHM::PushPage(kHelpTopicPage, topic, {});
        CHM::BuildRelatedTopicsPage(topic, page);
        if (CHM::History().size() > CHM::kHistoryLimit || CHM::RecentTopics().size() > CHM::kRecentLimit) std::abort();
    }
    const std::u16string words(reinterpret_cast<const char*>(data),
                               reinterpret_cast<const char*>(data) + std::min<size_t>(size, 64));
    CHM::Search(words);
    CHM::GoBack(page);
    CHM::BuildSearchResultsPage(page);
    CHM::shutdown();
    return 0;
}
