// The window layer's base reaches the windows built on it (chat, GM tools, skills, spellbooks,
// options, item properties, the login road) only through the ports it declares for them: a
// recording stand-in takes their place here, and without them the base stands alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/gump_fixture.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_simple.h"
#include "gumps/upper_windows.h"
#include "support/test_gump_host.h"

namespace {

// Puts `answer` (null: the port's do-nothing default) in the port while it lives; the answer
// installed before comes back after it.
template <class Port>
class PortTakeover {
public:
    // What is installed now is remembered before Put replaces it. If the port was empty, null is
    // kept and the destructor empties it again.
    explicit PortTakeover(Port* answer) : before_(Port::Installed() ? &Port::Current() : nullptr) { Put(answer); }
    ~PortTakeover() { Put(before_); }
    // A copy would put the earlier answer back a second time, possibly over a newer one.
    PortTakeover(const PortTakeover&) = delete;
    PortTakeover& operator=(const PortTakeover&) = delete;

private:
    // Null means an empty port, both for a takeover without an answer and for a return to a port
    // that had none.
    static void Put(Port* answer) {
        if (answer != nullptr)
            Port::Install(*answer);
        else
            Port::Uninstall();
    }
    // Not owned: the earlier answer has to outlive this takeover, which installs it again at the
    // end.
    Port* before_;
};

// Answers every port the cases below reach, installed while it lives.
class RecordingUpperWindows final : public SessionWindows,
                                    public ChatWindows,
                                    public GMToolWindows,
                                    public PlayWindows,
                                    public ItemPropertiesDisplay {
public:
    // Has to be spelled out, since declaring the copy constructor, even as deleted, takes away the
    // implicit default one.
    RecordingUpperWindows() = default;
    RecordingUpperWindows(const RecordingUpperWindows&) = delete;
    RecordingUpperWindows& operator=(const RecordingUpperWindows&) = delete;

    // True means that the box has been dealt with and is already deleted, so the caller must not
    // touch it. False leaves the box to the caller. The call is recorded either way.
    bool CloseRoadBox(CGump* box) override {
        calls.push_back("CloseRoadBox");
        if (box != roadBox) return false;
        delete box;  // the road deals with its own box
        return true;
    }
    void OpenChat() override { calls.push_back("OpenChat"); }
    bool SaveDesktop() override {
        calls.push_back("SaveDesktop");
        return true;
    }
    void ResetGMChatSession() override { calls.push_back("ResetGMChatSession"); }
    // Null travels back through OpenGump, which is why that case expects null although the port
    // was asked.
    CGump* OpenAbilityBook() override {
        calls.push_back("OpenAbilityBook");
        return nullptr;
    }
    void UpdateItemProperties() override { calls.push_back("UpdateItemProperties"); }

    // The names in the order of the calls. Declared before the takeovers, so it exists before a
    // port points here and is destroyed only after the ports have been given back.
    std::vector<std::string> calls;
    // While this is null each real box is turned down and stays with the base.
    CGump* roadBox = nullptr;

private:
    // Each takeover installs this object under one of its bases. Members are destroyed in reverse
    // order, so the ports are handed back when the recorder goes out of scope.
    PortTakeover<SessionWindows> session_{this};
    PortTakeover<ChatWindows> chat_{this};
    PortTakeover<GMToolWindows> gmTools_{this};
    PortTakeover<PlayWindows> play_{this};
    PortTakeover<ItemPropertiesDisplay> itemProperties_{this};
};

struct UpperWindowsTest : ::testing::Test {
    gumptest::GumpLayer layer;
    qxtest::TestGumpHost host;
};

TEST_F(UpperWindowsTest, TheBaseAsksTheInstalledWindows) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* call;
    };
    const Case cases[] = {
        {"the chat button", [] { ButtonCallbacks::OpenChat(nullptr); }, "OpenChat"},
        {"the quit prompt saves the desktop first", [] { ButtonCallbacks::QuitPrompt(nullptr); }, "SaveDesktop"},
        {"the ability book's gump id",
         [] { EXPECT_EQ(CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false), nullptr); }, "OpenAbilityBook"},
        {"the frame step", [] { CGumpManager::Update(); }, "UpdateItemProperties"},
        {"a fresh gump manager",
         [] {
             // The manager is taken down and started again inside the fixture. The two steps
             // together must ask for the reset exactly once.
             CGumpManager::shutdown();
             CGumpManager::startup();
         },
         "ResetGMChatSession"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, installed before the action runs, so calls from an earlier
        // case cannot be counted.
        RecordingUpperWindows upper;
        c.act();
        // Counts only the expected name, because an action may reach other ports as well.
        EXPECT_EQ(std::count(upper.calls.begin(), upper.calls.end(), std::string(c.call)), 1) << c.what;
    }
}

TEST_F(UpperWindowsTest, TheRoadsBoxGoesToTheRoadAndAnyOtherBoxClosesHere) {
    RecordingUpperWindows upper;
    upper.roadBox = CGumpManager::MessageBox("Connecting...", nullptr, false, true, false);
    CloseWaitingGump(upper.roadBox);
    // The whole list is compared, so a second question or a call to another port would fail too.
    EXPECT_EQ(upper.calls, std::vector<std::string>{"CloseRoadBox"});
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    // The road decided what follows: the box's own disconnect is not made.
    EXPECT_EQ(std::count(host.requests.begin(), host.requests.end(), "DisconnectAll"), 0);

    upper.calls.clear();
    CGump* other = CGumpManager::MessageBox("Hello", nullptr, false, false, false);
    CloseWaitingGump(other);
    // The road is asked about this box as well. It answers false, and only then does the base
    // close the box.
    EXPECT_EQ(upper.calls, std::vector<std::string>{"CloseRoadBox"});
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr) << "the base closed the box itself";
}

TEST_F(UpperWindowsTest, WithoutUpperWindowsTheBaseStandsAlone) {
    // The takeovers need names: an unnamed temporary would end with its own statement and put the
    // old answer back at once. The list also empties two ports that the recorder above does not
    // answer, OptionsWindows and FocusLossEdits.
    const PortTakeover<SessionWindows> session(nullptr);
    const PortTakeover<ChatWindows> chat(nullptr);
    const PortTakeover<GMToolWindows> gmTools(nullptr);
    const PortTakeover<OptionsWindows> options(nullptr);
    const PortTakeover<PlayWindows> play(nullptr);
    const PortTakeover<FocusLossEdits> focusLoss(nullptr);
    const PortTakeover<ItemPropertiesDisplay> itemProperties(nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false), nullptr);
    CGumpManager::Update();
    CGump* box = CGumpManager::MessageBox("Hello", nullptr, false, false, false);
    // With nobody installed no one claims the box, so the base has to close it alone.
    CloseWaitingGump(box);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

}  // namespace
