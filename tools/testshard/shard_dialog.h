// The test shard's server-described dialog: a layout that uses every command of the layout
// language, sent on the speech word "dialog"; the close request for its gump id on
// "closedialogs"; and the log note of the client's answer (0xB1).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

namespace dialog {
inline constexpr uint32_t kGumpId = 0x0DEA1;
inline constexpr uint32_t kFirstSerial = 0x0D1A0001;
inline constexpr uint32_t kCloseButton = 42;
// Where the client shows the dialog, and the layout's own points (dialog coordinates).
inline constexpr int32_t kX = 60, kY = 40;
inline constexpr int32_t kWidth = 320, kHeight = 260;
struct Point {
    int32_t x, y;
};
inline constexpr Point kRadioNorth{24, 54}, kRadioSouth{24, 74}, kRadioEast{124, 54}, kRadioWest{124, 74};
inline constexpr Point kCheckBox{224, 54};
inline constexpr Point kEntry{60, 110};
inline constexpr Point kReplyButton{250, 234};
inline constexpr Point kPageButton{300, 110};
inline constexpr uint32_t kReplyButtonId = 5;
inline constexpr uint32_t kEntryId = 7;
}  // namespace dialog

// The dialog message (0xB0) with that serial.
std::vector<uint8_t> DialogMessage(uint32_t serial);
// The close request (0xBF 4) for the dialog's gump id, answered with kCloseButton.
std::vector<uint8_t> CloseDialogsMessage();
// "dialog reply serial 0x.. gump 0x.. button N switches [..] entries [id:'text',..]", or
// "dialog reply malformed".
std::string DialogReplyNote(const std::vector<uint8_t>& msg);

}  // namespace testshard
