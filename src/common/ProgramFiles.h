#pragma once

#include <QString>

// The names of a release's program files on the system the build is for. On Unix the program file
// is "KorvelTV.bin", as its data folder beside it takes the bare name; on Windows every program
// ends in ".exe". The suffixes come from the build (src/CMakeLists.txt).
inline QString ProgramFileName() { return QStringLiteral("KorvelTV" KORVEL_PROGRAM_SUFFIX); }
inline QString UpdaterFileName() {
  return QStringLiteral("KorvelUpdater" KORVEL_EXECUTABLE_SUFFIX);
}
inline QString FeedCheckFileName() {
  return QStringLiteral("korvel-feedcheck" KORVEL_EXECUTABLE_SUFFIX);
}
// The program's own log-on start, which stands in for a user service where the system has none
// (Windows); empty where there is none to ship.
inline QString SupervisorFileName() { return QStringLiteral(KORVEL_SUPERVISOR_FILE); }
