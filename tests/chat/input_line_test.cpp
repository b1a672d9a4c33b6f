// The chat input line and outgoing speech: modes, limits, Backspace, Enter, party tells,
// prompts, client commands, the keyword form of 0xAD and the spam budget.
#include <gtest/gtest.h>

#include "app/app.h"
#include "chat_fixture.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "net/packet_buffer.h"
#include "net/speech_senders.h"
#include "platform/events.h"
#include "platform/keys.h"

namespace {

using chattest::SpeechWorld;

// Text goes in through the world's input window as it would from the keyboard, and the results are
// read from the messages the test server received or from the journal.
class InputLine : public SpeechWorld {
protected:
    // Sends the line as it stands by way of OnChar, the same path that typed characters take.
    void Enter() { input->OnChar('\r'); }
    // The party messages (0xBF 6) sent: action, then the rest of the message.
    std::vector<std::vector<uint8_t>> PartyMessages() const {
        std::vector<std::vector<uint8_t>> out;
        // Bytes 3 and 4 hold the message's number, high byte first, so 0 and 6 select the party
        // messages. The size check makes sure there is an action at byte 5, which becomes byte 0
        // of each entry returned.
        for (const auto& m : server.WithId(0xBF))
            if (m.size() > 5 && m[3] == 0 && m[4] == 6) out.emplace_back(m.begin() + 5, m.end());
        return out;
    }
};

TEST_F(InputLine, AModeCharacterAndABlankPickTheMode) {
    struct Case {
        const char* typed;
        int32_t mode;
        const char* line;
    };
    // Most mode characters need the blank right after them, and both then leave the line. "!a" and
    // "a " therefore stay ordinary text. The slash switches to party mode at once, without a
    // blank.
    const Case cases[] = {{"! ", CInputWindow::kYell, ""},     {": ", CInputWindow::kEmote, ""},
                          {"; ", CInputWindow::kWhisper, ""},  {"' ", CInputWindow::kNormal, ""},
                          {"!a", CInputWindow::kNormal, "!a"}, {"a ", CInputWindow::kNormal, "a "},
                          {"/", CInputWindow::kParty, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(input->GetMode(), c.mode);
        EXPECT_EQ(input->Line(), std::u16string(c.line, c.line + std::strlen(c.line)));
        Enter();  // sends what there is and goes back to normal
        EXPECT_EQ(input->GetMode(), CInputWindow::kNormal);
    }
}

TEST_F(InputLine, EnterSendsTheLineInItsModeAndAnEmptyLineNothing) {
    Type("! help me");
    Enter();
    Type(": waves");
    Enter();
    // The line is empty again after the emote, so this Enter must not send a third message.
    Enter();  // nothing
    const auto said = SaidLines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].typeByte, kSpeechYell);
    EXPECT_EQ(said[0].text, "help me");
    EXPECT_EQ(said[1].typeByte, kSpeechEmote);
    // The stars are added on sending and are not part of what was typed.
    EXPECT_EQ(said[1].text, "*waves*");
    EXPECT_EQ(input->Line(), u"");
}

TEST_F(InputLine, LengthLimitsOfTheLine) {
    // A font of glyphs two pixels wide keeps the width limit out of the way.
    std::vector<uint8_t> narrowFont;
    // Each glyph is a header of three bytes, width 2 and height 3 first, followed by its 2 * 3 = 6
    // pixels of two bytes each.
    for (int i = 0; i < 224; ++i) {
        narrowFont.insert(narrowFont.end(), {2, 3, 0});
        for (int p = 0; p < 6; ++p) narrowFont.insert(narrowFont.end(), {0xFF, 0x7F});
    }
    ASSERT_TRUE(FontManager::ReplaceFont(3, narrowFont.data(), narrowFont.size()));
    const char narrow = 'x';
    Type("a");
    // With the "a" this makes 130 attempts for 128 places.
    for (int i = 1; i < 130; ++i) input->OnChar(narrow);
    EXPECT_EQ(input->Line().size(), 128u) << "the 128th is accepted, the 129th refused";
    // Sending empties the line, so the party count below starts from zero.
    Enter();
    Type("/");
    // The party line is UTF-16: blanks one pixel wide keep its width limit away too.
    const int32_t space = UnicodeGetSpaceWidth();
    UnicodeSetSpaceWidth(1);
    for (int i = 0; i < 130; ++i) input->OnChar(' ');
    // The width is put back straight away, so that later measurements use the usual one.
    UnicodeSetSpaceWidth(space);
    EXPECT_EQ(input->Line().size(), 115u) << "in party mode the 116th is refused";
}

