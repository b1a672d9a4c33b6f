// Where the install (the folder of the data files) is found, before anything reads it.
//
// The places, in order: $QX_INSTALL, the settings store's InstallPath, the folder that holds
// the program, and $XDG_DATA_HOME/qx/install (~/.local/share/qx/install). The first that
// holds an install is used for the whole run. An installed program lives in a "bin" folder
// without data, so a place that is merely a folder does not count; without any install the
// player is told every place tried and how to make one, instead of meeting the first missing
// data file.
#pragma once
#include <string>
#include <vector>

namespace InstallFolder {

// Files every install holds; a folder without them is not an install.
inline constexpr const char* kMarkerFiles[] = {"tiledata.mul", "hues.mul"};

// What a place turned out to be.
enum class Verdict { Usable, NotSet, NoFolder, NoData };

struct Place {
    std::string label;   // where the folder came from, as the player would set it
    std::string folder;  // as given (empty when the place names none)
    Verdict verdict = Verdict::NotSet;
};

struct Search {
    std::string chosen;         // the install, ending in "/"; empty when none was found
    std::vector<Place> places;  // every place looked at, in order, up to the chosen one
};

// What `folder` is: an install, no folder at all, or a folder without the marker files.
Verdict Check(const std::string& folder);

// Looks at the places in order and stops at the first install.
Search Find();

// The suggested place for a new install: $XDG_DATA_HOME/qx/install (or ~/.local/share/...);
// empty when the user has no data folder.
std::string DefaultFolder();

// The text shown when no place holds an install: every place with what was wrong with it,
// then what to do.
std::string NoInstallText(const Search& search);

}  // namespace InstallFolder
