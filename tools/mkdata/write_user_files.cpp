// The player's own files that a fresh install starts with, in the install folder where the
// client finds them before any character has its own copies:
// - "chardata.mul": ten little-endian u16 hues, the speech hues of character slots 0-4 and
//   then their emote hues (the client's defaults, 690 and 549);
// - "ignore.lst" and "qxbscene.lst": the ignore list (34-byte entries) and the obscene-word
//   list (shifted UTF-16 lines), both empty.
// And "verinfo", the text file in which the patcher records the patch level of the install.
#include <string>
#include <vector>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

std::vector<uint8_t> CharDataBytes(uint16_t speechHue, uint16_t emoteHue) {
    std::vector<uint8_t> out;
    for (int slot = 0; slot < 5; ++slot) PutU16(out, speechHue);
    for (int slot = 0; slot < 5; ++slot) PutU16(out, emoteHue);
    return out;
}

bool WriteUserFiles(const std::string& folder) {
    return WriteFile(folder + "/chardata.mul", CharDataBytes(kDefaultSpeechHue, kDefaultEmoteHue)) &&
           WriteFile(folder + "/ignore.lst", {}) && WriteFile(folder + "/qxbscene.lst", {});
}

bool WriteVersionInfo(const std::string& folder) {
    std::string text = "Win32_QXEF " + std::to_string(kInstallPatchLevel) + "\r\n";
    return WriteFile(folder + "/verinfo", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace mkdata
