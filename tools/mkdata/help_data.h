// The context help of the synthetic install: "helpindx.dat" (listed topics, an unlisted one,
// related topics, a comment), the texts of its titles, bodies and keywords, the help window's
// own texts, and the gump art of the help window's search field and of the object help popup's
// edges (write_help.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"
#include "mkdata/write_language.h"

namespace mkdata {

struct HelpTopicData {
    int32_t topic = 0;
    bool listed = true;
    std::vector<int32_t> related;
    std::string title, body, keywords;  // UTF-8 texts
};

// The localized numbers of topic t: title, body and keywords.
constexpr int32_t kHelpTextBase = 1078000;
constexpr int32_t HelpTitleNumber(int32_t t) { return kHelpTextBase + t * 10; }
constexpr int32_t HelpBodyNumber(int32_t t) { return kHelpTextBase + t * 10 + 1; }
constexpr int32_t HelpKeywordsNumber(int32_t t) { return kHelpTextBase + t * 10 + 2; }

// The install's topics.
constexpr int32_t kHelpStartTopic = 1;   // listed, related 2 and 3; the shard's forced topic
constexpr int32_t kHelpMovingTopic = 2;  // listed, no related topics
constexpr int32_t kHelpGoldTopic = 3;    // listed, related 2
constexpr int32_t kHelpHiddenTopic = 4;  // unlisted ('@'), related 1
const std::vector<HelpTopicData>& HelpTopics();

// The index text: a comment line, then one tab-separated line per topic ('@' for unlisted).
std::string BuildHelpIndex(const std::vector<HelpTopicData>& topics);
// "helpindx.dat" of HelpTopics().
bool WriteHelpIndex(const std::string& folder);

// The texts of the topics and of the help window (3010000-3010011).
void AddHelpClilocs(std::vector<ClilocRow>& rows);
// Gump art 3507 (the search field), 2700 and 2701 (the popup's horizontal and vertical edges).
void AddHelpGumpPictures(std::map<int32_t, Picture>& pictures);

}  // namespace mkdata
