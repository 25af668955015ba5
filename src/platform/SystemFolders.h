#pragma once

#include <QString>

// Folders of the system that Qt does not name. Each system has its own file:
// SystemFolders_<system>.cpp.

// The Windows folder ("C:\Windows"); empty where there is none.
QString WindowsFolder();
