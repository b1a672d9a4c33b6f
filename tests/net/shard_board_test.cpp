// The test shard's bulletin board as the client reads it: its opening, subject lines and whole
// messages decode with the client's own decoder, and the posts it takes (0x71 sub-command 5)
// are added and logged with their fields, a malformed one added nowhere.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gumps/bulletin_board.h"
#include "mkdata/board_art.h"
#include "mkdata/graphics_encode.h"
#include "app/handlers/paperdoll_handlers.h"
#include "testshard/shard_board.h"
#include "graphics/unicode_font.h"

namespace {

using testshard::ShardBoard;

// The wire form as the receive path hands it over: the length in host order.
PaperdollMsg::BoardMessage Decode(std::vector<uint8_t> msg) {
    EXPECT_EQ(msg[0], 0x71);
    EXPECT_EQ(size_t((msg[1] << 8) | msg[2]), msg.size());
    const uint16_t n = uint16_t(msg.size());
    std::memcpy(&msg[1], &n, 2);
    PaperdollMsg::BoardMessage b;
    EXPECT_TRUE(PaperdollMsg::DecodeBulletinBoard(msg.data(), b));
    return b;
}

std::vector<uint8_t> Post(uint32_t board, uint32_t replyTo, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> m = {0x71, 0, 0, 5};
    for (uint32_t v : {board, replyTo})
        for (int s = 24; s >= 0; s -= 8) m.push_back(uint8_t(v >> s));
    m.insert(m.end(), rest.begin(), rest.end());
    m[2] = uint8_t(m.size());
    return m;
}

TEST(ShardBoard, ItsMessagesDecodeAsTheClientReadsThem) {
    ShardBoard board(100, 100, 0);
    const auto open = board.Open();
    ASSERT_EQ(open.size(), 2u);
    const PaperdollMsg::BoardMessage name = Decode(open[0]);
    EXPECT_EQ(name.mode, 0);
    EXPECT_EQ(name.board, ShardBoard::kBoard);
    EXPECT_EQ(name.boardName, "Town Board");
    EXPECT_EQ(open[1][0], 0x3C);

    const ShardBoard::Post& reply = board.posts()[1];
    const PaperdollMsg::BoardMessage line = Decode(board.SubjectLine(reply));
    EXPECT_EQ(line.mode, 1);
    EXPECT_EQ(line.message, reply.serial);
    EXPECT_EQ(line.parent, ShardBoard::kFirstPost);
    EXPECT_EQ(line.poster, "Mira");
    EXPECT_EQ(line.subject, reply.subject);
    EXPECT_EQ(line.time, reply.time);

    const PaperdollMsg::BoardMessage whole = Decode(board.WholeMessage(board.posts()[0]));
    EXPECT_EQ(whole.mode, 2);
    EXPECT_EQ(whole.lines, board.posts()[0].body);
    EXPECT_EQ(whole.pairs.size(), 1u);
}

// The board's posts read whole in the install's own unicode font: every thread's line fits its
// row on the board (a reply's indented line, with its "RE: ", shows the shortening), and every body
// line fits the message window, which shows a received line as it is, cut with "..." when too wide.
TEST(ShardBoard, ItsThreadLinesAndBodyLinesFitTheWindowsInTheInstallsFont) {
    const std::vector<uint8_t> font = mkdata::MakeUnifont(1);
    ASSERT_FALSE(font.empty());
    UnicodeSetFontData(1, font.data(), font.size());
    UnicodeSetFont(1);
    const auto pictures = mkdata::MakeGumpPictures();
    const auto pin = pictures.find(mkdata::board::kGumpLinePin);
    ASSERT_NE(pin, pictures.end());
    // A thread's line is the list's width; its text starts right of the pin art.
    const int32_t room = CBBGump::kListRight - CBBGump::kListLeft + 1 - (pin->second.width + 24);
    auto width = [](const std::string& s) { return UnicodeStringWidth(std::u16string(s.begin(), s.end()).c_str()); };

    ShardBoard board(100, 100, 0);
    size_t threads = 0, shortened = 0;
    for (const ShardBoard::Post& p : board.posts()) {
        SCOPED_TRACE(p.subject);
        const int32_t line = width(p.poster + " - " + p.subject + " [" + p.time + "]");
        if (p.parent == 0) {
            ++threads;
            EXPECT_LE(line, room);
        } else if (line > room - CBBGump::kReplyIndent) {
            ++shortened;
        }
        EXPECT_FALSE(p.body.empty());
        for (const std::string& bodyLine : p.body) EXPECT_LE(width(bodyLine), CBBMsgGump::kWrapWidth) << bodyLine;
    }
    EXPECT_EQ(threads, 3u);
    EXPECT_GT(shortened, 0u) << "an unfolded thread shows a reply's line shortened";
    // Measured, not empty: a line of the width of the room does not fit.
    EXPECT_GT(width(std::string(size_t(room / 4), 'W')), room / 2);
    UnicodeResetFonts();
}

TEST(ShardBoard, RequestsAreAnsweredAndPostsAdded) {
    ShardBoard board(100, 100, 0);
    std::string note;
    std::vector<uint8_t> ask = {0x71, 0, 12, 3, 0x40, 0, 0x0B, 0, 0x40, 0, 0x0B, 0x03};
    auto answers = board.OnMessage(ask, "Tessa", note);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Decode(answers[0]).mode, 2);
    EXPECT_EQ(note.rfind("board 3: board 40000B00 message 40000B03 bytes 71 00 0C 03", 0), 0u) << note;

    ask[3] = 4;
    answers = board.OnMessage(ask, "Tessa", note);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Decode(answers[0]).mode, 1);

    const size_t before = board.posts().size();
    answers = board.OnMessage(Post(ShardBoard::kBoard, 0, {0, 1, 3, 'h', 'i', 0}), "Tessa", note);
    ASSERT_EQ(board.posts().size(), before + 1);
    EXPECT_EQ(board.posts().back().subject, "");
    EXPECT_EQ(board.posts().back().poster, "Tessa");
    EXPECT_EQ(board.posts().back().body, std::vector<std::string>{"hi"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][0], 0x25) << "the new message goes into the board";
    EXPECT_NE(note.find("subject '' lines 1 'hi'"), std::string::npos) << note;

    // A line that runs past the end is logged and added nowhere.
    answers = board.OnMessage(Post(ShardBoard::kBoard, 0, {0, 2, 3, 'h', 'i', 0, 9, 'x'}), "Tessa", note);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(board.posts().size(), before + 1);
    EXPECT_NE(note.find("malformed"), std::string::npos) << note;
    // Too short to name a board.
    answers = board.OnMessage({0x71, 0, 5, 5, 0}, "Tessa", note);
    EXPECT_TRUE(answers.empty());
}

}  // namespace
