// The automation library on its socket, loaded by the host as the client loads it: who may
// open the socket and where it may stand, that a second instance leaves a live socket alone,
// how requests reach the table's stubs and replies come back, how events reach the tools that
// asked for them, that malformed frames cost only their own connection; the framing itself;
// and the driver, both its argument parsing and the program run against the library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/hive_host.h"
#include "core/hive_server.h"
#include "automation/hive_table.h"
#include "core/xdr_buffer.h"
#include "hivedrive/hive_client.h"
#include "hiveserver/hive_socket.h"
#include "hiveserver/hive_wire.h"
#include "net/property_messages.h"
#include "support/running_client.h"

// POSIX asks a program to declare this variable itself. Drive hands it to posix_spawn so that the
// driver process starts with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using hivedrive::Client;
using hivedrive::Reply;
using hivedrive::Request;

// Expected bytes are written as 32-bit words, high byte first: 0x05000000 here stands for the
// bytes 05 00 00 00, which is why the cases below can mix word lists and plain byte lists.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) hivewire::PutWord(out, w);
    return out;
}

// A private folder of its own (0700), removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X's in place, so it needs a writable string that ends with
        // them, and it makes the folder with mode 0700.
        std::string pattern = (fs::temp_directory_path() / "qx-hive-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overloads keep this destructor from throwing on a filesystem error. The
        // owner's rights are put back first, because a folder whose mode a test has changed might
        // otherwise refuse to be emptied.
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    // Joins names and touches nothing on disk. The name may hold a subfolder, as in
    // "open/hive.sock", which the caller has to create.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What the test table's stubs saw.
std::vector<std::vector<uint8_t>> gRequests;

// Takes the whole request and answers 1, 1, 0, 0, 42.
void RecordingStub(CXDRBuffer* buffer) {
    // The copy comes first because the request is consumed on the next line, and the reply is then
    // pushed into the same buffer.
    gRequests.emplace_back(buffer->GetData(), buffer->GetData() + buffer->GetLength());
    // Taking the full length leaves nothing of the request behind, so the reply is exactly the
    // five words pushed below.
    buffer->Extract(nullptr, static_cast<uint32_t>(buffer->GetLength()));
    // With 0 as third and fourth word, Reply::Value yields the fifth, 42. Tests use that number to
    // tell that this stub answered and not the refusal 1, 1, 1.
    buffer->PushInt(1).PushInt(1).PushInt(0).PushInt(0).PushInt(42);
}

// Posts an event inside the call, the way an entry whose client function posts one does.
void PostingStub(CXDRBuffer* buffer) {
    buffer->Extract(nullptr, static_cast<uint32_t>(buffer->GetLength()));
    buffer->PushInt(1).PushInt(1).PushInt(0);
    // The reply words are already in the buffer when the event is posted, yet the events test
    // expects the event to arrive first. That order has to come from the library, which sends the
    // buffer's reply after the stub has returned.
    CHiveHost::Instance().GetServer()->PostEvent(12, "is", 99, "inside");
}

// The table below holds pointers to these keys, so they need static storage. It is handed over
// without a length: the row of two nulls marks its end, which makes 0 to 2 the valid entry
// numbers.
const HiveOperationKey kKeys[3] = {{{1}, 0}, {{2}, 0}, {{3}, 0}};
// Entry 1 has a key but no stub.
const HiveStubEntry kTestTable[] = {
    {&kKeys[0], RecordingStub}, {&kKeys[1], nullptr}, {&kKeys[2], PostingStub}, {nullptr, nullptr}};

bool IsNullServer(IHiveServer* server) { return dynamic_cast<CNullHiveServer*>(server) != nullptr; }

// The library as the host loads it (from the configured path), with its socket in a private
// folder of the test's.
class HiveLibrary : public testing::Test {
protected:
    void SetUp() override {
        // The request log is a global and the host a singleton, so both would carry state over
        // from the test before.
        gRequests.clear();
        CHiveHost::Instance().ResetForTests();
    }
    void TearDown() override {
        // The server has to be released while the test's folder still exists, since it removes its
        // socket file on the way out. The folder is a member and goes after TearDown.
        Unload();
        CHiveHost::Instance().ResetForTests();
    }

    // Loads the library with the socket at `socketPath`; true when the library's server is in.
    bool Load(const std::string& socketPath) {
        // The variable holds for this call alone, so the library has to pick up its path while it
        // is being loaded. A test that calls the entry point itself must set the variable again.
        qxtest::ScopedEnv env(hivesock::kPathVariable, socketPath.c_str());
        CHiveHost& host = CHiveHost::Instance();
        host.ResetForTests();
        host.LoadFrom("", std::string(QX_HIVE_SERVER_PATH));
        // On refusal server_ stays as it was, null after SetUp or Unload, so a later Unload
        // releases nothing. Call Unload before loading again, because the assignment below
        // overwrites the pointer without releasing it.
        if (IsNullServer(host.GetServer())) return false;
        server_ = host.GetServer();
        return true;
    }
    // The library's server ends: its socket closes and its file goes.
    void Unload() {
        // Clearing the pointer after the release lets TearDown call this again after a test has
        // already done so, without a second Release. The host is reset last, so that it doesn't
        // keep pointing at the server that ended.
        if (server_) server_->Release();
        server_ = nullptr;
        CHiveHost::Instance().ResetForTests();
    }
    // Valid after Load has returned true and until Unload; it dereferences server_ without a
    // check.
    IHiveServer& server() { return *server_; }

    // Polls the library until the client has a record; network waits on loopback only.
    std::optional<hivewire::Record> Next(Client& client) {
        // Library and tool share this one thread, so no answer can arrive unless the library is
        // polled between waits. The first 20 rounds don't wait, which keeps the usual case fast;
        // the other 380 wait up to 5 ms, so a missing record costs about 1.9 seconds before the
        // test fails.
        for (int i = 0; i < 400; ++i) {
            server_->Poll();
            if (std::optional<hivewire::Record> r = client.Wait(i < 20 ? 0 : 5)) return r;
            // Checked after Wait, so a record that Wait can still hand out is returned before the
            // broken connection is reported.
            if (client.broken()) return std::nullopt;
        }
        return std::nullopt;
    }
    // The very next record has to be the reply to this entry. An event in front of it makes the
    // result empty, and tests lean on that to show that no event was waiting for the tool. It also
    // serves as a barrier: once the reply is in, the library has handled what the tool sent
    // earlier on that connection.
    std::optional<Reply> Ask(Client& client, uint32_t entry, const std::vector<uint8_t>& request) {
        if (!client.SendRaw(entry, request)) return std::nullopt;
        std::optional<hivewire::Record> r = Next(client);
        if (!r || r->kind != hivewire::kReply || r->number != entry) return std::nullopt;
        return Reply{r->reply};
    }
    TempFolder folder;
    IHiveServer* server_ = nullptr;
};

TEST_F(HiveLibrary, TheSocketFileIsOpenOnlyToItsOwnerWhateverTheUmask) {
    // With a umask of 0 nothing is masked out, so a library that relied on the umask for its file
    // mode would show wider rights here.
    const mode_t oldMask = umask(0);
    const bool loaded = Load(folder / "hive.sock");
    // Put back before the first assertion: the umask belongs to the whole process, and a failing
    // ASSERT returns at once.
    umask(oldMask);
    ASSERT_TRUE(loaded);
    struct stat st {};
    // lstat looks at the name itself, so a link to a socket would not pass for the socket.
    ASSERT_EQ(lstat((folder / "hive.sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    // The mask takes in the set-id and sticky bits too, so the mode must be 0600 exactly.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    Unload();
    EXPECT_FALSE(fs::exists(folder / "hive.sock")) << "the library's socket file goes with it";
}

TEST_F(HiveLibrary, ASecondInstanceLeavesALiveSocketAloneAndTheFirstStillServes) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    IHiveServer* first = server_;
    server().SetStubTable(kTestTable);
    struct stat before {};
    ASSERT_EQ(lstat((folder / "hive.sock").c_str(), &before), 0);

    // The library's entry point again, on the same path: it refuses and leaves the host alone.
    void* handle = dlopen(QX_HIVE_SERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so a null here
    // means that Load did not bring it in from this path.
    ASSERT_NE(handle, nullptr);
    auto create = reinterpret_cast<HiveCreateInstanceFn>(dlsym(handle, "HIVE_CreateInstance"));
    ASSERT_NE(create, nullptr);
    {
        qxtest::ScopedEnv env(hivesock::kPathVariable, (folder / "hive.sock").c_str());
        // Zero is the entry point's refusal. The host passed in already holds the first server,
        // and the check after dlclose shows that this pointer was not replaced.
        EXPECT_EQ(create(&CHiveHost::Instance()), 0);
    }
    // Gives back only the reference taken by the dlopen above; the library has to stay loaded, as
    // the first server's code is still in use.
    dlclose(handle);
    EXPECT_EQ(CHiveHost::Instance().server, first);

    struct stat after {};
    ASSERT_EQ(lstat((folder / "hive.sock").c_str(), &after), 0);
    // Removing the file and binding again would leave a socket at the same path but as a new file,
    // which a test for existence would miss. The request below then shows that the first listener
    // still answers.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the live socket was replaced";
    Client client;
    std::string error;
    ASSERT_TRUE(client.Connect(folder / "hive.sock", error)) << error;
    const std::optional<Reply> reply = Ask(client, 0, Request(0, 0).bytes());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Value(), std::optional<uint32_t>(42));
}

TEST_F(HiveLibrary, ADeadSocketOfTheUserIsTakenOver) {
    // A socket file whose listener is gone, as a client that was killed leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so the path copied in without its terminator is still followed by a zero byte.
    // The path has to fit into sun_path, which is 108 bytes on Linux.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder / "hive.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound Unix socket does not remove its file. The name stays with nobody behind it,
    // and connecting to it fails.
    close(fd);
    ASSERT_TRUE(fs::is_socket(path));

    ASSERT_TRUE(Load(path));
    server().SetStubTable(kTestTable);
    Client client;
    std::string error;
    ASSERT_TRUE(client.Connect(path, error)) << error;
    EXPECT_TRUE(Ask(client, 0, Request(0, 0).bytes()));
}

TEST_F(HiveLibrary, PathsItMustNotTakeAreRefusedAndLeftAsTheyWere) {
    // `make` prepares a fresh folder before the load, and `unchanged` looks at the same folder
    // after the refused load and before it is removed.
    struct Case {
        const char* what;
        std::function<std::string(const TempFolder&)> make;  // returns the socket path
        std::function<bool(const TempFolder&)> unchanged;
    };
    // A file that is gone reads as an empty string, so comparing with "keep me" catches deletion
    // as well as overwriting.
    auto readFile = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The last case needs no look at the disk: 120 letters after the folder's name exceed the 108
    // bytes of sun_path on Linux, so its check simply returns true.
    const std::vector<Case> cases = {
        {"a regular file",
         [](const TempFolder& f) {
             // The temporary stream closes at the end of this statement, so the text is on disk
             // before the library looks at the path.
             std::ofstream(f / "hive.sock") << "keep me";
             return f / "hive.sock";
         },
         [&](const TempFolder& f) { return readFile(f / "hive.sock") == "keep me"; }},
        {"a link to a file",
         [](const TempFolder& f) {
             std::ofstream(f / "target") << "keep me";
             // Both ends are checked afterwards: the link must still be a link, and the file it
             // points to must keep its text.
             fs::create_symlink(f / "target", f / "hive.sock");
             return f / "hive.sock";
         },
         [&](const TempFolder& f) { return fs::is_symlink(f / "hive.sock") && readFile(f / "target") == "keep me"; }},
        {"a dangling link",
         [](const TempFolder& f) {
             // Here the library must not create the link's missing target either, which the check
             // on "nowhere" covers.
             fs::create_symlink(f / "nowhere", f / "hive.sock");
             return f / "hive.sock";
         },
         [](const TempFolder& f) { return fs::is_symlink(f / "hive.sock") && !fs::exists(f / "nowhere"); }},
        {"a folder",
         [](const TempFolder& f) {
             fs::create_directory(f / "hive.sock");
             return f / "hive.sock";
         },
         [](const TempFolder& f) { return fs::is_directory(f / "hive.sock"); }},
        {"a folder others may write in",
         [](const TempFolder& f) {
             fs::create_directory(f / "open");
             // Mode 0777 without the sticky bit lets another user rename or delete the socket and
             // put another in its place. The same mode with the sticky bit is accepted in the next
             // test.
             fs::permissions(f / "open", fs::perms::all);
             return f / "open/hive.sock";
         },
         [](const TempFolder& f) { return !fs::exists(f / "open/hive.sock"); }},
        {"a relative path", [](const TempFolder&) { return std::string("hive.sock"); },
         [](const TempFolder&) { return !fs::exists("hive.sock"); }},
        {"a path too long for a socket", [](const TempFolder& f) { return f / std::string(120, 'x'); },
         [](const TempFolder&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder f;
        const std::string path = c.make(f);
        EXPECT_FALSE(Load(path));
        EXPECT_TRUE(IsNullServer(CHiveHost::Instance().GetServer())) << "the null server stands in";
        EXPECT_TRUE(c.unchanged(f));
        // Runs before `f` goes out of scope, so that even a load that wrongly succeeded would be
        // released while its folder exists.
        Unload();
    }
}

TEST_F(HiveLibrary, ASocketInAStickyFolderIsAllowed) {
    fs::create_directory(folder.path() / "sticky");
    // Mode 01777, the usual mode of /tmp: others may add files, but the sticky bit stops them from
    // removing or renaming files they don't own.
    fs::permissions(folder.path() / "sticky", fs::perms::all | fs::perms::sticky_bit);
    ASSERT_TRUE(Load(folder / "sticky/hive.sock"));
    struct stat st {};
    ASSERT_EQ(lstat((folder / "sticky/hive.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(HiveSocketPath, TheDefaultPlaceIsAPrivateFolderOfTheUser) {
    TempFolder runtime;
    {
        qxtest::ScopedEnv unset(hivesock::kPathVariable, nullptr);
        // TempFolder's mode of 0700 is what lets this folder be chosen; the next block repeats the
        // call after widening it to 0755.
        qxtest::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
        std::string error;
        EXPECT_EQ(hivesock::SocketPath(error), runtime / "qx-hive.sock");
    }
    // A runtime folder others can read is passed over for the user's own folder in /tmp.
    fs::permissions(runtime.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    {
        qxtest::ScopedEnv unset(hivesock::kPathVariable, nullptr);
        qxtest::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
        std::string error;
        const std::string path = hivesock::SocketPath(error);
        EXPECT_EQ(path, "/tmp/qx-hive-" + std::to_string(geteuid()) + "/hive.sock") << error;
        struct stat st {};
        // The folder has to exist by the time SocketPath returns. This is the user's real place in
        // /tmp and not a TempFolder, so it stays after the test.
        ASSERT_EQ(lstat(("/tmp/qx-hive-" + std::to_string(geteuid())).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
    {
        // The configured path wins and comes back as written, although no folder /some needs to
        // exist at this stage.
        qxtest::ScopedEnv configured(hivesock::kPathVariable, "/some/where.sock");
        std::string error;
        EXPECT_EQ(hivesock::SocketPath(error), "/some/where.sock");
    }
}

TEST_F(HiveLibrary, RequestsReachTheirEntryAndEntriesOutsideTheTableAreRefused) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    Client client;
    std::string error;
    ASSERT_TRUE(client.Connect(folder / "hive.sock", error)) << error;

    struct Case {
        const char* what;
        uint32_t entry;
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
        bool reachesStub;
    };
    // Mode 2 puts its length ahead of the target, so this request starts with the words 2, 8, 7.
    // The text and the number follow, the -1 as 0xFFFFFFFF.
    const std::vector<uint8_t> withText = Request(2, 7, 8).Text("abcde").Int(-1).bytes();
    // Rows 0 to 2 exist, so number 3 meets the row that ends the table, while 0x7FFFFFFF and
    // 0xFFFFFFFE have to be turned away without being used as an index. A missing stub and a
    // missing row get the same refusal, 1 1 1.
    const std::vector<Case> cases = {
        {"a request with a text and a number", 0, withText, Words({1, 1, 0, 0, 42}), true},
        {"an empty request", 0, {}, Words({1, 1, 0, 0, 42}), true},
        {"a row without a stub", 1, Request(0, 0).bytes(), Words({1, 1, 1}), false},
        {"the first number past the table", 3, Request(0, 0).bytes(), Words({1, 1, 1}), false},
        {"a number far past the table", 0x7FFFFFFF, Request(0, 0).bytes(), Words({1, 1, 1}), false},
        {"the largest number below the control entry", 0xFFFFFFFE, Request(0, 0).bytes(), Words({1, 1, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case, so the count of 1 or 0 below speaks for this request alone.
        gRequests.clear();
        const std::optional<Reply> reply = Ask(client, c.entry, c.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->bytes, c.reply);
        ASSERT_EQ(gRequests.size(), c.reachesStub ? 1u : 0u);
        if (c.reachesStub) {
            EXPECT_EQ(gRequests[0], c.request) << "the stub takes the request's bytes unchanged";
        }
    }

    // Before any table is handed over every entry is refused.
    server().SetStubTable(nullptr);
    // The connection made under the old table stays usable; entry 0, which answered 42 a moment
    // ago, now gets the refusal.
    const std::optional<Reply> reply = Ask(client, 0, Request(0, 0).bytes());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes, Words({1, 1, 1}));
}

TEST_F(HiveLibrary, RequestsOfOnePollAreAnsweredInOrderAndAPartFrameWaitsForItsRest) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    Client client;
    std::string error;
    ASSERT_TRUE(client.Connect(folder / "hive.sock", error)) << error;

    // Three requests in one go: the answers come in the order asked.
    for (uint32_t entry : {0u, 1u, 0u}) ASSERT_TRUE(client.Send(entry, Request(0, 0)));
    // The three requests were sent before the library polled again, so they wait together. The
    // refusal of entry 1 needs no stub, yet it must not overtake the answer to the first request.
    std::vector<std::vector<uint8_t>> replies;
    for (int i = 0; i < 3; ++i) {
        std::optional<hivewire::Record> r = Next(client);
        ASSERT_TRUE(r);
        replies.push_back(r->reply);
    }
    EXPECT_EQ(replies,
              (std::vector<std::vector<uint8_t>>{Words({1, 1, 0, 0, 42}), Words({1, 1, 1}), Words({1, 1, 0, 0, 42})}));

    // A frame cut in two: nothing is served until its last byte is in.
    gRequests.clear();
    std::string raw;
    // The body is entry 0 followed by the request words 0, 5, 0. With the length word in front the
    // frame has 4 + 16 = 20 bytes.
    const std::vector<uint8_t> frame = hivewire::Frame(Words({0, 0, 5, 0}));
    std::string path = folder / "hive.sock";
    const int fd = hivesock::Connect(path, error);
    ASSERT_GE(fd, 0) << error;
    // Six bytes cover the length word and half of the entry number, so the library knows how much
    // is to come but can't tell yet whom to call.
    ASSERT_EQ(send(fd, frame.data(), 6, 0), 6);
    for (int i = 0; i < 5; ++i) server().Poll();
    EXPECT_TRUE(gRequests.empty());
    ASSERT_EQ(send(fd, frame.data() + 6, frame.size() - 6, 0), static_cast<ssize_t>(frame.size() - 6));
    for (int i = 0; i < 400 && gRequests.empty(); ++i) server().Poll();
    ASSERT_EQ(gRequests.size(), 1u);
    // The stub sees three words: the length and the entry number have been taken off.
    EXPECT_EQ(gRequests[0], Words({0, 5, 0}));
    close(fd);
}

TEST_F(HiveLibrary, AMalformedFrameClosesOnlyItsOwnConnection) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first two cases send a length word and nothing more, so the library has to judge the
    // length when it arrives and not wait for the body. The third is complete, with a true length
    // of 2, but an entry number takes four bytes.
    const std::vector<Case> cases = {
        {"a frame longer than any request", Words({hivewire::kMaxFrame + 1})},
        {"a length of all ones", Words({0xFFFFFFFF})},
        {"a frame too short for its entry number", {0, 0, 0, 2, 0, 0}},
    };
    // Connected before the bad frames and kept through the cases, so its replies show that closing
    // one connection leaves the others alone.
    Client good;
    std::string error;
    ASSERT_TRUE(good.Connect(folder / "hive.sock", error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = hivesock::Connect(folder / "hive.sock", error);
        ASSERT_GE(fd, 0) << error;
        ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
        bool closed = false;
        for (int i = 0; i < 400 && !closed; ++i) {
            server().Poll();
            char b;
            pollfd p{fd, POLLIN, 0};
            // A recv of 0 is the end of the stream. A byte received or an error does not count as
            // closed, and MSG_DONTWAIT keeps the read from blocking.
            closed = poll(&p, 1, 5) == 1 && recv(fd, &b, 1, MSG_DONTWAIT) == 0;
        }
        EXPECT_TRUE(closed);
        close(fd);
        EXPECT_TRUE(Ask(good, 0, Request(0, 0).bytes())) << "the other tool is still served";
    }
}

TEST_F(HiveLibrary, EventsGoToTheToolsThatAskedForThemAndComeBeforeTheReplyOfTheirRequest) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    Client listening, quiet;
    std::string error;
    ASSERT_TRUE(listening.Connect(folder / "hive.sock", error)) << error;
    ASSERT_TRUE(quiet.Connect(folder / "hive.sock", error)) << error;
    ASSERT_TRUE(listening.Subscribe(true));
    // The library takes the connections and the subscription in its poll.
    ASSERT_TRUE(Ask(listening, 0, Request(0, 0).bytes()));
    // The quiet tool never subscribes. Its request makes sure that the library has accepted it
    // before the events are posted, so hearing nothing later can't be put down to a late
    // connection.
    ASSERT_TRUE(Ask(quiet, 0, Request(0, 0).bytes()));

    // The signature names the arguments one letter at a time: i for an integer, s for a text.
    // 0x12345 is printed in decimal, as 74565.
    server().PostEvent(51, "is", 0x12345, "");
    // A null text must stay distinct from an empty one: this prints s:null, while the event above
    // prints s:"".
    server().PostEvent(8, "iiiiiss", 1, 2, 3, 4, 5, "Tessa", static_cast<const char*>(nullptr));
    // An unknown letter ends what can be read of the call.
    server().PostEvent(3, "ixs", 7, 8, "never read");
    std::optional<hivewire::Record> r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, hivewire::kEvent);
    EXPECT_EQ(r->number, 51u);
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 51 i:74565 s:\"\"");
    r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 8 i:1 i:2 i:3 i:4 i:5 s:\"Tessa\" s:null");
    r = Next(listening);
    ASSERT_TRUE(r);
    // The signature sent is cut at the x. The type of that argument is unknown, so the text behind
    // it can't be found either, and the 7 is all that goes out.
    EXPECT_EQ(r->signature, "i");
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 3 i:7");

    // A value list: kinds, bytes and children as posted.
    std::vector<CEncodedValue> list(2);
    // The integer travels as the four bytes appended below and is printed as those bytes,
    // 01000000, without being read as a number.
    list[0].kind = CEncodedValue::kInteger;
    const uint8_t one[] = {1, 0, 0, 0};
    list[0].value.Append(one, 4);
    list[1].kind = CEncodedValue::kList;
    list[1].children.resize(1);
    list[1].children[0].kind = CEncodedValue::kBytes;
    list[1].children[0].value.Append("abcde", 5);
    server().PostValueList(9, &list);
    r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, hivewire::kValueList);
    // A node prints as its kind, a colon and its bytes in hex, with children in brackets. Kind 3
    // has no bytes of its own, so its child follows directly; 6162636465 is "abcde".
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 9 [0:01000000 3: [1:6162636465]]");
    // A null list still gives an event, one without nodes.
    server().PostValueList(12, nullptr);
    r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 12 []");

    // An event that the stub's client function posts comes before the stub's reply.
    ASSERT_TRUE(listening.Send(2, Request(0, 0)));
    r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(hivedrive::DescribeEvent(*r), "event 12 i:99 s:\"inside\"");
    r = Next(listening);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, hivewire::kReply);

    // The quiet tool got none of it: its next record is the reply to its next request.
    const std::optional<Reply> reply = Ask(quiet, 0, Request(0, 0).bytes());
    // Ask accepts nothing but a reply as the next record, so a single stray event among those
    // posted above would fail this line.
    EXPECT_TRUE(reply);

    // Switched off, the listening tool hears no more.
    ASSERT_TRUE(listening.Subscribe(false));
    // The reply shows that the library has handled the switch-off sent before it. Without this
    // step the event below could be posted while the subscription still stood.
    ASSERT_TRUE(Ask(listening, 0, Request(0, 0).bytes()));
    server().PostEvent(51, "is", 1, "");
    // Had the event been queued, it would come ahead of this reply and Ask would come back empty.
    EXPECT_TRUE(Ask(listening, 0, Request(0, 0).bytes()));
}

TEST_F(HiveLibrary, EventTextsAreCutAndAToolThatStopsReadingIsCutOff) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    Client reader, sleeper;
    std::string error;
    ASSERT_TRUE(reader.Connect(folder / "hive.sock", error)) << error;
    ASSERT_TRUE(sleeper.Connect(folder / "hive.sock", error)) << error;
    ASSERT_TRUE(reader.Subscribe(true));
    ASSERT_TRUE(sleeper.Subscribe(true));
    // Both tools ask once so that their subscriptions are in force before the first event; an
    // event posted earlier would pass them by.
    ASSERT_TRUE(Ask(reader, 0, Request(0, 0).bytes()));
    ASSERT_TRUE(Ask(sleeper, 0, Request(0, 0).bytes()));

    // A text longer than any event text is cut to 64 KiB.
    const std::string longText(100 * 1024, 'w');
    server().PostEvent(30, "ss", longText.c_str(), "body");
    std::optional<hivewire::Record> r = Next(reader);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->values.size(), 2u);
    EXPECT_EQ(r->values[0].text, std::optional<std::string>(std::string(64 * 1024, 'w')));
    // The cut applies to each text by itself: the long first one does not cost the second one
    // anything.
    EXPECT_EQ(r->values[1].text, std::optional<std::string>("body"));

    // The sleeper reads nothing while 20 MiB of events go out: once 16 MiB wait for it, the
    // library closes its connection. The reader keeps up and keeps its connection.
    const std::string text(64 * 1024 - 1, 'e');
    size_t readerEvents = 0;
    // Polling and emptying the reader after every post keeps its backlog small, while the
    // sleeper's grows by the same events because nothing reads from it.
    for (int i = 0; i < 320; ++i) {
        server().PostEvent(30, "ss", text.c_str(), "");
        server().Poll();
        while (std::optional<hivewire::Record> e = reader.Poll()) ++readerEvents;
    }
    server().Poll();
    // Picks up events still on their way to the reader after the last post; the loop ends as soon
    // as the count is complete.
    for (int i = 0; i < 2000 && readerEvents < 320; ++i) {
        server().Poll();
        if (reader.Wait(5)) ++readerEvents;
    }
    EXPECT_EQ(readerEvents, 320u) << "the reader got every event";
    EXPECT_FALSE(reader.broken());
    size_t sleeperEvents = 0;
    // The sleeper first reads what had already reached its socket and meets the closed connection
    // after that, so it has to keep reading until broken() turns true.
    for (int i = 0; i < 2000 && !sleeper.broken(); ++i) {
        server().Poll();
        if (sleeper.Wait(5)) ++sleeperEvents;
    }
    EXPECT_TRUE(sleeper.broken()) << "the library closed the sleeper's connection";
    EXPECT_LT(sleeperEvents, 321u) << "what waited in the library's queue went with the connection";
}

TEST(HiveWire, FramesCutFromAStreamInAnyPieces) {
    std::vector<uint8_t> stream;
    // An empty body is a frame too: just a length word of 0. The three frames take 12, 4 and 8
    // bytes, 24 in the stream.
    for (const std::vector<uint8_t>& body : {Words({1, 2}), std::vector<uint8_t>{}, Words({3})}) {
        const std::vector<uint8_t> f = hivewire::Frame(body);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Pieces of 1, 3 and 5 bytes cut through length words and bodies, while 64 hands over the
    // whole stream at once, so that one Feed has to yield three frames.
    for (size_t piece : {1u, 3u, 5u, 64u}) {
        SCOPED_TRACE(piece);
        hivewire::FrameSplitter s;
        std::vector<std::vector<uint8_t>> bodies;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // The last piece may be short: in steps of 5 the final one has 4 bytes.
            s.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            while (std::optional<std::vector<uint8_t>> b = s.Next()) bodies.push_back(*b);
        }
        EXPECT_EQ(bodies, (std::vector<std::vector<uint8_t>>{Words({1, 2}), {}, Words({3})}));
        EXPECT_EQ(s.pending(), 0u);
        EXPECT_FALSE(s.broken());
    }
    hivewire::FrameSplitter s;
    // One byte over the limit is enough, and the length word alone decides, as the body is nowhere
    // near complete.
    const std::vector<uint8_t> huge = Words({hivewire::kMaxFrame + 1, 0});
    s.Feed(huge.data(), huge.size());
    // An empty result also means "wait for more", so broken() is what tells a bad stream from an
    // unfinished one.
    EXPECT_FALSE(s.Next());
    EXPECT_TRUE(s.broken());
}

TEST(HiveWire, MalformedRecordsAreRejected) {
    // The values are given as bare words, unchecked against the signature, so that a record can be
    // built with too few, too many or wrong ones.
    auto event = [](std::initializer_list<uint32_t> head, const std::string& signature,
                    std::initializer_list<uint32_t> tail) {
        std::vector<uint8_t> b = Words(head);
        hivewire::PutText(b, signature);
        for (uint32_t w : tail) hivewire::PutWord(b, w);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        bool ok;
    };
    // A count or length has to be checked against the bytes that are left: the text claims 100
    // bytes with 4 behind it, and the value list claims 0x10000000 nodes with none. A text length
    // of 0xFFFFFFFF is not an overrun but the mark of a null text.
    const std::vector<Case> cases = {
        {"a reply", Words({hivewire::kReply, 20, 1, 1, 0}), true},
        {"a reply without its entry", Words({hivewire::kReply}), false},
        {"an unknown record", Words({9, 0}), false},
        {"an event with its value", event({hivewire::kEvent, 0}, "i", {5}), true},
        {"an event missing its value", event({hivewire::kEvent, 0}, "i", {}), false},
        {"an event with bytes left over", event({hivewire::kEvent, 0}, "i", {5, 6}), false},
        {"an event with an unknown letter", event({hivewire::kEvent, 0}, "x", {5}), false},
        {"an event with a text running past the end", event({hivewire::kEvent, 0}, "s", {100, 0}), false},
        {"an event with a null text", event({hivewire::kEvent, 0}, "s", {0xFFFFFFFF}), true},
        {"a value list", Words({hivewire::kValueList, 9, 1, 0, 0, 0}), true},
        {"a value list counting more nodes than it holds", Words({hivewire::kValueList, 9, 0x10000000}), false},
        {"a value list cut in a node", Words({hivewire::kValueList, 9, 1, 0, 4}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hivewire::DecodeRecord(c.body).has_value(), c.ok);
    }
}

TEST(HiveDriveArguments, ArgumentsModesAndNumbersParseAsTheDriverTakesThem) {
    struct Case {
        std::string argument;
        std::optional<std::vector<uint8_t>> words;  // after the mode and target words
    };
    // The word 1 marks a text argument; integers are marked 0 and raw bytes 2.
    auto text = [](const std::string& t) {
        std::vector<uint8_t> b = Words({1});
        hivewire::PutText(b, t);
        return b;
    };
    // Numbers may be written signed or unsigned as long as they fit 32 bits, so -1 and 4294967295
    // give the same word, while 4294967296 and -2147483649 are refused. Raw bytes carry no length
    // of their own and are filled up with zeros to a whole word: 0102 goes out as 1, 2, 0, 0.
    const std::vector<Case> cases = {
        {"i:5", Words({0, 5})},
        {"i:-1", Words({0, 0xFFFFFFFF})},
        {"i:0x40000001", Words({0, 0x40000001})},
        {"i:4294967295", Words({0, 0xFFFFFFFF})},
        {"i:4294967296", std::nullopt},
        {"i:-2147483649", std::nullopt},
        {"i:", std::nullopt},
        {"i:5x", std::nullopt},
        {"i:+5", std::nullopt},
        {"s:dialog", text("dialog")},
        {"s:", text("")},
        {"b:05000000", Words({2, 0x05000000})},
        {"b:0102", std::vector<uint8_t>{0, 0, 0, 2, 1, 2, 0, 0}},
        {"b:", Words({2})},
        {"b:123", std::nullopt},
        {"b:zz", std::nullopt},
        {"x:1", std::nullopt},
        {"i5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Request r(0, 0);
        const bool ok = hivedrive::AddArgument(r, c.argument);
        ASSERT_EQ(ok, c.words.has_value());
        if (!ok) continue;
        // A request with mode 0 and target 0 starts with two zero words, and the argument's bytes
        // follow them.
        std::vector<uint8_t> expected = Words({0, 0});
        expected.insert(expected.end(), c.words->begin(), c.words->end());
        EXPECT_EQ(r.bytes(), expected);
    }

    struct ModeCase {
        std::string text;
        bool ok;
        uint32_t mode, length;
    };
    for (const ModeCase& c : std::vector<ModeCase>{{"0", true, 0, 0},
                                                   {"1", true, 1, 0},
                                                   {"2", true, 2, 0},
                                                   {"2:8", true, 2, 8},
                                                   {"1:8", false, 0, 0},
                                                   {"2:", false, 0, 0},
                                                   {"", false, 0, 0},
                                                   {"two", false, 0, 0}}) {
        SCOPED_TRACE(c.text);
        // Starting from 99 shows whether ParseMode sets both values: "0" has to bring the length
        // to 0 and not leave it alone.
        uint32_t mode = 99, length = 99;
        ASSERT_EQ(hivedrive::ParseMode(c.text, mode, length), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(length, c.length);
        // The length word goes out with mode 2 only.
        EXPECT_EQ(Request(mode, 7, length).bytes(), mode == 2 ? Words({2, length, 7}) : Words({mode, 7}));
    }
}

TEST(HiveDriveArguments, RepliesArePrintedByTheirShape) {
    auto text = [](std::initializer_list<uint32_t> head, const std::string& t) {
        std::vector<uint8_t> b = Words(head);
        hivewire::PutText(b, t);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string printed;
    };
    // The fourth word chooses how the rest is printed: 0 a decimal number, 1 a quoted text, 2
    // bytes in hex. In a text, quotes get a backslash and a newline becomes \x0a. Bytes that don't
    // fill a word are shown in hex, so the lone 9 prints as b:09.
    const std::vector<Case> cases = {
        {"a word", Words({1, 1, 0, 0, 217}), "1 1 0 0 217"},
        {"a refusal", Words({1, 1, 1}), "1 1 1"},
        {"a call without a result", Words({1, 1, 0}), "1 1 0"},
        {"a text", text({1, 1, 0, 1}, "Tessa \"the\" tester\n"), "1 1 0 1 s:\"Tessa \\\"the\\\" tester\\x0a\""},
        {"a null text", Words({1, 1, 0, 1, 0xFFFFFFFF}), "1 1 0 1 s:null"},
        {"raw bytes", Words({1, 1, 0, 2, 0x05000000}), "1 1 0 2 b:05000000"},
        {"a mode of 3", Words({1, 1, 0, 3}), "1 1 0 3"},
        {"a ragged end", std::vector<uint8_t>{0, 0, 0, 1, 9}, "1 b:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Reply{c.bytes}.Describe(), c.printed);
    }
    EXPECT_EQ(Reply{Words({1, 1, 0, 0, 5})}.Value(), std::optional<uint32_t>(5));
    EXPECT_EQ(Reply{Words({1, 1, 1})}.Value(), std::nullopt);
    // The fourth word is 1 here, so this is a text reply and Value must not pass its length word
    // off as a number.
    EXPECT_EQ(Reply{Words({1, 1, 0, 1, 0})}.Value(), std::nullopt);
    EXPECT_EQ(Reply{text({1, 1, 0, 1}, "abc")}.Text(), std::optional<std::string>("abc"));
    EXPECT_EQ(Reply{Words({1, 1, 0, 0, 5})}.Text(), std::nullopt);
}

// The driver program against the library: the test polls the library while the driver waits.
class HiveDriveProgram : public HiveLibrary {
protected:
    struct Run {
        // Stays -1 when the driver could not be started, and is set to -1 when it did not exit by
        // itself, for example when a signal ended it.
        int exitCode = -1;
        std::string out;
    };
    // `eachPoll` runs after every poll of the library while the driver lives.
    Run Drive(const std::vector<std::string>& args, const std::string& input = "",
              const std::function<void()>& eachPoll = nullptr) {
        // One pipe becomes the driver's standard input and the other its standard output; its
        // error output goes where the test's does.
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // Without this the driver would hold the writing end of its own input open and would not
        // see the end of a script.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<std::string> all = {QX_HIVEDRIVE_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of `all`, which therefore must not change until
        // posix_spawn has returned.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, QX_HIVEDRIVE_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        // The test has to let go of its copy of the writing end, or the read below would not
        // report the end of output and the loop would not finish.
        close(fromChild[1]);
        if (spawned != 0) return {};
        // The whole input is written before any output is read, so it has to fit into the pipe's
        // buffer; the scripts here are a few lines long.
        if (!input.empty()) (void)!write(toChild[1], input.data(), input.size());
        // Closing the pipe tells the driver that its input is complete.
        close(toChild[1]);
        Run run;
        fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
        int status = 0;
        // The driver waits for answers that only this thread can give, so the library is polled on
        // every round, whether or not output has come. The loop ends when the driver's output is
        // closed, normally by its exit.
        for (;;) {
            server().Poll();
            if (eachPoll) eachPoll();
            char chunk[4096];
            pollfd p{fromChild[0], POLLIN, 0};
            if (poll(&p, 1, 5) == 1) {
                const ssize_t n = read(fromChild[0], chunk, sizeof chunk);
                if (n > 0) run.out.append(chunk, static_cast<size_t>(n));
                if (n == 0) break;
            }
        }
        close(fromChild[0]);
        // Called after the end of output, so it waits briefly at most, and it collects the process
        // along with its status.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};

TEST_F(HiveDriveProgram, TheDriverSendsOneRequestOrAScriptAndPrintsWhatComesBack) {
    ASSERT_TRUE(Load(folder / "hive.sock"));
    server().SetStubTable(kTestTable);
    const std::string socket = folder / "hive.sock";

    Run run = Drive({socket, "0", "2:8", "7", "s:dialog", "i:-1", "b:0102"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "1 1 0 0 42\n");
    ASSERT_EQ(gRequests.size(), 1u);
    // "2:8" followed by 7 means mode 2, length 8 and target 7, so the driver must send the same
    // bytes as a request built directly.
    EXPECT_EQ(gRequests[0], Request(2, 7, 8).Text("dialog").Int(-1).Raw({1, 2}).bytes());

    // No argument kind has the letter q. Exit code 2 stands for such a usage error, apart from the
    // 1 of a failed connection below.
    run = Drive({socket, "0", "0", "0", "q:1"});
    EXPECT_EQ(run.exitCode, 2) << "a bad argument is not sent";
    EXPECT_EQ(gRequests.size(), 1u);

    run = Drive({socket, "--script"},
                "# two requests and an event\n"
                "0 0 0 s:\"two words\"\n"
                "\n"
                "events on\n"
                "2 0 0\n"
                "5 0 0\n");
    EXPECT_EQ(run.exitCode, 0);
    // Three requests give four lines, because the event posted by entry 2 is printed before that
    // entry's reply. Entry 5 lies outside the table, and its refusal is printed like any reply
    // without changing the exit code.
    EXPECT_EQ(run.out, "1 1 0 0 42\nevent 12 i:99 s:\"inside\"\n1 1 0\n1 1 1\n");
    // One more than before the script: PostingStub does not record its request, and the refused
    // one reaches no stub.
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[1], Request(0, 0).Text("two words").bytes());

    // Events as they come, as many as asked for; the library posts one on every poll.
    run = Drive({socket, "--events", "2"}, "", [&] { server().PostEvent(7, "is", 3, "tick"); });
    EXPECT_EQ(run.exitCode, 0);
    // More events than two may be posted before the driver leaves, but it prints the number asked
    // for and ends.
    EXPECT_EQ(run.out, "event 7 i:3 s:\"tick\"\nevent 7 i:3 s:\"tick\"\n");

    // Nothing listens at this path, so the driver ends with 1 before any request is sent.
    run = Drive({folder / "nothing.sock", "0", "0", "0"});
    EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
