/*
 * Describes the machine from what Linux shows under /proc and /sys and decides whether that
 * description has to be sent at login. HardwareProfileCheck collects a fresh profile, builds the
 * message from it and compares it with the copy in the settings store; only a profile that differs
 * is saved and reported. Readings pass from LinuxHardwareSources through HardwareSnapshot, which
 * keeps first answers, into Collect, which narrows them to the profile's field widths. Encode and
 * Decode turn the profile into the stored text and back and must agree on the order of fields.
 */
#include "login/hardware_profile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "net/packet_buffer.h"
#include "platform/settings_store.h"

namespace {

// Collect sets this to the time zone bias in whole hours, positive west of UTC. Relaxed access is
// enough because no other data is published along with it.
std::atomic<int32_t> g_localTimeZone{0};

// Files under /proc and /sys are small; anything longer than this is not what we expect.
constexpr std::streamsize kMaxSystemFile = 1 << 20;

// Read in small pieces: these files are usually a few hundred bytes, and a buffer sized for the
// limit would be allocated and cleared for each of them.
std::string ReadSmallFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened reads as empty text, which the parsers below turn into "no
    // number" or "no lines".
    if (!in) return {};
    std::string text;
    char chunk[4096];
    while (static_cast<std::streamsize>(text.size()) < kMaxSystemFile) {
        // The last piece is shortened so that the text cannot grow past the limit.
        const std::streamsize want =
            std::min<std::streamsize>(sizeof(chunk), kMaxSystemFile - static_cast<std::streamsize>(text.size()));
        in.read(chunk, want);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        // A short read means the end of the file, which saves one more read that would return
        // nothing.
        if (got < want) break;
    }
    return text;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Line ends go as well, because files under /sys end with one; the "removable" test would
    // otherwise compare "0\n" with "0".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The leading decimal digits of `s` (after blanks); nothing when there are none.
std::optional<uint64_t> LeadingNumber(std::string_view s) {
    s = Trim(s);
    uint64_t v = 0;
    size_t digits = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        // Tested before multiplying: up to this bound v * 10 + 9 still fits in 64 bits. Parsing
        // stops at the first other character, so "2893.202" gives 2893 and "16384 kB" gives 16384.
        if (v > (UINT64_MAX - 9) / 10) return std::nullopt;  // absurdly long: not a size
        v = v * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return v;
}

// Lines "key<blanks>: value" of /proc/cpuinfo and /proc/meminfo.
template <typename F>
void ForEachKeyLine(const std::string& text, F&& f) {
    // The callback returns false to end the scan early. Lines without a colon are skipped, and
    // only the first colon splits, so a value may contain more of them.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Key and value are views into text; a callback that wants to keep them must copy them.
        std::string_view line(text.data() + start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            if (!f(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)))) return;
        }
        // For a last line without a line end this steps past the size, which ends the loop.
        start = end + 1;
    }
}

// Copies at most kTextSize - 1 bytes, stopping at the first zero, and zero-fills the rest.
void SetText(char (&field)[HardwareProfile::kTextSize], std::string_view text) {
    std::memset(field, 0, sizeof field);
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    // Leaves room for a closing zero: of a longer text the first 31 bytes are kept.
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
}

std::string_view TextOf(const char (&field)[HardwareProfile::kTextSize]) {
    return std::string_view(field, strnlen(field, sizeof field));
}

// --- stored form ------------------------------------------------------------------------
// The copy is one value of the settings store: the ten fields in a fixed order, little-endian,
// texts as their full 32 bytes, written as hexadecimal digits.

constexpr size_t kStoredSize = 1 + 2 + 1 + 4 * HardwareProfile::kTextSize + 2 + 2 + 4;

