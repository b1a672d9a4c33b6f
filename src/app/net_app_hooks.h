// The application's answers to what the network layer asks of the windows above it: the login
// road's boxes, the GM chat socket, system messages, texts over objects and the party.
#pragma once

// Installs them over the network layer's defaults (start-up; every test starts with them).
void InstallClientAppHooks();
