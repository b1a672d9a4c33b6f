// The house piece lists: one text file per category, one line per tool bar page (walls and
// misc also carry the group a page belongs to). A catalogue keeps the valid lines of its
// file in file order.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

enum class HouseCategory : int32_t { Walls = 1, Floors = 2, Doors = 3, Stairs = 4, Misc = 5, Teleporters = 6 };

// One line of a piece list. Every column is a 32-bit integer; the kinds differ in how many
// columns a line must give and what they mean.
class HouseCatalogueRecord {
public:
    static constexpr int32_t kMaxColumns = 17;
    explicit HouseCatalogueRecord(HouseCategory category);
    virtual ~HouseCatalogueRecord() = default;
    // Fills the columns from one line; false unless every column was read (extra columns are
    // ignored).
    virtual bool Parse(std::string_view line);

    HouseCategory Category() const { return category_; }
    int32_t ColumnCount() const { return columns_; }
    int32_t Column(int32_t i) const { return i >= 0 && i < kMaxColumns ? values_[static_cast<size_t>(i)] : 0; }

    // The fields by meaning (0 where the kind has no such field).
    int32_t Group() const;
    int32_t Page() const;
    bool IsGroupIcon() const;
    // Graphic i of the record: 8 for walls, doors and misc, 16 for floors and teleporters;
    // for stairs the eight pieces (the first four are the directions 1..4).
    int32_t GraphicCount() const;
    int32_t Graphic(int32_t i) const;
    int32_t Alternate(int32_t i) const;      // walls, 0..3
    int32_t StairsBlock() const;             // stairs
    int32_t StairsMultiId(int32_t i) const;  // stairs, 0..3

private:
    HouseCategory category_;
    int32_t columns_;
    std::array<int32_t, kMaxColumns> values_{};
};

class HouseComponentCatalogue {
public:
    // Reads the file through the file manager; a missing file gives an empty catalogue.
    HouseComponentCatalogue(const char* fileName, HouseCategory category);
    // The same from the file's text (tests, fuzzing).
    HouseComponentCatalogue(std::string_view text, HouseCategory category, int);

    HouseCategory Category() const { return category_; }
    const std::vector<std::unique_ptr<HouseCatalogueRecord>>& Records() const { return records_; }
    size_t Size() const { return records_.size(); }
    // The first record whose page is `page` (and, for walls and misc, whose group is
    // `group`), or null.
    const HouseCatalogueRecord* FindPage(int32_t page, int32_t group = -1) const;

private:
    void Read(std::string_view text);
    HouseCategory category_;
    std::vector<std::unique_ptr<HouseCatalogueRecord>> records_;
};

// The file name of a category.
const char* HouseCatalogueFile(HouseCategory category);
