// The windows' host in the running client: the application's closing flag, the settings of
// the cursor, the picking of the drawn world, the chat input line, the item properties
// display, the menu bar's requests and the login road's disconnect.
#pragma once

class GumpHost;

GumpHost& ClientGumpHost();
void InstallClientGumpHost();
void UninstallClientGumpHost();
