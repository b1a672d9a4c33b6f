/*
 * Checks how a description of the machine is gathered, compared, stored and sent. A source object
 * answers questions about processor, memory, disks, displays, modem and time zone; Collect turns
 * the answers into a fixed-size profile, which can be packed into a message, saved as hex text or
 * matched against another. HardwareProfileCheck joins these steps, so its result depends on what
 * an earlier call stored. Most tests feed Collect from a hand-set fake, while the last ones run
 * the Linux reader over a made-up folder tree. Collect also sets the process-wide local time zone,
 * and tests that store a profile first redirect the settings store to a temporary folder.
 */
#include "login/hardware_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>

#include "net/packet_buffer.h"
#include "platform/settings_store.h"
#include "support/temp_install.h"

namespace {

// A machine described by hand.
class FakeSources final : public HardwareSources {
public:
    // The defaults describe a machine that Collect accepts whole: the clock is not above 750 and
    // the disk fits in 16 bits as megabytes. A test therefore changes just the values it is about.
    uint32_t family = 6, mhz = 733, count = 4;
    // Minutes, not hours. An empty optional stands for a machine whose zone can't be read, which
    // makes Collect fail.
    std::optional<int32_t> bias = 300;
    std::string display[2] = {"fakedrm", ""};
    std::string maker, model;
    uint64_t memory = 512ull << 20;
    std::vector<uint64_t> disks = {20000ull << 20};

