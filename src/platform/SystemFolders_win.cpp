/*
 * Asks Windows for its folder and gives it with forward slashes, or empty on failure.
 */
#include "platform/SystemFolders.h"

#include <QDir>

#include <windows.h>

QString WindowsFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  // For a buffer that is too small the call returns the size needed, so a larger length is a
  // failure too.
  if (length == 0 || length > MAX_PATH) return QString();
  return QDir::fromNativeSeparators(
      QString::fromWCharArray(folder, static_cast<qsizetype>(length)));
}
