// Id remap tables: an install may lack data for ids a server uses (a sound, a gump image,
// an animation action, an art image, a body). Ten ".def" text files list substitutes: for
// an id, alternative ids and a hue. Callers ask Has(id) and, when true, use Remap(id, 0).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ArtTable {
public:
    // How entries are accepted: a plain table takes every entry; a sound or art table takes
    // an entry only for an id whose data is missing from the install.
    enum class Kind { Plain, Sound, Art };
    // Answers whether the install holds data for an id (sound and art tables only).
    using DataProbe = bool (*)(uint16_t id);

    struct Entry {
        std::vector<uint16_t> alternatives;  // in file order
        int32_t hue = 0;
    };

    explicit ArtTable(Kind kind = Kind::Plain, DataProbe probe = nullptr);
    virtual ~ArtTable() = default;
    ArtTable(const ArtTable&) = delete;
    ArtTable& operator=(const ArtTable&) = delete;

    // Loads the file at `path` (a full path). A missing file reports
    // "ArtTable::InitTable: File not found: <path>" and leaves the table empty.
    virtual bool InitTable(const std::string& path);
    // Adds the accepted lines of a ".def" text (the loading step of InitTable); returns the
    // number of entries added. Malformed lines are skipped without a report.
    int LoadFromText(std::string_view text);

    virtual bool Has(uint16_t id) const;
    // Adds an entry unless the kind refuses it; an existing entry is replaced.
    virtual bool Add(uint16_t id, Entry entry);

    // The id to use in place of `id`: `id` itself when the table has no entry or the entry
    // lists no alternatives, else one of its alternatives chosen by `seed` (every caller
    // passes 0, so an entry always yields the same one).
    uint16_t Remap(uint16_t id, uint32_t seed) const;
    // The entry's hue; 0 when there is none.
    int32_t GetHue(uint16_t id) const;

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    size_t size() const { return entries_.size(); }

private:
    Kind kind_;
    DataProbe probe_;
    std::string path_;
    std::unordered_map<uint16_t, Entry> entries_;
};

// Parses one line of a ".def" file. Returns false for comments and malformed lines.
bool ParseArtTableLine(std::string_view line, uint16_t& id, ArtTable::Entry& entry);

// The ten tables, in the order they are made.
enum class ArtTableId {
    Sound,    // "sound.def"
    Gump,     // "gump.def"
    Anim1,    // "anim1.def": actions of animals
    Anim2,    // "anim2.def": actions of humans and equipment
    Anim3,    // "anim3.def": actions of monsters
    Anim4,    // "anim4.def": actions of sea creatures
    Art,      // "art.def": land 0..16383, items 16384 + graphic
    TextErr,  // "texterr.def": land graphics before their texture is looked up
    Body,     // "body.def"
    Corpse,   // "corpse.def"
    Count
};
const char* ArtTableFileName(ArtTableId id);

// Probes for the sound and art tables. By default the sound table asks the sound index
// through the data cache and the art table asks the art files for an image; tests may put
// others in their place (null restores the defaults).
void SetArtTableProbes(ArtTable::DataProbe soundHasData, ArtTable::DataProbe artHasImage);

// Makes the ten tables and loads each from the install folder, then runs the art table's
// partial-hue pass over the item tile data. Called once at start-up.
void LoadArtTables();
// Loads the ten tables from `folder` (ending in a separator) instead of the install.
void LoadArtTablesFrom(const std::string& folder);
void FreeArtTables();
// The table, or null before LoadArtTables.
ArtTable* GetArtTable(ArtTableId id);
// The use pattern of every caller: the remapped id when the table exists and has one.
uint16_t RemapId(ArtTableId table, uint16_t id);

// After the art table is loaded: an item whose partial-hue flag is set but whose
// substitute art lacks it loses the flag.
void ApplyArtPartialHuePass(const ArtTable& art);
