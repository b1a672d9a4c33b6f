// Game-room sessions: the mode from the settings store, the request body, the HTTP request to
// the accounting service (the test shard's listener on loopback, served on a thread of its own)
// and the sessions' lives on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "login/igr_sessions.h"
#include "platform/settings_store.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "testshard/shard_igr.h"

namespace {

using testshard::IGRService;

// The accounting service, stepped on its own thread while it lives.
class ServiceThread {
public:
    // The service is started before the thread exists, so ok() and the port can be read as soon as
    // the constructor returns. The loop runs even after a failed start, which is why each test
    // asserts ok() first.
    ServiceThread() {
        ok_ = service.Start();
        thread_ = std::thread([this] {
            while (!stop_) {
                service.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // The flag must be set before the join, or the loop would never end. The join must happen even
    // when a failed ASSERT leaves the test early, since destroying a joinable std::thread ends the
    // program.
    ~ServiceThread() {
        stop_ = true;
        thread_.join();
    }
    bool ok() const { return ok_; }
    IGRService service;

private:
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits (bounded, in real time) for the network side to reach a state.
bool WaitFor(const std::function<bool()>& done) {
    // The limit runs on the steady clock, not on FakeClock, since the requests travel in real
    // time. The state is tested before the limit, so one already reached returns at once, and one
    // that never comes gives false after ten seconds instead of a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

size_t CountOf(const std::vector<std::string>& v, const std::string& what) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), what));
}

// The port is read from the running service, so Start must have succeeded first. The identifier is
// the ROOM-1 that tests also store, so this record on its own brings no new one.
IGRSessionRecord RecordFor(const IGRService& service, uint32_t interval) {
    IGRSessionRecord r;
    r.userName = "tester";
    r.port = service.port();
    r.interval = interval;
    r.igrId = "ROOM-1";
    r.contextId = "ctx";
    r.serviceId = 7;
    r.host = "127.0.0.1";
    r.path = IGRService::kPath;
    return r;
}

class IGRTest : public ::testing::Test {
protected:
    void SetUp() override {
        qxp::SettingsStore::SetFolderOverride(install.str() + "/cfg");
        ResetIGRForTests();
        CreateIGRMutex();
    }
    void TearDown() override {
        ResetIGRForTests();
        qxp::SettingsStore::SetFolderOverride("");
    }
    qxtest::TempInstall install;
    // Counts milliseconds: advancing by 30'000 brings a beat due for an interval of 30 seconds.
    qxtest::FakeClock clock{10'000};
};

TEST_F(IGRTest, TheBodyCarriesEveryFieldEncodedAndIsCut) {
    IGRSessionRecord r;
    r.userName = "a b&c=d";
    r.igrId = "R/1";
    r.contextId = "x%y";
    // Above 2147483647, so a signed 32-bit conversion would print -294967296 here.
    r.serviceId = 4000000000u;
    EXPECT_EQ(IGRPingRequest("IGRSTARTGAME", r),
              "command=IGRSTARTGAME&username=a%20b%26c%3Dd&igrID=R%2F1&contextID=x%25y&serviceID=4000000000");
    // The limit holds for the whole body: 30 bytes of command and field name stand before the user
    // name, so 3000 letters cannot fit within 2047.
    r.userName = std::string(3000, 'u');
    EXPECT_EQ(IGRPingRequest("IGRHEARTBEAT", r).size(), 2047u);
}

TEST_F(IGRTest, HostsAndPathsMustBeShortPrintableAndUnbroken) {
    // One check serves hosts and paths, because a space or line break in either would break up the
    // request line or the headers. 256 characters is the last length accepted.
    struct Case {
        std::string text;
        bool usable;
    } cases[] = {{"127.0.0.1", true},
                 {"/igr/ping?x=1", true},
                 {"", false},
                 {"a b", false},
                 {"a\r\nHost: x", false},
                 {std::string(256, 'h'), true},
                 {std::string(257, 'h'), false},
                 {"caf\xc3\xa9", false},
                 {"tab\t", false}};
    for (const Case& c : cases) EXPECT_EQ(IsUsableIGRText(c.text), c.usable) << c.text;
}

TEST_F(IGRTest, APingIsAcceptedOnlyWhenTheServiceAnswers2xx) {
    ServiceThread s;
    ASSERT_TRUE(s.ok());
    const std::string body = "command=IGRHEARTBEAT&username=x";
    EXPECT_TRUE(SendPingMessage("127.0.0.1", s.service.port(), IGRService::kPath, body.c_str(), int32_t(body.size())));
    ASSERT_EQ(s.service.Bodies().size(), 1u);
    EXPECT_EQ(s.service.Bodies()[0], body);
    s.service.SetRefusing(true);
    EXPECT_FALSE(SendPingMessage("127.0.0.1", s.service.port(), IGRService::kPath, body.c_str(), int32_t(body.size())));
    // Unusable addresses are never tried.
    EXPECT_FALSE(SendPingMessage("127.0.0.1", 0, IGRService::kPath, "", 0));
    // Cut to 16 bits, 70000 would become port 4464, so the range has to be checked on the full
    // value.
    EXPECT_FALSE(SendPingMessage("127.0.0.1", 70000, IGRService::kPath, "", 0));
    EXPECT_FALSE(SendPingMessage("127.0.0.1\r\nX: y", s.service.port(), IGRService::kPath, "", 0));
    EXPECT_FALSE(SendPingMessage("127.0.0.1", s.service.port(), "/a b", "", 0));
    // The service records a body even when it refuses it: one accepted and one refused ping make
    // two, and the four unusable addresses add none.
    EXPECT_EQ(s.service.Bodies().size(), 2u);
}

TEST_F(IGRTest, TheStoreDecidesTheMode) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        // result is what ReadIGRRegistry returns, true only when both values are stored; enabled
        // needs the identifier alone.
        bool result, enabled;
        const char* id;
    } cases[] = {
        {"nothing stored", {}, false, false, ""},
        {"identifier alone", {{"noid", "ROOM-9"}}, false, true, "ROOM-9"},
        {"both", {{"noid", "ROOM-9"}, {"nourl", "http://room.example/"}}, true, true, "ROOM-9"},
        {"a value at the store's limit", {{"noid", std::string(1024, 'r')}}, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and one mode, so both are cleared; otherwise the last case
        // would still find the values of the one before.
        ResetIGRForTests();
        qxp::SettingsStore::Remove("noid");
        qxp::SettingsStore::Remove("nourl");
        for (const auto& [k, v] : c.values) ASSERT_TRUE(qxp::SettingsStore::Set(k, v));
        qxtest::ReportCapture reports;
        EXPECT_EQ(ReadIGRRegistry(), c.result);
        EXPECT_EQ(IsIGREnabled(), c.enabled);
        EXPECT_EQ(StoredIGRId(), c.id);
        if (c.values.size() == 1 && c.values[0].second.size() >= 1024) {
            EXPECT_TRUE(reports.contains("too long"));
        }
    }
}

TEST_F(IGRTest, ARecordOutsideTheModeStartsNothingAndTurnsNothingOn) {
    ServiceThread s;
    ASSERT_TRUE(s.ok());
    qxtest::ReportCapture reports;
    SetIGRId(RecordFor(s.service, 1));
    EXPECT_FALSE(IsIGREnabled());
    EXPECT_EQ(IGRSessionCount(), 0u);
    EXPECT_TRUE(reports.contains("outside the game-room mode"));
    // Had the identifier been written, the next ReadIGRRegistry would turn the mode on, since noid
    // alone is enough.
    EXPECT_FALSE(qxp::SettingsStore::Get("noid").has_value());
}

TEST_F(IGRTest, ASessionStartsBeatsAtItsIntervalAndEndsWhenStopped) {
    ServiceThread s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(qxp::SettingsStore::Set("noid", "ROOM-1"));
    // Returns false here because nourl is not stored, but the mode is on all the same, so the
    // result is not checked.
    ReadIGRRegistry();
    SetIGRId(RecordFor(s.service, 30));
    // The clock moves on only once the session has taken the time of its last request.
    ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 1; }));
    EXPECT_EQ(CountOf(s.service.Commands(), "IGRSTARTGAME"), 1u);
    EXPECT_EQ(IGRSessionCount(), 1u);
    for (uint32_t beat = 1; beat <= 2; ++beat) {
        clock.advance(30'000);
        // The start request is counted too, hence 1 + beat. Waiting after each advance gives one
        // beat per step of the clock.
        ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 1 + beat; }));
        EXPECT_EQ(CountOf(s.service.Commands(), "IGRHEARTBEAT"), size_t(beat));
    }
    EXPECT_EQ(s.service.Bodies()[0], "command=IGRSTARTGAME&username=tester&igrID=ROOM-1&contextID=ctx&serviceID=7");
    StopIGRSessionsAndWait();
    // No wait is needed: the end request has reached the service by the time the stop returns.
    // Only the session count may drop a little later.
    const std::vector<std::string> commands = s.service.Commands();
    EXPECT_EQ(commands, (std::vector<std::string>{"IGRSTARTGAME", "IGRHEARTBEAT", "IGRHEARTBEAT", "IGRENDGAME"}));
    EXPECT_TRUE(WaitFor([] { return IGRSessionCount() == 0; }));
    // The identifier was the stored one: nothing new was written.
    EXPECT_EQ(qxp::SettingsStore::Get("noid").value_or(""), "ROOM-1");
}

