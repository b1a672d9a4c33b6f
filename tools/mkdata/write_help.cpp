/*
 * Builds the help data: a tab-separated topic index, the text rows it points to and three
 * pictures. HelpTopics is the one table behind both the index and the rows. WriteHelpIndex puts
 * only numbers into the index, while AddHelpClilocs stores the texts under those same numbers, so
 * both must run over the same table for a topic to have its words. AddHelpGumpPictures is
 * independent of the topics.
 */
#include <algorithm>

#include "mkdata/help_data.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

constexpr int32_t kSearchFieldArt = 3507;
constexpr int32_t kHorizontalEdgeArt = 2700;
constexpr int32_t kVerticalEdgeArt = 2701;

// A strip with a light line in its middle, across its length.
Picture Edge(int w, int h, bool horizontal) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int across = horizontal ? y : x, thick = horizontal ? h : w;
            // Integer division picks one row or column: a thickness of 5 gives 2, which leaves two
            // dark lines on either side.
            const bool middle = across == thick / 2;
            p.at(x, y) = middle ? Rgb(28, 24, 12) : Rgb(10, 8, 4);
        }
    return p;
}

}  // namespace

const std::vector<HelpTopicData>& HelpTopics() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<HelpTopicData> topics = {
        {kHelpStartTopic,
         true,
         {kHelpMovingTopic, kHelpGoldTopic},
         "Getting started",
         "Welcome to the world. Read <A HREF=\"#walk\">how to walk</A> first, or see "
         "<A HREF=\"?Topic3\">gold and the bank</A>. More help lives at "
         "<A HREF=\"http://help.qx.test/start\">the help site</A>.<BR><BR><BR><BR><BR><BR><BR><BR>"
         "<A NAME=\"walk\">Walking</A>: hold the right button where you want to go.",
         "begin start new welcome"},
        {kHelpMovingTopic,
         true,
         {},
         "Moving about",
         "Hold the right button to walk; the farther the pointer, the faster. <A HREF=\"?RelatedTopics1\">More</A>.",
         "walk run move"},
        {kHelpGoldTopic,
         true,
         {kHelpMovingTopic},
         "Gold and the bank",
         "Gold is kept in the bank. Say bank near a banker.",
         "gold bank money coins"},
        {kHelpHiddenTopic, false, {kHelpStartTopic}, "Hidden notes", "Notes for the curious.", "secret hidden"},
    };
    return topics;
}

std::string BuildHelpIndex(const std::vector<HelpTopicData>& topics) {
    std::string out = "# topic\ttitle\tbody\tkeywords\trelated...\n";
    for (const HelpTopicData& t : topics) {
        // The mark stands directly before the topic number with no tab between, so the column
        // count is the same for listed and unlisted topics.
        if (!t.listed) out += '@';
        out += std::to_string(t.topic) + '\t' + std::to_string(HelpTitleNumber(t.topic)) + '\t' +
               std::to_string(HelpBodyNumber(t.topic)) + '\t' + std::to_string(HelpKeywordsNumber(t.topic));
        // Related topics come last because their number varies: a row has four columns plus one
        // for each, and a topic without any ends after its keywords number.
        for (int32_t r : t.related) out += '\t' + std::to_string(r);
        out += '\n';
    }
    return out;
}

bool WriteHelpIndex(const std::string& folder) {
    const std::string text = BuildHelpIndex(HelpTopics());
    return WriteFile(folder + "/helpindx.dat", std::vector<uint8_t>(text.begin(), text.end()));
}

void AddHelpClilocs(std::vector<ClilocRow>& rows) {
    for (const HelpTopicData& t : HelpTopics()) {
        // Appends three rows per topic and leaves the rows already present as they are.
        rows.push_back({HelpTitleNumber(t.topic), t.title});
        rows.push_back({HelpBodyNumber(t.topic), t.body});
        rows.push_back({HelpKeywordsNumber(t.topic), t.keywords});
    }
    rows.push_back({3010000, "Help"});
    rows.push_back({3010001, "Help topics"});
    rows.push_back({3010002, "Back"});
    rows.push_back({3010003, "Index"});
    rows.push_back({3010004, "Recent"});
    rows.push_back({3010005, "Search"});
    rows.push_back({3010006, "Topics"});
    rows.push_back({3010007, "Related topics"});
    rows.push_back({3010008, "Search results"});
    rows.push_back({3010009, "Recent topics"});
    rows.push_back({3010010, "Search for:"});
    rows.push_back({3010011, "Nothing was found."});
}

void AddHelpGumpPictures(std::map<int32_t, Picture>& pictures) {
    Picture field(200, 22);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x) {
            const bool rim = x == 0 || y == 0 || x == field.width - 1 || y == field.height - 1;
            field.at(x, y) = rim ? Rgb(18, 16, 10) : Rgb(4, 4, 6);
        }
    // Assignment replaces a picture already stored under the number, so of two writers the later
    // one wins.
    pictures[kSearchFieldArt] = field;
    pictures[kHorizontalEdgeArt] = Edge(16, 5, true);
    pictures[kVerticalEdgeArt] = Edge(5, 16, false);
}

}  // namespace mkdata
