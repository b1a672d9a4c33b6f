/*
 * Carries text between the program's UTF-16 and the window backend's UTF-8; with no backend both
 * directions fail.
 */
#include "platform/clipboard.h"

#include "platform/events_translate.h"
#include "platform/window_backend.h"

namespace qxp {

bool SetClipboardText(std::u16string_view text) {
    WindowBackend* backend = CurrentWindowBackend();
    std::string utf8;
    if (!backend || !Utf16ToUtf8(text, utf8)) return false;
    return backend->setClipboardText(utf8);
}

bool GetClipboardText(std::u16string& text) {
    text.clear();
    WindowBackend* backend = CurrentWindowBackend();
    std::string utf8;
    if (!backend || !backend->clipboardText(utf8)) return false;
    // Empty clipboard text counts as none, so true means at least one unit was read.
    if (utf8.empty()) return false;
    return Utf8ToUtf16(utf8, text);
}

}  // namespace qxp
