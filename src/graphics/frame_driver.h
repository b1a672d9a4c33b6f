// This part of the world's drawing lives in world/frame_driver.h now. The name stays for the
// callers above the world that still include it here; once they include the world's header
// this file goes.
#pragma once
#include "world/frame_driver.h"
