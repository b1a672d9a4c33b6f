// The one list of the ports: every interface a lower floor declares so that it can reach the
// floors above it, with the client's answer to each. The program installs them at start-up and
// every test starts with them installed, so the lower floors behave in a test as in the running
// client; a test that wants to watch a call installs its own over one of them.
//
// A port left on its default does nothing (or, for a few, answers as a client without the
// floors above), so a forgotten one fails silently; MissingClientPorts names any port that is
// not the client's, and a debug build refuses to run on past start-up while one is missing.
// The table of the ports, where each is declared, implemented and installed, is at the top of
// client_ports.cpp.
#pragma once
#include <string>
#include <vector>

// Installs every port whose answer needs nothing made later in start-up. The rest are installed
// by the start-up step that makes what they answer with (the list names the step).
void InstallClientPorts();
// Puts every port of the list back on its default, the late ones too.
void UninstallClientPorts();
// The names of the ports of the list that are not installed, in the list's order; empty once
// start-up has installed all of them.
std::vector<std::string> MissingClientPorts();
// Every name of the list, in its order.
std::vector<std::string> ClientPortNames();