TEST_F(InputLine, TheWidthLimitStopsWideText) {
    for (int i = 0; i < 200; ++i) input->OnChar('W');
    const std::string typed(input->Line().begin(), input->Line().end());
    int32_t w = 0, h = 0, top = 0;
    // The limit is checked against the line as it was before the new character, so the last one
    // may go past it. Without that character the text has to be narrower than the limit.
    FontManager::GetStringExtent(3, typed.substr(0, typed.size() - 1).c_str(), &w, &h, &top);
    EXPECT_LT(w, CInputWindow::kMaxWidth) << "measured before the last character was added";
    EXPECT_LE(typed.size(), 128u);
}

TEST_F(InputLine, BackspaceAndTheModeItLeaves) {
    Type("! ab");
    input->OnChar(8);
    EXPECT_EQ(input->Line(), u"a");
    EXPECT_EQ(input->GetMode(), CInputWindow::kYell);
    // Removes the last character of a yell, and the mode goes with it. Party mode takes one
    // Backspace more, which the second half checks.
    input->OnChar(8);
    EXPECT_EQ(input->GetMode(), CInputWindow::kNormal) << "emptied outside party mode";
    Type("/x");
    input->OnChar(8);
    EXPECT_EQ(input->GetMode(), CInputWindow::kParty) << "party mode survives the emptying";
    input->OnChar(8);
    EXPECT_EQ(input->GetMode(), CInputWindow::kNormal) << "Backspace on an empty party line";
}

TEST_F(InputLine, TellsReachTheirMemberAndNotesToSelfStayHome) {
    // Outside a party: a note to self, the blank after the number kept.
    Type("/t3 hi");
    Enter();
    // Two blanks: one belongs to the note's own prefix and the other is the one typed after the
    // number.
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "Note to self:  hi");
    EXPECT_TRUE(PartyMessages().empty());

    Party& party = Party::Get();
    // The number in a tell counts from 1 while the array counts from 0, so "/t10" reaches
    // members[9] and "/t1" the player, which turns the tell into a note. "/t3" names an empty slot
    // and sends nothing.
    party.members[0].serial = chattest::kPlayer;
    party.members[1].serial = 0x2002;
    party.members[9].serial = 0x2010;
    Type("/t10 ten");
    Enter();
    Type("/t3 empty slot");
    Enter();
    Type("/t1 me");
    Enter();
    // "/all of you" is no tell, so it goes to the whole party as text.
    Type("/all of you");
    Enter();
    const auto sent = PartyMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 3) << "a private message";
    // The serial follows the action byte, high byte first.
    EXPECT_EQ(sent[0][1] << 24 | sent[0][2] << 16 | sent[0][3] << 8 | sent[0][4], 0x2010) << "member 10, not 1";
    EXPECT_EQ(sent[0].size(), 1u + 4 + 2 * 4 + 2) << "\" ten\" and the zero";
    EXPECT_EQ(sent[1][0], 4) << "to the whole party";
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "Note to self:  me");
}

TEST_F(InputLine, PartyCommandWords) {
    Type("/rem");
    Enter();
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "You are not in a party.");
    Type("/accept");
    Enter();
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "No one has invited you to be in a party.");
    // With an invite pending, the same word that only gave a notice above now sends messages and
    // clears the invite.
    Party::Get().invitePending = 1;
    Party::Get().inviteLeader = 0x2002;
    Type("/accept");
    Enter();
    EXPECT_EQ(Party::Get().invitePending, 0);
    Type("/add");
    Enter();
    const auto sent = PartyMessages();
    // Two come from the successful accept and one from the add. The first two commands were
    // answered in the journal alone.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0][0], 8);  // accept, then the loot permission
    EXPECT_EQ(sent[1][0], 6);
    EXPECT_EQ(sent[2][0], 1);  // add: the server asks whom
}

TEST_F(InputLine, PromptsAreAnsweredInTheirOwnForm) {
    // The last argument chooses the form of the answer: false gives 0x9A and true gives 0xC2.
    input->BeginPrompt(0x40000001, 77, false);
    Type("plain");
    Enter();
    input->BeginPrompt(0x40000002, 78, true);
    input->SendPromptReply(1, "caf\xE9");
    ASSERT_EQ(server.WithId(0x9A).size(), 1u);
    const auto wide = server.WithId(0xC2);
    // The text begins at byte 19: one byte for the id, two for the length and four each for the
    // four fields before it.
    ASSERT_EQ(wide.size(), 1u);
    // serial, prompt id, type, language, then little-endian UTF-16: the 0xE9 zero-extended.
    const std::vector<uint8_t> text(wide[0].begin() + 19, wide[0].end());
    // The comparison runs to the end of the message, so it also shows that no closing zero is
    // sent.
    EXPECT_EQ(text, (std::vector<uint8_t>{'c', 0, 'a', 0, 'f', 0, 0xE9, 0}));
    EXPECT_FALSE(input->IsPromptPending());
    EXPECT_TRUE(SaidLines().empty()) << "a prompt answer is not speech";
}

