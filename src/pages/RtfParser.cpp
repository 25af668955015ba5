#include "pages/RtfParser.h"

#include <QFont>
#include <QLocale>
#include <QTextDocument>
#include <algorithm>

#include "pages/ReadableColours.h"
#include "pages/RtfBlockProperties.h"
#include "pages/RtfCharsets.h"
#include "pages/RtfFontNames.h"

namespace {
constexpr double kTwipsPerPixel = 15.0;

// Hebrew, Arabic, Syriac, Thaana and their presentation forms.
bool isRightToLeftScript(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) ||
         (u >= 0xFE70 && u <= 0xFEFF);
}

// Symbol fonts go by name; another font in the symbol charset reads as Symbol, except
// LibreOffice's OpenSymbol, which has its characters where Unicode has them.
SymbolFont symbolFontOf(const QString& name, int codePage) {
  const SymbolFont named = SymbolFontOfName(name);
  if (named != SymbolFont::None || codePage != kRtfSymbolCodePage) return named;
  return name.trimmed().compare(u"OpenSymbol", Qt::CaseInsensitive) == 0 ? SymbolFont::None
                                                                         : SymbolFont::Symbol;
}

QColor mix(const QColor& under, const QColor& over, double share) {
  const auto channel = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
  return QColor(channel(under.red(), over.red()), channel(under.green(), over.green()),
                channel(under.blue(), over.blue()));
}
}  // namespace

RtfParser::RtfParser(QByteArrayView data, QTextDocument& document, RtfDeferredPictures* deferred)
    : tokenizer_(data),
      deferred_(deferred),
      builder_(document,
               [this](int level) -> const RtfDocumentBuilder::RowDefinition& {
                 return rowDefinition(level);
               }),
      // A sound file has each nested row's bytes read ahead once for every level it stands in;
      // one that never ends its rows is not read ahead without end.
      readAheadLeft_(qint64(data.size()) * RtfDocumentBuilder::kMaxTableDepth + 65536) {}

void RtfParser::run() {
  // A page that already goes far below the screen's end is not read further.
  while (!finished_ && !builder_.full()) {
    const RtfToken token = tokenizer_.next();
    switch (token.kind) {
      case RtfToken::Kind::End:
        finished_ = true;
        break;
      case RtfToken::Kind::GroupOpen:
        openGroup();
        break;
      case RtfToken::Kind::GroupClose:
        closeGroup();
        break;
      case RtfToken::Kind::Word:
        handleWord(token);
        break;
      case RtfToken::Kind::Symbol:
        handleSymbol(token.symbol);
        break;
      case RtfToken::Kind::Hex:
        star_ = false;
        if (!skipFallback()) handleByte(token.hex);
        break;
      case RtfToken::Kind::Text:
        star_ = false;
        handleText(token.name);
        break;
    }
  }
  // A file cut short keeps what it said so far: end the open paragraph as it stands.
  builder_.finish(blockFormat());
  builder_.setDefaultTabStop(defaultTab_ / kTwipsPerPixel);
}

void RtfParser::openGroup() {
  star_ = false;
  fallbackLeft_ = 0;
  decoder_.reset();
  if (depth_ >= kMaxDepth) {
    ++overflow_;
    return;
  }
  stack_.push_back(state_);
  ++depth_;
  started_ = true;
}

void RtfParser::closeGroup() {
  star_ = false;
  fallbackLeft_ = 0;
  decoder_.reset();
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (stack_.empty()) return;
  const RtfDestination ended = state_.destination;
  state_ = stack_.back();
  stack_.pop_back();
  --depth_;
  if (ended != state_.destination) endDestination(ended, state_.destination);
  // Whatever follows the document's own group is not part of it.
  if (depth_ == 0 && started_) finished_ = true;
}

