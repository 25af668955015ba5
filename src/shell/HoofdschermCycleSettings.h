#pragma once

#include "monitor/core/DisplayCycle.h"

// The display cycle reads its settings straight from the main window's controls, through the
// global main window, so a change applies at the next tick.
class HoofdschermCycleSettings : public CycleSettings {
 public:
  bool EnkelReklame() const override;
  bool NooitReklame() const override;
  bool Internationaal() const override;
  int BrelloUpdatePosition() const override;
  int BrelloPubUpdatePosition() const override;
};
