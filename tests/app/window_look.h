// What a window must show on the presented frame however its look is still being tuned, for the
// live tests that check a window by these rules instead of a golden image: the window lies
// wholly on the screen; its lines hold the words it must show, free of the text faults
// (text_layout_check.h); and no world is drawn over it: where the window's own pixels are
// opaque and no window lies in front, the frame shows those pixels.
#pragma once
#include <string>
#include <vector>

#include "graphics/screen_rect.h"
#include "graphics/text_record.h"
#include "text_layout_check.h"

class CGump;

namespace qxtest {

struct WindowLook {
    bool onScreen = false;              // the whole window inside the frame
    std::vector<std::u16string> lines;  // the lines it shows
    std::vector<std::string> faults;    // the text faults, described
    size_t ownPixels = 0;               // opaque pixels of its own, not under a window in front
    size_t overdrawn = 0;               // of them, those the frame shows otherwise
    ScreenRect overdrawnAt{};           // the screen rectangle that holds them
};

// Records the text drawing while it lives (ShownTexts reads the record): made before the
// window draws.
class TextRecording {
public:
    TextRecording() { textrec::Start(); }
    ~TextRecording() { textrec::Stop(); }
    TextRecording(const TextRecording&) = delete;
    TextRecording& operator=(const TextRecording&) = delete;
};

// The window (top-level) on the frame. `inactive` as for CheckWindowTexts.
WindowLook LookAt(CGump* window, const Frame& frame, const std::vector<std::u16string>& inactive = {});
// Whether one of the lines holds `words`.
bool Shows(const WindowLook& look, const std::u16string& words);

}  // namespace qxtest
