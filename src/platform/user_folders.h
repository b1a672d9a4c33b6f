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

}  // namespace qxp
