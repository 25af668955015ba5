/*
 * Decodes strerror's message for an errno value from the locale's encoding.
 */
#include "platform/ErrnoText.h"

#include <cstring>

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
