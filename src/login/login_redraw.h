// The login screens' redraw. Before the world is shown the screens are gumps alone, and the
// frame driver would draw and present all of them every world step although they rarely change.
// Instead a frame draws them only when something may have changed what they show:
// - a window message was handled (input, size, focus) or the screens' state changed, and for a
//   while after that (so a tooltip that waits for the mouse to rest still appears);
// - a gump was made, deleted, moved, resized, shown, hidden, or a control's look changed
//   (pressed, hovered, flashing);
// - something marked the screen dirty (dirty rectangles, whole-screen invalidation);
// - a connection is open (the server's answers and pings update the screens as they come).
// An unchanged menu thus presents nothing; the pointer keeps moving on the screen, drawn by the
// mouse timer between frames.
#pragma once
#include <cstdint>

namespace LoginRedraw {

// Something happened that may change the screens.
void NoteActivity();
// Whether this frame must draw the gump layer (reads the clock and the gump tree).
bool Due();
// The gump layer was drawn and presented this frame.
void Drawn();
// Login-screen frames drawn since the start (tests).
uint64_t FramesDrawn();
// Back to the start state: the next frame draws.
void Reset();

}  // namespace LoginRedraw