// Lowest byte first, and only the low n bytes: 0x1234 with n = 2 is written as 34 12.
void PutLE(std::string& out, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The profile takes 140 bytes, so the stored text has 280 digits. Changing the order or width of a
// field here without changing Decode would make existing copies read wrongly.
std::string Encode(const HardwareProfile& p) {
    std::string raw;
    raw.reserve(kStoredSize);
    PutLE(raw, p.processorClass, 1);
    PutLE(raw, p.processorClock, 2);
    PutLE(raw, p.processorCount, 1);
    for (const char* t : {p.display1, p.display2, p.modemManufacturer, p.modemModel})
        raw.append(t, HardwareProfile::kTextSize);
    PutLE(raw, p.memoryMB, 2);
    PutLE(raw, p.largestDiskMB, 2);
    // A negative bias is kept as its 32-bit pattern: -60 is stored as "c4ffffff", and Decode casts
    // it back.
    PutLE(raw, static_cast<uint32_t>(p.timeZoneBias), 4);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(raw.size() * 2);
    for (unsigned char c : raw) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
    }
    return hex;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the fields of `hex` in order, each only when all its bytes are there and well formed.
bool Decode(const std::string& hex, HardwareProfile& p) {
    // An odd or overlong text is refused before any field is touched.
    if (hex.size() % 2 != 0 || hex.size() > kStoredSize * 2) return false;
    std::vector<uint8_t> raw;
    raw.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) break;  // the fields before the bad digit still count
        raw.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    size_t pos = 0;
    auto take = [&](size_t n, uint64_t& v) {
        // pos does not pass raw.size(), so the subtraction cannot wrap around. When too few bytes
        // are left, Decode returns false, and this field and those after it keep the values they
        // had.
        if (raw.size() - pos < n) return false;
        v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t{raw[pos + i]} << (8 * i);
        pos += n;
        return true;
    };
    auto takeText = [&](char(&field)[HardwareProfile::kTextSize]) {
        if (raw.size() - pos < HardwareProfile::kTextSize) return false;
        // Going through SetText stops at the first zero and clears what follows, so the field is
        // zero-ended even if its stored last byte was not.
        SetText(field, std::string_view(reinterpret_cast<const char*>(raw.data() + pos), HardwareProfile::kTextSize));
        pos += HardwareProfile::kTextSize;
        return true;
    };
    uint64_t v = 0;
    if (!take(1, v)) return false;
    p.processorClass = static_cast<uint8_t>(v);
    if (!take(2, v)) return false;
    p.processorClock = static_cast<uint16_t>(v);
    if (!take(1, v)) return false;
    p.processorCount = static_cast<uint8_t>(v);
    if (!takeText(p.display1) || !takeText(p.display2) || !takeText(p.modemManufacturer) || !takeText(p.modemModel))
        return false;
    if (!take(2, v)) return false;
    p.memoryMB = static_cast<uint16_t>(v);
    if (!take(2, v)) return false;
    p.largestDiskMB = static_cast<uint16_t>(v);
    if (!take(4, v)) return false;
    p.timeZoneBias = static_cast<int32_t>(static_cast<uint32_t>(v));
    // Reached only when all ten fields were read.
    return true;
}

}  // namespace

// --- Linux sources -------------------------------------------------------------------------

LinuxHardwareSources::LinuxHardwareSources(std::string root) : root_(std::move(root)) {}

const std::string& LinuxHardwareSources::cpuInfo() {
    // The text is read once per object, since the family, the count and the fallback clock all
    // parse it. An empty result is kept too.
    if (!cpuInfo_) cpuInfo_ = ReadSmallFile(path("/proc/cpuinfo"));
    return *cpuInfo_;
}

// Returns 0 unless both a vendor_id line and a non-zero family are found; Collect has a class of
// its own for that answer. The two lines may come in either order.
uint32_t LinuxHardwareSources::processorFamily() {
    const std::string& text = cpuInfo();
    bool x86 = false;
    uint32_t family = 0;
    ForEachKeyLine(text, [&](std::string_view key, std::string_view value) {
        if (key == "vendor_id") x86 = true;
        if (key == "cpu family" && family == 0) {
            if (auto n = LeadingNumber(value)) family = static_cast<uint32_t>(std::min<uint64_t>(*n, 255));
        }
        // Stops as soon as both are known, so the first processor speaks for the whole machine.
        return !(x86 && family != 0);
    });
    return x86 ? family : 0;
}

