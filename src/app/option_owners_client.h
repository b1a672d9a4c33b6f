// The running client's owners of the options the option table reaches through
// (core/option_owners.h).
#pragma once

void InstallClientOptionOwners();