TEST_F(InputLine, KeywordFormPacksTwelveBitIdsAndKeepsTheCase) {
    // A star lets other words stand on that side. "*open" therefore needs to be last, "close*"
    // first, and "hello" has to be the whole line.
    WordLists().keywords = {{"*guards*", 3}, {"*bank*", 5}, {"hello", 2}, {"*open", 7}, {"close*", 8}};
    struct Case {
        const char* text;
        std::vector<uint16_t> ids;
    };
    // Keywords have to be whole words even next to a star, so "bankguards" and "opened" match
    // nothing. The ids come out as 3, 5 although the bank is said first.
    const Case cases[] = {{"guards", {3}},     {"Bank! Guards!", {3, 5}}, {"bankguards", {}},      {"hello", {2}},
                          {"hello there", {}}, {"please open", {7}},      {"close the door", {8}}, {"opened", {}}};
    for (const Case& c : cases) {
        std::string lower = c.text;
        // The matcher is handed text already in lower case. The cast keeps tolower within its
        // permitted range where char is signed.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(MatchSpeechKeywords(lower), c.ids) << c.text;
    }
    PacketBuffer even, odd;
    BuildKeywordSpeechMessage(odd, u"Bank", 0, {5});
    BuildKeywordSpeechMessage(even, u"Bank! Guards!", 0, {3, 5});
    // One id: two values in three bytes; two ids: three values in five, the last half byte 0.
    EXPECT_EQ(std::vector<uint8_t>(odd.data() + 12, odd.data() + 15), (std::vector<uint8_t>{0x00, 0x10, 0x05}));
    // The text follows the packed ids directly, with its capital letter kept, although the
    // matching works on lower case.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(odd.data() + 15)), "Bank");
    // The values are 2, 3 and 5, the count first. As twelve bits each they read 002 003 005, and
    // half a byte of zero fills up the fifth byte.
    EXPECT_EQ(std::vector<uint8_t>(even.data() + 12, even.data() + 17),
              (std::vector<uint8_t>{0x00, 0x20, 0x03, 0x00, 0x50}));
    // The two high bits mark the keyword form and are added to the speech type, which is 0 here.
    EXPECT_EQ(odd.data()[3], 0xC0);
}

TEST_F(InputLine, EmotesNeverUseTheKeywordForm) {
    WordLists().keywords = {{"*bank*", 5}};
    // The word is a listed keyword, so as plain speech it would take the keyword form.
    Type(": bank   ");
    Enter();
    const auto said = SaidLines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].typeByte, kSpeechEmote);
    EXPECT_EQ(said[0].text, "*bank*") << "trailing blanks go first";
}

TEST_F(InputLine, ALongLinePassesTheBudgetAndTheNextWaits) {
    SpeechBudget().spamLimit = 30;
    // One below the limit is still enough to send. The whole line goes out, and its 40 characters
    // are added afterwards: 29 + 40 = 69.
    SpeechBudget().budget = 29;
    SendSpeech(std::string(40, 'x').c_str(), 40, 0);
    EXPECT_EQ(SpeechBudget().budget, 69);
    // The budget now stands over the limit, so this line is queued instead of sent.
    SendSpeech("next", 4, 0);
    EXPECT_EQ(SaidLines().size(), 1u);
    uint32_t waited = 0;
    // The upper bound ends the loop even if the line is never released.
    while (SaidLines().size() < 2 && waited < 5000) {
        clock.advance(76);
        waited += 76;
        // The decay runs before the release, so a step's own decay already counts for that step.
        CApp::DecaySpeechBudget();
        CApp::ReleaseQueuedSpeech();
    }
    EXPECT_EQ(SaidLines().size(), 2u);
    // With steps of 76 only 18 of them, 1368 in all, fall between the two bounds.
    EXPECT_GE(waited, 1300u);
    EXPECT_LE(waited, 1400u);
}

