#pragma once

#include <QString>
#include <QStringList>

#include "storage/XmlFileStorage.h"

// The settings files in the program folder: the main window's six settings and the monitor's
// grid layout.
inline QString HoofdschermSettingsFile() { return QStringLiteral("KorvelTV.xml"); }
inline QString TVMonitorSettingsFile() { return QStringLiteral("KorvelTVTitels.xml"); }

// Every file the program writes for its settings (the files and the copies of unreadable ones),
// so that what a killed write left of them can be found.
inline QStringList SettingsFilesWritten() {
  return XmlFileStorage::FilesWritten(HoofdschermSettingsFile()) +
         XmlFileStorage::FilesWritten(TVMonitorSettingsFile());
}