void RtfParser::endDestination(RtfDestination ended, RtfDestination parent) {
  switch (ended) {
    case RtfDestination::Picture:
      if (parent == RtfDestination::Body || parent == RtfDestination::ListText) {
        emitImage();
      } else if (parent == RtfDestination::ShapePropertyValue) {
        emitImage();
        shapeShown_ = true;
      }
      picture_ = RtfPicture();
      break;
    case RtfDestination::ListLevelText:
      if (RtfListTable::Level* level = lists_.currentLevel()) {
        // The first character counts the ones that make up the marker.
        const int length = levelText_.isEmpty() ? 0 : levelText_.front().unicode();
        level->text = levelText_.mid(1, length);
      }
      levelText_.clear();
      break;
    case RtfDestination::List:
      lists_.endList();
      break;
    case RtfDestination::ListOverrideLevel:
      lists_.endOverrideLevel();
      break;
    default:
      break;
  }
}

bool RtfParser::skipFallback() {
  if (fallbackLeft_ <= 0) return false;
  --fallbackLeft_;
  return true;
}

int RtfParser::codePage() const {
  if (state_.destination == RtfDestination::FontTable) {
    return fontBeingRead_.codePage != 0 ? fontBeingRead_.codePage : ansiCodePage_;
  }
  const int index = state_.chars.font >= 0 ? state_.chars.font : defaultFont_;
  const auto font = fonts_.constFind(index);
  // A symbol font's bytes are places in the font, whatever its charset says.
  if (font != fonts_.constEnd() && font->symbol != SymbolFont::None) return kRtfSymbolCodePage;
  if (font != fonts_.constEnd() && font->codePage != 0) return font->codePage;
  return ansiCodePage_;
}

SymbolFont RtfParser::symbolFont(int fontIndex) const {
  const auto font = fonts_.constFind(fontIndex >= 0 ? fontIndex : defaultFont_);
  return font != fonts_.constEnd() ? font->symbol : SymbolFont::None;
}

void RtfParser::handleText(QByteArrayView bytes) {
  if (fallbackLeft_ > 0) {
    const qsizetype skipped = std::min<qsizetype>(fallbackLeft_, bytes.size());
    fallbackLeft_ -= int(skipped);
    bytes = bytes.sliced(skipped);
  }
  switch (state_.destination) {
    case RtfDestination::Picture:
      picture_.appendHex(bytes);
      return;
    case RtfDestination::Body:
    case RtfDestination::ListText: {
      const int page = codePage();
      textBuffer_.clear();
      for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t') continue;
        decoder_.decode(page, byte, textBuffer_);
      }
      emitBodyText(textBuffer_);
      return;
    }
    case RtfDestination::FontTable:
    case RtfDestination::ColorTable:
    case RtfDestination::ListLevelText:
      for (char c : bytes) handleByte(static_cast<unsigned char>(c));
      return;
    case RtfDestination::ShapePropertyName:
      if (shapePropertyName_.size() < 64)
        shapePropertyName_.append(
            bytes.first(std::min<qsizetype>(bytes.size(), 64 - shapePropertyName_.size())));
      return;
    default:
      return;
  }
}

void RtfParser::handleByte(unsigned char byte) {
  switch (state_.destination) {
    case RtfDestination::ColorTable:
      if (byte == ';') {
        if (colors_.size() < 4096)
          colors_.push_back(colorSet_ ? std::optional<QColor>(QColor(red_, green_, blue_))
                                      : std::nullopt);
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
      }
      return;
    case RtfDestination::FontTable:
      if (byte == ';') {
        if (fonts_.size() < 4096)
          fonts_.insert(fontIndex_, {fontBeingRead_.name.trimmed(), fontBeingRead_.codePage,
                                     symbolFontOf(fontBeingRead_.name, fontBeingRead_.codePage)});
        fontBeingRead_ = RtfFont();
        return;
      }
      if (byte >= 0x20) emitDecoded(codePage(), byte);
      return;
    case RtfDestination::ListLevelText:
      // Its bytes below 0x20 are the length and the level-number places: keep them as they are.
      if (byte < 0x80 && !decoder_.waiting())
        emitChar(char16_t(byte));
      else
        emitDecoded(ansiCodePage_, byte);
      return;
    case RtfDestination::Picture:
      return;
    default:
      if (byte < 0x20 && byte != '\t') return;
      emitDecoded(codePage(), byte);
      return;
  }
}

