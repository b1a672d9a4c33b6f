#include "world/art_table.h"

#include <array>
#include <memory>

#include "core/data_cache.h"
#include "core/file_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "graphics/land_tile.h"
#include "graphics/skip_draw_handler.h"
#include "world/body_tables.h"
#include "world/def_lines.h"
#include "world/le_bytes.h"
#include "world/tile_data.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at `pos` as a number; long runs saturate instead of overflowing.
int64_t ReadDigits(std::string_view s, size_t& pos) {
    int64_t v = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        if (v < (int64_t{1} << 40)) v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    return v;
}

// A number stored in 16 bits keeps its low 16 bits, as a short read by "%hd" does.
uint16_t Low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xffff); }

struct Tables {
    std::array<std::unique_ptr<ArtTable>, static_cast<size_t>(ArtTableId::Count)> tables;
    ArtTable::DataProbe soundProbe = nullptr;
    ArtTable::DataProbe artProbe = nullptr;
};

Tables& State() {
    static Tables t;
    return t;
}

constexpr const char* kFileNames[] = {"sound.def", "gump.def", "anim1.def",   "anim2.def", "anim3.def",
                                      "anim4.def", "art.def",  "texterr.def", "body.def",  "corpse.def"};
static_assert(std::size(kFileNames) == static_cast<size_t>(ArtTableId::Count));

// A sound has data when its index record points somewhere and holds more than the 40
// bytes of a sound's header.
bool SoundHasData(uint16_t id) {
    constexpr int32_t kSoundIndexFile = 7;
    const uint8_t* rec = CDHDCache::GetIndexRecord(kSoundIndexFile, id);
    if (!rec) return false;
    const int32_t offset = static_cast<int32_t>(worldbytes::U32(rec));
    const int32_t length = static_cast<int32_t>(worldbytes::U32(rec + 4));
    return offset != -1 && length > 40;
}

// An art id has an image when the art files hold a valid record for it: a land tile below
// 0x4000, an item image from there on.
bool ArtHasImage(uint16_t id) { return id < 0x4000 ? GetLandArt(id) != nullptr : GetArtImage(id) != nullptr; }

}  // namespace

bool ParseArtTableLine(std::string_view line, uint16_t& id, ArtTable::Entry& entry) {
    size_t pos = 0;
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos == line.size() || line[pos] == '#') return false;  // empty or a comment

    bool negative = false;
    if (line[pos] == '-' || line[pos] == '+') {
        negative = line[pos] == '-';
        ++pos;
    }
    if (pos == line.size() || !IsDigit(line[pos])) return false;
    int64_t value = ReadDigits(line, pos);
    id = Low16(negative ? -value : value);

    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos == line.size() || line[pos] != '{') return false;
    ++pos;

    entry = ArtTable::Entry{};
    bool needComma = false;  // after an alternative, the next one needs a comma first
    bool closed = false;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == '}') {
            closed = true;
            ++pos;
            break;
        }
        if (IsDigit(c)) {
            if (needComma) return false;  // two numbers without a comma
            entry.alternatives.push_back(Low16(ReadDigits(line, pos)));
            needComma = true;
            continue;
        }
        if (c == ',') needComma = false;
        ++pos;  // other characters between the alternatives are skipped
    }
    if (!closed) return false;

    // The hue starts at the next digit or '-'; a comment mark first means it is missing.
    while (pos < line.size() && !IsDigit(line[pos]) && line[pos] != '-') {
        if (line[pos] == '#') return false;
        ++pos;
    }
    if (pos == line.size()) return false;
    negative = line[pos] == '-';
    if (negative) ++pos;
    if (pos == line.size() || !IsDigit(line[pos])) return false;
    int64_t hue = ReadDigits(line, pos);
    if (negative) hue = -hue;
    if (hue > INT32_MAX) hue = INT32_MAX;
    if (hue < INT32_MIN) hue = INT32_MIN;
    entry.hue = static_cast<int32_t>(hue);

    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    return pos == line.size() || line[pos] == '#';
}

ArtTable::ArtTable(Kind kind, DataProbe probe) : kind_(kind), probe_(probe) {}

