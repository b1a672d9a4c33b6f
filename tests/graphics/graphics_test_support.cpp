/*
 * Serves art records from memory through a static lookup function and fills the hue table with
 * computed colours. The lookup has no object of its own, so it goes through one static pointer set
 * by the constructor and cleared by the destructor; only one source may live at a time.
 */
#include "graphics_test_support.h"

#include <cstring>

namespace qxtest {

MemoryArtSource* MemoryArtSource::current_ = nullptr;

MemoryArtSource::MemoryArtSource() {
    current_ = this;
    SetDataItemSource(&Fetch);
}

MemoryArtSource::~MemoryArtSource() {
    SetDataItemSource(nullptr);
    current_ = nullptr;
}

void MemoryArtSource::Put(int32_t indexFile, int32_t item, std::vector<uint8_t> bytes, int32_t extra) {
    records_[{indexFile, item}] = Record{std::move(bytes), extra};
    ForgetValidatedArt();
}

DataItem MemoryArtSource::Fetch(int32_t indexFile, int32_t, int32_t item) {
    if (!current_) return {};
    ++current_->fetches;
    auto it = current_->records_.find({indexFile, item});
    if (it == current_->records_.end()) return {};
    return DataItem{it->second.bytes.data(), static_cast<int32_t>(it->second.bytes.size()), it->second.extra};
}

TestHues::TestHues() {
    std::vector<uint8_t> bytes;
    for (int32_t e = 0; e < HueManager::kHueCount; ++e) {
        if (e % 8 == 0) bytes.insert(bytes.end(), 4, 0);
        for (int i = 0; i < 32; ++i) {
            uint16_t c = Colour(e, i);
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        // Start colour, end colour and the 20-byte name follow the 32 ramp colours, making 88
        // bytes an entry.
        bytes.insert(bytes.end(), 4 + 20, 1);
    }
    HueManager::LoadFromBytes(bytes.data(), bytes.size());
}

TestHues::~TestHues() { HueManager::Clear(); }

}  // namespace qxtest
