// The per-user folders the client writes its own files to, away from the install and from
// whatever folder it was started in.
#pragma once
#include <string>

namespace qxp {

// The folder for the client's state (its report files): $XDG_STATE_HOME/qx, else
// ~/.local/state/qx. Made when missing; the "qx" folder itself only its owner may enter.
// Empty when there is no such folder and none can be made (no home, a file in the way, or a
// "qx" folder that is not a private folder of this user's).
std::string UserStateFolder();

// The folder for the client's per-user data: $XDG_DATA_HOME/qx, else ~/.local/share/qx, with
// no "/" at the end. Nothing is made. Empty when neither names an absolute folder.
std::string UserDataFolder();

// The folder of the program's own helpers (the automation library, the translation program)
// in an installed tree: "../lib/qx/" beside the folder that holds the running program, ending
// in "/". Empty when the program's folder is unknown.
std::string ProgramLibraryFolder();

}  // namespace qxp
