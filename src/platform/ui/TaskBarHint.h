#pragma once

class QWidget;

// Asks the window manager to leave a top-level window out of the task bar and the window
// switcher. Call it before every showing of the window (from its show event): a manager drops
// these hints when the window is hidden. Where the desktop offers no way to ask, it does nothing.
void KeepOutOfTaskBar(QWidget& window);
