// The remap ".def" files and "bodyconv.def": small text files with a few substitutes each,
// a comment line and a blank line, as an install carries them.
#include <filesystem>
#include <string>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {
namespace {

struct DefFile {
    const char* name;
    const char* text;
};

// Each line: id {alternatives} hue.
constexpr DefFile kDefFiles[] = {
    {"sound.def",
     "# sound substitutes: id {alternatives} hue\n"
     "\n"
     "1200 {1201} 0\n"
     "1202 {1201, 1203} 0\n"},
    {"gump.def",
     "# gump art substitutes\n"
     "60000 {50000} 0\n"},
    {"anim1.def",
     "# animal actions\n"
     "9 {2} 0\n"},
    {"anim2.def",
     "# human and equipment actions\n"
     "30 {4} 0\n"},
    {"anim3.def",
     "# monster actions\n"
     "20 {4} 0\n"},
    {"anim4.def",
     "# sea creature actions\n"
     "8 {2} 0\n"},
    // Every graphic the world places has art of its own, so nothing needs a substitute.
    {"art.def", "# art substitutes: land ids, items as 16384 + graphic\n"},
    {"texterr.def",
     "# land graphics drawn with another texture\n"
     "8 {4} 0\n"},
    {"body.def",
     "# body substitutes: id {alternatives} hue\n"
     "\n"
     "1000 {400} 0\n"
     "1001 {401} 1109\n"
     "1002 {9, 10, 12} 0\n"},
    {"corpse.def",
     "# corpse substitutes\n"
     "1000 {400} 0\n"},
};

constexpr const char* kBodyConv =
    "# body conversion: body, index in the second animation files, index in the third\n"
    "\n"
    "300\t12\t-1\n"
    "301\t-1\t5\n"
    "302\t13\t6\n";

}  // namespace

bool WriteRemapDefs(const std::string& folder) {
    const std::filesystem::path dir(folder);
    for (const DefFile& f : kDefFiles) {
        const std::string text = f.text;
        if (!WriteFile((dir / f.name).string(), std::vector<uint8_t>(text.begin(), text.end()))) return false;
    }
    return true;
}

bool WriteBodyConv(const std::string& folder) {
    const std::string text = kBodyConv;
    return WriteFile((std::filesystem::path(folder) / "bodyconv.def").string(),
                     std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace mkdata
