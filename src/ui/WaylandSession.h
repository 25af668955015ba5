#pragma once

// True when the program runs as a Wayland client. There the compositor alone places windows: a
// client cannot put a window over the work area or centre it, nor keep it off the task bar, and
// the X server's screen saver does not exist.
bool IsWaylandSession();
