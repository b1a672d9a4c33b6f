// The application's answers to what the base asks of the floors above it: CApp's operations
// (AppPort), system messages into the journal, the wire's speech senders for the queued speech,
// the skill groups loader for a settings file that arrived, and the windows the window layer's
// base reaches (UpperWindows); and the world's answers to the display and the sound below it.
#pragma once

// Installs them (start-up; every test starts with them).
void InstallClientBasePorts();