void RtfParser::emitDecoded(int page, unsigned char byte) {
  QString decoded;
  decoder_.decode(page, byte, decoded);
  for (const QChar c : decoded) emitChar(c.unicode());
}

void RtfParser::emitChar(char16_t c) {
  switch (state_.destination) {
    case RtfDestination::Body:
    case RtfDestination::ListText: {
      const QChar ch(c);
      emitBodyText(QStringView(&ch, 1));
      return;
    }
    case RtfDestination::FontTable:
      if (fontBeingRead_.name.size() < 256) fontBeingRead_.name.append(QChar(c));
      return;
    case RtfDestination::ListLevelText:
      if (levelText_.size() < 256) levelText_.append(QChar(c));
      return;
    default:
      return;
  }
}

void RtfParser::beginBodyContent() {
  if (!paragraphStarted_ && (sectionBreakPending_ || state_.para.pageBreakBefore) &&
      builder_.hasContent()) {
    // This paragraph starts the next printed page.
    builder_.endPage();
    return;
  }
  sectionBreakPending_ = false;
  builder_.setTableLevel(state_.para.tableLevel);
  if (paragraphStarted_) return;
  paragraphStarted_ = true;
  if (state_.para.listOverride > 0 && !lists_.empty()) {
    const RtfListTable::Marker marker =
        lists_.nextMarker(state_.para.listOverride, state_.para.listLevel);
    const int font = marker.font >= 0 ? marker.font : state_.chars.font;
    QString text = SymbolFontText(symbolFont(font), marker.text);
    // LibreOffice names a font for a bullet that only its list uses, and leaves that font out of
    // the font table: a symbol font's character with no font to read it by is a plain bullet.
    if (marker.font >= 0 && !fonts_.contains(marker.font))
      for (QChar& c : text)
        if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF) c = QChar(0x2022);
    if (!text.isEmpty()) builder_.addText(QString(text + u'\t'), markerFormat(marker.font));
  }
}

// A list's bullet or number shows at the paragraph's size on its line, even when the item begins
// in superscript, and in the level's own font when it names one.
QTextCharFormat RtfParser::markerFormat(int fontIndex) {
  QTextCharFormat format = charFormat();
  format.setVerticalAlignment(QTextCharFormat::AlignNormal);
  const auto font = fonts_.constFind(fontIndex);
  if (fontIndex < 0 || font == fonts_.constEnd()) return format;
  if (font->symbol != SymbolFont::None)
    format.setFontFamilies({QString::fromUtf16(kSymbolFontFamily)});
  else if (!font->name.isEmpty())
    format.setFontFamilies(RtfFontFamilies(font->name));
  return format;
}

void RtfParser::emitBodyText(QStringView text) {
  if (text.isEmpty() || state_.chars.hidden) return;
  const SymbolFont symbol = symbolFont(state_.chars.font);
  if (symbol != SymbolFont::None) {
    const QString shown = SymbolFontText(symbol, text);
    if (shown.isEmpty()) return;
    beginBodyContent();
    builder_.addText(shown, charFormat());
    return;
  }
  beginBodyContent();
  if (state_.chars.associatedHalfPoints <= 0 ||
      state_.chars.associatedHalfPoints == state_.chars.halfPoints) {
    builder_.addText(text, charFormat());
    return;
  }
  // Right-to-left scripts show at the associated size (\afs), everything else at \fs.
  const int ownSize = state_.chars.halfPoints;
  qsizetype start = 0;
  while (start < text.size()) {
    const bool rightToLeft = isRightToLeftScript(text[start]);
    qsizetype end = start + 1;
    while (end < text.size() && isRightToLeftScript(text[end]) == rightToLeft) ++end;
    state_.chars.halfPoints = rightToLeft ? state_.chars.associatedHalfPoints : ownSize;
    builder_.addText(text.mid(start, end - start), charFormat());
    start = end;
  }
  state_.chars.halfPoints = ownSize;
}

