#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <cmath>
#include <numeric>

#include "pages/MetafileDevice.h"
#include "pages/MetafileGeometry.h"
#include "pages/RtfCharsets.h"
#include "pages/RtfCodePages.h"
#include "pages/RtfFontNames.h"
#include "pages/SymbolFonts.h"

// Text records: the characters in the font's character set, placed as the text alignment and the
// advances say.

namespace {
constexpr quint32 kTaUpdateCp = 1;
constexpr quint32 kTaRight = 2;
constexpr quint32 kTaCenter = 6;
constexpr quint32 kTaBottom = 8;
constexpr quint32 kTaBaseline = 24;

// Letters larger than this are no text a picture shows; smaller than half a pixel, none either.
constexpr double kMaxTextPixels = 4096;
constexpr double kMinTextPixels = 0.5;

QFont qtFont(const MetafileFont& font) {
  QFont qt;
  if (SymbolFontOfName(font.face) != SymbolFont::None)
    qt.setFamilies({QString::fromUtf16(kSymbolFontFamily)});
  else if (!font.face.isEmpty())
    qt.setFamilies(RtfFontFamilies(font.face));
  qt.setWeight(QFont::Weight(std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900)));
  qt.setItalic(font.italic);
  qt.setUnderline(font.underline);
  qt.setStrikeOut(font.strikeOut);
  return qt;
}

// Appends a character, giving the advance to its first UTF-16 unit.
void append(QString& text, std::vector<double>& advances, char32_t c, double advance) {
  const qsizetype before = text.size();
  if (c == 0) c = U' ';  // nothing in the font there: keep the place
  text += QString::fromUcs4(&c, 1);
  for (qsizetype i = before; i < text.size(); ++i) advances.push_back(i == before ? advance : 0);
}
}  // namespace

QString MetafileDevice::DecodeText(QByteArrayView bytes, const MetafileFont& font,
                                   const std::vector<double>& byteAdvances,
                                   std::vector<double>& advances) {
  QString text;
  advances.clear();
  const SymbolFont symbol = SymbolFontOfName(font.face);
  int codePage = RtfCodePageOfCharset(font.charset);
  if (codePage == 0 || codePage == kRtfSymbolCodePage) codePage = 1252;
  RtfByteDecoder decoder;
  double pending = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto byte = quint8(bytes[i]);
    if (size_t(i) < byteAdvances.size()) pending += byteAdvances[size_t(i)];
    if (symbol != SymbolFont::None) {
      append(text, advances, SymbolFontCharacter(symbol, byte), pending);
      pending = 0;
      continue;
    }
    // A two-byte character's advances are both its bytes'.
    QString one;
    decoder.decode(codePage, byte, one);
    for (QChar c : one) {
      text += c;
      advances.push_back(pending);
      pending = 0;
    }
  }
  if (byteAdvances.size() != size_t(bytes.size())) advances.clear();
  return text;
}

QString MetafileDevice::ShownText(const QString& text, const MetafileFont& font,
                                  std::vector<double>& advances) {
  const SymbolFont symbol = SymbolFontOfName(font.face);
  if (symbol == SymbolFont::None) return text;
  const std::vector<double> given = std::exchange(advances, {});
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i)
    append(shown, advances, SymbolFontCharacter(symbol, text[i].unicode()),
           size_t(i) < given.size() ? given[size_t(i)] : 0);
  if (given.size() != size_t(text.size())) advances.clear();
  return shown;
}

