// The system clipboard's text, as UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace qxp {

// Replaces the clipboard's text. False when no video backend runs, the text is not valid
// UTF-16 (an unpaired surrogate) or the system refused it.
bool SetClipboardText(std::u16string_view text);

// The clipboard's text; false (and an empty text) when there is none or it is not valid.
bool GetClipboardText(std::u16string& text);

}  // namespace qxp