    uint32_t processorFamily() override { return family; }
    uint32_t processorMHz() override { return mhz; }
    uint32_t processorCount() override { return count; }
    std::optional<int32_t> timeZoneBias() override { return bias; }
    // The array has two entries, so i must be 0 or 1 here.
    std::string displayAdapter(int i) override { return display[i]; }
    std::string modemManufacturer() override { return maker; }
    std::string modemModel() override { return model; }
    uint64_t physicalMemoryBytes() override { return memory; }
    std::vector<uint64_t> fixedDiskBytes() override { return disks; }
};

// Points the settings store at a fresh folder for one test.
class SettingsFolder {
public:
    // dir_ is a member, so it already exists when this body runs, and it is destroyed after the
    // destructor body. The override is thus taken back before the folder it named goes away.
    SettingsFolder() { qxp::SettingsStore::SetFolderOverride(dir_.str() + "/cfg"); }
    ~SettingsFolder() { qxp::SettingsStore::SetFolderOverride(""); }
    qxtest::TempInstall dir_;
};

// Stricter than HardwareProfile::Matches: it also compares the processor count, the whole clock
// value and all 32 bytes of each text, including those after the terminator. A round trip must
// therefore preserve the padding too.
bool Same(const HardwareProfile& a, const HardwareProfile& b) {
    return a.processorClass == b.processorClass && a.processorClock == b.processorClock &&
           a.processorCount == b.processorCount && std::memcmp(a.display1, b.display1, 32) == 0 &&
           std::memcmp(a.display2, b.display2, 32) == 0 &&
           std::memcmp(a.modemManufacturer, b.modemManufacturer, 32) == 0 &&
           std::memcmp(a.modemModel, b.modemModel, 32) == 0 && a.memoryMB == b.memoryMB &&
           a.largestDiskMB == b.largestDiskMB && a.timeZoneBias == b.timeZoneBias;
}

// Needs a source with a time zone, since Collect reports failure without one. The check is EXPECT
// because gtest's ASSERT macros return void and can't be used in a function that returns a value.
HardwareProfile Collected(FakeSources& s) {
    HardwareProfile p;
    EXPECT_TRUE(HardwareProfile::Collect(p, s));
    return p;
}

TEST(HardwareProfile, CollectsProcessorClockAndClass) {
    struct Case {
        uint32_t family, mhz;
        uint8_t cls;
        uint16_t clock;
    };
    // Families 3 and 4 give classes 1 and 2, 5 and 6 share class 3, and an unknown family 0 gives
    // 4. The clock is kept up to and including 750; 751 is stored as 0, not capped.
    const Case cases[] = {
        {3, 33, 1, 33},   {4, 66, 2, 66}, {5, 200, 3, 200}, {6, 733, 3, 733},
        {6, 750, 3, 750}, {6, 751, 3, 0}, {6, 1000, 3, 0},  {0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        FakeSources s;
        s.family = c.family;
        s.mhz = c.mhz;
        const HardwareProfile p = Collected(s);
        EXPECT_EQ(p.processorClass, c.cls) << c.family;
        EXPECT_EQ(p.processorClock, c.clock) << c.mhz;
    }
}

// Collect keeps the bias in minutes in the profile and sets the global zone to whole hours as a
// side effect. Division drops the fraction toward zero: -90 / 60 gives -1, not -2, and 59 gives 0.
TEST(HardwareProfile, TimeZoneSetsTheLocalZoneTruncatedTowardZero) {
    for (auto [bias, hours] : {std::pair{-90, -1}, {300, 5}, {-60, -1}, {59, 0}, {-720, -12}}) {
        FakeSources s;
        s.bias = bias;
        const HardwareProfile p = Collected(s);
        EXPECT_EQ(p.timeZoneBias, bias);
        EXPECT_EQ(GetLocalTimeZone(), hours) << bias;
    }
}

TEST(HardwareProfile, WithoutATimeZoneOnlyTheProcessorIsFilled) {
    FakeSources s;
    s.bias.reset();
    s.maker = "Maker";
    HardwareProfile p;
    // The old values are planted so that a failed Collect can be seen to clear the profile instead
    // of leaving a mix of two machines.
    p.memoryMB = 77;  // nothing from before survives
    p.modemManufacturer[0] = 'Q';
    EXPECT_FALSE(HardwareProfile::Collect(p, s));
    EXPECT_EQ(p.processorClass, 3);
    EXPECT_EQ(p.processorClock, 733);
    EXPECT_EQ(p.processorCount, 4);
    EXPECT_EQ(p.memoryMB, 0);
    EXPECT_EQ(p.largestDiskMB, 0);
    EXPECT_EQ(p.timeZoneBias, 0);
    // The fake does offer a display name and a modem maker, yet neither is copied once the zone is
    // missing.
    EXPECT_STREQ(p.display1, "");
    EXPECT_STREQ(p.modemManufacturer, "");
}

TEST(HardwareProfile, LargestDiskAndMemory) {
    struct Case {
        std::vector<uint64_t> mb;
        uint16_t expected;
    };
    // The size is cut to its low 16 bits: 70000 - 65536 = 4464. With 70000 and 20000 the result is
    // still 4464, so the largest disk is picked at full width and cut afterwards; cutting first
    // would have picked 20000.
    const Case cases[] = {
        {{20000, 40000}, 40000}, {{40000, 20000}, 40000}, {{70000}, 4464}, {{}, 0},
        {{70000, 20000}, 4464},  {{65535}, 65535},
    };
    for (const Case& c : cases) {
        FakeSources s;
        s.disks.clear();
        for (uint64_t mb : c.mb) s.disks.push_back((mb << 20) + 12345);  // partial MB dropped
        EXPECT_EQ(Collected(s).largestDiskMB, c.expected);
    }
    FakeSources s;
    // Half a megabyte on top of 2048 is dropped, not rounded up.
    s.memory = (2048ull << 20) + (1 << 19);
    EXPECT_EQ(Collected(s).memoryMB, 2048);
}

TEST(HardwareProfile, TextsAreBoundedAndTerminated) {
    FakeSources s;
    s.display[0] = std::string(100, 'x');
    // The explicit length 5 keeps the zero byte and what follows it inside the string; a plain
    // literal would have ended at "ab".
    s.display[1] = std::string("ab\0cd", 5);
    s.maker = "Acme";
    s.model = "";
    const HardwareProfile p = Collected(s);
    EXPECT_EQ(std::string(p.display1), std::string(31, 'x'));
    EXPECT_STREQ(p.display2, "ab");
    EXPECT_STREQ(p.modemManufacturer, "Acme");
    EXPECT_STREQ(p.modemModel, "");
    // The message carries the same texts in its 32-byte fields.
    PacketBuffer msg;
    BuildHardwareProfile(msg, p.Survey());
    ASSERT_EQ(msg.length(), 149u);
    EXPECT_EQ(msg.data()[0], 0xA4);
    // The first display text starts at byte 5 of the message, so its 32nd byte, the terminator, is
    // at 5 + 31 = 36.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(msg.data() + 5), 31), std::string(31, 'x'));
    EXPECT_EQ(msg.data()[5 + 31], 0);
}

// Each change is tried in both argument orders, because the tolerance on the clock must not depend
// on which profile is the stored one.
TEST(HardwareProfile, Matches) {
    FakeSources s;
    HardwareProfile base = Collected(s);
    base.processorClock = 0x0400;  // high byte 4 (stored values are compared as they stand)
    EXPECT_TRUE(HardwareProfile::Matches(base, base));

    struct Case {
        const char* what;
        void (*change)(HardwareProfile&);
        bool same;
    };
    // Only the clock's high byte counts, and the allowed difference fits a whole-number quarter of
    // the smaller one. For 4 against 5 that is 4 / 4 = 1, enough for the difference of 1; for 3
    // against 4 it is 3 / 4 = 0, so the same difference fails.
    const Case cases[] = {
        {"count not compared", [](HardwareProfile& p) { p.processorCount = 1; }, true},
        {"low clock byte ignored", [](HardwareProfile& p) { p.processorClock = 0x04FF; }, true},
        {"high byte one over a quarter of 4", [](HardwareProfile& p) { p.processorClock = 0x0500; }, true},
        {"high byte two over", [](HardwareProfile& p) { p.processorClock = 0x0600; }, false},
        {"high byte one under", [](HardwareProfile& p) { p.processorClock = 0x0300; }, false},
        {"class", [](HardwareProfile& p) { p.processorClass = 4; }, false},
        {"memory", [](HardwareProfile& p) { p.memoryMB += 1; }, false},
        {"disk", [](HardwareProfile& p) { p.largestDiskMB += 1; }, false},
        {"zone", [](HardwareProfile& p) { p.timeZoneBias = 0; }, false},
        {"display", [](HardwareProfile& p) { p.display1[0] = 'X'; }, false},
        {"second display", [](HardwareProfile& p) { p.display2[0] = 'X'; }, false},
        {"modem maker", [](HardwareProfile& p) { p.modemManufacturer[0] = 'X'; }, false},
        {"modem model", [](HardwareProfile& p) { p.modemModel[0] = 'X'; }, false},
        {"bytes after the terminator ignored", [](HardwareProfile& p) { p.display1[20] = 'Q'; }, true},
    };
    for (const Case& c : cases) {
        HardwareProfile other = base;
        c.change(other);
        EXPECT_EQ(HardwareProfile::Matches(base, other), c.same) << c.what;
        EXPECT_EQ(HardwareProfile::Matches(other, base), c.same) << c.what;
    }
    // Both clocks unknown, or a slow clock: a difference of 0 is always allowed.
    HardwareProfile a = base, b = base;
    // High bytes 1 and 0 differ by 1 with a tolerance of 0, so they don't match. 0x0100 and 0x01FE
    // share the high byte 1 and do, though the full values are 254 apart.
    a.processorClock = 0x0100;
    b.processorClock = 0x0000;
    EXPECT_FALSE(HardwareProfile::Matches(a, b));
    b.processorClock = 0x01FE;
    EXPECT_TRUE(HardwareProfile::Matches(a, b));
}

TEST(HardwareProfile, SaveLoadRoundTrip) {
    SettingsFolder folder;
    HardwareProfile loaded;
    EXPECT_FALSE(HardwareProfile::Load(loaded));  // nothing stored
    FakeSources s;
    // Punctuation that a text-based settings format might treat as its own, and a negative bias
    // below, must both come back unchanged.
    s.maker = "Maker; with = signs";
    s.bias = -570;
    const HardwareProfile p = Collected(s);
    ASSERT_TRUE(HardwareProfile::Save(p));
    ASSERT_TRUE(HardwareProfile::Load(loaded));
    EXPECT_TRUE(Same(loaded, p));
}

TEST(HardwareProfile, LoadStopsAtTheFirstMissingOrBadField) {
    SettingsFolder folder;
    FakeSources s;
    const HardwareProfile p = Collected(s);
    ASSERT_TRUE(HardwareProfile::Save(p));
    const std::string full = *qxp::SettingsStore::Get(qxp::SettingsStore::kHardwareProfile);
    // The profile is stored as 140 bytes with two hex digits each. The offsets used below rest on
    // this layout: the bias is the last 4 bytes, or 8 digits.
    ASSERT_EQ(full.size(), 2u * 140);

    // Missing only the time-zone bias: the fields before it are read, the load fails.
    ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kHardwareProfile, full.substr(0, full.size() - 8)));
    HardwareProfile loaded;
    EXPECT_FALSE(HardwareProfile::Load(loaded));
    EXPECT_EQ(loaded.largestDiskMB, p.largestDiskMB);
    EXPECT_EQ(loaded.timeZoneBias, 0);

