// The one report of a server message that a handler refuses: the message is dropped, the
// session goes on. Every handler names itself so that the log says who refused what.
#pragma once
#include <cstdint>

// "<handler>: malformed message 0xID (N bytes); dropped" (a warning). msg is the whole
// message as framed; its length comes from the length table.
void ReportDroppedMessage(const char* handler, const uint8_t* msg);
// "<handler>: <why>; message dropped" (a warning), for handlers that can say what was wrong.
void ReportDroppedMessage(const char* handler, const char* why);
