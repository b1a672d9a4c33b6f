// The running client's owners of the options the option table reaches through
// (core/option_owners.h), one per concern.
#pragma once
#include "core/option_owners.h"

DrawingOptions& ClientDrawingOptions();
WorldOptions& ClientWorldOptions();
ScreenOptions& ClientScreenOptions();
SoundOptions& ClientSoundOptions();
WindowOptions& ClientWindowOptions();
LoginOptions& ClientLoginOptions();
