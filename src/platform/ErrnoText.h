#pragma once

#include <QString>

// The system's words for an errno value ("No space left on device"): what the messages of the
// program's own system calls say after the path or step that failed.
QString ErrnoText(int code);
