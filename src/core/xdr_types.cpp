/*
 * Reads text arguments into memory the holder owns, and refuses bad values with a debug report and
 * the buffer's short mark.
 */
#include "core/xdr_types.h"

#include <string>

#include "platform/debug_output.h"

void XDRRefuseKind(CXDRBuffer* buffer, int32_t kind, const char* what) {
    std::string report = "automation: refused an argument of kind " + std::to_string(kind) + " for " + what + "\n";
    qxp::DebugOutput(report.c_str());
    buffer->MarkShort();
}

XDRText::~XDRText() { delete[] text; }

void XDRText::Set(CXDRBuffer* buffer, int32_t) {
    delete[] text;
    text = nullptr;
    length = 0;
    int32_t n = 0;
    buffer->PopInt(&n);
    // A short mark left by an earlier read also stops here, with the text null.
    if (buffer->Short()) return;
    // Checking the length before allocating means a bad length word costs no memory and the
    // Extract below gets all its bytes.
    if (n < 0 || static_cast<uint32_t>(n) > kHiveMaxTextLength || n > buffer->GetLength()) {
        const std::string report = "automation: refused a text of length " + std::to_string(n) + "\n";
        qxp::DebugOutput(report.c_str());
        buffer->MarkShort();
        return;
    }
    length = static_cast<uint32_t>(n);
    text = new char[length + 1];
    buffer->Extract(text, length);
    text[length] = 0;
    const uint32_t pad = (4 - length % 4) % 4;
    if (pad) buffer->Extract(nullptr, pad);
}
