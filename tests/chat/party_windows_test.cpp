// The party windows: the manifest's buttons (what each sends, says or puts on the input line),
// its Kick and Add buttons following the leader flag of the member lists, the can-loot toggle
// telling the server once per change, and the party chat window that opens only for a member
// and collects the party's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "gumps/gump_buttons.h"
#include "gumps/party_gump.h"
#include "app/handlers/general_info_handlers.h"
#include "net/packet_buffer.h"
#include "net/speech_senders.h"

namespace {

using chattest::kPlayer;
using chattest::SpeechWorld;

// Both serials fit in 16 bits, so in network order they read as two zero bytes and the pair:
// 0x7777 is sent as 0, 0, 0x77, 0x77.
constexpr uint32_t kWren = 0x7777;
constexpr uint32_t kOther = 0x8888;

// A 0xBF party message as the handler gets it (length in host order).
std::vector<uint8_t> PartyMessage(std::vector<uint8_t> fields) {
    // Five bytes stand before the fields: the id, two for the length and two for the subcommand.
    // The zero fill leaves m[3] at 0, so with m[4] the subcommand reads 6, and the first field, at
    // offset 5, is the party action.
    std::vector<uint8_t> m(5 + fields.size(), 0);
    m[0] = 0xBF;
    m[4] = 6;
    std::copy(fields.begin(), fields.end(), m.begin() + 5);
    WriteHostWord(m.data() + 1, static_cast<uint16_t>(m.size()));
    return m;
}

// Appends the most significant byte first. The shift has to be signed: it goes 24, 16, 8, 0 and
// ends the loop at -8.
void Put32(std::vector<uint8_t>& m, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(v >> s));
}

// Feeds the handler action 1: a count byte, then the serials. The order matters, since the checks
// below expect the leader flag to be on when the player is listed first and off when Wren is.
void MemberList(const std::vector<uint32_t>& serials) {
    std::vector<uint8_t> f = {1, static_cast<uint8_t>(serials.size())};
    for (uint32_t s : serials) Put32(f, s);
    HandleGeneralInfo(PartyMessage(f).data());
}

void PartyLine(uint32_t sender, const std::u16string& text) {
    std::vector<uint8_t> f = {4};
    Put32(f, sender);
    for (char16_t c : text) {
        f.push_back(static_cast<uint8_t>(c >> 8));
        f.push_back(static_cast<uint8_t>(c));
    }
    f.push_back(0);
    f.push_back(0);
    HandleGeneralInfo(PartyMessage(f).data());
}

int32_t KickButtons(const PartyGump* w) {
    int32_t n = 0;
    for (const CButtonGump* b : w->kickButtons) n += b != nullptr ? 1 : 0;
    return n;
}

