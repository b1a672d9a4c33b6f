// The general information message 0xBF applied: each sub-command's record (decoded whole by
// GeneralInfo::Decode) changes the world and the windows. A malformed sub-command is dropped
// with a report; an unknown one is ignored silently, since servers send many the client has no
// use for.
#pragma once
#include <cstdint>

#include "net/general_info_messages.h"

// `HandleGeneralInfo`: the 0xBF handler.
void HandleGeneralInfo(const uint8_t* msg);
// `HandlePartyInfo`: its sub-command 6.
void HandlePartyInfo(const GeneralInfo::Record& record);
