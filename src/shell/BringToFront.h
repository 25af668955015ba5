#pragma once

// Brings the running program to the front after a second start asked for it: the monitor when it
// is shown, otherwise the main window (from the notification area or the taskbar).
void BringToFront();
