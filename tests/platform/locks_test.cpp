/*
 * Checks the locks that keep processes and threads apart: named holds that several owners can
 * share, instance locks with a single owner, and a recursive section for threads. The tests of the
 * first two start with a PrivateLockFolder, which has to stand before a lock is tried, because the
 * lock files live in that folder. What another process sees is asked through InChild: the forked
 * child turns its finding into an exit code, 0 for the expected one, and the parent compares it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/named_mutex.h"
#include "platform/sync.h"
#include "support/lock_folder_fixture.h"

namespace {

using qxp::InstanceLock;
using qxp::NamedMutex;

// Runs `body` in a child process and returns its exit code (-1 when it did not exit).
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    // _exit ends the child without running static destructors or exit handlers, so the copies of
    // the parent's objects are not torn down and the test runner does not carry on in the child.
    // Objects local to `body` are still destroyed, since body() returns first.
    if (pid == 0) _exit(body());
    int status = 0;
    // A failed fork or a child killed by a signal gives -1, which cannot pass for the 0 that the
    // tests expect.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(NamedMutex, FirstCreatorCreatesLaterOnesFindItHeld) {
    qxtest::PrivateLockFolder folder;
    EXPECT_FALSE(NamedMutex::exists("QXReport::startup"));
    NamedMutex first, second;
    EXPECT_EQ(first.create("QXReport::startup"), NamedMutex::CreateResult::Created);
    EXPECT_TRUE(NamedMutex::exists("QXReport::startup"));
    EXPECT_FALSE(NamedMutex::exists("another name"));
    // AlreadyExists is still a hold: `second` now shares the name, which is why it takes both
    // close() calls before the name is gone.
    EXPECT_EQ(second.create("QXReport::startup"), NamedMutex::CreateResult::AlreadyExists);
    first.close();
    EXPECT_TRUE(NamedMutex::exists("QXReport::startup"));  // the second holder keeps it
    second.close();
    EXPECT_FALSE(NamedMutex::exists("QXReport::startup"));
    EXPECT_EQ(first.create("QXReport::startup"), NamedMutex::CreateResult::Created);
}

TEST(NamedMutex, AnotherProcessSeesTheHoldUntilItEnds) {
    qxtest::PrivateLockFolder folder;
    NamedMutex held;
    ASSERT_EQ(held.create("shared"), NamedMutex::CreateResult::Created);
    // The child inherits a copy of `held` through fork, yet its own new object must still find the
    // name taken.
    EXPECT_EQ(InChild([] {
                  NamedMutex m;
                  return m.create("shared") == NamedMutex::CreateResult::AlreadyExists ? 0 : 1;
              }),
              0);
    held.close();
    // A child that ends while holding leaves nothing behind.
    EXPECT_EQ(InChild([] {
                  NamedMutex m;
                  return m.create("shared") == NamedMutex::CreateResult::Created ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(NamedMutex::exists("shared"));
}

TEST(NamedMutex, LookingForAHoldMakesNoFolderCreatingOneDoes) {
    qxtest::PrivateLockFolder folder;
    const std::string inner = folder.path() + "/inner";
    // The locks are now sent to a folder that does not exist yet, so the checks below can tell who
    // creates it.
    setenv("QX_LOCK_DIR", inner.c_str(), 1);
    struct stat st;
    EXPECT_FALSE(NamedMutex::exists("QXReport::startup"));
    EXPECT_NE(lstat(inner.c_str(), &st), 0);  // no folder means no lock, and none is made
    NamedMutex held;
    ASSERT_EQ(held.create("QXReport::startup"), NamedMutex::CreateResult::Created);
    ASSERT_EQ(lstat(inner.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 lets in the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(NamedMutex::exists("QXReport::startup"));
    // A folder others may write is no proof of a hold, whether or not it is to be made.
    ASSERT_EQ(chmod(inner.c_str(), 0777), 0);
    EXPECT_FALSE(NamedMutex::exists("QXReport::startup"));
    ASSERT_EQ(chmod(inner.c_str(), 0700), 0);
    // The hold itself outlived the change of mode; with the folder private again the same lock is
    // seen.
    EXPECT_TRUE(NamedMutex::exists("QXReport::startup"));
}

TEST(LockFolder, NamesStayInsideThePrivateFolder) {
    qxtest::PrivateLockFolder folder;
    // Characters such as ':', '.', '/' and the blank become '%' and two hex digits, so "../" turns
    // into "%2e%2e%2f" and no separator is left to climb out of the folder. The dot of the
    // ".mutex" suffix is added unescaped.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"QXReport::startup", "QXReport%3a%3astartup.mutex"},
        {"../../etc/passwd", "%2e%2e%2f%2e%2e%2fetc%2fpasswd.mutex"},
        {"a b", "a%20b.mutex"},
    };
    for (const auto& c : cases) EXPECT_EQ(qxp::LockFilePath(c.name, ".mutex"), folder.path() + "/" + c.file);
    // An empty path is the answer for a name that can have no file.
    EXPECT_EQ(qxp::LockFilePath("", ".mutex"), "");
    // A name whose file would be longer than any path the system takes names no file.
    const std::string endless(5000, 'n');
    EXPECT_EQ(qxp::LockFilePath(endless.c_str(), ".mutex"), "");
    NamedMutex tooLong;
    EXPECT_EQ(tooLong.create(endless.c_str()), NamedMutex::CreateResult::Failed);
    EXPECT_FALSE(NamedMutex::exists(endless.c_str()));
    struct stat st;
    ASSERT_EQ(stat(folder.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(LockFolder, RefusesAFolderOthersCanWrite) {
    qxtest::PrivateLockFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    // An empty folder name stands for the refusal, and both kinds of lock then report Failed, not
    // that someone else holds the name.
    EXPECT_EQ(qxp::LockFolder(), "");
    NamedMutex m;
    EXPECT_EQ(m.create("x"), NamedMutex::CreateResult::Failed);
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("x"), InstanceLock::Result::Failed);
    chmod(folder.path().c_str(), 0700);
}

TEST(InstanceLock, SecondCopyIsRefusedUntilTheFirstEnds) {
    qxtest::PrivateLockFolder folder;
    InstanceLock first;
    ASSERT_EQ(first.acquire("QxClientApp"), InstanceLock::Result::Acquired);
    EXPECT_TRUE(first.held());
    InstanceLock second;
    // The lock belongs to the object, not to the process: a second object in the same process is
    // refused just as the child below is.
    EXPECT_EQ(second.acquire("QxClientApp"), InstanceLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(InChild([] {
                  InstanceLock l;
                  return l.acquire("QxClientApp") == InstanceLock::Result::HeldElsewhere ? 0 : 1;
              }),
              0);
    InstanceLock other;
    EXPECT_EQ(other.acquire("QxPatchApp"), InstanceLock::Result::Acquired);
    first.release();
    // A refused object stays usable and can acquire once the holder has let go.
    EXPECT_EQ(second.acquire("QxClientApp"), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, ProcessEndReleasesTheLock) {
    qxtest::PrivateLockFolder folder;
    // The child takes the lock and ends without releasing it.
    EXPECT_EQ(InChild([] {
                  // Being static, the lock is not destroyed when the lambda returns, and _exit
                  // skips its destructor too. Only the end of the process can free it.
                  static InstanceLock l;
                  return l.acquire("QxClientApp") == InstanceLock::Result::Acquired ? 0 : 1;
              }),
              0);
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("QxClientApp"), InstanceLock::Result::Acquired);
}

TEST(CriticalSection, IsRecursiveAndTryEnterFailsOnlyForOtherThreads) {
    qxp::CriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter());  // the owner may enter again
    bool otherGotIt = true;
    // The attempt needs a thread of its own, as the owner would simply enter again. join() comes
    // before the result is read, so a plain bool is enough.
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    // enter() and the successful tryEnter() made the depth two, so it takes two leave() calls to
    // free the section.
    section.leave();
    section.leave();
    std::thread([&] {
        otherGotIt = section.tryEnter();
        // A thread that ended while still inside would block the workers below for good.
        if (otherGotIt) section.leave();
    }).join();
    EXPECT_TRUE(otherGotIt);

    // A scoped lock keeps concurrent increments whole.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            qxp::CriticalSectionLock lock(section);
            // Nested on purpose: when `again` goes, the outer lock must still hold. Two threads of
            // 10000 rounds give 20000 only if no increment is lost.
            qxp::CriticalSectionLock again(section);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
