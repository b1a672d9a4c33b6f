// The test shard's party answers: an add makes a party of the player and the guard, a line
// comes back from the player, a remove ends the party, and other party actions are only noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testshard/shard_party.h"

namespace {

// In the expected bytes below the two serials appear high byte first: 0, 0, 0x10, 0 for the player
// and 0, 0, 0x20, 0x02 for the guard.
constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kGuard = 0x2002;

std::vector<uint8_t> Client(std::vector<uint8_t> fields) {
    // Five header bytes, then the fields, the first of which is the action. The length is written
    // to its low byte alone, so a message has to stay below 256 bytes; the five fields of "add"
    // give 10.
    std::vector<uint8_t> m(5 + fields.size(), 0);
    m[0] = 0xBF;
    m[2] = static_cast<uint8_t>(m.size());
    m[4] = 6;
    std::copy(fields.begin(), fields.end(), m.begin() + 5);
    return m;
}

TEST(ShardParty, AnswersAndNotesByAction) {
    struct Case {
        const char* what;
        std::vector<uint8_t> msg;
        std::string note;
        std::vector<std::vector<uint8_t>> answers;
    };
    // Byte 2 of an answer is its whole length. For "add" that is 5 header bytes, the action, a
    // count of 2 and two serials of 4 bytes: 15. Text takes two bytes a letter, high byte first,
    // with a zero letter at the end, which the answer has even when the request lacked it. A
    // private line comes back as action 4, its addressee dropped.
    const Case cases[] = {
        {"add", Client({1, 0, 0, 0, 0}), "party add 0x0", {{0xBF, 0, 15, 0, 6, 1, 2, 0, 0, 0x10, 0, 0, 0, 0x20, 0x02}}},
        {"party line",
         Client({4, 0, 'h', 0, 'i', 0, 0}),
         "party line 'hi'",
         {{0xBF, 0, 16, 0, 6, 4, 0, 0, 0x10, 0, 0, 'h', 0, 'i', 0, 0}}},
        {"private line",
         Client({3, 0, 0, 0x20, 0x02, 0, 'y', 0, 0}),
         "party line 'y'",
         {{0xBF, 0, 14, 0, 6, 4, 0, 0, 0x10, 0, 0, 'y', 0, 0}}},
        {"line without its zero",
         Client({4, 0, 'h'}),
         "party line 'h'",
         {{0xBF, 0, 14, 0, 6, 4, 0, 0, 0x10, 0, 0, 'h', 0, 0}}},
        {"remove", Client({2, 0, 0, 0x10, 0}), "party remove 0x1000", {{0xBF, 0, 11, 0, 6, 2, 0, 0, 0, 0x10, 0}}},
        {"can loot", Client({6, 0}), "party can loot 0", {}},
        {"accept", Client({8, 0, 0, 0x20, 0x02}), "party accept 0x2002", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh note for each case, so text left by the case before cannot pass for this one's.
        std::string note;
        EXPECT_EQ(testshard::PartyAnswer(c.msg, kPlayer, kGuard, note), c.answers);
        EXPECT_EQ(note, c.note);
    }
    std::string note;
    // Sub-command 7 instead of 6: no answer, and the note stays as it was. The same kind of
    // message is what PointerClickNote reads, taking its last byte.
    EXPECT_TRUE(testshard::PartyAnswer({0xBF, 0, 6, 0, 7, 0}, kPlayer, kGuard, note).empty());
    EXPECT_TRUE(note.empty()) << "not a party message";
    EXPECT_EQ(testshard::PointerClickNote({0xBF, 0, 6, 0, 7, 1}), "pointer click 1");
}

TEST(ShardParty, PointerAndWebPageMessages) {
    EXPECT_EQ(testshard::PointerMessage(true, 0x0102, 0x0304), (std::vector<uint8_t>{0xBA, 1, 1, 2, 3, 4}));
    const std::vector<uint8_t> web = testshard::WebPageMessage("http://a.test/");
    // Three bytes of id and length, 14 characters and the closing zero make 18, the number byte 2
    // must hold.
    ASSERT_EQ(web.size(), 3u + 14 + 1);
    EXPECT_EQ(web[2], web.size());
    EXPECT_EQ(web.back(), 0);
}

}  // namespace