class PartyWindows : public SpeechWorld {
protected:
    // The party messages (0xBF 6) sent: action and the fields after it.
    std::vector<std::vector<uint8_t>> PartySent() const {
        // The five header bytes are dropped, so the action comes first. The size check lets m[4]
        // be read and leaves at least the action byte, which the loot checks below rely on when
        // they read m[0].
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : server.WithId(0xBF))
            if (m.size() >= 6 && m[3] == 0 && m[4] == 6) out.emplace_back(m.begin() + 5, m.end());
        return out;
    }
    std::string NewestSystemLine() const {
        // The newest line comes first in the list. With no lines the result is an empty string, so
        // a before-and-after comparison works on an empty stack too.
        const std::vector<std::string> lines = BarkTexts(nullptr);
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(PartyWindows, ButtonsSendSayOrFillTheInputLine) {
    struct Case {
        const char* what;
        bool inParty;  // the player leads a party with Wren
        bool leader;
        int32_t parameter;
        std::vector<uint8_t> sent;  // the party message (action first), or none
        const char* said;           // the system line, or null
        std::u16string inputLine;   // the input line afterwards (party mode), or empty
    };
    // Action 2 and the serial to remove: kicking names the member, while leaving names the
    // player's own serial.
    const std::vector<uint8_t> removeWren = {2, 0, 0, 0x77, 0x77};
    const std::vector<uint8_t> removeSelf = {2, 0, 0, 0x10, 0x00};
    const Case cases[] = {
        {"tell an empty row", true, true, PartyGump::kTellFirst + 5, {}, "There is no one in that party slot.", u""},
        {"tell Wren", true, true, PartyGump::kTellFirst + 1, {}, nullptr, u"t2 "},
        {"kick an empty row as leader",
         true,
         true,
         PartyGump::kKickFirst + 4,
         {},
         "There is no one in that party slot.",
         u""},
        {"kick without leading",
         true,
         false,
         PartyGump::kKickFirst + 1,
         {},
         "You are not the party leader. You shouldn't have this button.",
         u""},
        {"kick Wren", true, true, PartyGump::kKickFirst + 1, removeWren, nullptr, u""},
        {"add a member", false, true, PartyGump::kAddMember, {1, 0, 0, 0, 0}, nullptr, u""},
        {"message the party", true, true, PartyGump::kPartyLine, {}, nullptr, u" "},
        {"message without a party", false, true, PartyGump::kPartyLine, {}, "You are not in a party.", u""},
        {"leave", true, false, PartyGump::kLeave, removeSelf, nullptr, u""},
        {"leave without a party", false, true, PartyGump::kLeave, {}, "You are not in a party.", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The party table outlives a case; without this a kicked row or a leader flag would carry
        // over into the next one.
        Party::Get() = Party{};
        if (c.inParty) MemberList({kPlayer, kWren});
        // Set after the list, which sets the flag from its own order; the player is listed first,
        // so the cases without leading must switch it off by hand.
        Party::Get().leader = c.leader ? 1 : 0;
        PartyGump* window = OpenPartyGump();
        ASSERT_NE(window, nullptr);
        input->SetMode(CInputWindow::kNormal);
        const size_t sentBefore = PartySent().size();
        const std::string lastLine = NewestSystemLine();

        // The parameter goes straight to the handler, with no click on a button. That is how a
        // kick can arrive at a window whose player does not lead.
        window->HandleButtonPress(c.parameter);

        const auto sent = PartySent();
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), sentBefore);
        } else {
            ASSERT_EQ(sent.size(), sentBefore + 1);
            EXPECT_EQ(sent.back(), c.sent);
        }
        if (c.said)
            EXPECT_EQ(NewestSystemLine(), c.said);
        else
            EXPECT_EQ(NewestSystemLine(), lastLine);
        // Checked only where a text is expected. The tell button counts slots from one, so
        // kTellFirst + 1, which is row 1, gives "t2 ".
        if (!c.inputLine.empty()) {
            EXPECT_EQ(input->Line(), c.inputLine);
            EXPECT_EQ(input->GetMode(), CInputWindow::kParty);
        }
        // OpenPartyGump hands back a window that is still open, so each case needs it gone.
        // Instance() is asked again because a press may have closed the window, and deleting null
        // does nothing.
        delete PartyGump::Instance();
    }
}

TEST_F(PartyWindows, KickingEmptiesTheRowAndOkCloses) {
    MemberList({kPlayer, kWren, kOther});
    PartyGump* window = OpenPartyGump();
    window->HandleButtonPress(PartyGump::kKickFirst + 1);
    EXPECT_FALSE(Party::IsMember(kWren)) << "the row is emptied at once";
    EXPECT_TRUE(Party::IsMember(kOther));
    EXPECT_EQ(OpenPartyGump(), window) << "one party window at most";
    window->HandleButtonPress(PartyGump::kOk);
    EXPECT_EQ(PartyGump::Instance(), nullptr);
}

TEST_F(PartyWindows, KickAndAddButtonsFollowTheLeaderFlag) {
    PartyGump* window = OpenPartyGump();
    EXPECT_EQ(KickButtons(window), PartyGump::kRows) << "out of a party the player counts as leader";
    ASSERT_NE(window->addMemberButton, nullptr);

    // The window stays open throughout; handling the list must itself bring the buttons in line
    // with the new flag.
    MemberList({kWren, kPlayer});
    EXPECT_FALSE(Party::Get().leader);
    EXPECT_EQ(KickButtons(window), 0);
    EXPECT_EQ(window->addMemberButton, nullptr);
    window->AddKickButtons();
    EXPECT_EQ(KickButtons(window), 0) << "only a leader gets them";

    MemberList({kPlayer, kWren});
    EXPECT_TRUE(Party::Get().leader);
    EXPECT_EQ(KickButtons(window), PartyGump::kRows);
    // The pointer is compared, not the count: rebuilding the row would also leave kRows buttons.
    CButtonGump* first = window->kickButtons[0];
    window->AddKickButtons();
    EXPECT_EQ(window->kickButtons[0], first) << "only missing buttons are added";

    // Wren (not the leader) leaves: the player still leads the rest.
    std::vector<uint8_t> left = {2, 1};
    // After the action come the number who remain (1), the one who left, and then those who
    // remain.
    Put32(left, kWren);
    Put32(left, kPlayer);
    HandleGeneralInfo(PartyMessage(left).data());
    EXPECT_TRUE(Party::Get().leader);
    EXPECT_FALSE(Party::IsMember(kWren));

    // The leader leaves: the party is over and the player leads again (no party).
    MemberList({kWren, kPlayer});
    ASSERT_EQ(KickButtons(window), 0);
    std::vector<uint8_t> over = {2, 1};
    // Byte for byte the message above. The result differs because Wren was listed first this time
    // and so led the party.
    Put32(over, kWren);
    Put32(over, kPlayer);
    HandleGeneralInfo(PartyMessage(over).data());
    EXPECT_FALSE(Party::InParty());
    EXPECT_TRUE(Party::Get().leader);
    EXPECT_EQ(KickButtons(window), PartyGump::kRows);
    EXPECT_NE(window->addMemberButton, nullptr);
}