void RtfParser::emitImage() {
  if (state_.chars.hidden) return;
  const QSize stated =
      deferred_ != nullptr ? RtfEncodedPictureSize(picture_, pixelBudget_) : QSize();
  QImage image;
  if (!stated.isValid()) {
    image = DecodeRtfPicture(picture_, pixelBudget_);
    if (image.isNull()) image = RtfPictureFrame(picture_, pixelBudget_);
    if (image.isNull()) return;
  }
  beginBodyContent();
  QSizeF size = stated.isValid() ? RtfPictureDisplaySize(picture_, stated)
                                 : RtfPictureDisplaySize(picture_, image);
  // A shape's picture takes the shape's size.
  auto side = QTextFrameFormat::InFlow;
  if (state_.destination == RtfDestination::ShapePropertyValue) {
    const int width = shapeEdges_[2] - shapeEdges_[0];
    const int height = shapeEdges_[3] - shapeEdges_[1];
    if (width > 0 && height > 0) size = QSizeF(width, height) / kTwipsPerPixel;
    // A shape in the left or right third of the text floats there, the text beside it; one in
    // the middle stays at its anchor.
    const int textWidth = std::max(1, paperWidth_ - leftMargin_ - rightMargin_);
    const int middle = (shapeEdges_[0] + shapeEdges_[2]) / 2;
    if (width > 0 && middle < textWidth / 3)
      side = QTextFrameFormat::FloatLeft;
    else if (width > 0 && middle > textWidth * 2 / 3)
      side = QTextFrameFormat::FloatRight;
  }
  if (stated.isValid()) {
    const QString name = builder_.addImage(QImage(), size, charFormat(), side);
    deferred_->push_back({name, picture_.data, size.toSize().expandedTo(QSize(1, 1))});
    return;
  }
  builder_.addImage(image, size, charFormat(), side);
}

void RtfParser::endParagraph() {
  beginBodyContent();
  builder_.endParagraph(blockFormat(), charFormat());
  paragraphStarted_ = false;
}

std::optional<QColor> RtfParser::color(int index) const {
  if (index < 0 || size_t(index) >= colors_.size()) return std::nullopt;
  return colors_[size_t(index)];
}

std::optional<QColor> RtfParser::shadingColor(const RtfShading& shading) const {
  const std::optional<QColor> fill = color(shading.fill);
  if (shading.share <= 0) return fill;
  const double share = std::min(shading.share, 10000) / 10000.0;
  return mix(fill.value_or(QColor(Qt::white)), color(shading.pattern).value_or(QColor(Qt::black)),
             share);
}

std::optional<QColor> RtfParser::backdrop() const {
  if (const auto highlight = color(state_.chars.background)) return highlight;
  if (const auto shading = shadingColor(state_.para.shading)) return shading;
  return cellShading();
}

std::optional<QColor> RtfParser::cellShading() const {
  if (state_.para.tableLevel <= 0) return std::nullopt;
  // A cell without shading of its own shows the shading of the cell it is nested in.
  for (int depth = builder_.tableDepth(); depth > 0; --depth) {
    const TableLevel& level = tableLevels_[size_t(depth - 1)];
    if (size_t(level.cellIndex) >= level.row.cells.size()) continue;
    const QColor& cell = level.row.cells[size_t(level.cellIndex)].background;
    if (cell.isValid()) return cell;
  }
  return std::nullopt;
}

QPen RtfParser::borderPen(const RtfBorder& border, const QColor& behind) const {
  if (!border.on) return QPen(Qt::NoPen);
  const double width = std::clamp(border.width, 1, 300) / kTwipsPerPixel;
  const std::optional<QColor> own = color(border.color);
  return QPen(own ? ReadableColour(*own, behind) : AutomaticColour(behind),
              std::max(1.0, border.isDouble ? width * 3 : width));
}

