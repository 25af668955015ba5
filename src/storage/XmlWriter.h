#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "storage/XmlDocument.h"

// The bytes of a settings file: iso-8859-1, as the declaration always says (a declaration read
// from a file keeps its version and standalone values, its encoding value becomes this one), CR LF
// after every line, two blanks of indentation per level, no attributes. A document without a
// declaration gets <?xml version="1.0" encoding="iso-8859-1"?> after its other prolog items. The
// files read back the same here (they are read as Windows-1252, which agrees with iso-8859-1 on
// every byte written) and in any other XML reader.
class XmlWriter {
 public:
  static QByteArray Write(const XmlDocument& document);

  // A value as it stands between a start and an end tag: the five markup characters as entity
  // references; characters above U+20AB and characters without a byte of their own in
  // iso-8859-1 as hexadecimal character references; control characters as references so that
  // they survive a reading, or, where XML allows not even that, as "?".
  static QByteArray EscapeText(QStringView text);
};
