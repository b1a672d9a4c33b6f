// Services of other subsystems that the controls, message boxes and the per-frame drawing
// call, while those subsystems are being built: each has the design's name and the least
// body the controls need, in one place so each can be swapped for the real service in one
// edit. Tests read the call log and set the seams.
//
// FIXME: replace each stand-in with the neighbour's own interface once it lands:
//   ResetGameCursor, IsNamePunctuation, IsInvalidNameChar, targeting          -> core
//   TextManager::SystemMessage, SendHelpRequest                               -> speech
//   BuildNameRequest + SendPacket, double click, status request, DisconnectAll -> network
//   RequestOwnPaperdoll, SetSkillGumpRequested, DrawTiledScroll, journal view -> character windows
//   CHiveHost::PostEvent                                                      -> automation
//   CUnicodeInputControlGump::Redraw                                          -> dialogs
//   the context help window                                                   -> gumps (help)
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/wide_string.h"

class CGump;
class CObj;

namespace gumpsvc {

// The application's target callback: called with the object the player picked (or null).
using TargetCallback = void (*)(CObj* picked);

struct Neighbours {
    // Targeting state of the application.
    bool targeting = false;
    int32_t targetKind = 0;
    uint8_t targetFlags = 0;
    TargetCallback targetCallback = nullptr;
    // Seams.
    std::function<bool(CObj* obj)> objIsMobile;
    std::function<uint32_t(CObj* obj)> objSerial;
    // Every stand-in call, e.g. "SystemMessage Select a player.", "NameRequest 0x1234".
    std::vector<std::string> calls;
};

Neighbours& Nb();
void ResetNeighbours();

// The application's shared generator (0 .. n - 1).
int32_t RandomInt(int32_t n);

// Cursor 0 (the game cursor) for types 1-8 and 31-38, else cursor 17 (the plain pointer).
void ResetGameCursor(int32_t type);

bool IsNamePunctuation(int32_t c);
bool IsInvalidNameChar(int32_t c);

// Fills `out` with the localized text of the number; left empty when there is none.
void GetClilocString(CWideString& out, int32_t number);

void SystemMessage(int32_t hue, int32_t font, const char* text);
void BeginTargeting();
void EndTargeting();
void SendNameRequest(uint32_t serial);
bool ObjIsMobileForPick(CObj* obj);
uint32_t ObjSerialForPick(CObj* obj);

// Menu bar actions.
void RequestOwnPaperdoll();
void OpenBackpack();
void RequestSkills();
void SendHelpRequest();
void OpenContextHelp();

void DisconnectAll();
void PostListBoxEvent(CGump* listBox);
void RedrawUnicodeInput(CGump* control);

// The paper scroll background: art N at the top, the middle pieces N+1 .. N+count repeated
// in turn downward, art N + count + 1 at the bottom.
void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t, int32_t);

// A journal text window's view for the journal scroll thumb: false when the parent is none.
struct JournalView {
    int32_t left = 0, right = 0, firstLine = 0, pixelOffset = 0;
    std::vector<std::string> lines;
};
bool GetJournalView(CGump* parent, JournalView& out);

}  // namespace gumpsvc
