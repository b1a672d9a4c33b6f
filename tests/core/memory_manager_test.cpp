/*
 * Checks the memory manager mostly through the reports it sends, which a capture object collects
 * while it is alive. The started state is shared by the whole process, so a test that starts the
 * manager also has to shut it down. Allocation is tried with ordinary, zero and negative sizes,
 * and the pointer check with pairs of pointer and validity word, without the manager being started
 * for it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"
#include "core/running_managers.h"
#include "support/report_capture.h"

namespace {

// Starts the memory manager for one test and shuts it down after.
struct MemoryManagerRunning {
    MemoryManagerRunning() { MemoryManager::start(); }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the next
    // test does not find the manager started.
    ~MemoryManagerRunning() { MemoryManager::shutdown(); }
};

// An object of the kind the validity word protects: the word is its first data field.
struct Checked {
    virtual ~Checked() = default;
    // New objects carry the valid pattern; a test spoils the word to imitate an object that is no
    // longer alive.
    uint32_t validity = MemoryManager::VALID_OBJECT_BIT_PATTERN;
};

TEST(MemoryManager, StartAndShutdownReports) {
    qxtest::ReportCapture capture;
    MemoryManager::start();
    EXPECT_TRUE(RunningManagers::IsRunning("MemoryManager"));
    EXPECT_EQ(capture.count("MemoryManager::started\n"), 1u);
    // Every call prints the "start" line, but "started" follows only when the state really
    // changes: two calls give counts of 2 and 1.
    MemoryManager::start();  // a second start prints the first line only
    EXPECT_EQ(capture.count("MemoryManager::start\n"), 2u);
    EXPECT_EQ(capture.count("MemoryManager::started\n"), 1u);
    MemoryManager::shutdown();
    EXPECT_FALSE(MemoryManager::isStarted());
    EXPECT_FALSE(RunningManagers::IsRunning("MemoryManager"));
    EXPECT_TRUE(capture.contains(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n"));
    EXPECT_TRUE(capture.contains("MemoryManager::stopped.\n"));
    // Drops the lines so far, so that the single report counted below can only come from the
    // second shutdown.
    capture.clear();
    MemoryManager::shutdown();  // not started: the first line only
    EXPECT_EQ(capture.reports().size(), 1u);
}

TEST(MemoryManager, GetMemAndFreeMem) {
    // Declared before the capture, so the start lines are sent before capturing begins and the
    // check for no reports holds.
    MemoryManagerRunning running;
    qxtest::ReportCapture capture;
    void* block = MemoryManager::GetMem(64, "dumb framedata");
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    MemoryManager::FreeMem(block, "dumb framedata");
    EXPECT_TRUE(capture.reports().empty());

    // A size of zero or less is reported, but the call still returns and its result may be passed
    // to FreeMem like any other.
    for (int32_t size : {0, -5}) {
        capture.clear();
        void* empty = MemoryManager::GetMem(size, "dumb frame0 pBMP");
        EXPECT_TRUE(capture.contains("MemoryManager::GetMem: size <= 0\n"));
        EXPECT_EQ(capture.reports().back().level, 31);
        MemoryManager::FreeMem(empty, "dumb frame0 pBMP");
    }

    // Null and the freed-memory pattern are ignored (freeing either would crash).
    MemoryManager::FreeMem(nullptr, "t");
    MemoryManager::FreeMem(reinterpret_cast<void*>(uintptr_t{0xdddddddd}), "t");
}

TEST(MemoryManager, ValidateRawPointerOutcomes) {
    qxtest::ReportCapture capture;
    Checked live;
    Checked dead;
    dead.validity = 0xdeadbeef;
    // A made-up address, compared by value only; reading through it would crash.
    const void* freed = reinterpret_cast<const void*>(uintptr_t{0xdddddddd});
    struct Case {
        const char* name;
        const void* pointer;
        uint32_t code;
        bool valid;
        const char* warning;
    } cases[] = {
        {"live object", &live, live.validity, true, nullptr},
        {"null even with the pattern", nullptr, 0xfeedbeef, false, "p == 0, from file 'gump.cpp', line '12'\n"},
        {"freed pattern", freed, 0xfeedbeef, false, "p == 0xdddddddd, from file 'gump.cpp', line '12'\n"},
        {"bad word", &dead, dead.validity, false,
         "validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN, from file 'gump.cpp', line '12'\n"},
        {"heap fill word", &dead, 0xfeeefeee, false, "validation_code != "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        EXPECT_EQ(MemoryManager::validateRawPointer(c.pointer, c.code, "gump.cpp", 12), c.valid);
        // (The first report of a process also brings the channel's own start-up lines.)
        if (c.warning) {
            // Exactly one warning per bad pointer. The check also ensures the list is not empty
            // before its last report is taken; the last is used because start-up lines may come
            // before it.
            ASSERT_EQ(capture.count("MemoryManager::validateRawPointer"), 1u);
            const auto& report = capture.reports().back();
            EXPECT_EQ(report.caption, "QXReport::warning: ");
            EXPECT_NE(report.text.find(std::string("MemoryManager::validateRawPointer: ") + c.warning),
                      std::string::npos)
                << report.text;
        } else {
            EXPECT_EQ(capture.count("MemoryManager::validateRawPointer"), 0u);
        }
    }
}

}  // namespace
