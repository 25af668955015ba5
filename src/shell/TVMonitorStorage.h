#pragma once

#include <memory>

#include "shell/TSettingsStorage.h"

class TTVMonitor;

// The monitor window's storage: the ride grid's layout in KorvelTVTitels.xml. The stored layout
// replaces the first-start one when the window is first shown; a granted close saves it into the
// document, and the end of the program saves it if nothing did since, then writes the file.
class TVMonitorStorage {
 public:
  explicit TVMonitorStorage(TTVMonitor& monitor);
  ~TVMonitorStorage();

  // Call just before the monitor window is destroyed.
  void WindowDestroyed();
  TSettingsStorage& Storage() { return *storage_; }

 private:
  TTVMonitor& monitor_;
  std::unique_ptr<TSettingsStorage> storage_;
};
