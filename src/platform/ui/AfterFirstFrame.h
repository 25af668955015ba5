#pragma once

#include <functional>

class QWidget;

// Runs `work` once, as soon as `window`'s first frame is on the screen: what the window itself
// does not need is done after the office sees it, not before. Should the window not be painted
// within `latestMs` of this call (hidden again, or a display that never exposes it), the work runs
// then. Call it after showing the window. The work is dropped with the window.
void RunAfterFirstFrame(QWidget* window, std::function<void()> work, int latestMs);