TEST_F(PartyWindows, TheLootToggleTellsTheServerOncePerChange) {
    MemberList({kPlayer, kWren});
    PartyGump* window = OpenPartyGump();
    ASSERT_NE(window->lootToggle, nullptr);
    EXPECT_TRUE(window->lootToggle->checked) << "members may loot at first";
    const ScreenRect clip{0, 0, 1, 1};
    const auto lootMessages = [&] {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : PartySent())
            if (m[0] == 6) out.push_back(m);
        return out;
    };
    window->Draw(clip);
    EXPECT_TRUE(lootMessages().empty()) << "nothing changed";
    // Changing the box sends nothing by itself; Draw notices it. The first draw sends {6, 0}, and
    // the second must find nothing new.
    window->lootToggle->checked = false;
    window->Draw(clip);
    window->Draw(clip);
    ASSERT_EQ(lootMessages().size(), 1u);
    EXPECT_EQ(lootMessages()[0], (std::vector<uint8_t>{6, 0}));
    EXPECT_EQ(Party::Get().lootPermission, 0);
    window->lootToggle->checked = true;
    window->Draw(clip);
    ASSERT_EQ(lootMessages().size(), 2u);
    EXPECT_EQ(lootMessages()[1], (std::vector<uint8_t>{6, 1}));

    // Accepting an invitation tells the leader and then the current flag.
    window->lootToggle->checked = false;
    window->Draw(clip);
    Party::Get().invitePending = 1;
    Party::Get().inviteLeader = kWren;
    SendPartyAccept();
    const auto sent = PartySent();
    // Earlier toggle messages are in the list too, so the two new ones are found from its end.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], (std::vector<uint8_t>{8, 0, 0, 0x77, 0x77}));
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{6, 0}));
}

TEST_F(PartyWindows, ThePartyChatOpensForAMemberAndCollectsTheLines) {
    EXPECT_EQ(OpenPartyChatGump(), nullptr) << "out of a party nothing opens";
    MemberList({kPlayer, kWren});
    Party::SetMemberName(kWren, "Wren");
    CPartyChatGump* chat = OpenPartyChatGump();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(OpenPartyChatGump(), chat);
    EXPECT_EQ(chat->x, 1);
    EXPECT_EQ(chat->y, 1);
    ASSERT_EQ(chat->textBox->Lines().size(), 1u);
    EXPECT_EQ(chat->textBox->Lines()[0].text, u"Party Chat");

    PartyLine(kWren, u"hello all");
    PartyLine(0x5555, u"who am I");
    const auto& lines = chat->textBox->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, u"[Wren]: hello all");
    EXPECT_EQ(lines[2].text, u"who am I") << "a sender outside the table is shown without a name";
    EXPECT_EQ(NewestSystemLine(), "who am I") << "every line also goes to the system list";

    chat->Resize(300, 180);
    EXPECT_EQ(chat->width, 300);
    EXPECT_EQ(chat->height, 180);
    // The box ends where edge 3 begins: its left side, its width and that edge's width add up to
    // the new 300.
    EXPECT_EQ(chat->textBox->x + chat->textBox->width + chat->edges[3]->width, 300) << "the box fills the rest";

    delete chat;
    EXPECT_EQ(CPartyChatGump::Instance(), nullptr);
    PartyLine(kWren, u"into the void");  // no window: still no harm
}

TEST_F(PartyWindows, PartyLinesAreCutToWhatTheServerTakes) {
    MemberList({kPlayer, kWren});
    const std::u16string longText(200, u'a');
    SendPartyMessage(longText.c_str());
    SendPartyPrivateMessage(longText.c_str(), kWren);
    const auto sent = PartySent();
    ASSERT_EQ(sent.size(), 2u);
    // Action, (serial,) the characters in network order and the zero.
    EXPECT_EQ(sent[0].size(), 1u + 2u * 118 + 2);
    // The serial takes the room of two characters, hence 116 against 118: both messages come to
    // 239 bytes.
    EXPECT_EQ(sent[1].size(), 1u + 4 + 2u * 116 + 2);
    EXPECT_EQ(sent[0][1], 0);
    EXPECT_EQ(sent[0][2], 'a');
}

}  // namespace
