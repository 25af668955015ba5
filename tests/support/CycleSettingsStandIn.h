#pragma once

#include "monitor/core/DisplayCycle.h"

// The cycle's settings as plain fields a test sets: rides every minute, a page every 15 seconds,
// pages and rides both shown, Dutch headings alone.
class CycleSettingsStandIn : public CycleSettings {
 public:
  bool enkel = false, nooit = false, internationaal = false;
  int rideMinutes = 1, pageSeconds = 15;
  bool EnkelReklame() const override { return enkel; }
  bool NooitReklame() const override { return nooit; }
  bool Internationaal() const override { return internationaal; }
  int BrelloUpdatePosition() const override { return rideMinutes; }
  int BrelloPubUpdatePosition() const override { return pageSeconds; }
};

// The monitor's tests show the ride list alone, never a page.
struct RidesOnlySettings : CycleSettingsStandIn {
  RidesOnlySettings() { nooit = true; }
};
