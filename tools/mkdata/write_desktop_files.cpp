// The key names and the default desktop layout of a fresh install:
// - "keynames.txt": one line per keyboard scan code 0..88 with the name the platform gives the
//   key (empty where it has none), the names under which macros are stored;
// - "desktop.nwb": the layout a character without one of its own starts with: the player
//   serial 0 (not checked for this file), the chat window remembered closed and the object
//   help popup at the top-left corner. It opens no window, so a new player's screen stays as
//   the login left it.
#include <string>
#include <vector>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "platform/keys.h"

namespace mkdata {

std::string KeyNamesText() {
    std::string out;
    for (int32_t code = 0; code < 89; ++code) {
        if (code > 0) out += qxp::KeyNameFromLParam(static_cast<int64_t>(code) << 16);
        out += "\r\n";
    }
    return out;
}

std::vector<uint8_t> DefaultDesktopBytes() {
    std::vector<uint8_t> out;
    PutU32(out, 0);     // player serial
    out.push_back(10);  // chat geometry: none remembered, closed
    for (int32_t v : {-1, 0, 0, 0, 0, 0, 0, 0}) PutU32(out, static_cast<uint32_t>(v));
    out.push_back(9);  // object help popup position
    PutU32(out, 0);
    PutU32(out, 0);
    return out;
}

bool WriteDesktopFiles(const std::string& folder) {
    const std::string names = KeyNamesText();
    return WriteFile(folder + "/keynames.txt", std::vector<uint8_t>(names.begin(), names.end())) &&
           WriteFile(folder + "/desktop.nwb", DefaultDesktopBytes());
}

}  // namespace mkdata
