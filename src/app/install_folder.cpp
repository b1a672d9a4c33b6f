/*
 * Finds the folder of the data files by testing candidate places in order, and words the message
 * for when none fits. Find stores a Verdict with each place it tests, and NoInstallText prints
 * those stored results without testing again, so the Search given to it should come from Find.
 * Tested folders keep the spelling they came in; the chosen one is normalized and ends in a slash.
 */
#include "app/install_folder.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/user_folders.h"

namespace InstallFolder {

namespace {

// An empty name stays empty, since adding the slash would turn it into "/", the root folder.
std::string WithSlash(std::string folder) {
    folder = qxp::NormalizeSeparators(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Usable: return "an install";
    case Verdict::NotSet: return "not set";
    case Verdict::NoFolder: return "no such folder";
    // The file names repeat kMarkerFiles, so a change there has to be made here too.
    case Verdict::NoData: return "holds no install (no tiledata.mul or hues.mul)";
    }
    return "";
}

}  // namespace

Verdict Check(const std::string& folder) {
    if (folder.empty()) return Verdict::NotSet;
    const std::string path = WithSlash(folder);
    if (!qxp::FolderExists(path)) return Verdict::NoFolder;
    // Every marker has to be present; a single missing one gives NoData.
    for (const char* marker : kMarkerFiles)
        if (!qxp::FileExists(path + marker)) return Verdict::NoData;
    return Verdict::Usable;
}

std::string DefaultFolder() {
    const std::string data = qxp::UserDataFolder();
    return data.empty() ? std::string() : data + "/install";
}

Search Find() {
    std::vector<Place> places;
    const char* env = std::getenv("QX_INSTALL");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // The empty text used instead makes Check answer NotSet.
    places.push_back({"$QX_INSTALL", env ? env : ""});
    places.push_back({"InstallPath in " + qxp::SettingsStore::FilePath(),
                      qxp::SettingsStore::Get(qxp::SettingsStore::kInstallPath).value_or("")});
    places.push_back({"the program's folder", qxp::ExecutableFolder()});
    places.push_back({"the user's data folder", DefaultFolder()});

    Search search;
    for (Place& place : places) {
        place.verdict = Check(place.folder);
        search.places.push_back(place);
        if (place.verdict == Verdict::Usable) {
            search.chosen = WithSlash(place.folder);
            break;
        }
    }
    return search;
}

std::string NoInstallText(const Search& search) {
    std::string text = "QX found no install (the folder of its data files). It looked at:\n";
    for (const Place& place : search.places) {
        text += "  " + place.label + ": ";
        if (!place.folder.empty()) text += place.folder + ": ";
        text += VerdictText(place.verdict);
        text += "\n";
    }
    const std::string suggested = DefaultFolder();
    text += "\nMake an install with \"qx-mkdata ";
    text += suggested.empty() ? std::string("<folder>") : suggested;
    text += "\"";
    if (suggested.empty()) text += " and set QX_INSTALL to that folder";
    text += ", or set QX_INSTALL to the folder of an install.";
    return text;
}

}  // namespace InstallFolder
