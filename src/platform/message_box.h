// Message boxes for start-up failures and fatal reports, shown before (or without) the
// gump layer. With a display (SDL video starts and QX_VIDEO is not "null") a simple box with
// an OK button is shown; otherwise the caption and text go to standard error.
#pragma once

namespace qxp {

enum class MessageBoxIcon { None, Information, Warning, Error };

enum class MessageBoxResult : int {
    Failed = 0,  // nothing could show the text
    Ok = 1,      // the box was closed with OK (or the text went to standard error)
};

// Shows `text` with `caption` as title; blocks until the user closes the box. Null text or
// caption count as empty. The texts are shown as they are, never used as a format.
MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon = MessageBoxIcon::None);

}  // namespace qxp
