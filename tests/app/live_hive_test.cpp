// The automation library in the running client: the whole program starts on a generated install
// (SDL's dummy video driver) with our library named in the settings store, logs in to the
// loopback test shard, and the test then plays the tool's part on the library's socket, served
// by the client's main loop like any tool would be. It reads global values, the message length
// table and the player, makes the player say "dialog" so the shard sends its dialog (the speech
// echo brings events 16 and 8 on the way, the dialog event 51), walks the dialog's elements to
// its reply button and presses it; the shard logs the answer, and the handles of the closed
// dialog are refused afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/hive_host.h"
#include "core/hive_server.h"
#include "automation/hive_table.h"
#include "app/app.h"
#include "gumps/generic_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "hivedrive/hive_client.h"
#include "hiveserver/hive_socket.h"
#include "net/message_length_table.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/settings_store.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_dialog.h"
#include "world/object_manager.h"

namespace {

using hivedrive::Reply;
using hivedrive::Request;

constexpr auto kLimit = std::chrono::seconds(90);
// The entries the tool uses.
namespace entry {
constexpr uint32_t kPlayer = 0;
constexpr uint32_t kInterfaceVersion = 20;
constexpr uint32_t kSpeak = 53;
constexpr uint32_t kFindObject = 64;
constexpr uint32_t kElementId = 79;
constexpr uint32_t kElementChild = 80;
constexpr uint32_t kElementNext = 81;
constexpr uint32_t kElementKind = 83;
constexpr uint32_t kPressReplyButton = 84;
constexpr uint32_t kGumpVisible = 102;
constexpr uint32_t kMessageLength = 112;
constexpr uint32_t kMessageIdCount = 113;
constexpr uint32_t kDialogRoot = 153;
}  // namespace entry
constexpr int32_t kButtonKind = 5;     // GenericGumpElement::Kind::kButton
constexpr int32_t kReplyButtonId = 5;  // the shard dialog's reply button
constexpr uint32_t kNoSuchSerial = 0x3FFFFFF0;

// The tool's side of the socket inside the test: requests go out at once and their replies
// are taken in order as the client's main loop serves them; events are kept as they come.
class Tool {
public:
    using Then = std::function<void(const Reply&)>;

    bool Connect(const std::string& path) {
        std::string error;
        if (!client_.Connect(path, error)) return false;
        return client_.Subscribe(true);
    }
    void Ask(uint32_t entry, const Request& request, Then then) {
        if (client_.Send(entry, request)) waiting_.push_back(std::move(then));
    }
    // Takes what has arrived; runs each reply's continuation (which may ask more).
    void Pump() {
        while (std::optional<hivewire::Record> r = client_.Poll()) {
            if (r->kind != hivewire::kReply) {
                events.push_back(std::move(*r));
                continue;
            }
            if (waiting_.empty()) {
                unexpected = true;
                continue;
            }
            Then then = std::move(waiting_.front());
            waiting_.pop_front();
            then(Reply{std::move(r->reply)});
        }
    }
    bool idle() const { return waiting_.empty(); }
    bool broken() const { return client_.broken(); }
    // The first event of that number from `from` on that `matches`; nullptr while there is none.
    const hivewire::Record* Event(uint32_t number, size_t from = 0,
                                  const std::function<bool(const hivewire::Record&)>& matches = nullptr) const {
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].number == number && (!matches || matches(events[i]))) return &events[i];
        return nullptr;
    }
    size_t IndexOf(const hivewire::Record* e) const { return static_cast<size_t>(e - events.data()); }

    std::vector<hivewire::Record> events;
    bool unexpected = false;

private:
    hivedrive::Client client_;
    std::deque<Then> waiting_;
};

struct ElementSeen {
    uint32_t handle = 0;
    int32_t id = -1;
    int32_t kind = -1;
};

