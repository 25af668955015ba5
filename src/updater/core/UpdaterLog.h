#pragma once

#include <QString>

// The updater's log: time-stamped lines appended to one file, kept to its last maxBytes so that a
// display that updates for years never fills its disk. Each line replaces the file atomically,
// like every other file the updater writes; a line that cannot be written is given up silently
// (the log must never stop an update). Lines can go to standard error as well, for a maker who
// runs the updater by hand.
class UpdaterLog {
 public:
  static constexpr qint64 kDefaultMaxBytes = 64 * 1024;

  explicit UpdaterLog(QString path, qint64 maxBytes = kDefaultMaxBytes,
                      bool echoToStandardError = false);
  void Write(const QString& line);

 private:
  QString path_;
  qint64 maxBytes_;
  bool echo_;
};