    // In order: nothing at all, one byte too many, an odd number of digits, a non-hex digit inside
    // the second byte, and the right length with no hex digit in it.
    for (const std::string& bad :
         {std::string(), full + "00", full.substr(1), std::string(full).replace(2, 1, "g"), std::string(280, 'z')}) {
        ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kHardwareProfile, bad));
        HardwareProfile q;
        EXPECT_FALSE(HardwareProfile::Load(q)) << bad.size();
    }

    // A stored text without a terminator is cut to 31 bytes on load.
    std::string noZero = full;
    // Four bytes, or 8 digits, come before the first display text, which takes 32 bytes, or 64
    // digits. Filling them with '4' makes every byte 0x44, the letter 'D', and leaves no zero
    // among them.
    for (size_t i = 8; i < 8 + 64; ++i) noZero[i] = '4';  // the first display text: 32 x 'D'
    ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kHardwareProfile, noZero));
    HardwareProfile q;
    ASSERT_TRUE(HardwareProfile::Load(q));
    EXPECT_EQ(std::string(q.display1), std::string(31, 'D'));
}

// The snapshot reads each fixed part of the machine once and the time zone every time: a later
// collection gives the first machine (with the zone of now), however the source changed.
TEST(HardwareProfile, SnapshotReadsTheFixedPartsOnceAndTheZoneEveryTime) {
    FakeSources s;
    s.display[1] = "second";
    s.maker = "maker";
    s.model = "model";
    // The snapshot is itself a source that Collect can read, and it goes back to s for the zone,
    // so s must outlive it.
    HardwareSnapshot snapshot(s);
    HardwareProfile first;
    ASSERT_TRUE(HardwareProfile::Collect(first, snapshot));
    s.family = 4;
    s.mhz = 100;
    s.count = 1;
    s.display[0] = "other";
    s.display[1] = "";
    s.maker = s.model = "";
    s.memory = 64ull << 20;
    s.disks = {1ull << 20};
    s.bias = -120;
    HardwareProfile later;
    ASSERT_TRUE(HardwareProfile::Collect(later, snapshot));
    FakeSources expect;  // the machine of the first collection
    expect.display[1] = "second";
    expect.maker = "maker";
    expect.model = "model";
    expect.bias = -120;
    EXPECT_TRUE(Same(later, Collected(expect)));
    EXPECT_EQ(later.timeZoneBias, -120);
    EXPECT_EQ(std::string(later.display2), "second");
    EXPECT_EQ(std::string(later.modemModel), "model");
    // The zone may also go away.
    s.bias.reset();
    HardwareProfile none;
    EXPECT_FALSE(HardwareProfile::Collect(none, snapshot));
    // Still class 3 from the remembered family 6; the family 4 that s now reports would have given
    // class 2.
    EXPECT_EQ(none.processorClass, first.processorClass);
}