void MetafileDevice::text(QPointF at, const QString& text, const std::vector<double>& advances,
                          quint32 options, const std::optional<QRectF>& rect) {
  if (state_.pathOpen) return;
  MetafileDc& dc = state_.dc;
  if (rect && (options & kEtoOpaque)) {
    QPainterPath box;
    box.addRect(rect->normalized());
    fillWith(box, dc.backgroundColour);
  }
  // Glyph numbers mean something only in the font they were written with.
  if (text.isEmpty() || (options & kEtoGlyphIndex)) return;
  noteDrawing();
  if (!canvas_.takePoints(text.size())) return;
  const bool updateCp = (dc.textAlign & kTaUpdateCp) != 0;
  if (updateCp) at = dc.position;
  const QTransform toImage = state_.logicalToDevice() * canvas_.deviceToImage();
  if (!MetafileUsable(toImage)) return;

  // The text's axes in the image. Text stays upright when the mapping turns y upwards or x
  // leftwards, and turns with a rotation of the world and its font's escapement.
  const QPointF origin = toImage.map(at);
  const QPointF alongX = toImage.map(at + QPointF(1, 0)) - origin;
  const QPointF alongY = toImage.map(at + QPointF(0, 1)) - origin;
  const double sx = std::hypot(alongX.x(), alongX.y());
  const double sy = std::hypot(alongY.x(), alongY.y());
  double angle = qRadiansToDegrees(std::atan2(alongX.y(), alongX.x()));
  if (toImage.determinant() < 0 && std::abs(angle) > 90) angle += 180;
  angle -= dc.font.escapement / 10.0;

  QFont font = qtFont(dc.font);
  const double pixels = dc.font.height != 0 ? std::abs(double(dc.font.height)) * sy
                                            : 16 * MetafileScale(canvas_.deviceToImage());
  if (!std::isfinite(pixels) || !(pixels > 0) || !(sx > 0)) return;
  // A measuring walk counts in device units, whose size says nothing about legibility.
  if (!canvas_.measuring() && !(pixels >= kMinTextPixels && pixels <= kMaxTextPixels)) return;
  const int pixelSize = int(std::clamp(std::round(pixels), 1.0, kMaxTextPixels));
  font.setPixelSize(pixelSize);
  const QFontMetricsF metrics(font);
  double scale = pixels / pixelSize;
  // A positive height is the character cell's, a negative one the characters' own.
  if (dc.font.height > 0 && metrics.height() > 0) scale *= pixelSize / metrics.height();
  double stretch = sx / sy;
  if (dc.font.width > 0 && metrics.averageCharWidth() > 0)
    stretch = dc.font.width * sx / (metrics.averageCharWidth() * scale);
  stretch = std::clamp(stretch, 0.05, 20.0);
  QTransform local;
  local.translate(origin.x(), origin.y());
  local.rotate(angle);
  local.scale(scale * stretch, scale);

  // Logical advances in the text's own units.
  const double perLogical = sx / (scale * stretch);
  const bool placed = !advances.empty() && advances.size() == size_t(text.size());
  const double width = placed ? std::accumulate(advances.begin(), advances.end(), 0.0) * perLogical
                              : metrics.horizontalAdvance(text);
  const quint32 horizontal = dc.textAlign & kTaCenter;
  const double left = horizontal == kTaCenter ? -width / 2 : horizontal == kTaRight ? -width : 0;
  const quint32 vertical = dc.textAlign & kTaBaseline;
  const double baseline = vertical == kTaBaseline ? 0
                          : vertical == kTaBottom ? -metrics.descent()
                                                  : metrics.ascent();
  const QRectF cell(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
  const bool clipped = rect && (options & kEtoClipped);
  canvas_.paint(MetafileCanvas::Kind::Vectors, local.mapRect(cell), dc, [&](QPainter& painter) {
    if (clipped) {
      painter.save();
      painter.setTransform(toImage);
      painter.setClipRect(rect->normalized(), Qt::IntersectClip);
    }
    painter.setTransform(local);
    if (dc.opaqueBackground) painter.fillRect(cell, dc.backgroundColour);
    painter.setFont(font);
    painter.setPen(dc.textColour);
    if (placed) {
      double x = left;
      for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        painter.drawText(QPointF(x, baseline), text.mid(i, units));
        for (qsizetype k = 0; k < units; ++k) x += advances[size_t(i + k)] * perLogical;
        i += units - 1;
      }
    } else {
      painter.drawText(QPointF(left, baseline), text);
    }
    if (clipped) painter.restore();
  });
  if (updateCp) dc.position = at + QPointF(width / perLogical, 0);
}
