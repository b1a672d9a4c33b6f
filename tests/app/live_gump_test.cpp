// A server-described dialog in the running client: the whole program starts on a generated
// install (SDL's dummy video driver) against the loopback test shard, logs in through the window
// procedure and says "dialog"; the shard's dialog (every command of the layout language) is
// checked by what it must show; through the mouse path the test checks a radio of each group
// and the box, flips to the second page and back (nothing is sent), types into the entry and
// releases on the reply button; the shard logs the answer. Then two dialogs of one gump id are
// closed by one close request ("closedialogs"), each answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "gumps/generic_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_dialog.h"
#include "testshard/test_shard.h"
#include "window_look.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);
namespace dlg = testshard::dialog;

void TypeChars(const char* text) {
    for (const char* c = text; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
}

std::vector<GenericGump*> OpenDialogs() {
    std::vector<GenericGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsGenericGump()) out.push_back(qxtest::WindowAs<GenericGump>(g));
    return out;
}

class LiveGump : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 120000);
    }
    std::vector<std::string> ShardNotes(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.note.rfind(prefix, 0) == 0) out.push_back(m.note);
        return out;
    }
};

TEST_F(LiveGump, TheRunningClientShowsAndAnswersTheShardsDialog) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    qxtest::WindowLook look;
    const qxtest::TextRecording recording;
    int32_t pageAfterFlip = 0, pageAfterBack = 0;
    size_t repliesAfterFlip = 99;
    std::string entryText;
    int32_t focusedEntries = 0;

    auto at = [](GenericGump* g, const dlg::Point& spot) { return qxtest::ScreenPointOfGump(g, spot.x, spot.y); };
    auto say = [&](const char* words) { s.Later([words] { qxtest::Say(words); }); };
    auto oneDialog = [&](int exitCode) {
        const std::vector<GenericGump*> open = OpenDialogs();
        if (open.size() != 1) s.Fail("the dialog is not the one open", exitCode);
        return open.size() == 1 ? open[0] : nullptr;
    };

    s.CaptureFrames();
    s.LogIn(qxtest::Point{630, 470});  // the pointer waits in a corner
    s.Step(
        "say the dialog word",
        qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }) && qxtest::Passes(10),
        [&] { say("dialog"); });
    // The dialog: a look at it once a few frames are drawn.
    s.Step("the dialog",
           qxtest::Network("the one dialog", [] { return OpenDialogs().size() == 1; }) && qxtest::Passes(6));
    s.Step("the dialog's look", qxtest::Frames(1), [&] {
        GenericGump* g = OpenDialogs().size() == 1 ? OpenDialogs()[0] : nullptr;
        if (g == nullptr) return s.Fail("the dialog went");
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        look = qxtest::LookAt(g, qxtest::Frame{f.width, f.height, f.pixels});
        s.ClickOverPasses(at(g, dlg::kRadioSouth));
        s.ClickOverPasses(at(g, dlg::kRadioEast));
        s.ClickOverPasses(at(g, dlg::kCheckBox));
        s.ClickOverPasses(at(g, dlg::kPageButton));
    });
    // The second page: nothing was sent (whatever the clicks sent is in the shard's log once the
    // keep-alive sent after them is back); back to the first.
    s.RoundTrip();
    s.Step("the second page", qxtest::Now(), [&] {
        GenericGump* g = oneDialog(3);
        if (g == nullptr) return;
        pageAfterFlip = g->currentPage;
        repliesAfterFlip = ShardNotes("dialog reply").size();
        s.ClickOverPasses(at(g, dlg::kPageButton));
        s.ClickOverPasses(at(g, dlg::kEntry));
        s.Later([] { TypeChars("Rowan"); });
    });
    s.Step("the reply", qxtest::Now(), [&] {
        GenericGump* g = oneDialog(4);
        if (g == nullptr) return;
        pageAfterBack = g->currentPage;
        focusedEntries = g->focused != nullptr ? 1 : 0;
        if (g->focused != nullptr) entryText.assign(g->focused->text.begin(), g->focused->text.end());
        s.ClickOverPasses(at(g, dlg::kReplyButton));
    });
    // Answered and gone; two more dialogs of the same gump id.
    s.Step("two more dialogs",
           qxtest::Network("the answer and no dialog",
                           [&] { return !ShardNotes("dialog reply").empty() && OpenDialogs().empty(); }),
           [&] {
               say("dialog");
               say("dialog");
           });
    s.Step("close them", qxtest::Network("two dialogs", [] { return OpenDialogs().size() == 2; }),
           [&] { say("closedialogs"); });
    s.Step("both answered", qxtest::Network("no dialog and three answers", [&] {
               return OpenDialogs().empty() && ShardNotes("dialog reply").size() >= 3;
           }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(pageAfterFlip, 2);
    EXPECT_EQ(repliesAfterFlip, 0u) << "a page button sends nothing";
    EXPECT_EQ(pageAfterBack, 1);
    EXPECT_EQ(focusedEntries, 1);
    EXPECT_EQ(entryText, "Rowan");
    const std::vector<std::string> replies = ShardNotes("dialog reply");
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0],
              "dialog reply serial 0xD1A0001 gump 0xDEA1 button 5 switches [102,201,301] entries [7:'Rowan']");
    // One close request: both dialogs answer with its button, each with its own serial.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(replies[i].substr(replies[i].find(" gump")),
                  " gump 0xDEA1 button 42 switches [101,202] entries [7:'']");
    std::vector<std::string> serials{replies[1].substr(20, 9), replies[2].substr(20, 9)};
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"0xD1A0002", "0xD1A0003"}));
    // The dialog's look is still being tuned: what it must show, not how: its formatted text and
    // its labels.
    EXPECT_TRUE(look.onScreen) << "the dialog lies wholly on the screen";
    for (const char16_t* shown : {u"Bold", u" and plain", u"words", u"Crafted by", u"Unidentified"})
        EXPECT_TRUE(qxtest::Shows(look, shown))
            << "the dialog shows \"" << std::string(shown, shown + std::char_traits<char16_t>::length(shown)) << "\"";
    for (const std::string& fault : look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(look.ownPixels, 0u);
    EXPECT_EQ(look.overdrawn, 0u) << "no world over the dialog, here: " << look.overdrawnAt.left << ","
                                  << look.overdrawnAt.top << " to " << look.overdrawnAt.right << ","
                                  << look.overdrawnAt.bottom;
}

}  // namespace
