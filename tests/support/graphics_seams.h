// Puts the graphics layer's test seams (gump art, cursor art, presentation) back to the data
// files and the window, for fixtures that set them.
#pragma once
#include "graphics/cursor_art.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"

namespace qxtest {

inline void ResetGraphicsSeams() {
    GumpArtTestSeam() = GumpArtSeam{};
    CursorArtTestSeam() = nullptr;
    BackBufferPresentHook() = nullptr;
}

}  // namespace qxtest
