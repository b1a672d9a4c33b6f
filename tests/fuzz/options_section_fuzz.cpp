// Arbitrary bytes as the entries of the "options" section: UTF-16LE units, entries separated
// by a zero unit. The reader builds its records; each record's directive is then taken apart
// as the window does (key, slider bounds, radio choices) and radio rows are clicked at a few
// heights.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/option_items.h"
#include "dialogs/options_gump.h"

namespace {

volatile size_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::u16string> entries(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            entries.emplace_back();
        else
            entries.back().push_back(unit);
    }
    const OptionsSectionContent content = ReadOptionsSection([&entries](int32_t n) -> const char16_t* {
        return n >= 0 && size_t(n) < entries.size() ? entries[size_t(n)].c_str() : nullptr;
    });
    size_t sum = content.items.size() + content.restartMessage.size();
    for (const OptionsSectionContent::Item& item : content.items) {
        sum += OptionDirectiveKey(item.directive).size();
        int32_t lo = 0, hi = 0;
        OptionSliderBounds(item.directive, lo, hi);
        sum += size_t(uint32_t(lo ^ hi));
        if (item.kind == OptionDirectiveKind::Radio) {
            OptionItemRadio radio(item.tab, item.label, OptionDirectiveKey(item.directive), nullptr, item.directive);
            for (int32_t y : {-1000, 0, 30, 1000}) radio.HandleClick(0, y, 0);
            sum += size_t(radio.choiceCount) + radio.value.size();
        }
    }
    g_sink = sum;
    return 0;
}