class LiveHive : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        socketPath = install.str() + "/hive.sock";
        socketEnv.emplace(hivesock::kPathVariable, socketPath.c_str());
        // The client finds our library where the settings store names it.
        ASSERT_TRUE(qxp::SettingsStore::Set(CHiveHost::kPathSetting, QX_HIVE_SERVER_PATH));
        CHiveHost::Instance().ResetForTests();
        StartShard(TesterShard(), 120000);
    }
    void TearDown() override {
        CHiveHost& host = CHiveHost::Instance();
        if (!host.LibraryPath().empty() && host.server != nullptr &&
            dynamic_cast<CNullHiveServer*>(host.server) == nullptr)
            host.server->Release();  // closes the socket and removes its file
        host.ResetForTests();
        ClientOnShard::TearDown();
        socketEnv.reset();
    }
    std::vector<std::string> ShardNotes(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.note.rfind(prefix, 0) == 0) out.push_back(m.note);
        return out;
    }

    // Runs the program with `tool` on the library's socket. Before the login the test looks at
    // the loaded library and its socket and connects; once the player is in the world, each
    // phase is called on every pass until it returns true, then the next; after the last, once
    // every reply is in, the program quits with 0. Returns the exit code.
    int RunWithTool(Tool& tool, const std::vector<std::function<bool()>>& phases) {
        qxtest::DummySdlVideo video;
        qxtest::Scenario s;
        s.EachPass([&] {
            tool.Pump();
            // The library closed the connection: no point waiting.
            if (tool.broken()) s.Fail("the library closed the tool's connection", 3);
        });
        s.Step("connect the tool and log in", qxtest::Passes(5), [&] {
            loadedLibrary = CHiveHost::Instance().LibraryPath();
            struct stat st {};
            if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                socketMode = st.st_mode & 07777;
                socketOwned = st.st_uid == geteuid();
            }
            if (!tool.Connect(socketPath)) return s.Fail("the tool could not connect to the library's socket", 2);
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("enter the world",
               qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
        for (size_t i = 0; i < phases.size(); ++i) {
            const std::string name = "the tool's phase " + std::to_string(i + 1);
            qxtest::Wait phase = qxtest::Network(name, phases[i]);
            s.Step(name, i == 0 ? qxtest::Passes(10) && std::move(phase) : std::move(phase));
        }
        s.Step("every reply in", qxtest::Until("the tool's last replies", [&] { return tool.idle(); }));
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        where = s.Where();
        return exitCode;
    }
    // Where a run stopped.
    std::string where;
    bool timedOut = false;
    std::string loadedLibrary;
    uint32_t socketMode = 0;
    bool socketOwned = false;

    std::string socketPath;
    std::optional<qxtest::ScopedEnv> socketEnv;
};

size_t OpenDialogCount() {
    size_t n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsGenericGump()) ++n;
    return n;
}

// The reply of a mode-0 request lands in `into` (nullopt unless it is 1, 1, 0, 0, value).
std::function<void(const Reply&)> ValueInto(std::optional<uint32_t>& into) {
    return [&into](const Reply& r) { into = r.Value(); };
}

