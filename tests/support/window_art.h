// The art a window test asks for, served from memory: the install's gump pictures (as mkdata
// writes them), its item art, the hues, the 8-bit fonts and the unicode faces, plus pictures a
// test adds or replaces. One set lives at a time; everything it loaded is unloaded at the end.
#pragma once
#include <cstdint>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace qxtest {

struct WindowArtRequest {
    bool serveArt = true;         // art reads come from this set (off: the data cache as ever)
    bool installGumpArt = true;   // every gump picture the install holds
    bool installItemArt = false;  // every item and land art record the install holds
    bool hues = true;
    bool fonts = true;     // the 8-bit fonts
    int unicodeFaces = 3;  // unicode faces 0 .. n-1
};

class WindowArt {
public:
    explicit WindowArt(const WindowArtRequest& request = {});
    ~WindowArt();
    WindowArt(const WindowArt&) = delete;
    WindowArt& operator=(const WindowArt&) = delete;

    // Adds or replaces one gump picture: w x h of one colour, or a drawn picture.
    void PutGump(int32_t id, int32_t w, int32_t h, uint16_t colour = 0x4210);
    void PutGump(int32_t id, const mkdata::Picture& pic);
    void RemoveGump(int32_t id);
    // Adds or replaces the art of an item graphic (art record 0x4000 + graphic).
    void PutItem(int32_t graphic, int32_t w, int32_t h, uint16_t colour = 0x4210);
    void PutItem(int32_t graphic, const mkdata::Picture& pic);
    // Adds or replaces a raw art record (any art id, already encoded).
    void PutArtRecord(int32_t artId, std::vector<uint8_t> bytes);

    // The bytes of a unicode face as loaded, for a test that swaps a face and puts it back.
    static const std::vector<uint8_t>& UnicodeFace(int32_t face);

private:
    WindowArtRequest request_;
};

}  // namespace qxtest
