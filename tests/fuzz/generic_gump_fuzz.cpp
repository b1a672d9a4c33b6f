// Server-described dialogs from arbitrary bytes. The first byte chooses the road: even, the
// rest is a layout given straight to the dialog (with two texts); odd, the rest is the payload
// of a 0xB0 message for the decoder, whose result (when it decodes) becomes a dialog. Each
// dialog is then pressed, released, hovered and typed into at points the input chooses, and its
// reply is built: nothing may read or write outside its buffers, and the pixel block stays
// within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/unicode_font.h"
#include "gumps/generic_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_openers_client.h"
#include "app/handlers/generic_gump_handler.h"
#include "fuzz_small_font.h"
#include "net/packet_buffer.h"

namespace {

// The layout road's second text: longer than a reply carries of an entry (239 units), but only
// its first twenty characters have glyphs and the rest advance one pixel each, so a text naming
// it draws about 420 pixels wide, not a block of 2048 for every input. Wide texts still come
// with the messages of the other road, whose texts are the input's.
const std::u16string& LongText() {
    static const std::u16string text = std::u16string(20, u'x') + std::u16string(280, u'\x7f');
    return text;
}

bool Setup() {
    UnicodeSetFontData(0, qxfuzz::SmallFont().data(), qxfuzz::SmallFont().size());
    InstallClientWindowOpeners();
    MouseManager::startup();
    CGumpManager::startup();
    return true;
}

void Exercise(GenericGump* g, const uint8_t* data, size_t size) {
    if (g->width > GenericGump::kMaxSide || g->height > GenericGump::kMaxSide) std::abort();
    if (g->ElementCount() > GenericGump::kMaxElements) std::abort();
    g->Block();  // the frame that first shows it
    PacketBuffer reply;
    g->BuildReply(1, reply);
    // Up to eight presses, moves and keys at points taken from the input's last bytes, each
    // followed by a frame, which paints the whole dialog when they changed it: one larger than
    // a 1024 by 768 screen (a layout can ask for 2048 pixels square, and fill it with checkers)
    // gets two, which reach the same elements (the points lie within 510 pixels of the corner)
    // at a quarter of the drawing.
    const size_t presses = size_t(g->width) * size_t(g->height) > size_t(1024) * 768 ? 2 : 8;
    for (size_t i = 0; i < presses && i * 3 + 2 < size; ++i) {
        const uint8_t* p = data + size - 1 - i * 3;
        const int32_t px = p[0] * 2, py = p[-1] * 2;
        g->HandleMouseMove(px, py);
        g->OnLButtonDown(px, py);
        if (CGumpManager::GetFrontGump() != g) return;
        g->OnLButtonUp(px, py);
        if (CGumpManager::GetFrontGump() != g) return;  // a reply button closed it
        g->HandleKey(p[-2] < 0x80 ? p[-2] : 8);
        // A frame between one action and the next: what they changed is painted once.
        g->Block();
    }
    g->BuildReply(2, reply);
    delete g;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The dialogs remember the last mouse point and skip a move to the same point: a point left
    // by the previous input would drop this input's first move.
    ResetGenericGumpMousePoint();
    const bool message = (data[0] & 1) != 0;
    ++data;
    --size;
    if (!message) {
        const std::string layout(reinterpret_cast<const char*>(data), size);
        Exercise(new GenericGump(0, 0, layout, {u"first", LongText()}, 1, 2), data, size);
        return 0;
    }
    std::vector<uint8_t> msg{0xB0, 0, 0};
    const size_t total = 3 + (size < 65000 ? size : 65000);
    WriteHostWord(msg.data() + 1, static_cast<uint16_t>(total));
    msg.insert(msg.end(), data, data + (total - 3));
    GenericGumpMsg::Dialog d;
    if (GenericGumpMsg::DecodeDialog(msg.data(), d))
        Exercise(new GenericGump(d.x, d.y, d.layout, d.texts, d.serial, d.gumpId), data, size);
    return 0;
}
