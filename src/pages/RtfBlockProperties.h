#pragma once

#include <QTextFormat>

// Paragraph borders as the reader stores them in a block's format, one QPen per side. A
// QTextDocument does not draw paragraph borders itself; the page view draws them.
enum RtfBlockProperty {
  kRtfBorderTop = QTextFormat::UserProperty + 0x5210,
  kRtfBorderLeft,
  kRtfBorderBottom,
  kRtfBorderRight,
  // A QString with one character per tab stop of the block, in their order: the leader that
  // fills the room before that stop ('.', '-', '_', '='), or a blank for none. QTextDocument
  // does not draw leaders; the page view does.
  kRtfTabLeaders,
  // The paragraph's style (\s), as an int, on a paragraph that asks for no space between it and
  // its neighbours of the same style (\contextualspace).
  kRtfContextualStyle,
};
