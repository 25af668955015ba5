#pragma once

#include <QTextFormat>

// Paragraph borders as the reader stores them in a block's format, one QPen per side. A
// QTextDocument does not draw paragraph borders itself; the page view draws them.
enum RtfBlockProperty {
  kRtfBorderTop = QTextFormat::UserProperty + 0x5210,
  kRtfBorderLeft,
  kRtfBorderBottom,
  kRtfBorderRight,
};
