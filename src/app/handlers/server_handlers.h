// The server message handlers: they apply messages to the world and the windows, so they live
// with the application. After the dispatcher's table starts (PacketManager::startup), the
// application registers them all with one call; a test that feeds messages through the
// dispatcher does the same.
#pragma once

// Registers every server message handler, one entry per id.
void RegisterServerMessageHandlers();
