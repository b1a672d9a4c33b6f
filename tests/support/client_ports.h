// The client's answers to what the renderer, the world and the sound ask of the floors above
// them (the windows, the wire, the feature switches, the automation host's handles), as the
// program installs them at start-up. Every suite starts each test with them installed, so the
// lower floors behave as in the running client; a test that wants to watch a call installs its
// own fake over them.
#pragma once

void InstallClientPorts();
