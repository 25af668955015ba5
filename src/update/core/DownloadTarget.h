#pragma once

#include <QFile>
#include <QString>

// Where a downloaded installation file is saved: the first existing of the local application-data
// folder's "Downloaded Installations" and "Temp" folders, the Windows folder's "Downloaded
// Installations" (on Windows), then the temporary folder. No folder is ever created.
QString DownloadTargetFolder();

// The saved file's path: the target folder joined with the name taken from the download URL.
QString DownloadTargetPath(const QString& fileName);

// Creates the target file anew for writing. A file (or a link planted by someone else) of that
// name is removed first, and the new file is created exclusively without following links, so the
// bytes always land in a fresh file of our own in the chosen folder. Raises KorvelError when the
// file cannot be created (an empty or invalid name, for one).
void CreateTargetFile(const QString& path, QFile* file);
