#include "world/house_catalogue.h"

#include "world/house_text_lines.h"
#include "world/world_files.h"

namespace {

int32_t ColumnsOf(HouseCategory c) {
    switch (c) {
    case HouseCategory::Walls: return 15;
    case HouseCategory::Floors: return 17;
    case HouseCategory::Doors: return 9;
    case HouseCategory::Stairs: return 14;
    case HouseCategory::Misc: return 11;
    case HouseCategory::Teleporters: return 17;
    }
    return 0;
}

bool HasGroup(HouseCategory c) { return c == HouseCategory::Walls || c == HouseCategory::Misc; }

}  // namespace

const char* HouseCatalogueFile(HouseCategory category) {
    switch (category) {
    case HouseCategory::Walls: return "walls.txt";
    case HouseCategory::Floors: return "floors.txt";
    case HouseCategory::Doors: return "doors.txt";
    case HouseCategory::Stairs: return "stairs.txt";
    case HouseCategory::Misc: return "misc.txt";
    case HouseCategory::Teleporters: return "teleprts.txt";
    }
    return "";
}

HouseCatalogueRecord::HouseCatalogueRecord(HouseCategory category)
    : category_(category), columns_(ColumnsOf(category)) {}

bool HouseCatalogueRecord::Parse(std::string_view line) {
    for (int32_t i = 0; i < columns_; ++i)
        if (!HouseText::ReadInt(line, values_[static_cast<size_t>(i)])) return false;
    return true;
}

int32_t HouseCatalogueRecord::Group() const { return HasGroup(category_) ? values_[0] : 0; }
int32_t HouseCatalogueRecord::Page() const { return HasGroup(category_) ? values_[1] : values_[0]; }
bool HouseCatalogueRecord::IsGroupIcon() const { return HasGroup(category_) && values_[2] != 0; }

int32_t HouseCatalogueRecord::GraphicCount() const {
    switch (category_) {
    case HouseCategory::Floors:
    case HouseCategory::Teleporters: return 16;
    default: return 8;
    }
}

int32_t HouseCatalogueRecord::Graphic(int32_t i) const {
    if (i < 0 || i >= GraphicCount()) return 0;
    switch (category_) {
    case HouseCategory::Walls:
    case HouseCategory::Misc: return values_[static_cast<size_t>(3 + i)];
    case HouseCategory::Stairs: return values_[static_cast<size_t>(2 + i)];
    default: return values_[static_cast<size_t>(1 + i)];
    }
}

int32_t HouseCatalogueRecord::Alternate(int32_t i) const {
    return category_ == HouseCategory::Walls && i >= 0 && i < 4 ? values_[static_cast<size_t>(11 + i)] : 0;
}

int32_t HouseCatalogueRecord::StairsBlock() const { return category_ == HouseCategory::Stairs ? values_[1] : 0; }

int32_t HouseCatalogueRecord::StairsMultiId(int32_t i) const {
    return category_ == HouseCategory::Stairs && i >= 0 && i < 4 ? values_[static_cast<size_t>(10 + i)] : 0;
}

HouseComponentCatalogue::HouseComponentCatalogue(const char* fileName, HouseCategory category) : category_(category) {
    std::optional<std::vector<uint8_t>> bytes = ReadWorldFile(fileName);
    if (!bytes) return;
    Read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

HouseComponentCatalogue::HouseComponentCatalogue(std::string_view text, HouseCategory category, int)
    : category_(category) {
    Read(text);
}

void HouseComponentCatalogue::Read(std::string_view text) {
    HouseText::ForEachDataLine(text, [this](std::string_view line) {
        auto record = std::make_unique<HouseCatalogueRecord>(category_);
        if (record->Parse(line)) records_.push_back(std::move(record));
    });
}

const HouseCatalogueRecord* HouseComponentCatalogue::FindPage(int32_t page, int32_t group) const {
    for (const auto& r : records_) {
        if (r->Page() != page) continue;
        if (HasGroup(category_) && r->Group() != group) continue;
        return r.get();
    }
    return nullptr;
}
