// Services of other subsystems that the controls, message boxes and the per-frame drawing
// call, while those subsystems are being built: each has the design's name and the least
// body the controls need, in one place so each can be swapped for the real service in one
// edit. Tests read the call log and set the seams.
//
// The menu bar's requests are the real messages.
// FIXME: replace each stand-in with the neighbour's own interface once it lands:
//   DisconnectAll                                                             -> login (LoginScreens)
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/wide_string.h"

class CGump;
class CObj;

namespace gumpsvc {

struct Neighbours {
    // Every stand-in call, e.g. "DisconnectAll", "NameRequest 0x1234".
    std::vector<std::string> calls;
};

Neighbours& Nb();
void ResetNeighbours();

// The application's shared generator (0 .. n - 1).
int32_t RandomInt(int32_t n);



// Fills `out` with the localized text of the number; left empty when there is none.
void GetClilocString(CWideString& out, int32_t number);


// Menu bar actions: the player's own paperdoll (0x06 with the top bit of the serial set), the
// use request for the player's backpack, and the skill list (0x34 type 5, and the skill window
// opens when it arrives). (The help request is SendHelpRequest, net/speech_senders.h.)
void RequestOwnPaperdoll();
void OpenBackpack();
void RequestSkills();

void DisconnectAll();

// The paper scroll background of several windows: art N at (0, topY), the middle pieces
// N+1 .. N+count in turn below it (centred under the top when narrower, the last one clipped at
// the bottom piece), and art N + count + 1 as the bottom piece, `bottomMargin` above the end.
void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t topY, int32_t bottomMargin);

// A journal window's view for its scroll thumb: the journal's pixels above the view and its
// total height, both measured at the window's wrap width; false when the parent is no journal
// window (journal_gump.cpp).
struct JournalView {
    int64_t above = 0, total = 0;
};
bool GetJournalView(CGump* parent, JournalView& out);

}  // namespace gumpsvc
