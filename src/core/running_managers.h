// A record of which module singletons are started. Each manager marks itself in its
// startup and clears the mark in its shutdown, so a test can check that nothing it
// started was left running, and the program can tell what is up during shutdown.
#pragma once
#include <string>
#include <vector>

namespace RunningManagers {

void Mark(const char* name);    // called at the end of a successful startup
void Unmark(const char* name);  // called by shutdown
bool IsRunning(const char* name);
std::vector<std::string> List();  // names of the managers currently started

}  // namespace RunningManagers