TEST(HardwareProfile, CheckSendsOnlyWhenTheMachineChanged) {
    SettingsFolder folder;
    FakeSources s;
    PacketBuffer first, second, third;
    EXPECT_TRUE(HardwareProfileCheck(first, s));  // nothing stored yet
    EXPECT_EQ(first.id(), 0xA4);
    EXPECT_FALSE(HardwareProfileCheck(second, s));  // the same machine again
    // The message is filled even when the answer is that nothing needs sending, so callers must go
    // by the return value and not by an empty buffer.
    EXPECT_EQ(second.length(), first.length());
    s.memory *= 2;
    EXPECT_TRUE(HardwareProfileCheck(third, s));
    PacketBuffer fourth;
    // False here shows that the previous call stored the changed machine; otherwise the doubled
    // memory would be reported again.
    EXPECT_FALSE(HardwareProfileCheck(fourth, s));
}

// The Linux reader over a folder laid out like /proc and /sys.
class LinuxTree : public ::testing::Test {
protected:
    void put(const std::string& rel, const std::string& text) { root_.write(rel, text); }
    qxtest::TempInstall root_;
};

TEST_F(LinuxTree, ReadsProcessorMemoryDisksAndDisplays) {
    // Two processors with different clocks: the count comes from both entries, while the clock is
    // the first one's, with the fraction dropped (2893.202 gives 2893).
    put("proc/cpuinfo",
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel name\t: Something\n"
        "cpu MHz\t\t: 2893.202\n\nprocessor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
        "cpu MHz\t\t: 1200.000\n");
    put("proc/meminfo", "MemTotal:       16318412 kB\nMemFree:         1000 kB\n");
    // Block sizes are in sectors of 512 bytes: 204800 * 512 is 100 MB. sda has partitions, so
    // these are listed in place of the whole disk and its own size of 1000 doesn't appear.
    put("sys/block/sda/removable", "0\n");
    put("sys/block/sda/size", "1000\n");
    put("sys/block/sda/sda1/partition", "1\n");
    put("sys/block/sda/sda1/size", "204800\n");  // 100 MB
    put("sys/block/sda/sda2/partition", "2\n");
    put("sys/block/sda/sda2/size", "4194304\n");  // 2048 MB
    put("sys/block/nvme0n1/removable", "0\n");
    put("sys/block/nvme0n1/size", "2097152\n");  // 1024 MB, no partitions
    put("sys/block/sdb/removable", "1\n");
    put("sys/block/sdb/size", "99999999\n");  // a stick: not a fixed disk
    // Marked as not removable, yet a loop device is left out of the fixed disks all the same.
    put("sys/block/loop0/removable", "0\n");
    put("sys/block/loop0/size", "99999999\n");
    // The .keep file is there to make the i915 folder exist. The adapter's name is taken from the
    // folder the driver link points to.
    put("sys/class/drm/card0/device/drivers/i915/.keep", "");
    std::filesystem::create_symlink(root_.path() / "sys/class/drm/card0/device/drivers/i915",
                                    root_.path() / "sys/class/drm/card0/device/driver");

    LinuxHardwareSources s(root_.str());
    EXPECT_EQ(s.processorFamily(), 6u);
    EXPECT_EQ(s.processorCount(), 2u);
    EXPECT_EQ(s.processorMHz(), 2893u);
    EXPECT_EQ(s.physicalMemoryBytes(), 16318412ull * 1024);
    EXPECT_EQ(s.displayAdapter(0), "i915");
    EXPECT_EQ(s.displayAdapter(1), "");
    EXPECT_EQ(s.modemManufacturer(), "");
    std::vector<uint64_t> disks = s.fixedDiskBytes();
    // Directory listings come in no fixed order, so the sizes are sorted before comparing.
    std::sort(disks.begin(), disks.end());
    EXPECT_EQ(disks, (std::vector<uint64_t>{100ull << 20, 1024ull << 20, 2048ull << 20}));

    // The nominal clock wins over the momentary one.
    put("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3400000\n");
    // The file holds kHz, so 3400000 gives 3400. The same reader object sees the new file, which
    // means it doesn't hold on to the clock it read before.
    EXPECT_EQ(s.processorMHz(), 3400u);

    HardwareProfile p;
    ASSERT_TRUE(HardwareProfile::Collect(p, s));
    EXPECT_EQ(p.processorClass, 3);
    EXPECT_EQ(p.processorClock, 0);  // above 750
    EXPECT_EQ(p.memoryMB, static_cast<uint16_t>(16318412 / 1024));
    EXPECT_EQ(p.largestDiskMB, 2048);
    EXPECT_STREQ(p.display1, "i915");
}