QTextCharFormat RtfParser::charFormat() {
  const std::optional<QColor> behind = backdrop();
  if (cacheValid_ && cachedChars_ == state_.chars && cachedBackdrop_ == behind)
    return cachedFormat_;
  const RtfCharState& chars = state_.chars;
  QTextCharFormat format;
  const auto font = fonts_.constFind(chars.font >= 0 ? chars.font : defaultFont_);
  // A symbol font's characters are already turned into Unicode: they show in a font that has
  // them, as the font itself is not on the TV.
  if (font != fonts_.constEnd() && font->symbol != SymbolFont::None)
    format.setFontFamilies({QString::fromUtf16(kSymbolFontFamily)});
  else if (font != fonts_.constEnd() && !font->name.isEmpty() &&
           font->codePage != kRtfSymbolCodePage)
    format.setFontFamilies(RtfFontFamilies(font->name));
  if (chars.halfPoints > 0) format.setFontPointSize(chars.halfPoints / 2.0);
  if (chars.bold) format.setFontWeight(QFont::Bold);
  if (chars.italic) format.setFontItalic(true);
  if (chars.strike) format.setFontStrikeOut(true);
  if (chars.caps) format.setFontCapitalization(QFont::AllUppercase);
  if (chars.smallCaps) format.setFontCapitalization(QFont::SmallCaps);
  switch (chars.underline) {
    case RtfUnderline::None:
      break;
    case RtfUnderline::Dotted:
      format.setUnderlineStyle(QTextCharFormat::DotLine);
      break;
    case RtfUnderline::Dashed:
      format.setUnderlineStyle(QTextCharFormat::DashUnderline);
      break;
    case RtfUnderline::Wave:
      format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      break;
    default:
      format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
      break;
  }
  if (chars.vertical == RtfVertical::Super)
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  if (chars.vertical == RtfVertical::Sub)
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  // The automatic colour stays unset on the page's own background, so the view's text colour
  // shows through; on a highlight or shading it is whichever of black and white stands out. An
  // author's colour that hardly shows on what is behind it is made readable.
  if (const auto fg = color(chars.foreground))
    format.setForeground(ReadableColour(*fg, behind.value_or(kPageBackground)));
  else if (behind)
    format.setForeground(AutomaticColour(*behind));
  if (const auto bg = color(chars.background)) format.setBackground(*bg);
  cachedChars_ = chars;
  cachedBackdrop_ = behind;
  cachedFormat_ = format;
  cacheValid_ = true;
  return format;
}

