// Arbitrary bytes as each of the house piece lists and as the support table: the first byte
// picks the kind, the rest is the file's text. Every record kept is queried, and a grid is
// filled from pieces the text names and evaluated, so a hostile file can only ever give fewer
// records or illegal pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/file_manager.h"
#include "fuzz_scratch_install.h"
#include "world/house_catalogue.h"
#include "world/house_design_grid.h"

namespace {

volatile int64_t g_sink;

}  // namespace

// The grid looks for the install's support table each time one is made: an empty install
// folder of its own, so each look lists an empty folder rather than whatever folder the
// harness was started in (thousands of corpus files, say).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::ScratchInstall::Make("qx-house-fuzz");
    FileManager::startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int32_t kind = data[0] % 7;
    int64_t sum = 0;
    if (kind < 6) {
        HouseComponentCatalogue catalogue(text, static_cast<HouseCategory>(kind + 1), 0);
        for (const auto& r : catalogue.Records()) {
            // Each value alone: a hostile file can set any of them to the extremes of int.
            sum += int64_t{r->Group()} + r->Page() + r->IsGroupIcon() + r->StairsBlock();
            for (int32_t i = -1; i <= r->GraphicCount(); ++i) sum += r->Graphic(i);
            for (int32_t i = -1; i <= 4; ++i) sum += int64_t{r->Alternate(i)} + r->StairsMultiId(i);
        }
        if (const HouseCatalogueRecord* first = catalogue.FindPage(0, 0)) sum += first->Column(0);
    } else {
        // The grid loads the table from the install as it is made (there is none here, so the
        // table is left empty): the input's text goes in after it.
        CHouseDesignGrid grid(0, 0, 0, 0, 9, 0, 9, 3);
        CHouseSupportTable& table = CHouseSupportTable::Instance();
        table.LoadFromText(text);
        for (size_t i = 1; i + 3 <= size; i += 3) {
            const uint16_t graphic = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
            grid.SetCell(data[i + 2] % 12 - 1, data[i + 2] / 12 % 12 - 1, 7 + 20 * (data[i + 2] % 3), graphic);
            sum += table.Joins(graphic, static_cast<uint16_t>(graphic + 1), data[i + 2] % 3 - 1, 0);
        }
        grid.Evaluate();
        sum += grid.IsLegal({1, 0, 2, 2, 27});
        sum += static_cast<int64_t>(table.Size());
        table.Clear();
    }
    g_sink = sum;
    return 0;
}