const std::vector<uint8_t> kRefused = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(LiveHive, AToolOnTheLibrarysSocketReadsTheRunningClient) {
    Tool tool;
    const uint32_t playerSerial = TesterShard().playerSerial;
    std::optional<uint32_t> version, idCount, player, playerFound, absentFound;
    std::vector<uint8_t> outsideTable;
    std::vector<std::optional<uint32_t>> lengths(::kMessageIdCount, std::nullopt);

    const int exitCode = RunWithTool(
        tool, {[&] {
            tool.Ask(entry::kInterfaceVersion, Request(0, 0), ValueInto(version));
            tool.Ask(entry::kMessageIdCount, Request(0, 0), ValueInto(idCount));
            for (uint32_t id = 0; id < lengths.size(); ++id)
                tool.Ask(entry::kMessageLength, Request(0, 0).Int(static_cast<int32_t>(id)), ValueInto(lengths[id]));
            tool.Ask(entry::kPlayer, Request(0, 0), ValueInto(player));
            tool.Ask(entry::kFindObject, Request(0, 0).Int(static_cast<int32_t>(playerSerial)), ValueInto(playerFound));
            tool.Ask(entry::kFindObject, Request(0, 0).Int(static_cast<int32_t>(kNoSuchSerial)),
                     ValueInto(absentFound));
            tool.Ask(kHiveEntryCount, Request(0, 0), [&](const Reply& r) { outsideTable = r.bytes; });
            return true;
        }});

    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_FALSE(tool.unexpected) << "a reply nobody asked for";
    EXPECT_EQ(loadedLibrary, QX_HIVE_SERVER_PATH);
    EXPECT_EQ(socketMode, 0600u) << "the socket is open to its owner only";
    EXPECT_TRUE(socketOwned);

    EXPECT_EQ(version, std::optional<uint32_t>(2));
    EXPECT_EQ(idCount, std::optional<uint32_t>(::kMessageIdCount));
    size_t sameLengths = 0;
    for (uint32_t id = 0; id < lengths.size(); ++id) {
        const std::optional<uint32_t> client = GetMessageLength(static_cast<uint8_t>(id));
        EXPECT_EQ(lengths[id], client) << "message id " << id;
        if (lengths[id] == client) ++sameLengths;
    }
    EXPECT_EQ(sameLengths, lengths.size()) << "the tool's length table is the client's";
    ASSERT_TRUE(player.has_value());
    EXPECT_NE(*player, 0u);
    EXPECT_EQ(playerFound, player) << "the player found by serial is the player";
    EXPECT_EQ(absentFound, std::optional<uint32_t>(0));
    EXPECT_EQ(outsideTable, kRefused) << "an entry past the table is refused by the library";
}