TEST_F(InputLine, ClientCommandsOnlyForTheGhostBody) {
    Type(".");
    EXPECT_EQ(input->GetMode(), CInputWindow::kNormal);
    // With an ordinary body the dot is plain text and goes out as the first of the two lines.
    Enter();
    // With this body the "=" switches to command mode without a blank after it, and it stays part
    // of the line.
    player->graphic = 987;
    Type("=hello");
    EXPECT_EQ(input->GetMode(), CInputWindow::kClientCommand);
    Enter();
    const auto said = SaidLines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].text, "=hello") << "a line no command takes goes out as speech";
    player->graphic = 400;
}

TEST_F(InputLine, CtrlQBringsBackTheLastLineAndSwallowsItsCharacter) {
    Type("! hey");
    Enter();
    // Ctrl goes down through the message pump, which keeps the key state.
    qxp::ClearMessageQueue();
    qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_CONTROL, 1);
    qxp::Message m;
    // Taking the message out of the queue is what records Ctrl as held down. OnKey then sees the
    // combination.
    ASSERT_TRUE(qxp::PeekMessage(m));
    EXPECT_EQ(input->OnKey('Q', 1), 1);
    // The key press already brought the line back. If this character were not swallowed, it would
    // be added to the text.
    input->OnChar(0x11);  // the Ctrl+Q character itself
    EXPECT_EQ(input->Line(), u"hey");
    EXPECT_EQ(input->GetMode(), CInputWindow::kYell);
    qxp::ResetKeyStates();
    EXPECT_EQ(input->OnKey('Q', 1), 1) << "with text typed, keys are taken and do nothing";
    input->OnChar('!');
    EXPECT_EQ(input->Line(), u"hey!");
}

TEST_F(InputLine, WalkingKeysOnAnEmptyLineOnly) {
    EXPECT_EQ(input->OnKey(qxp::VK_F5, 0), 0) << "not the line's key";
    CApp::session().inWorld = false;
    EXPECT_EQ(input->OnKey(qxp::VK_UP, 0), 0) << "outside the world the line takes nothing";
    input->OnChar('a');
    EXPECT_EQ(input->Line(), u"");
    CApp::session().inWorld = true;
}

TEST_F(InputLine, TheLineShowsItsPrefixAndCaret) {
    Type("! loud");
    uint16_t hue = 0;
    // The mode's word stands in front of the text, and the underscore is the caret that the first
    // argument asks for.
    EXPECT_EQ(input->DisplayText(true, &hue), u"Yell: loud_");
    Enter();
    // Tells count members from 1, so the name shown for "/t2" is that of members[1].
    std::strcpy(Party::Get().members[1].name, "Wren");
    Type("/t2  hi");
    EXPECT_EQ(input->DisplayText(false, &hue), u"Tell [Wren]: hi");
    EXPECT_EQ(hue, 1153);
    ASSERT_NE(input->DisplayGump(), nullptr);
    EXPECT_TRUE(input->DisplayGump()->IsInputGump());
}

TEST_F(InputLine, APromptsQuestionStandsInFrontOfTheAnswerUntilItIsAnswered) {
    uint16_t hue = 0;
    Type("! half a yell");
    // The half-typed yell is not thrown away: it becomes the start of the answer.
    input->BeginPrompt(0x40000001, 77, false, u"Name it:");
    EXPECT_EQ(input->DisplayText(true, &hue), u"Name it: half a yell_") << "the question, not the mode's word";
    EXPECT_EQ(hue, CApp::state().speechHue);
    input->OnChar(8);  // Backspace edits the answer, the question stays
    EXPECT_EQ(input->DisplayText(false, &hue), u"Name it: half a yel");
    // Ends the prompt without using the typed text. The line and the question are both cleared,
    // and only the caret is left.
    input->SendPromptReply(0, "");
    EXPECT_EQ(input->DisplayText(true, &hue), u"_") << "answered: the question goes with the line";

    // A question without words shows nothing of its own; characters outside the 8-bit line's
    // font show as "?" there.
    input->BeginPrompt(0x40000002, 78, true, u"");
    Type("x");
    EXPECT_EQ(input->DisplayText(false, &hue), u"x");
    Enter();
    // The option is read whenever the text is shown, so switching it back below changes the same
    // open prompt without starting it again.
    Options().unicodeSpeech = 0;
    input->BeginPrompt(0x40000003, 79, true, u"\u0429to?");
    EXPECT_EQ(input->DisplayText(false, &hue), u"?to? ");
    Options().unicodeSpeech = 1;
    EXPECT_EQ(input->DisplayText(false, &hue), u"\u0429to? ");
    input->SendPromptReply(0, "");
    EXPECT_EQ(input->DisplayText(false, &hue), u"");
}

}  // namespace
