/*
 * Writes a warning for a refused message; neither overload stops the handler, which must return by
 * itself after the call.
 */
#include "net/dropped_message.h"

#include "core/qx_report.h"
#include "net/message_length_table.h"

void ReportDroppedMessage(const char* handler, const uint8_t* msg) {
    QXReport::warning("%s: malformed message 0x%02X (%u bytes); dropped\n", handler, msg[0], GetPacketLength(msg));
}

void ReportDroppedMessage(const char* handler, const char* why) {
    QXReport::warning("%s: %s; message dropped\n", handler, why);
}