TEST_F(LiveHive, AToolAnswersTheShardsDialogFromTheEventsItHears) {
    Tool tool;
    const uint32_t playerSerial = TesterShard().playerSerial;
    std::optional<uint32_t> speak, visibleBefore;
    uint32_t dialog = 0, root = 0, button = 0;
    std::vector<ElementSeen> elements;
    std::optional<std::vector<uint8_t>> pressReply, staleRoot, staleVisible, staleElement;

    // Walks the element tree depth first from `e`: id, kind, first child, next sibling.
    std::function<void(uint32_t)> visit = [&](uint32_t e) {
        if (e == 0 || elements.size() > 500) return;
        const size_t at = elements.size();
        elements.push_back(ElementSeen{e});
        tool.Ask(entry::kElementId, Request(0, e),
                 [&, at](const Reply& r) { elements[at].id = static_cast<int32_t>(r.Value().value_or(-1)); });
        tool.Ask(entry::kElementKind, Request(0, e),
                 [&, at](const Reply& r) { elements[at].kind = static_cast<int32_t>(r.Value().value_or(-1)); });
        tool.Ask(entry::kElementChild, Request(0, e), [&](const Reply& r) { visit(r.Value().value_or(0)); });
        tool.Ask(entry::kElementNext, Request(0, e), [&](const Reply& r) { visit(r.Value().value_or(0)); });
    };

    const int exitCode = RunWithTool(
        tool, {
                  [&] {  // the player says the shard's dialog word
                      tool.Ask(entry::kSpeak, Request(0, 0).Text("dialog").Int(6).Int(0), [&](const Reply& r) {
                          speak = r.wellFormed() ? std::optional<uint32_t>(r.status()) : std::nullopt;
                      });
                      return true;
                  },
                  [&] {  // the dialog's event brings its handle; its elements are walked
                      const hivewire::Record* opened = tool.Event(51);
                      if (!opened || !tool.idle() || opened->values.empty()) return false;
                      dialog = static_cast<uint32_t>(opened->values[0].integer);
                      tool.Ask(entry::kGumpVisible, Request(0, dialog), ValueInto(visibleBefore));
                      tool.Ask(entry::kDialogRoot, Request(0, dialog), [&](const Reply& r) {
                          root = r.Value().value_or(0);
                          visit(root);
                      });
                      return true;
                  },
                  [&] {  // the reply button found: pressed
                      if (!tool.idle()) return false;
                      for (const ElementSeen& e : elements)
                          if (e.kind == kButtonKind && e.id == kReplyButtonId) button = e.handle;
                      if (button == 0) return false;
                      tool.Ask(entry::kPressReplyButton,
                               Request(0, button).Int(kReplyButtonId).Int(static_cast<int32_t>(dialog)),
                               [&](const Reply& r) { pressReply = r.bytes; });
                      return true;
                  },
                  [&] {  // the shard has the answer and the dialog is gone: its handles are refused
                      if (!tool.idle() || ShardNotes("dialog reply").empty() || OpenDialogCount() != 0) return false;
                      tool.Ask(entry::kDialogRoot, Request(0, dialog), [&](const Reply& r) { staleRoot = r.bytes; });
                      tool.Ask(entry::kGumpVisible, Request(0, dialog),
                               [&](const Reply& r) { staleVisible = r.bytes; });
                      tool.Ask(entry::kElementId, Request(0, button), [&](const Reply& r) { staleElement = r.bytes; });
                      return true;
                  },
                  [&] { return tool.idle(); },
              });

    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_FALSE(tool.unexpected) << "a reply nobody asked for";

    // The speech and its events: 16 then 8 for the echoed UTF-16 speech, then the dialog's 51.
    // (The shard's greetings at login bring events 16 and 8 of their own.)
    EXPECT_EQ(speak, std::optional<uint32_t>(0));
    const hivewire::Record* heard = tool.Event(16, 0, [](const hivewire::Record& e) {
        return e.signature == "iiiiiss" && e.values[6].text == std::optional<std::string>("dialog");
    });
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(heard->values[0].integer), playerSerial);
    auto fromPlayer = [&](const hivewire::Record& e) {
        return !e.values.empty() && static_cast<uint32_t>(e.values[0].integer) == playerSerial;
    };
    const hivewire::Record* shown = tool.Event(8, tool.IndexOf(heard), fromPlayer);
    ASSERT_NE(shown, nullptr) << "event 8 follows event 16";
    EXPECT_EQ(shown->signature, "iiiiiss");
    EXPECT_EQ(tool.Event(8, 0, fromPlayer), shown) << "the player's speech brings no event 8 before its event 16";
    const hivewire::Record* opened = tool.Event(51);
    ASSERT_NE(opened, nullptr);
    EXPECT_GT(tool.IndexOf(opened), tool.IndexOf(shown)) << "the echo comes before the dialog";
    EXPECT_EQ(opened->signature, "is");
    EXPECT_EQ(opened->values.at(1).text, std::optional<std::string>(""));
    EXPECT_NE(dialog, 0u);
    EXPECT_EQ(visibleBefore, std::optional<uint32_t>(1));

    // The walk reached the dialog's switches as well as its buttons.
    EXPECT_NE(root, 0u);
    std::vector<int32_t> ids;
    for (const ElementSeen& e : elements) ids.push_back(e.id);
    for (int32_t id : {101, 102, 201, 202, 301, kReplyButtonId})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "element id " << id;
    EXPECT_NE(button, 0u);

    // The press answered the shard with the button, and the dialog's handles died with it.
    EXPECT_EQ(pressReply, (std::optional<std::vector<uint8_t>>{{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}}));
    const std::vector<std::string> replies = ShardNotes("dialog reply");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "dialog reply serial 0xD1A0001 gump 0xDEA1 button 5 switches [101,202] entries [7:'']");
    EXPECT_EQ(staleRoot, kRefused);
    EXPECT_EQ(staleVisible, kRefused);
    EXPECT_EQ(staleElement, kRefused);
}

}  // namespace
