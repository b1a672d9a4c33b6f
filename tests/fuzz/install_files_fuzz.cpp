// Arbitrary bytes as files of the install that the data cache reads, and as sound samples.
// A whole synthetic install is written once per process (in memory-backed storage when there
// is some, so rewriting its files never waits for a disk), and the data cache runs on it from
// then on. For each input one of its files is replaced and the cache maps that file again
// (only that one: starting the cache maps every file of the install, which was most of an
// input's time), and the reader runs. Every file an input reads is either its own bytes or
// the install's: a file an earlier input replaced is put back (and mapped again) before an
// input that reads it runs, and left as it is for one that replaces it anyway, so nothing of
// one input is seen by the next, and a run of inputs of one kind writes each file once.
// The first byte picks the file; the rest is its bytes:
//   0 "skills.mul" (records laid end to end, their lengths in the first 52 bytes)
//   1 "skills.idx" (over the install's own "skills.mul")
//   2 the difference lookups "stadifl0.mul" and "mapdifl0.mul" (the same bytes for both),
//     then the statics difference index "stadifi0.mul" (the same bytes again) and its blocks
//   3 the data cache's own file, left over from an earlier run (the cache stops and starts
//     again around it: only its start-up meets that file, and every file is mapped afresh)
//   4 a sound record, played and mixed through the sound slots (no data cache)
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "audio/sound_manager.h"
#include "core/data_cache.h"
#include "core/data_file_table.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "platform/settings_store.h"
#include "gumps/skill_table.h"
#include "world/map_data.h"

namespace {

volatile uint32_t g_sink;

std::filesystem::path g_root;
std::string g_cacheFile;
std::vector<uint8_t> g_skillsMul;
std::vector<uint8_t> g_skillsIdx;
// The difference files the differences case replaces, with the install's own bytes.
const char* const kDiffFiles[] = {"stadifl0.mul", "mapdifl0.mul", "stadifi0.mul"};
std::vector<uint8_t> g_diffs[3];
// Which of the install's files hold an earlier input's bytes.
bool g_skillsIdxReplaced = false;
bool g_skillsMulReplaced = false;
bool g_diffsReplaced = false;

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Straight to the file: a stream allocates a buffer of its own for every file written, and
// an input rewrites up to three of them.
void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (size_t at = 0; at < size;) {
        const ssize_t n = ::write(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        at += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) std::abort();
}
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    Write(path, bytes.data(), bytes.size());
}

// A folder for the install: memory-backed storage when the system has it.
std::filesystem::path InstallParent() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

void StartCache() {
    CDHDCache::startup();
    CDHDCache::Init();
}

void StopCache() { CDHDCache::shutdown(); }

// Maps one file of the running cache again after it was rewritten. Whether it is found
// depends on the bytes (an empty file cannot be mapped); the install's own files always are.
void Reopen(int32_t file) { CDHDCache::ReopenFile(file); }

// Puts back the install's own skills index, skills data and difference files, those that
// are asked for and were replaced.
void PutBack(bool skillsIdx, bool skillsMul, bool diffs) {
    if (skillsIdx && g_skillsIdxReplaced) {
        Write(g_root / "skills.idx", g_skillsIdx);
        Reopen(DF_SKILLSIDX);
        g_skillsIdxReplaced = false;
    }
    if (skillsMul && g_skillsMulReplaced) {
        Write(g_root / "skills.mul", g_skillsMul);
        Reopen(DF_SKILLS);
        g_skillsMulReplaced = false;
    }
    if (diffs && g_diffsReplaced) {
        for (size_t i = 0; i < std::size(kDiffFiles); ++i) Write(g_root / kDiffFiles[i], g_diffs[i]);
        Reopen(DF_STADIFI0);
        g_diffsReplaced = false;
    }
}

