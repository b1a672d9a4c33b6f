// Arbitrary bytes through the readers of the tips (0xA6), course map (0x90) and map plot (0x56)
// messages, the tip text splitter, the radar colour file and the world overview runs. The first
// byte picks the reader; the rest is its input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gumps/course_gump.h"
#include "gumps/radar_gump.h"
#include "gumps/tips_gump.h"
#include "app/handlers/map_tips_handlers.h"
#include "net/message_length_table.h"

namespace {

// A message of the id with the payload cut or padded to the id's fixed length, or carried whole
// with its length (host order) in bytes 1-2 for a variable id.
std::vector<uint8_t> Message(uint8_t id, const uint8_t* data, size_t size) {
    std::vector<uint8_t> m;
    m.push_back(id);
    if (IsVariableLengthId(id)) {
        const size_t n = std::min<size_t>(size, 0xfff0);
        const uint16_t total = uint16_t(3 + n);
        m.resize(3);
        std::memcpy(&m[1], &total, 2);
        m.insert(m.end(), data, data + n);
    } else {
        const size_t len = GetMessageLength(id);
        m.resize(std::max<size_t>(len, 1), 0);
        std::memcpy(m.data() + 1, data, std::min(size, m.size() - 1));
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 5;
    ++data;
    --size;
    switch (pick) {
    case 0: {
        const std::vector<uint8_t> m = Message(0xA6, data, size);
        MapTipsMsg::Tips t;
        if (MapTipsMsg::DecodeTips(m.data(), t)) {
            static char lines[CTipsGump::kMaxLines][CTipsGump::kLineBytes];
            SplitTipText(t.text.data(), t.text.size(), 214, lines, CTipsGump::kMaxLines);
        }
        break;
    }
    case 1: {
        const std::vector<uint8_t> m = Message(0x90, data, size);
        MapTipsMsg::CourseMap c;
        (void)MapTipsMsg::DecodeCourseMap(m.data(), c);  // the reads matter, not the verdicts
        break;
    }
    case 2: {
        const std::vector<uint8_t> m = Message(0x56, data, size);
        MapTipsMsg::MapPins p;
        (void)MapTipsMsg::DecodeMapPins(m.data(), p);
        break;
    }
    case 3: {
        std::vector<uint16_t> table;
        CRadarGump::ColoursFromBytes(data, size, table);
        break;
    }
    case 4: {
        // Rectangle and bitmap size from the first 12 bytes, the file after them.
        if (size < 12) return 0;
        auto word = [&](size_t at) { return int32_t(data[at] | (data[at + 1] << 8)); };
        std::vector<uint8_t> levels;
        (void)DecodeOverviewDensity(data + 12, size - 12, word(0), word(2), word(4), word(6), word(8) % 257,
                                    word(10) % 257, levels);
        break;
    }
    }
    return 0;
}
