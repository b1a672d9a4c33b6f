// The hardware profile: a short description of the machine (processor, clock, display adapters,
// modem, memory, largest fixed disk, time zone) that the client reports to the login server with
// message 0xA4 before the server list, but only when it differs from the copy last sent, which
// the settings store keeps.
//
// The description is gathered from the system through a HardwareSources object, so tests can
// describe any machine; LinuxHardwareSources reads /proc, /sys and the C library's time zone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/client_builders.h"

class PacketBuffer;

// What the profile is gathered from.
class HardwareSources {
public:
    virtual ~HardwareSources() = default;
    // x86 processor family (3, 4, 5, 6, ...); 0 when the processor is not an x86 or unknown.
    virtual uint32_t processorFamily() = 0;
    // Nominal processor clock in MHz; 0 when unknown.
    virtual uint32_t processorMHz() = 0;
    virtual uint32_t processorCount() = 0;
    // Minutes with UTC = local time + bias; nothing when the zone cannot be read.
    virtual std::optional<int32_t> timeZoneBias() = 0;
    // Name of display adapter 0 or 1; empty when the system has none or names none.
    virtual std::string displayAdapter(int index) = 0;
    // The first modem's maker and model; empty when there is none.
    virtual std::string modemManufacturer() = 0;
    virtual std::string modemModel() = 0;
    virtual uint64_t physicalMemoryBytes() = 0;
    // Size in bytes of every fixed (not removable) disk partition.
    virtual std::vector<uint64_t> fixedDiskBytes() = 0;
};

// Reads the running Linux system. `root` is prefixed to every /proc and /sys path (tests point
// it at a folder laid out like those trees); the time zone always comes from the C library.
class LinuxHardwareSources final : public HardwareSources {
public:
    explicit LinuxHardwareSources(std::string root = "");
    uint32_t processorFamily() override;
    uint32_t processorMHz() override;
    uint32_t processorCount() override;
    std::optional<int32_t> timeZoneBias() override;
    std::string displayAdapter(int index) override;
    // Linux has no common register of modems; the texts stay empty.
    std::string modemManufacturer() override { return {}; }
    std::string modemModel() override { return {}; }
    uint64_t physicalMemoryBytes() override;
    std::vector<uint64_t> fixedDiskBytes() override;

private:
    std::string path(const char* absolute) const { return root_ + absolute; }
    // "/proc/cpuinfo" feeds three fields; it is read once per collection.
    const std::string& cpuInfo();
    std::string root_;
    std::optional<std::string> cpuInfo_;
};

// The machine as a first look at `source` found it. The processor, the display adapters, the
// modem, the memory and the disks do not change while the program runs, so each is read from
// `source` once; the time zone, which daylight saving moves, is asked every time.
class HardwareSnapshot final : public HardwareSources {
public:
    explicit HardwareSnapshot(HardwareSources& source) : source_(source) {}
    uint32_t processorFamily() override;
    uint32_t processorMHz() override;
    uint32_t processorCount() override;
    std::optional<int32_t> timeZoneBias() override { return source_.timeZoneBias(); }
    std::string displayAdapter(int index) override;
    std::string modemManufacturer() override;
    std::string modemModel() override;
    uint64_t physicalMemoryBytes() override;
    std::vector<uint64_t> fixedDiskBytes() override;

private:
    HardwareSources& source_;
    std::optional<uint32_t> family_, mhz_, count_;
    std::optional<std::string> display_[2], modemMaker_, modemModel_;
    std::optional<uint64_t> memory_;
    std::optional<std::vector<uint64_t>> disks_;
};

// Laid out like the body of message 0xA4.
struct HardwareProfile {
    static constexpr size_t kTextSize = 32;  // each text holds at most 31 bytes and a zero
    // The clock above which the clock is reported as unknown.
    static constexpr uint32_t kMaxReportedMHz = 750;

    uint8_t processorClass = 0;   // 1 386, 2 486, 3 586 and later x86, 4 anything else
    uint16_t processorClock = 0;  // MHz, 0 when unknown or above kMaxReportedMHz
    uint8_t processorCount = 0;
    char display1[kTextSize] = {};
    char display2[kTextSize] = {};
    char modemManufacturer[kTextSize] = {};
    char modemModel[kTextSize] = {};
    uint16_t memoryMB = 0;
    uint16_t largestDiskMB = 0;  // a disk of 64 GB or more is recorded modulo 65536
    int32_t timeZoneBias = 0;    // minutes, UTC = local time + bias

    // Fills the record from the running system (or `sources`). False when the time zone cannot
    // be read; the record then holds only the processor fields. Also sets the local time-zone
    // value (GetLocalTimeZone).
    static bool Collect(HardwareProfile& out);
    static bool Collect(HardwareProfile& out, HardwareSources& sources);

    // The copy last sent, from the settings store. Fields are read in order; false at the first
    // one that is missing or malformed (those before it stay in the record) or when nothing is
    // stored.
    static bool Load(HardwareProfile& out);
    // Stores the copy; false when the settings store refuses it.
    static bool Save(const HardwareProfile& profile);

    // True when the two count as the same machine: equal processor class, memory, disk,
    // time-zone bias and texts, and processor clocks whose high bytes differ by no more than a
    // quarter of the smaller one. The processor count is not compared.
    static bool Matches(const HardwareProfile& stored, const HardwareProfile& fresh);

    // The fields as the message builder takes them (the texts point into this record).
    HardwareSurvey Survey() const;
};

// The local time zone in whole hours (the bias divided by 60, truncated toward zero), as the
// last collection set it; 0 before any.
int32_t GetLocalTimeZone();
void SetLocalTimeZone(int32_t hours);

// The processor clock in MHz, 0 when unknown.
uint32_t ReadProcessorMHz();

// The check before the server list: collects a fresh profile and builds 0xA4 from it into
// `msg` (without `sources`: from the running system, whose fixed parts are read at the first
// check only). True when the caller must send `msg`: nothing usable is stored or the stored profile
// does not match; the fresh profile is then stored as the copy sent.
bool HardwareProfileCheck(PacketBuffer& msg);
bool HardwareProfileCheck(PacketBuffer& msg, HardwareSources& sources);
