#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "platform/storage/XmlDocument.h"

// The bytes of a settings file: Windows-1252, CR LF after every line, two blanks of indentation
// per level, no attributes. A document without a declaration gets
// <?xml version="1.0" encoding="iso-8859-1"?> after its other prolog items.
class XmlWriter {
 public:
  static QByteArray Write(const XmlDocument& document);

  // A value as it stands between a start and an end tag: the five markup characters as entity
  // references, characters above U+20AB and characters the code page lacks as hexadecimal
  // character references, control characters as references so that they survive a reading.
  static QByteArray EscapeText(QStringView text);
};
