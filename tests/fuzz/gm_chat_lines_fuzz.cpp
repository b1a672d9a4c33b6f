// Arbitrary bytes from the messenger service through the GM chat socket's line splitter and the
// line dispatcher, with the gump layer running and a GM chat window open for part of each
// input: the splitter cuts the bytes into lines at zero units, in the reads the input's first
// byte chooses, and every line acts as the service's lines do; an open window is then drawn,
// as the frame after a network pass draws it. Windows are closed, the journal the lines wrote
// to is emptied and the module's state reset between inputs, so state from one input never
// reaches the next (and no input leaves allocations behind, which would cost a leak scan of the
// heap). The socket is made once: making one looks up the host's own address, a name look-up
// that cost more than the lines; between inputs its unread bytes and queued lines are
// forgotten instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "gumps/text_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_openers_client.h"

namespace {

CGMSSock* g_socket = nullptr;

void StartOnce() {
    // Fonts without glyphs: the windows measure and draw, nothing is read from an install.
    static const std::vector<uint8_t> noGlyphs(65536 * 4, 0);
    for (int32_t font = 0; font < 3; ++font) UnicodeSetFontData(font, noGlyphs.data(), noGlyphs.size());
    InstallClientWindowOpeners();
    MouseManager::startup();
    CGumpManager::startup();
    g_socket = new CGMSSock;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    SetGMChatSocket(g_socket);
    CGMSSock* sock = g_socket;
    // Half of the inputs talk to an open GM chat window.
    if (data[0] & 0x80) new CGMChatGump(0, 0, 300, 200, 17, u"Ann");
    const size_t chunk = size_t(data[0] & 0x7F) + 1;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        if (sock->InjectReceived(data + at, n) < n) break;
        sock->ProcessInput();
    }
    // A frame follows the network pass: an open window paints what the lines put in its panes
    // (a pane paints when it is drawn, not at every line).
    if (CGMChatGump* chat = CGMChatGump::Instance()) chat->Draw(ScreenRect{0, 0, 640, 480});
    CGumpManager::CloseAllGumps();
    // The module's reset deletes its socket: it is taken out first and emptied by hand.
    SetGMChatSocket(nullptr);
    ResetGMChatModule();
    sock->ClearInput();
    sock->ClearOutput();
    TextManager::shutdown();
    return 0;
}
