// The event feed in the running client: the whole program (SDL's dummy video driver) logs in
// to the loopback test shard through the window procedure while a recording server stands in
// the host. The login road posts the server list, the character list and the login
// confirmation in that order, each naming the screen it built while that screen is up.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/hive_handles.h"
#include "automation/hive_host.h"
#include "core/app.h"
#include "login/char_select_gumps.h"
#include "login/server_list_gump.h"
#include "mkdata/world_layout.h"
#include "platform/events.h"
#include "support/hive_event_recorder.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

class LiveEvents : public qxtest::ClientOnShard {
protected:
    void TearDown() override {
        CHiveHost::Instance().ResetForTests();
        ClientOnShard::TearDown();
    }
};

CGump* GumpNamed(int32_t handle) { return HiveHandles::As<CGump>(uint32_t(handle), HiveHandleKind::Gump); }

TEST_F(LiveEvents, TheLoginRoadPostsItsScreensAndTheConfirmation) {
    StartShard(TesterShard());
    // The host loads once per run: loaded here, the program's start-up keeps the recorder.
    CHiveHost::Instance().ResetForTests();
    CHiveHost::Instance().Load();
    qxtest::HiveEventRecorder hive;

    qxtest::DummySdlVideo video;
    qxtest::WorldEntry entry;
    size_t looked = 0;
    bool listNamed = false, selectionNamed = false;
    uint32_t playerSerial = 0;
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        // Each new posting's screen is looked up while it is still up.
        for (; looked < hive.events.size(); ++looked) {
            const qxtest::PostedHiveEvent& e = hive.events[looked];
            if (e.number == 1 && e.ints.size() == 3)
                listNamed = CServerListGump::Current() != nullptr && GumpNamed(e.ints[1]) == CServerListGump::Current();
            if (e.number == 6 && e.ints.size() == 3)
                selectionNamed = CLoginGump::Current() != nullptr && GumpNamed(e.ints[1]) == CLoginGump::Current();
        }
        if (!entry.Drive()) return;
        if (CPlayerMobile* player = CObjectManager::GetPlayer()) playerSerial = player->serial;
        qxp::PostMessage(qxp::WM_CLOSE);
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(hive.nullPointers, 0);
    EXPECT_EQ(hive.badLetters, 0);

    // The road's three events, once each and in order.
    std::vector<int32_t> road;
    for (int32_t n : hive.Numbers())
        if (n == 1 || n == 6 || n == 5) road.push_back(n);
    EXPECT_EQ(road, (std::vector<int32_t>{1, 6, 5}));
    ASSERT_EQ(hive.Count(1), 1u);
    ASSERT_EQ(hive.Count(6), 1u);
    ASSERT_EQ(hive.Count(5), 1u);

    const qxtest::PostedHiveEvent list = hive.Of(1)[0];
    EXPECT_EQ(list.signature, "iii");
    EXPECT_GE(list.ints.at(0), 1) << "the shard lists itself";
    EXPECT_TRUE(listNamed) << "the server list screen, by handle";
    EXPECT_EQ(list.ints.at(2), 0) << "autoLogIn is off";

    const qxtest::PostedHiveEvent characters = hive.Of(6)[0];
    EXPECT_EQ(characters.signature, "iii");
    EXPECT_EQ(characters.ints.at(0), 1 + int32_t(TesterShard().extraCharacters.size()))
        << "the tester's character and the shard's others";
    EXPECT_TRUE(selectionNamed) << "the character selection, by handle";
    EXPECT_EQ(characters.ints.at(2), 0) << "no profession screen opened";

    const qxtest::PostedHiveEvent confirm = hive.Of(5)[0];
    EXPECT_EQ(confirm.signature, "iiiiiiiiiiiii");
    ASSERT_EQ(confirm.ints.size(), 13u);
    ASSERT_NE(playerSerial, 0u);
    EXPECT_EQ(uint32_t(confirm.ints[0]), playerSerial);
    EXPECT_EQ(confirm.ints[3], mkdata::world::kStartX);
    EXPECT_EQ(confirm.ints[4], mkdata::world::kStartY);
}

}  // namespace
