#include "platform/message_box.h"
#include "platform/display_loss.h"
#include "platform/window_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qxp {

namespace {

bool VideoIsNull() {
    const char* video = std::getenv("QX_VIDEO");
    return video && std::strcmp(video, "null") == 0;
}

Uint32 SdlFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
    case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::None: break;
    }
    return 0;
}

// Shows the box through SDL; false when there is no display to show it on.
bool ShowWithSdl(const char* text, const char* caption, MessageBoxIcon icon) {
    if (VideoIsNull() || !DisplayUsableForBoxes()) return false;
    // Start the video subsystem for the box alone when nobody has; SDL counts the starts,
    // so stopping it afterwards leaves a running window layer untouched. A display that goes
    // away while the box waits abandons the box; the text then goes to the error stream.
    bool shown = false;
    GuardDisplayCall([&] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        shown = SDL_ShowSimpleMessageBox(SdlFlags(icon), caption, text, nullptr) == 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
    return shown && !DisplayLost();
}

}  // namespace

MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (ShowWithSdl(text, caption, icon)) return MessageBoxResult::Ok;
    const size_t len = std::strlen(text);
    const bool endsWithNewline = len > 0 && text[len - 1] == '\n';
    const size_t captionLen = std::strlen(caption);
    const bool needsSpace = captionLen > 0 && caption[captionLen - 1] != ' ';
    if (std::fprintf(stderr, "%s%s%s%s", caption, needsSpace ? " " : "", text, endsWithNewline ? "" : "\n") < 0)
        return MessageBoxResult::Failed;
    std::fflush(stderr);
    return MessageBoxResult::Ok;
}

}  // namespace qxp
