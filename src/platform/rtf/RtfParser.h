#pragma once

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <optional>
#include <vector>

#include "platform/rtf/RtfDocumentBuilder.h"
#include "platform/rtf/RtfListTable.h"
#include "platform/rtf/RtfPicture.h"
#include "platform/rtf/RtfState.h"
#include "platform/rtf/RtfTokenizer.h"

class QTextDocument;

// Reads RTF into a QTextDocument. One pass over the tokens with an explicit stack of group
// states: no recursion, so nesting depth costs memory only up to kMaxDepth.
class RtfParser {
 public:
  RtfParser(QByteArrayView data, QTextDocument& document);
  void run();

  static constexpr int kMaxDepth = 512;

 private:
  // RtfParser.cpp: the token loop, groups and text.
  void openGroup();
  void closeGroup();
  void endDestination(RtfDestination ended, RtfDestination parent);
  void handleText(QByteArrayView bytes);
  void handleByte(unsigned char byte);
  void emitChar(char16_t c);
  void emitBodyText(QStringView text);
  void emitImage();
  void beginBodyContent();
  void endParagraph();
  bool skipFallback();
  int codePage() const;
  QTextCharFormat charFormat();
  QTextBlockFormat blockFormat() const;
  std::optional<QColor> color(int index) const;

  // RtfControlWords.cpp: what each control word does.
  void handleWord(const RtfToken& token);
  void handleSymbol(char symbol);
  bool handleDestinationWord(QByteArrayView name);
  bool handleCharWord(QByteArrayView name, bool hasParam, int param);
  bool handleParaWord(QByteArrayView name, bool hasParam, int param);
  bool handleTableWord(QByteArrayView name, int param);
  bool handlePictureWord(QByteArrayView name, int param);
  bool handleListWord(QByteArrayView name, int param);

  RtfTokenizer tokenizer_;
  RtfDocumentBuilder builder_;
  std::vector<RtfGroupState> stack_;
  RtfGroupState state_;
  int depth_ = 0;
  int overflow_ = 0;  // braces beyond kMaxDepth, which open and close nothing
  bool started_ = false;
  bool finished_ = false;
  bool star_ = false;
  int fallbackLeft_ = 0;  // bytes still to skip after \u

  int ansiCodePage_ = 1252;
  int defaultFont_ = 0;
  QHash<int, RtfFont> fonts_;
  int fontIndex_ = 0;
  RtfFont fontBeingRead_;
  std::vector<std::optional<QColor>> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  RtfListTable lists_;
  QString levelText_;
  RtfPicture picture_;
  qint64 pixelBudget_ = RtfPicture::kMaxDocumentPixels;
  RtfDocumentBuilder::RowDefinition row_;
  bool paragraphStarted_ = false;
  QString textBuffer_;

  RtfCharState cachedChars_;
  QTextCharFormat cachedFormat_;
  bool cacheValid_ = false;
};