bool ArtTable::InitTable(const std::string& path) {
    path_ = path;
    std::optional<std::string> text = deflines::ReadText(path);
    if (!text) {
        QXReport::error("ArtTable::InitTable: File not found: %s", path.c_str());
        return false;
    }
    LoadFromText(*text);
    return true;
}

int ArtTable::LoadFromText(std::string_view text) {
    int added = 0;
    deflines::ForEach(text, [&](std::string_view line) {
        uint16_t id = 0;
        Entry entry;
        if (!ParseArtTableLine(line, id, entry)) return;
        if (Has(id)) return;  // the first accepted line for an id wins
        if (Add(id, std::move(entry))) ++added;
    });
    return added;
}

bool ArtTable::Has(uint16_t id) const {
    if (entries_.find(id) == entries_.end()) return false;
    // A body that the server's features move into another animation file has its own data
    // there; no table substitutes it.
    if (id < BodyConv::kConvertLimit) {
        if (IsFeatureAvailable(1) && BodyConv::SecondIndex(id) != -1) return false;
        if (IsFeatureAvailable(2) && BodyConv::ThirdIndex(id) != -1) return false;
    }
    return true;
}

bool ArtTable::Add(uint16_t id, Entry entry) {
    if (kind_ != Kind::Plain && probe_ != nullptr && probe_(id)) return false;  // data present
    entries_[id] = std::move(entry);
    return true;
}

uint16_t ArtTable::Remap(uint16_t id, uint32_t seed) const {
    if (!Has(id)) return id;
    const Entry& e = entries_.at(id);
    // "{}" lists nothing to choose from: the id stays as it is.
    if (e.alternatives.empty()) return id;
    // The choice uses a private generator seeded as the shared one would be, so the
    // answer is the same as ever but the game's own random sequence is left alone.
    LinearRandom random(seed);
    return e.alternatives[static_cast<size_t>(random.Next()) % e.alternatives.size()];
}

int32_t ArtTable::GetHue(uint16_t id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? 0 : it->second.hue;
}

const char* ArtTableFileName(ArtTableId id) {
    const size_t i = static_cast<size_t>(id);
    return i < std::size(kFileNames) ? kFileNames[i] : "";
}

void SetArtTableProbes(ArtTable::DataProbe soundHasData, ArtTable::DataProbe artHasImage) {
    State().soundProbe = soundHasData;
    State().artProbe = artHasImage;
}

void LoadArtTablesFrom(const std::string& folder) {
    FreeArtTables();
    Tables& s = State();
    for (size_t i = 0; i < s.tables.size(); ++i) {
        const auto id = static_cast<ArtTableId>(i);
        std::unique_ptr<ArtTable> table;
        if (id == ArtTableId::Sound)
            table = std::make_unique<ArtTable>(ArtTable::Kind::Sound, s.soundProbe ? s.soundProbe : &SoundHasData);
        else if (id == ArtTableId::Art)
            table = std::make_unique<ArtTable>(ArtTable::Kind::Art, s.artProbe ? s.artProbe : &ArtHasImage);
        else
            table = std::make_unique<ArtTable>();
        table->InitTable(folder + kFileNames[i]);
        if (id == ArtTableId::Art) ApplyArtPartialHuePass(*table);
        s.tables[i] = std::move(table);
    }
}

void LoadArtTables() { LoadArtTablesFrom(FileManager::getHDPath()); }

void FreeArtTables() {
    for (auto& t : State().tables) t.reset();
}

ArtTable* GetArtTable(ArtTableId id) {
    const size_t i = static_cast<size_t>(id);
    return i < State().tables.size() ? State().tables[i].get() : nullptr;
}

uint16_t RemapId(ArtTableId table, uint16_t id) {
    const ArtTable* t = GetArtTable(table);
    return t != nullptr && t->Has(id) ? t->Remap(id, 0) : id;
}

void ApplyArtPartialHuePass(const ArtTable& art) {
    for (int g = 0; g < TileData::kGraphicCount; ++g) {
        if (!(GetItemTileData(g).flags & kTilePartialHue)) continue;
        const int a = art.Remap(static_cast<uint16_t>(0x4000 + g), 0);
        if (a >= 0x4000 && !(GetItemTileData(a - 0x4000).flags & kTilePartialHue))
            TileData::ClearItemFlags(g, kTilePartialHue);
    }
}
