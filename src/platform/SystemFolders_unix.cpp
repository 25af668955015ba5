/*
 * Answers with an empty string, since there is no Windows folder here.
 */
#include "platform/SystemFolders.h"

QString WindowsFolder() { return QString(); }
