// The client's answers to what the server asked the player to pick: the target answer (a
// picked object or land tile, or nothing), the text prompt's reply, and the name request that
// completes an input control's player pick.
#pragma once
#include <cstdint>

class CDrawItem;

// The one pending server text prompt. The chat input line reads it and answers it.
struct TextPromptState {
    bool pending = false;
    bool unicode = false;  // came in as 0xC2: the answer goes out as 0xC2
    uint32_t serial = 0;
    uint32_t promptId = 0;
};
TextPromptState& TextPrompt();
// A prompt from the server (0x9A, 0xC2) is pending from now on.
void BeginTextPrompt(uint32_t serial, uint32_t promptId, bool unicode);
// Answers the pending prompt (flag 1: the text; 0: cancelled, Escape) in the form it came
// in, and clears it. Nothing happens without a pending prompt.
void SendTextPromptReply(int32_t flag, const char16_t* text);

// Answers the pending target request with a picked world object or land tile; 0 and nothing
// sent when `picked` is null (the request stays).
int32_t SendTargetResponse(CDrawItem* picked);
// SendTargetResponse as the target callback a server request installs.
void SendTargetResponseCallback(CDrawItem* picked);
// Answers the pending target request with nothing (Escape, or the server's own cancel).
void SendTargetCancel();
// Asks the server for a mobile's name; the reply (0x98) completes an input control's pick.
void SendNameRequest(uint32_t serial);
