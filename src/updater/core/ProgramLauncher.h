#pragma once

#include <QString>

#include "common/ProgramFiles.h"

// Starts the program of a folder once the updater is done with its files, and watches the first
// seconds of a new release. A program started by hand is started as a program of its own (a
// session of its own, outliving the updater). A program that runs as a systemd user service is
// started through that service, so that the manager brings it back after a crash or a hang.
class ProgramLauncher {
 public:
  // serviceUnit empty: no service.
  ProgramLauncher(QString programFolder, QString serviceUnit);

  bool UnderService() const { return !service_.isEmpty(); }
  // What is started, for the log: "the program" or "the service korvel-tv.service".
  QString Description() const;

  // Starts the program; false with the reason when it could not be started.
  bool Start(QString* error);
  // Starts the program and watches it for watchMs: true when it still runs then, false when it
  // ended (or did not start) with *how saying what happened.
  bool StartAndWatch(int watchMs, QString* how);
  // After a release whose program ended at once: a service would start it again and again, so it
  // is stopped before the previous files go back. Nothing to do for a program of its own.
  void StopRestarts(QString* error);

 private:
  QString folder_;
  QString service_;
};
