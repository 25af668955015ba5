#pragma once

// Brings the running program to the front after a second start asked for it: the monitor when it
// is shown, otherwise the main window (from the notification area or the taskbar).
void BringToFront();

// A box that waits for an answer goes in front of the monitor that was just brought up: behind it
// the box could not be answered, and it blocks the monitor's own menu.
void KeepWaitingBoxInFront();
