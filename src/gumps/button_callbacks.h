// The small operations many windows install as button callbacks: closing the window, the
// buttons of the player's paperdoll and the quit prompt. Each runs on the button's parent.
#pragma once

class CGump;

namespace ButtonCallbacks {
// Deletes the window it runs on; nothing when there is none.
void CloseAndDeleteGump(CGump* gump);
// The journal window (gump id 7).
void OpenJournal(CGump* gump);
// The skill list request (0x34 type 5); the skill window opens when it arrives.
void RequestSkills(CGump* gump);
// The chat system.
void OpenChat(CGump* gump);
// The options window (gump id 5000).
void OpenOptions(CGump* gump);
// The help request (0x9B).
void SendHelpRequest(CGump* gump);
// The quit prompt: a yes/no box whose yes ends every connection.
void QuitPrompt(CGump* gump);
// CGump::Minimize as a callback.
void Minimize(CGump* gump);
}  // namespace ButtonCallbacks

// The text of the quit prompt (nine blanks after "Quit").
inline constexpr const char* kQuitPromptText = "Quit         Tessaly?";