TEST_F(IGRTest, ASecondRecordEndsTheFirstSessionAndStoresItsNewIdentifier) {
    ServiceThread s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(qxp::SettingsStore::Set("noid", "ROOM-1"));
    ReadIGRRegistry();
    SetIGRId(RecordFor(s.service, 5));
    ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 1; }));
    IGRSessionRecord second = RecordFor(s.service, 5);
    second.igrId = "ROOM-2";
    SetIGRId(second);
    ASSERT_TRUE(WaitFor([&] {
        const auto c = s.service.Commands();
        return CountOf(c, "IGRENDGAME") == 1 && CountOf(c, "IGRSTARTGAME") == 2;
    }));
    EXPECT_TRUE(WaitFor([] { return IGRSessionCount() == 1; }));
    EXPECT_EQ(StoredIGRId(), "ROOM-2");
    EXPECT_EQ(qxp::SettingsStore::Get("noid").value_or(""), "ROOM-2");
}

TEST_F(IGRTest, ARefusedStartWaitsTheIntervalBeforeItsNextTry) {
    ServiceThread s;
    ASSERT_TRUE(s.ok());
    s.service.SetRefusing(true);
    SetIGRModeForTests("ROOM-1");
    IGRSessionRecord r = RecordFor(s.service, 0);  // an interval of 0 counts as a second
    ASSERT_TRUE(StartIGRSession(r));
    ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 1; }));
    clock.advance(1000);
    ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 2; }));
    s.service.SetRefusing(false);
    clock.advance(1000);
    ASSERT_TRUE(WaitFor([&] { return IGRNewestRequestCount() == 3; }));
    // The first try and the one after a second are refused, the one after two seconds is accepted;
    // all three are recorded as starts.
    EXPECT_EQ(CountOf(s.service.Commands(), "IGRSTARTGAME"), 3u);  // no retry came at once
    StopIGRSessionsAndWait();
    EXPECT_EQ(s.service.Commands().back(), "IGRENDGAME");
}

TEST_F(IGRTest, UnusableServiceAddressesStartNoSession) {
    // The mode is on, so a refusal below can only come from the address.
    SetIGRModeForTests("ROOM-1");
    IGRSessionRecord r;
    r.host = "127.0.0.1";
    r.path = "/p";
    for (uint32_t port : {0u, 65536u}) {
        r.port = port;
        EXPECT_FALSE(StartIGRSession(r));
    }
    r.port = 80;
    r.host = "";
    EXPECT_FALSE(StartIGRSession(r));
    EXPECT_EQ(IGRSessionCount(), 0u);
}

}  // namespace
