// The automation events of character creation on the install's own art: the free choice of
// skills and stats announces the profession screen, and a confirmed appearance announces the
// city map; screens that go elsewhere post nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "core/hive_handles.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "login/creation_gumps.h"
#include "login/login_fixture.h"
#include "mkdata/creation_data.h"
#include "support/hive_event_recorder.h"

namespace {

using qxtest::PostedHiveEvent;

// The recorder is made last and dropped first, so nothing posted while the fixture is set up or
// the screens are closed is recorded. In TearDown the screens close before the control layer goes,
// and the professions are unloaded after both.
class CreationEvents : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        layer = std::make_unique<gumptest::ControlLayer>();
        gumptest::MakeBackBuffer(640, 480, 0);
        ProfessionList() = ParseProfessions(mkdata::ProfessionFileText());
        LinkProfessionParents(ProfessionList());
        CharCreationValues() = {};
        hive = std::make_unique<qxtest::HiveEventRecorder>();
    }
    void TearDown() override {
        hive.reset();
        CloseCreationScreens();
        layer.reset();
        UnloadProfessions();
        LoginTest::TearDown();
    }

    ProfessionGump* OpenProfessions() {
        auto* screen = new ProfessionGump;
        CGumpManager::AddGump(screen, nullptr, 0);
        return screen;
    }
    static CGump* GumpOf(const PostedHiveEvent& e) {
        return e.ints.empty() ? nullptr : HiveHandles::As<CGump>(uint32_t(e.ints[0]), HiveHandleKind::Gump);
    }

    std::unique_ptr<gumptest::ControlLayer> layer;
    std::unique_ptr<qxtest::HiveEventRecorder> hive;
};

TEST_F(CreationEvents, OnlyTheFreeChoiceAnnouncesTheProfessionScreen) {
    ProfessionGump* screen = OpenProfessions();
    // A category (the third button) only shows its children.
    screen->SelectProfession(screen->buttons[2]);
    // The recorder is not cleared after this, so the single event counted further down must come
    // from the free choice alone.
    EXPECT_EQ(hive->Count(3), 0u);
    screen->OnEvent(0);
    // The last button is the free choice.
    screen->SelectProfession(screen->buttons.back());
    ASSERT_TRUE(screen->advanced);
    ASSERT_EQ(hive->Count(3), 1u);
    EXPECT_EQ(hive->Of(3)[0].signature, "i");
    EXPECT_EQ(GumpOf(hive->Of(3)[0]), screen);
}

TEST_F(CreationEvents, AConfirmedAppearanceAnnouncesTheCityMap) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // The accepted name comes last because it leads on to the city map. The refused ones, one
    // empty and one with a digit, leave the appearance screen to be tried again.
    const Case cases[] = {
        {"", false},
        {"Bo2b", false},
        {"Wren", true},
    };
    ProfessionGump* screen = OpenProfessions();
    // This choice leads straight to the appearance screen, which is where the pointer below comes
    // from.
    screen->SelectProfession(screen->buttons[0]);  // a ready-made profession
    CCharCreationGump* appearance = CCharCreationGump::Current();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(hive->Count(3), 0u) << "a ready-made profession is no free choice";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hive->Clear();
        // Set for each case, so that a try does not depend on what the one before did to the
        // screen.
        appearance->visible = true;
        appearance->nameField->SetText(c.name);
        appearance->AppearanceNext();
        if (!c.accepted) {
            EXPECT_EQ(hive->Count(4), 0u);
            continue;
        }
        ASSERT_EQ(hive->Count(4), 1u);
        EXPECT_EQ(hive->Of(4)[0].signature, "i");
        // Checked first: with no map open Current would be null, and a handle that resolves to
        // null would pass the comparison below.
        ASSERT_NE(CCaldMapGump::Current(), nullptr);
        EXPECT_EQ(GumpOf(hive->Of(4)[0]), CCaldMapGump::Current());
    }
}

}  // namespace
