#pragma once

#include <QStringView>

#include "storage/XmlDocument.h"

// Reads the text of a settings file (already decoded) into a document. Blanks between elements
// are dropped; comments and processing instructions inside the root element and after it, and
// attributes, are not kept. Raises KorvelError when the text is not well-formed.
class XmlReader {
 public:
  static XmlDocument Read(QStringView text);

  // Deeper documents are refused rather than read, so a hostile file cannot exhaust the stack.
  static constexpr int kMaxDepth = 256;
};