QTextBlockFormat RtfParser::blockFormat() const {
  const RtfParaState& para = state_.para;
  QTextBlockFormat format;
  // A paragraph is left-to-right unless it says otherwise, whatever script it is in.
  format.setLayoutDirection(para.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  switch (para.alignment) {
    case RtfAlignment::Start:
      format.setAlignment(Qt::AlignLeading);
      break;
    case RtfAlignment::Left:
      format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case RtfAlignment::Center:
      format.setAlignment(Qt::AlignHCenter);
      break;
    case RtfAlignment::Right:
      format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case RtfAlignment::Justify:
      format.setAlignment(Qt::AlignJustify);
      break;
  }
  format.setLeftMargin(std::max(0, para.leftIndent) / kTwipsPerPixel);
  format.setRightMargin(std::max(0, para.rightIndent) / kTwipsPerPixel);
  format.setTextIndent(para.firstIndent / kTwipsPerPixel);
  format.setTopMargin(std::max(0, para.spaceBefore) / kTwipsPerPixel);
  format.setBottomMargin(std::max(0, para.spaceAfter) / kTwipsPerPixel);
  if (para.lineSpacing != 0) {
    const int amount = std::min(std::abs(para.lineSpacing), 20000);
    if (para.lineMultiple)
      format.setLineHeight(amount * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (para.lineSpacing > 0)
      format.setLineHeight(amount / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else
      format.setLineHeight(amount / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
  }
  const std::optional<QColor> shading = shadingColor(para.shading);
  if (shading) format.setBackground(*shading);
  // A paragraph's borders stand on its shading, or on its cell's.
  const QColor behind = shading.value_or(cellShading().value_or(kPageBackground));
  static constexpr int kBorderProperties[4] = {kRtfBorderTop, kRtfBorderLeft, kRtfBorderBottom,
                                               kRtfBorderRight};
  for (int side = 0; side < 4; ++side)
    if (para.borders[side].on)
      format.setProperty(kBorderProperties[side], borderPen(para.borders[side], behind));
  if (para.contextualSpace) format.setProperty(kRtfContextualStyle, para.style);
  setTabStops(format);
  return format;
}

void RtfParser::setTabStops(QTextBlockFormat& format) const {
  const RtfParaState& para = state_.para;
  // Qt counts tab stops from where the first line starts; RTF from the page's margin, where the
  // default stops also fall, every \deftab whatever the indent.
  // A right-to-left paragraph starts at its right indent, and its stops count from there.
  const int leftIndent = std::max(0, para.rightToLeft ? para.rightIndent : para.leftIndent);
  const int origin = std::max(0, leftIndent + para.firstIndent);
  if (para.tabs.empty() && para.firstIndent >= 0 && origin % defaultTab_ == 0) return;
  std::vector<RtfTab> stops = para.tabs;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const RtfTab& a, const RtfTab& b) { return a.position < b.position; });
  // The default stops follow the last one the paragraph sets; a hanging indent is a stop of its
  // own, where the list marker's tab takes the text.
  const int last = stops.empty() ? 0 : stops.back().position;
  if (para.firstIndent < 0) {
    const auto at = std::find_if(stops.begin(), stops.end(),
                                 [&](const RtfTab& tab) { return tab.position >= leftIndent; });
    if (at == stops.end() || at->position != leftIndent)
      stops.insert(at, RtfTab{.position = leftIndent});
  }
  // As far as the widest page goes; beyond, Qt's own stops carry on at the same distance.
  constexpr int kMaxStops = 64;
  constexpr int kWidestText = 31680;
  for (int at = (std::max(last, origin) / defaultTab_ + 1) * defaultTab_;
       at <= kWidestText && int(stops.size()) < kMaxStops; at += defaultTab_)
    stops.push_back(RtfTab{.position = at});

  QList<QTextOption::Tab> tabs;
  QString leaders;
  const QChar decimal = QLocale().decimalPoint().front();
  // Qt turns left and right stops round in a right-to-left line, and then gives a stop where the
  // text starts no room: so they are handed over the other way round, which puts a list number's
  // tab where the text begins.
  const auto startTab = para.rightToLeft ? QTextOption::RightTab : QTextOption::LeftTab;
  const auto endTab = para.rightToLeft ? QTextOption::LeftTab : QTextOption::RightTab;
  for (const RtfTab& tab : stops) {
    if (tab.position <= origin) continue;  // before the text starts: never reached
    const double at = (tab.position - origin) / kTwipsPerPixel;
    leaders.append(tab.leader != 0 ? QChar(tab.leader) : QChar(u' '));
    switch (tab.kind) {
      case RtfTabKind::Left:
        tabs.append(QTextOption::Tab(at, startTab));
        break;
      case RtfTabKind::Center:
        tabs.append(QTextOption::Tab(at, QTextOption::CenterTab));
        break;
      case RtfTabKind::Right:
        tabs.append(QTextOption::Tab(at, endTab));
        break;
      case RtfTabKind::Decimal:
        tabs.append(QTextOption::Tab(at, QTextOption::DelimiterTab, decimal));
        break;
    }
  }
  format.setTabPositions(tabs);
  if (!leaders.trimmed().isEmpty()) format.setProperty(kRtfTabLeaders, leaders);
}
