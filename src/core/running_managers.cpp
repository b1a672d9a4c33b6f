/*
 * Keeps the started names in one list, in the order they were marked. Mark asks IsRunning first,
 * so a name is held once and a single Unmark clears it however often it was marked.
 */
#include "core/running_managers.h"

#include <algorithm>
#include <cstring>

namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

namespace RunningManagers {

void Mark(const char* name) {
    if (!name || IsRunning(name)) return;
    Names().emplace_back(name);
}

void Unmark(const char* name) {
    if (!name) return;
    auto& v = Names();
    v.erase(std::remove(v.begin(), v.end(), std::string(name)), v.end());
}

bool IsRunning(const char* name) {
    if (!name) return false;
    const auto& v = Names();
    return std::find(v.begin(), v.end(), std::string(name)) != v.end();
}

std::vector<std::string> List() { return Names(); }

}  // namespace RunningManagers