TEST_F(LinuxTree, AnEmptyOrOddSystemGivesEmptyValues) {
    put("proc/cpuinfo", "processor : 0\nmodel name : not an x86\nBogoMIPS : 50.00\n");
    put("proc/meminfo", "MemTotal: lots\n");
    put("sys/block/sda/removable", "0\n");
    // Too large for 64 bits. The disk stays in the list with size 0 instead of being dropped, as
    // the check on fixedDiskBytes shows.
    put("sys/block/sda/size", "999999999999999999999999999\n");
    put("sys/class/graphics/fb0/name", "simple-fb\n");
    LinuxHardwareSources s(root_.str());
    EXPECT_EQ(s.processorFamily(), 0u);
    EXPECT_EQ(s.processorMHz(), 0u);
    EXPECT_EQ(s.processorCount(), 1u);
    EXPECT_EQ(s.physicalMemoryBytes(), 0u);
    EXPECT_EQ(s.fixedDiskBytes(), (std::vector<uint64_t>{0}));
    // With no drm card in the tree, the name of the framebuffer device is used instead.
    EXPECT_EQ(s.displayAdapter(0), "simple-fb");
    EXPECT_EQ(s.displayAdapter(2), "");

    // Even a root that doesn't exist gives a successful collection: family 0 becomes class 4, and
    // an empty disk list becomes 0.
    LinuxHardwareSources none(root_.str() + "/nothing-here");
    HardwareProfile p;
    EXPECT_TRUE(HardwareProfile::Collect(p, none));  // the zone comes from the C library
    EXPECT_EQ(p.processorClass, 4);
    EXPECT_STREQ(p.display1, "");
    EXPECT_STREQ(p.display2, "");
    EXPECT_STREQ(p.modemManufacturer, "");
    EXPECT_STREQ(p.modemModel, "");
    EXPECT_EQ(p.largestDiskMB, 0);
}

}  // namespace
