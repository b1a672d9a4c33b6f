// The names of the sound ids: a lower-case family prefix, an underscore and a descriptive
// part. The rows the program itself refers to carry their own names; every other row is named
// by its family and its number within the family.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_manager.h"

namespace {

struct Family {
    int first;
    const char* prefix;
};

// Where each family starts, in id order.
constexpr Family kFamilies[] = {
    {0, "aaaenvir"},     {23, "aaafoley"},    {42, "actions"},     {90, "animals"},     {234, "doors"},
    {245, "dungeon"},    {263, "elementals"}, {283, "explosions"}, {287, "footstep"},   {309, "hits"},
    {331, "human"},      {350, "magic"},      {353, "monsters"},   {476, "spells"},     {479, "creatures1"},
    {486, "creatures2"}, {493, "creatures3"}, {500, "creatures4"}, {507, "creatures5"}, {514, "creatures6"},
    {521, "creatures7"}, {528, "creatures8"}, {536, "traps"},      {562, "weapons"},    {573, "misc"},
    {589, "monsters2"},  {654, "edition"},    {1218, "extras"},
};

struct NamedRow {
    int id;
    const char* name;
};

// Rows with names of their own (the sounds the client plays by number, and the ends).
constexpr NamedRow kNamedRows[] = {
    {0, "aaaenvir_d_frst01"},  {16, "aaaenvir_watr01_l"}, {20, "aaaenvir_wind01"},    {21, "aaaenvir_wind02"},
    {22, "aaaenvir_wind03"},   {23, "aaafoley_bird01"},   {40, "aaafoley_thunder01"}, {41, "aaafoley_thunder02"},
    {81, "actions_switch01"},  {85, "actions_turnpage"},  {234, "doors_open01a"},     {297, "footstep_feet10a"},
    {298, "footstep_feet10b"}, {299, "footstep_feet11a"}, {300, "footstep_feet11b"},  {309, "hits_hit01"},
    {562, "weapons_axe01"},    {1236, "extras_llama3"},
};

struct Names {
    std::vector<std::string> texts;
    std::vector<const char*> list;  // ended by a null entry
};

const Names& AllNames() {
    static const Names names = [] {
        Names n;
        n.texts.resize(SoundManager::kSoundIdCount);
        size_t family = 0;
        for (int id = 0; id < SoundManager::kSoundIdCount; ++id) {
            while (family + 1 < std::size(kFamilies) && kFamilies[family + 1].first <= id) ++family;
            char text[48];
            std::snprintf(text, sizeof text, "%s_%03d", kFamilies[family].prefix, id - kFamilies[family].first + 1);
            n.texts[static_cast<size_t>(id)] = text;
        }
        for (const NamedRow& r : kNamedRows) n.texts[static_cast<size_t>(r.id)] = r.name;
        for (const std::string& t : n.texts) n.list.push_back(t.c_str());
        n.list.push_back(nullptr);
        return n;
    }();
    return names;
}

// The hash index: 293 bucket heads, each chain the ids whose names hash there, the one
// added last first. The names are the table's own (they live as long as the program), and the
// links are one id per name: building the index at every start of the sound manager makes no
// allocation.
constexpr size_t kBuckets = 293;
constexpr int32_t kNone = -1;

struct Index {
    bool built = false;
    std::array<int32_t, kBuckets> heads{};
    std::array<int32_t, SoundManager::kSoundIdCount> next{};
};

Index gIndex;

size_t Hash(const char* name) {
    size_t h = 0;
    for (const char* c = name; *c; ++c) h = h * 31 + static_cast<unsigned char>(*c);
    return h % kBuckets;
}

}  // namespace

namespace SoundNameTable {

const char* Name(int soundId) {
    if (soundId < 0 || soundId >= SoundManager::kSoundIdCount) return nullptr;
    return AllNames().texts[static_cast<size_t>(soundId)].c_str();
}

const char* const* List() { return AllNames().list.data(); }

void BuildIndex() {
    FreeIndex();
    const char* const* list = List();
    for (int32_t id = 0; list[id]; ++id) {
        int32_t& head = gIndex.heads[Hash(list[id])];
        gIndex.next[static_cast<size_t>(id)] = head;
        head = id;
    }
    gIndex.built = true;
}

void FreeIndex() {
    gIndex.heads.fill(kNone);
    gIndex.built = false;
}

bool IndexBuilt() { return gIndex.built; }

int Find(const char* name) {
    if (!gIndex.built || !name) return -1;
    const char* const* list = List();
    for (int32_t id = gIndex.heads[Hash(name)]; id != kNone; id = gIndex.next[static_cast<size_t>(id)])
        if (std::strcmp(list[id], name) == 0) return id;
    return -1;
}

}  // namespace SoundNameTable
