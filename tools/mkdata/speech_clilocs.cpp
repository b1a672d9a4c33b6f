// The localized texts the speech of the test shard uses: a greeting with two arguments, the
// guard's warning (the base of a text with an affix), and the two texts an object's overhead
// localized text adds to its second line.
#include "mkdata/write_language.h"

namespace mkdata {

void AddSpeechClilocs(std::vector<ClilocRow>& rows) {
    rows.push_back({kGreetingCliloc, "Welcome, ~1_NAME~, to ~2_PLACE~!"});
    rows.push_back({kWarningCliloc, "Mind the gate, ~1_NAME~"});
    rows.push_back({1037009, "Crafted by"});
    rows.push_back({1038000, "Unidentified"});
}

}  // namespace mkdata