// The file under cpufreq is in kHz: 3600000 gives 3600. /proc/cpuinfo is already in MHz and loses
// its fraction. With neither of them the result is 0.
uint32_t LinuxHardwareSources::processorMHz() {
    // The nominal (highest) clock first; the momentary clock of the first processor otherwise.
    if (auto khz = LeadingNumber(ReadSmallFile(path("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))))
        return static_cast<uint32_t>(std::min<uint64_t>(*khz / 1000, UINT32_MAX));
    uint32_t mhz = 0;
    ForEachKeyLine(cpuInfo(), [&](std::string_view key, std::string_view value) {
        if (key != "cpu MHz") return true;
        if (auto n = LeadingNumber(value)) mhz = static_cast<uint32_t>(std::min<uint64_t>(*n, UINT32_MAX));
        return false;
    });
    return mhz;
}

uint32_t LinuxHardwareSources::processorCount() {
    uint32_t count = 0;
    ForEachKeyLine(cpuInfo(), [&](std::string_view key, std::string_view) {
        // Each logical processor has its own "processor" line, so hardware threads are counted one
        // by one. The match is exact, case included.
        if (key == "processor") ++count;
        return true;
    });
    return count;
}

std::optional<int32_t> LinuxHardwareSources::timeZoneBias() {
    // Two hours east of UTC, tm_gmtoff is 7200 and the bias -120. Summer time is part of the
    // offset, so the bias changes with it, and the stored profile then no longer matches.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return std::nullopt;
    // tm_gmtoff is seconds east of UTC; the bias counts the other way, in minutes.
    return static_cast<int32_t>(-local.tm_gmtoff / 60);
}

std::string LinuxHardwareSources::displayAdapter(int index) {
    if (index < 0 || index > 1) return {};
    // The kernel driver that runs the card is the closest thing to a name the system offers
    // without a vendor table.
    const std::string card = path("/sys/class/drm/card") + std::to_string(index);
    std::error_code ec;
    // The link's target ends in the driver's name: a path ending in "drivers/i915" gives "i915".
    const auto driver = std::filesystem::read_symlink(card + "/device/driver", ec);
    if (!ec) return driver.filename().string();
    // Only the first adapter falls back to the framebuffer's name; a second one without a driver
    // link stays empty.
    if (index == 0) {
        // Trim returns a view of the temporary file text, so the string must be made within this
        // same statement.
        std::string name(Trim(ReadSmallFile(path("/sys/class/graphics/fb0/name"))));
        return name;
    }
    return {};
}

uint64_t LinuxHardwareSources::physicalMemoryBytes() {
    uint64_t kb = 0;
    // The temporary text lives until the whole call ends, which covers the views handed to the
    // callback.
    ForEachKeyLine(ReadSmallFile(path("/proc/meminfo")), [&](std::string_view key, std::string_view value) {
        if (key != "MemTotal") return true;
        if (auto n = LeadingNumber(value)) kb = *n;
        return false;
    });
    // MemTotal is in units of 1024 bytes; a product that would overflow becomes the largest value
    // instead.
    return kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
}

std::vector<uint64_t> LinuxHardwareSources::fixedDiskBytes() {
    namespace fs = std::filesystem;
    std::vector<uint64_t> sizes;
    std::error_code ec;
    const fs::path blockRoot = path("/sys/block");
    // An unreadable or overlarge size counts as 0, and the entry stays in the list.
    auto sectors = [](const fs::path& dir) -> uint64_t {
        const auto n = LeadingNumber(ReadSmallFile((dir / "size").string()));
        // The kernel counts 512-byte sectors whatever the disk's own sector size.
        return n && *n <= UINT64_MAX / 512 ? *n * 512 : 0;
    };
    for (const auto& disk : fs::directory_iterator(blockRoot, ec)) {
        const std::string name = disk.path().filename().string();
        // Memory and loop-back devices are not disks.
        if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram")) continue;
        // A device whose "removable" file is missing reads as empty and is skipped too.
        if (Trim(ReadSmallFile((disk.path() / "removable").string())) != "0") continue;
        bool partitioned = false;
        std::error_code ec2;
        for (const auto& part : fs::directory_iterator(disk.path(), ec2)) {
            std::error_code ec3;
            // Besides partitions, a disk's directory holds other entries such as "queue"; only
            // partitions contain a file named "partition".
            if (!fs::exists(part.path() / "partition", ec3)) continue;
            partitioned = true;
            sizes.push_back(sectors(part.path()));
        }
        // The whole disk counts only when it has no partitions. A 500 GB disk split into 100 and
        // 400 GB adds those two sizes, so the largest "disk" Collect finds may be a partition.
        if (!partitioned) sizes.push_back(sectors(disk.path()));
    }
    return sizes;
}

// --- the profile -----------------------------------------------------------------------------

int32_t GetLocalTimeZone() { return g_localTimeZone.load(std::memory_order_relaxed); }
void SetLocalTimeZone(int32_t hours) { g_localTimeZone.store(hours, std::memory_order_relaxed); }

uint32_t ReadProcessorMHz() {
    LinuxHardwareSources sources;
    return sources.processorMHz();
}

bool HardwareProfile::Collect(HardwareProfile& out) {
    LinuxHardwareSources sources;
    return Collect(out, sources);
}

bool HardwareProfile::Collect(HardwareProfile& out, HardwareSources& sources) {
    // Starts from the defaults, so nothing of an earlier profile survives an early return.
    out = HardwareProfile{};
    // The family becomes a small class number: family 6, for example, falls to the default and
    // gives 3, while 0, the answer for a processor not recognised as x86, gives 4.
    switch (sources.processorFamily()) {
    case 3: out.processorClass = 1; break;
    case 4: out.processorClass = 2; break;
    case 0: out.processorClass = 4; break;
    default: out.processorClass = 3; break;  // the Pentium and everything x86 after it
    }
    out.processorCount = static_cast<uint8_t>(sources.processorCount() & 0xFF);
    const uint32_t mhz = sources.processorMHz();
    // A clock above the limit is recorded as 0, not cut down to the limit.
    out.processorClock = mhz > kMaxReportedMHz ? 0 : static_cast<uint16_t>(mhz);

    const std::optional<int32_t> bias = sources.timeZoneBias();
    // Without a time zone the class, count and clock are already filled in, while the texts,
    // memory and disk stay at their defaults.
    if (!bias) return false;
    out.timeZoneBias = *bias;
    // Half hours are lost: a bias of -330 minutes gives -5 hours.
    SetLocalTimeZone(*bias / 60);  // C++ division truncates toward zero

    SetText(out.modemManufacturer, sources.modemManufacturer());
    SetText(out.modemModel, sources.modemModel());
    SetText(out.display1, sources.displayAdapter(0));
    SetText(out.display2, sources.displayAdapter(1));

    out.memoryMB = static_cast<uint16_t>(sources.physicalMemoryBytes() >> 20);

    // The field is 16 bits wide: the largest disk is chosen on the full size and then recorded
    // modulo 65536 MB, as the receiving side has always seen it.
    uint64_t largest = 0;
    bool any = false;
    for (uint64_t bytes : sources.fixedDiskBytes()) {
        const uint64_t mb = bytes >> 20;
        if (!any || mb >= largest) largest = mb;
        any = true;
    }
    // A disk of 70000 MB is recorded as 4464.
    out.largestDiskMB = static_cast<uint16_t>(largest & 0xFFFF);
    return true;
}

// False when nothing is stored or the copy is incomplete. In the second case out may be partly
// filled, so use it only after true.
bool HardwareProfile::Load(HardwareProfile& out) {
    const std::optional<std::string> stored = qxp::SettingsStore::Get(qxp::SettingsStore::kHardwareProfile);
    if (!stored) return false;
    return Decode(*stored, out);
}

bool HardwareProfile::Save(const HardwareProfile& profile) {
    return qxp::SettingsStore::Set(qxp::SettingsStore::kHardwareProfile, Encode(profile));
}

// Tells whether two profiles count as the same machine. The processor count takes no part in the
// comparison.
bool HardwareProfile::Matches(const HardwareProfile& stored, const HardwareProfile& fresh) {
    if (stored.processorClass != fresh.processorClass) return false;
    // Clocks are compared in steps of 256 MHz and may differ by a quarter of the lower one, as a
    // momentary clock varies between runs. 2400 and 3000 give 9 and 11, a difference of 2 against
    // 9 / 4 = 2, so they match; 3072 gives 12 and does not. Below 1024 MHz the quarter is 0, and
    // the steps must be equal.
    const uint32_t a = stored.processorClock >> 8, b = fresh.processorClock >> 8;
    const uint32_t low = std::min(a, b), high = std::max(a, b);
    if (high - low > low / 4) return false;
    if (stored.memoryMB != fresh.memoryMB || stored.largestDiskMB != fresh.largestDiskMB ||
        stored.timeZoneBias != fresh.timeZoneBias)
        return false;
    // Compared as texts up to the first zero, not as whole 32-byte fields.
    return TextOf(stored.display1) == TextOf(fresh.display1) && TextOf(stored.display2) == TextOf(fresh.display2) &&
           TextOf(stored.modemManufacturer) == TextOf(fresh.modemManufacturer) &&
           TextOf(stored.modemModel) == TextOf(fresh.modemModel);
}

HardwareSurvey HardwareProfile::Survey() const {
    HardwareSurvey s;
    s.processorClass = processorClass;
    s.clockMHz = processorClock;
    s.processorCount = processorCount;
    s.display1 = TextOf(display1);
    s.display2 = TextOf(display2);
    s.modemMaker = TextOf(modemManufacturer);
    s.modemModel = TextOf(modemModel);
    s.memoryMB = memoryMB;
    s.largestDiskMB = largestDiskMB;
    // The cast keeps the bit pattern, so -60 travels as 4294967236.
    s.timeZoneBias = static_cast<uint32_t>(timeZoneBias);
    return s;
}

// --- the snapshot ----------------------------------------------------------------------------

namespace {

// Calls read only while kept is empty. A zero or an empty text is an answer like any other and is
// not asked for again, so a change to the machine goes unseen for the life of the snapshot.
template <typename T, typename Read>
const T& Once(std::optional<T>& kept, Read read) {
    if (!kept) kept = read();
    return *kept;
}

}  // namespace

uint32_t HardwareSnapshot::processorFamily() {
    return Once(family_, [&] { return source_.processorFamily(); });
}
uint32_t HardwareSnapshot::processorMHz() {
    return Once(mhz_, [&] { return source_.processorMHz(); });
}
uint32_t HardwareSnapshot::processorCount() {
    return Once(count_, [&] { return source_.processorCount(); });
}
std::string HardwareSnapshot::displayAdapter(int index) {
    // Only adapters 0 and 1 have a slot to keep their answer; any other index goes to the source
    // each time.
    if (index != 0 && index != 1) return source_.displayAdapter(index);
    return Once(display_[index], [&] { return source_.displayAdapter(index); });
}
std::string HardwareSnapshot::modemManufacturer() {
    return Once(modemMaker_, [&] { return source_.modemManufacturer(); });
}
std::string HardwareSnapshot::modemModel() {
    return Once(modemModel_, [&] { return source_.modemModel(); });
}
uint64_t HardwareSnapshot::physicalMemoryBytes() {
    return Once(memory_, [&] { return source_.physicalMemoryBytes(); });
}
std::vector<uint64_t> HardwareSnapshot::fixedDiskBytes() {
    return Once(disks_, [&] { return source_.fixedDiskBytes(); });
}

bool HardwareProfileCheck(PacketBuffer& msg) {
    // Every login asks; reading /proc, /sys and every partition's size again each time would
    // find the same machine.
    static LinuxHardwareSources system;
    // Built on system, so it has to be declared after it. Both are created at the first call and
    // last until the program ends.
    static HardwareSnapshot machine(system);
    return HardwareProfileCheck(msg, machine);
}

// Returns true when the profile is new or changed and should be sent. The message is built before
// the comparison, so msg is filled in either case.
bool HardwareProfileCheck(PacketBuffer& msg, HardwareSources& sources) {
    HardwareProfile fresh;
    // The result is not looked at: without a time zone the partly filled profile is still used.
    HardwareProfile::Collect(fresh, sources);
    BuildHardwareProfile(msg, fresh.Survey());
    HardwareProfile stored;
    // On a match the stored copy is left as it is, so small clock differences are measured against
    // the profile last saved and do not add up from login to login.
    if (HardwareProfile::Load(stored) && HardwareProfile::Matches(stored, fresh)) return false;
    // A failed store is not worth a report: the profile is simply sent again next time.
    HardwareProfile::Save(fresh);
    return true;
}