bool Setup() {
    std::string pattern = (InstallParent() / "qxfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    setenv("QX_INSTALL", g_root.c_str(), 1);
    setenv("QX_LOCK_DIR", (g_root / ".locks").c_str(), 1);
    setenv("QX_AUDIO", "manual", 1);
    qxp::SettingsStore::SetFolderOverride((g_root / ".cfg").string());
    // Nothing here plays the videos, whose making is most of the install's.
    setenv("QX_MKDATA_VIDEOS", "off", 1);
    if (!mkdata::WriteInstall(g_root.string())) std::abort();
    g_skillsMul = ReadAll(g_root / "skills.mul");
    g_skillsIdx = ReadAll(g_root / "skills.idx");
    for (size_t i = 0; i < std::size(kDiffFiles); ++i) g_diffs[i] = ReadAll(g_root / kDiffFiles[i]);
    CDHDCache::Config config;
    // A small cache: the cache-file case makes it afresh.
    config.cacheBytesOverride = 64 * 1024;
    config.blockHeadersOverride = 200;
    CDHDCache::setConfig(config);
    FileManager::startup();
    // The cache's own file is named when the cache starts.
    StartCache();
    g_cacheFile = CDHDCache::cacheFileName();
    if (g_cacheFile.empty()) std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    // Before the install goes, as the client stops its cache before it exits.
    std::atexit(&StopCache);
    return true;
}

uint32_t SkillNames() {
    SkillTable::Free();
    LoadSkillNames();
    const SkillTable::Data& t = SkillTable::Get();
    uint32_t sum = 0;
    for (const auto& name : t.name) {
        if (strnlen(name, SkillTable::kNameBytes) >= size_t(SkillTable::kNameBytes)) std::abort();
        sum += static_cast<uint8_t>(name[0]);
    }
    SkillTable::Free();
    return sum;
}

uint32_t SkillsMul(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = SkillTable::kSkills;
    if (size < kHeader) return 0;
    mkdata::IdxMulWriter writer(SkillTable::kSkills);
    size_t at = kHeader;
    for (size_t i = 0; i < kHeader; ++i) {
        const size_t length = data[i];
        if (length == 0 || at + length > size) continue;
        writer.set(static_cast<uint32_t>(i), std::vector<uint8_t>(data + at, data + at + length));
        at += length;
    }
    if (!writer.write((g_root / "skills.idx").string(), (g_root / "skills.mul").string())) std::abort();
    g_skillsIdxReplaced = g_skillsMulReplaced = true;
    Reopen(DF_SKILLSIDX);
    Reopen(DF_SKILLS);
    return SkillNames();
}

uint32_t SkillsIdx(const uint8_t* data, size_t size) {
    PutBack(false, true, false);
    Write(g_root / "skills.idx", data, size);
    g_skillsIdxReplaced = true;
    Reopen(DF_SKILLSIDX);
    return SkillNames();
}

uint32_t Differences(const uint8_t* data, size_t size) {
    for (const char* f : kDiffFiles) Write(g_root / f, data, size);
    g_diffsReplaced = true;
    Reopen(DF_STADIFI0);
    const int32_t counts[4] = {static_cast<int32_t>(size / 4), 3, 0, 1 << 20};
    CDHDCache::LoadDiffLookups(counts, counts);
    uint32_t sum = 0;
    for (int32_t block = 0; block < 16; ++block) {
        const int32_t statics = CDHDCache::ChunkUsesStaticDiff(block, 0);
        sum += static_cast<uint32_t>(CDHDCache::ChunkUsesMapDiff(block, 0) + statics);
        if (statics < 0) continue;
        int32_t length = 0, extra = 0;
        const uint8_t* item = CDHDCache::GetCacheItem(DF_STADIFI0, DF_STADIF0, statics, &length, &extra);
        if (!item || length <= 0) continue;
        std::vector<StaticRecord> records;
        sum += static_cast<uint32_t>(DecodeStatics(item, static_cast<size_t>(length), records));
    }
    // The lookups built from the input go (as the cache's stop would drop them).
    const int32_t none[4] = {};
    CDHDCache::LoadDiffLookups(none, none);
    return sum;
}

uint32_t CacheFile(const uint8_t* data, size_t size) {
    StopCache();
    PutBack(true, true, true);
    Write(g_cacheFile, data, size);
    StartCache();
    int32_t length = 0, extra = 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (const uint8_t* item = CDHDCache::GetCacheItem(DF_SKILLSIDX, DF_SKILLS, i, &length, &extra))
            sum += length > 0 ? item[0] : 0;
    return sum;
}

std::vector<uint8_t> g_sample;

const uint8_t* Sample(int, int32_t* length) {
    *length = static_cast<int32_t>(g_sample.size());
    return g_sample.data();
}

uint32_t SoundRecord(const uint8_t* data, size_t size) {
    static const bool started = [] {
        ResetOptionValues();
        SoundManager::startup();
        SoundManager::InitDirectSound();
        SoundManager::SetSampleSource(&Sample);
        // Before the sound device's own state goes away at exit, as the client's shutdown does.
        std::atexit([] { SoundManager::shutdown(); });
        return true;
    }();
    (void)started;
    g_sample.assign(data, data + size);
    uint32_t sum = 0;
    const int slot = SoundManager::PlaySound(7, 0, 0, size & 1, 0, 1);
    sum += static_cast<uint32_t>(slot + 1);
    for (int i = 0; i < 6; ++i) SoundManager::Update();
    SoundManager::SetAmbientLoop(8);
    for (int i = 0; i < 6; ++i) SoundManager::Update();
    SoundManager::SetAmbientLoop(-1);
    // Every slot lets go of the sample before the bytes change.
    for (int i = 0; i < SoundManager::kSlotCount; ++i)
        if (const CStreamBuf* s = SoundManager::Slot(i)) sum += s->soundId;
    SoundManager::shutdown();
    SoundManager::startup();
    SoundManager::InitDirectSound();
    return sum;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200000) return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    uint32_t sum = 0;
    switch (data[0] % 5) {
    case 0: sum = SkillsMul(body, n); break;
    case 1: sum = SkillsIdx(body, n); break;
    case 2: sum = Differences(body, n); break;
    case 3: sum = CacheFile(body, n); break;
    default: sum = SoundRecord(body, n); break;
    }
    g_sink = sum;
    return 0;
}
