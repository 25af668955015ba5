#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtEndian>
#include <functional>
#include <initializer_list>
#include <optional>

#include "pages/MetafileDrawing.h"
#include "pages/RtfPicture.h"
#include "pages/RtfReader.h"
#include "support/CorpusPages.h"

// Metafile pictures on pages: Windows metafiles and enhanced metafiles drawn from their records,
// checked by the pixels of the image they give. The files are written here, record by record.
namespace {
const QColor kRed(255, 0, 0), kGreen(0, 160, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

QByteArray u16(int value) {
  char bytes[2];
  qToLittleEndian<quint16>(quint16(value), bytes);
  return QByteArray(bytes, 2);
}

QByteArray u32(qint64 value) {
  char bytes[4];
  qToLittleEndian<quint32>(quint32(value), bytes);
  return QByteArray(bytes, 4);
}

QByteArray f32(float value) {
  quint32 bits;
  std::memcpy(&bits, &value, 4);
  return u32(bits);
}

QByteArray colorRef(QColor c) { return u32(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// A 24-bit bottom-up bitmap of one colour: BITMAPINFOHEADER and pixels.
QByteArray dib(int width, int height, QColor colour, QByteArray* bits = nullptr) {
  QByteArray row;
  for (int x = 0; x < width; ++x)
    row += QByteArray(1, char(colour.blue())) + char(colour.green()) + char(colour.red());
  while (row.size() % 4 != 0) row += '\0';
  QByteArray header = u32(40) + u32(width) + u32(height) + u16(1) + u16(24) + u32(0) +
                      u32(row.size() * height) + u32(0) + u32(0) + u32(0) + u32(0);
  const QByteArray pixels = row.repeated(height);
  if (bits != nullptr) {
    *bits = pixels;
    return header;
  }
  return header + pixels;
}

// Writes a Windows metafile: the standard header, the records, the end record.
class WmfWriter {
 public:
  // A record of 16-bit parameters, given in the order they are stored.
  WmfWriter& words(quint16 function, std::initializer_list<int> params) {
    QByteArray bytes;
    for (int p : params) bytes += u16(p);
    return record(function, bytes);
  }
  WmfWriter& record(quint16 function, QByteArray params) {
    if (params.size() % 2 != 0) params += '\0';
    records_ += u32(3 + params.size() / 2) + u16(function) + params;
    return *this;
  }
  WmfWriter& window(int x, int y, int width, int height) {
    return words(0x020B, {y, x}).words(0x020C, {height, width});
  }
  // Objects take the table's slots in the order they are made (none is deleted here).
  WmfWriter& brush(QColor colour, int style = 0, int hatch = 0) {
    record(0x02FC, u16(style) + colorRef(colour) + u16(hatch));
    return words(0x012D, {objects_++});
  }
  WmfWriter& pen(QColor colour, int width, int style = 0) {
    record(0x02FA, u16(style) + u16(width) + u16(0) + colorRef(colour));
    return words(0x012D, {objects_++});
  }
  WmfWriter& font(int height, const QByteArray& face) {
    QByteArray logFont = u16(height) + u16(0) + u16(0) + u16(0) + u16(400) + QByteArray(8, '\0');
    logFont += face.leftJustified(32, '\0');
    record(0x02FB, logFont);
    return words(0x012D, {objects_++});
  }
  WmfWriter& rect(int left, int top, int right, int bottom) {
    return words(0x041B, {bottom, right, top, left});
  }
  QByteArray file(std::optional<QRect> placeable = std::nullopt) const {
    const QByteArray body = records_ + u32(3) + u16(0);
    QByteArray out;
    if (placeable) {
      out = u32(0x9AC6CDD7) + u16(0) + u16(placeable->left()) + u16(placeable->top()) +
            u16(placeable->right() + 1) + u16(placeable->bottom() + 1) + u16(1440) + u32(0) +
            u16(0);
    }
    return out + u16(1) + u16(9) + u16(0x300) + u32((18 + body.size()) / 2) + u16(objects_) +
           u32(0) + u16(0) + body;
  }

 private:
  QByteArray records_;
  int objects_ = 0;
};

// Writes an enhanced metafile: the header, the records, the end record. The reference device
// has 96 pixels to the inch; the frame is in hundredths of a millimetre (2540 to the inch).
class EmfWriter {
 public:
  explicit EmfWriter(QRect frame = QRect(0, 0, 2540, 2540)) : frame_(frame) {}
  EmfWriter& record(quint32 type, std::initializer_list<qint64> fields) {
    QByteArray data;
    for (qint64 field : fields) data += u32(field);
    return raw(type, data);
  }
  EmfWriter& raw(quint32 type, QByteArray data) {
    while (data.size() % 4 != 0) data += '\0';
    records_ += u32(type) + u32(8 + data.size()) + data;
    ++count_;
    return *this;
  }
  EmfWriter& brush(QColor colour) {
    raw(39, u32(++objects_) + u32(0) + colorRef(colour) + u32(0));
    return record(37, {objects_});
  }
  EmfWriter& pen(QColor colour, int width) {
    raw(38, u32(++objects_) + u32(0) + u32(width) + u32(0) + colorRef(colour));
    return record(37, {objects_});
  }
  EmfWriter& stock(int which) { return record(37, {0x80000000LL | which}); }
  EmfWriter& rect(int left, int top, int right, int bottom) {
    return record(43, {left, top, right, bottom});
  }
  QByteArray file() const {
    const QByteArray body = records_ + u32(14) + u32(20) + u32(0) + u32(16) + u32(20);
    const QByteArray frame =
        u32(frame_.left()) + u32(frame_.top()) + u32(frame_.right()) + u32(frame_.bottom());
    const QByteArray header = u32(1) + u32(88) + u32(0) + u32(0) + u32(95) + u32(95) + frame +
                              u32(0x464D4520) + u32(0x10000) + u32(88 + body.size()) +
                              u32(count_ + 2) + u16(objects_ + 1) + u16(0) + u32(0) + u32(0) +
                              u32(0) + u32(960) + u32(960) + u32(254) + u32(254);
    return header + body;
  }

 private:
  QRect frame_;
  QByteArray records_;
  int count_ = 0;
  qint64 objects_ = 0;
};

QImage drawWmf(const QByteArray& bytes, QSize size = QSize(100, 100)) {
  qint64 budget = RtfPicture::kMaxPixels;
  return MetafileDrawing(MetafileDrawing::Format::Windows, bytes).draw(size, budget);
}

QImage drawEmf(const QByteArray& bytes, QSize size = QSize(96, 96)) {
  qint64 budget = RtfPicture::kMaxPixels;
  return MetafileDrawing(MetafileDrawing::Format::Enhanced, bytes).draw(size, budget);
}

bool near(QRgb pixel, QColor colour, int tolerance = 8) {
  return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - colour.red()) <= tolerance &&
         std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

bool clear(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// A red square in the middle of a 100 x 100 window, drawn with a null pen.
WmfWriter redSquare() {
  return std::move(WmfWriter().window(0, 0, 100, 100).pen(kBlack, 0, 5).brush(kRed));
}
}  // namespace

TEST(PageMetafile, WindowsMetafileRectangleIsFilledAndTheRestTransparent) {
  const QImage image = drawWmf(redSquare().rect(20, 20, 80, 80).file());
  ASSERT_EQ(image.size(), QSize(100, 100));
  EXPECT_TRUE(near(image.pixel(50, 50), kRed));
  EXPECT_TRUE(near(image.pixel(21, 79), kRed));
  for (const QPoint outside : {QPoint(5, 5), QPoint(95, 50), QPoint(50, 95)})
    EXPECT_TRUE(clear(image, outside.x(), outside.y())) << outside.x() << "," << outside.y();
}

TEST(PageMetafile, LinesAreDrawnWithTheSelectedPen) {
  // A one-unit pen is never thinner than a pixel; a wide one is as wide as its units say.
  WmfWriter wmf;
  wmf.window(0, 0, 100, 100).pen(kBlue, 0).words(0x0214, {10, 10}).words(0x0213, {10, 90});
  wmf.pen(kGreen, 10).words(0x0214, {60, 10}).words(0x0213, {60, 90});
  const QImage image = drawWmf(wmf.file());
  EXPECT_GT(CountPixels(image, QRect(20, 9, 60, 3), [](QRgb p) { return qBlue(p) > 100; }), 55);
  EXPECT_TRUE(clear(image, 50, 14));
  EXPECT_TRUE(near(image.pixel(50, 58), kGreen));
  EXPECT_TRUE(near(image.pixel(50, 63), kGreen));
  EXPECT_TRUE(clear(image, 50, 67));
  EXPECT_TRUE(clear(image, 50, 30));
}

TEST(PageMetafile, WindowViewportAndWorldMappingPlaceTheDrawing) {
  struct Case {
    const char* name;
    QByteArray file;
    bool enhanced;
    QPoint filled;
    QPoint empty;
  };
  const auto emfRed = [] { return std::move(EmfWriter().stock(8).brush(kRed)); };
  const Case cases[] = {
      // A window of 1000 x 500 on a 200 x 100 picture; the rectangle is its top-left quarter.
      {"wmf window", WmfWriter().window(0, 0, 1000, 500).brush(kRed).rect(0, 0, 500, 250).file(),
       false, QPoint(90, 40), QPoint(110, 60)},
      // The window's origin moves what is drawn: its bottom-right quarter.
      {"wmf origin",
       WmfWriter().window(100, 100, 200, 200).brush(kRed).rect(200, 200, 300, 300).file(), false,
       QPoint(150, 75), QPoint(90, 40)},
      // The placeable header's bounds stand for a window the records do not set.
      {"wmf placeable", WmfWriter().brush(kRed).rect(0, 0, 50, 100).file(QRect(0, 0, 100, 100)),
       false, QPoint(90, 50), QPoint(110, 50)},
      // Enhanced: the frame (one inch) is 96 reference pixels; text mode draws in those.
      {"emf text mode", emfRed().rect(0, 0, 48, 96).file(), true, QPoint(90, 50), QPoint(110, 50)},
      {"emf anisotropic",
       emfRed()
           .record(17, {8})
           .record(9, {1000, 1000})
           .record(11, {96, 96})
           .rect(500, 0, 1000, 1000)
           .file(),
       true, QPoint(110, 50), QPoint(90, 50)},
      // Metric modes count y upwards: a tenth of a millimetre, 12.7 mm a quarter of the inch.
      {"emf lometric", emfRed().record(17, {2}).rect(0, 0, 127, -127).file(), true, QPoint(40, 20),
       QPoint(110, 60)},
      {"emf world scale",
       emfRed()
           .raw(35, f32(0.5) + f32(0) + f32(0) + f32(0.5) + f32(0) + f32(0))
           .rect(0, 0, 96, 96)
           .file(),
       true, QPoint(90, 40), QPoint(110, 60)},
      // Left-multiplied, the shift comes before the halving: 96 units move by 48 pixels.
      {"emf world modify",
       emfRed()
           .raw(35, f32(0.5) + f32(0) + f32(0) + f32(0.5) + f32(0) + f32(0))
           .raw(36, f32(1) + f32(0) + f32(0) + f32(1) + f32(96) + f32(0) + u32(2))
           .rect(0, 0, 96, 96)
           .file(),
       true, QPoint(110, 40), QPoint(90, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image =
        c.enhanced ? drawEmf(c.file, QSize(200, 100)) : drawWmf(c.file, {200, 100});
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixel(c.filled), kRed));
    EXPECT_TRUE(clear(image, c.empty.x(), c.empty.y()));
  }
}

TEST(PageMetafile, RestoreDcBringsBackObjectsAndMapping) {
  // Green and a window twice as large are chosen after the save, and undone by the restore.
  WmfWriter wmf = redSquare();
  wmf.words(0x001E, {}).brush(kGreen).window(0, 0, 200, 200).words(0x0127, {-1});
  const QImage image = drawWmf(wmf.rect(0, 0, 50, 50).file());
  EXPECT_TRUE(near(image.pixel(40, 40), kRed));
  EXPECT_TRUE(clear(image, 60, 60));

  // In an enhanced metafile, restoring to the first save counted from the start.
  EmfWriter emf;
  emf.stock(8).brush(kRed).record(33, {}).brush(kGreen).record(33, {}).brush(kBlue);
  const QImage second = drawEmf(emf.record(34, {1}).rect(0, 0, 96, 96).file());
  EXPECT_TRUE(near(second.pixel(48, 48), kRed));
}

TEST(PageMetafile, NullBrushAndHollowShapesLeaveTheirInsideTransparent) {
  WmfWriter wmf;
  wmf.window(0, 0, 100, 100).pen(kBlue, 4).brush(kRed, 1).rect(10, 10, 90, 90);
  wmf.brush(kGreen).words(0x0418, {90, 90, 40, 40});  // an ellipse, solid, bottom-right
  const QImage image = drawWmf(wmf.file());
  EXPECT_TRUE(near(image.pixel(10, 50), kBlue));
  EXPECT_TRUE(clear(image, 30, 30));
  EXPECT_TRUE(near(image.pixel(65, 65), kGreen));
  EXPECT_TRUE(clear(image, 43, 43));  // the ellipse's corner
}

TEST(PageMetafile, ArcsChordsAndPiesTakeTheirPartOfTheEllipse) {
  // The ellipse fills the window; start on the right, end at the top: anticlockwise, the
  // top-right quarter.
  struct Case {
    quint16 function;
    const char* name;
    bool filled;
  };
  for (const Case c :
       {Case{0x081A, "pie", true}, Case{0x0830, "chord", true}, Case{0x0817, "arc", false}}) {
    SCOPED_TRACE(c.name);
    WmfWriter wmf = redSquare();
    wmf.pen(kBlue, 2).words(c.function, {0, 50, 50, 100, 100, 100, 0, 0});
    const QImage image = drawWmf(wmf.file());
    EXPECT_EQ(near(image.pixel(85, 20), kRed), c.filled);
    EXPECT_GT(CountPixels(image, QRect(80, 10, 20, 20), [](QRgb p) { return qBlue(p) > 100; }), 3);
    EXPECT_TRUE(clear(image, 30, 70));
    EXPECT_TRUE(clear(image, 25, 25));
  }
}

TEST(PageMetafile, PolygonsInBothPointSizes) {
  // Two squares as one poly-polygon, 32-bit and 16-bit points; a 16-bit polyline across.
  const QList<QPoint> points = {{0, 0},   {40, 0},  {40, 40}, {0, 40},
                                {56, 56}, {96, 56}, {96, 96}, {56, 96}};
  for (const bool small : {false, true}) {
    SCOPED_TRACE(small ? "16-bit" : "32-bit");
    QByteArray data = u32(0) + u32(0) + u32(0) + u32(0) + u32(2) + u32(8) + u32(4) + u32(4);
    for (const QPoint& p : points)
      data += small ? u16(p.x()) + u16(p.y()) : u32(p.x()) + u32(p.y());
    EmfWriter emf;
    emf.stock(8).brush(kRed).raw(small ? 91 : 8, data);
    emf.pen(kBlue, 0).raw(87, QByteArray(16, '\0') + u32(2) + u16(0) + u16(48) + u16(96) + u16(48));
    const QImage image = drawEmf(emf.file());
    EXPECT_TRUE(near(image.pixel(20, 20), kRed));
    EXPECT_TRUE(near(image.pixel(76, 76), kRed));
    EXPECT_TRUE(clear(image, 76, 20));
    EXPECT_GT(CountPixels(image, QRect(60, 47, 20, 3), [](QRgb p) { return qBlue(p) > 100; }), 15);
  }
}

TEST(PageMetafile, PathsAreFilledAsRecorded) {
  // BeginPath, a triangle of 16-bit lines from the current position, CloseFigure, EndPath,
  // FillPath: the triangle's inside in the brush's colour.
  EmfWriter emf;
  emf.stock(8).brush(kGreen).record(59, {}).record(27, {0, 0});
  emf.raw(89, QByteArray(16, '\0') + u32(2) + u16(96) + u16(0) + u16(0) + u16(96));
  emf.record(61, {}).record(60, {}).raw(62, QByteArray(16, '\0'));
  const QImage image = drawEmf(emf.file());
  EXPECT_TRUE(near(image.pixel(20, 20), kGreen));
  EXPECT_TRUE(clear(image, 80, 80));
}

TEST(PageMetafile, TextIsDrawnInItsColourAndPlace) {
  // Windows metafile: TextOut at the top left, in a 40-unit font (of a 200 x 100 window).
  WmfWriter wmf;
  wmf.window(0, 0, 200, 100).font(-40, "Arial").words(0x0102, {1});
  wmf.record(0x0209, colorRef(kBlue)).record(0x0521, u16(4) + "TAXI" + u16(10) + u16(10));
  const QImage image = drawWmf(wmf.file(), QSize(200, 100));
  EXPECT_GT(CountPixels(image, QRect(10, 10, 100, 40), [](QRgb p) { return qBlue(p) > 150; }), 200);
  EXPECT_EQ(CountPixels(image, QRect(0, 60, 200, 40), [](QRgb p) { return qAlpha(p) > 0; }), 0);

  // Enhanced metafile: ExtTextOutW, centred on its point, with advances.
  QByteArray font = u32(1) + u32(-40) + u32(0) + u32(0) + u32(0) + u32(700) + u32(0) + u32(0);
  for (QChar c : QStringLiteral("Arial")) font += u16(c.unicode());
  font += QByteArray(64 - 10, '\0');
  QByteArray text = QByteArray(16, '\0') + u32(1) + f32(1) + f32(1);
  text += u32(48) + u32(70) + u32(4) + u32(76) + u32(0) + QByteArray(16, '\0') + u32(84);
  text += u16('T') + u16('A') + u16('X') + u16('I');
  text += u32(20) + u32(20) + u32(20) + u32(20);
  EmfWriter emf;
  emf.raw(82, font).record(37, {1}).record(22, {6 | 24}).record(18, {1});
  emf.record(24, {0x0000FF}).raw(84, text);
  const QImage drawn = drawEmf(emf.file());
  EXPECT_GT(CountPixels(drawn, QRect(8, 40, 80, 32), [](QRgb p) { return qRed(p) > 150; }), 100);
  EXPECT_EQ(CountPixels(drawn, QRect(0, 0, 96, 30), [](QRgb p) { return qAlpha(p) > 0; }), 0);
  EXPECT_EQ(CountPixels(drawn, QRect(0, 0, 6, 96), [](QRgb p) { return qAlpha(p) > 0; }), 0);
  EXPECT_GT(CountPixels(drawn, QRect(8, 40, 30, 32), [](QRgb p) { return qRed(p) > 150; }), 20);
}

TEST(PageMetafile, BitmapsInsideADrawingAreDrawnInTheirPlace) {
  // A blue 4 x 4 bitmap stretched over the right half, beside a red rectangle.
  QByteArray bits;
  const QByteArray info = dib(4, 4, kBlue, &bits);
  QByteArray stretch = QByteArray(16, '\0') + u32(48) + u32(0) + u32(0) + u32(0) + u32(4) + u32(4) +
                       u32(80) + u32(info.size()) + u32(80 + info.size()) + u32(bits.size()) +
                       u32(0) + u32(0x00CC0020) + u32(48) + u32(96);
  stretch += info + bits;
  const QImage image =
      drawEmf(EmfWriter().stock(8).brush(kRed).rect(0, 0, 48, 96).raw(81, stretch).file());
  EXPECT_TRUE(near(image.pixel(20, 50), kRed));
  EXPECT_TRUE(near(image.pixel(70, 50), kBlue));

  // A Windows metafile of a bitmap alone is no drawing of its own: it is shown as the bitmap.
  WmfWriter wmf;
  wmf.window(0, 0, 8, 8)
      .record(0x0F43, u32(0x00CC0020) + u16(0) + u16(8) + u16(8) + u16(0) + u16(0) + u16(8) +
                          u16(8) + u16(0) + u16(0) + dib(8, 8, kGreen));
  EXPECT_FALSE(MetafileDrawing(MetafileDrawing::Format::Windows, wmf.file()).hasVectors());
  RtfPicture picture;
  picture.format = RtfPicture::Format::WindowsMetafile;
  picture.goalWidth = picture.goalHeight = 1500;
  picture.data = wmf.file();
  qint64 budget = RtfPicture::kMaxDocumentPixels;
  const QImage shown = DecodeRtfPicture(picture, budget);
  EXPECT_EQ(shown.size(), QSize(8, 8));
  EXPECT_TRUE(near(shown.pixel(4, 4), kGreen));
}

TEST(PageMetafile, RasterOperationsLeaveWhatTheyDoNotChangeTransparent) {
  const QColor white(255, 255, 255);
  const struct {
    quint32 rop;
    QColor bitmap;
    std::optional<QColor> shown;  // over the picture's clear right half; none: still clear
  } cases[] = {
      {0x008800C6, white, std::nullopt},  // SRCAND: white keeps what is there
      {0x008800C6, kBlue, kBlue},
      {0x00EE0086, kBlack, std::nullopt},  // SRCPAINT: black keeps it
      {0x00EE0086, kGreen, kGreen},
      {0x00660046, kBlack, std::nullopt},  // SRCINVERT
      {0x00CC0020, white, white},          // SRCCOPY copies every pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rop);
    QByteArray bits;
    const QByteArray info = dib(4, 4, c.bitmap, &bits);
    // A StretchDIBits over the whole picture, on a red left half.
    QByteArray stretch = QByteArray(16, '\0') + u32(0) + u32(0) + u32(0) + u32(0) + u32(4) +
                         u32(4) + u32(80) + u32(info.size()) + u32(80 + info.size()) +
                         u32(bits.size()) + u32(0) + u32(c.rop) + u32(96) + u32(96);
    stretch += info + bits;
    const QImage image =
        drawEmf(EmfWriter().stock(8).brush(kRed).rect(0, 0, 48, 96).raw(81, stretch).file());
    if (c.shown) {
      EXPECT_TRUE(near(image.pixel(70, 50), *c.shown));
    } else {
      EXPECT_TRUE(clear(image, 70, 50));
      EXPECT_TRUE(near(image.pixel(20, 50), kRed));
    }
  }
}

TEST(PageMetafile, AMaskedPictureOfBitmapsAloneHasNoBoxRoundIt) {
  // WordPad's way with a picture on no ground: its mask ANDed (white: keep what is there), then
  // its ink ORed, here green over the left half only.
  const auto stretch = [](quint32 rop, int width, QColor colour) {
    return u32(rop) + u16(0) + u16(8) + u16(width) + u16(0) + u16(0) + u16(8) + u16(width) +
           u16(0) + u16(0) + dib(width, 8, colour);
  };
  WmfWriter wmf;
  wmf.window(0, 0, 8, 8)
      .record(0x0F43, stretch(0x008800C6, 8, QColor(255, 255, 255)))
      .record(0x0F43, stretch(0x00EE0086, 4, kGreen));
  RtfPicture picture;
  picture.format = RtfPicture::Format::WindowsMetafile;
  picture.goalWidth = picture.goalHeight = 1200;  // 80 x 80 pixels
  picture.data = wmf.file();
  qint64 budget = RtfPicture::kMaxDocumentPixels;
  const QImage shown = DecodeRtfPicture(picture, budget);
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(near(shown.pixel(shown.width() / 4, shown.height() / 2), kGreen));
  EXPECT_TRUE(clear(shown, shown.width() * 3 / 4, shown.height() / 2));
}

TEST(PageMetafile, AlphaBlendKeepsTheBitmapsTransparency) {
  // A 2 x 1 bitmap of 32-bit pixels, premultiplied: opaque green, then nothing at all.
  const QByteArray info =
      u32(40) + u32(2) + u32(1) + u16(1) + u16(32) + u32(0) + u32(8) + QByteArray(16, '\0');
  const QByteArray bits = QByteArray("\x00\xA0\x00\xFF\x00\x00\x00\x00", 8);
  const QByteArray blend = QByteArray(16, '\0') + u32(0) + u32(0) + u32(96) + u32(96) +
                           QByteArray("\x00\x00\xFF\x01", 4) + u32(0) + u32(0) +
                           QByteArray(24, '\0') + u32(0) + u32(0) + u32(108) + u32(40) + u32(148) +
                           u32(8) + u32(2) + u32(1) + info + bits;
  EmfWriter emf;
  emf.stock(8).brush(kRed).rect(0, 90, 6, 96).raw(114, blend);
  const QImage image = drawEmf(emf.file());
  // Smoothly stretched, the two pixels blend only about the middle.
  EXPECT_TRUE(near(image.pixel(20, 40), kGreen));
  EXPECT_TRUE(clear(image, 90, 40));
}

TEST(PageMetafile, PicturesAreDrawnAtTheSizeThePageShowsThem) {
  RtfPicture picture;
  picture.format = RtfPicture::Format::WindowsMetafile;
  picture.data = redSquare().rect(0, 0, 50, 100).file();
  picture.goalWidth = 1500;  // 100 x 50 pixels
  picture.goalHeight = 750;
  qint64 budget = RtfPicture::kMaxDocumentPixels;
  const QImage image = DecodeRtfPicture(picture, budget);
  ASSERT_EQ(image.size(), QSize(100, 50));
  EXPECT_EQ(budget, RtfPicture::kMaxDocumentPixels - 100 * 50);
  EXPECT_TRUE(near(image.pixel(25, 25), kRed));
  EXPECT_TRUE(clear(image, 75, 25));

  // Without a budget left, nothing is drawn (and the page shows no frame either).
  budget = 10;
  EXPECT_TRUE(DecodeRtfPicture(picture, budget).isNull());
}

TEST(PageMetafile, UnknownRecordsArePassedOver) {
  WmfWriter wmf = redSquare();
  wmf.words(0x0999, {1, 2, 3, 4}).words(0x0626, {15, 4, 0, 0});  // unknown; an escape
  EXPECT_TRUE(near(drawWmf(wmf.rect(0, 0, 100, 100).file()).pixel(50, 50), kRed));

  EmfWriter emf;
  emf.stock(8).brush(kRed).record(200, {1, 2, 3}).record(70, {4, 0}).rect(0, 0, 96, 96);
  EXPECT_TRUE(near(drawEmf(emf.file()).pixel(48, 48), kRed));
}

TEST(PageMetafile, HostileCountsEndTheDrawingSafely) {
  // Each file draws a red square, then a record whose counts reach past it, then a green one:
  // the square stays, the drawing ends at the lie, and nothing is read beyond the bytes.
  struct Case {
    const char* name;
    QByteArray file;
    bool enhanced;
  };
  const auto wmf = [](auto bad) {
    WmfWriter w = redSquare();
    w.rect(0, 0, 50, 50);
    bad(w);
    return w.brush(kGreen).rect(0, 0, 100, 100).file();
  };
  const auto emf = [](auto bad) {
    EmfWriter e;
    e.stock(8).brush(kRed).record(43, {0, 0, 48, 48});
    bad(e);
    return e.brush(kGreen).rect(0, 0, 96, 96).file();
  };
  const Case cases[] = {
      {"wmf polygon", wmf([](WmfWriter& w) {
         w.words(0x0324, {0x7FFF, 1, 1, 2, 2});
       }),
       false},
      {"wmf polypolygon", wmf([](WmfWriter& w) {
         w.words(0x0538, {2, 3, 0xFFFF, 0, 0});
       }),
       false},
      {"wmf text", wmf([](WmfWriter& w) {
         w.words(0x0521, {200, 0x4141});
       }),
       false},
      {"wmf exttext rect", wmf([](WmfWriter& w) {
         w.words(0x0A32, {0, 0, 9, 6});
       }),
       false},
      {"emf polygon", emf([](EmfWriter& e) {
         e.record(3, {0, 0, 0, 0, 0x40000000, 1, 1});
       }),
       true},
      {"emf polypolygon counts", emf([](EmfWriter& e) {
         e.record(8, {0, 0, 0, 0, 2, 3, 2, 0x7FFFFFFF, 0, 0, 1, 1, 2, 2});
       }),
       true},
      {"emf text offset", emf([](EmfWriter& e) {
         e.record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0xFFFFFFF0, 0x10, 0, 0, 0, 0, 0, 0});
       }),
       true},
      {"emf bitmap offset", emf([](EmfWriter& e) {
         e.record(81, {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 80, 0x7FFFFFFF, 80, 16, 0, 0xCC0020, 4, 4});
       }),
       true},
      {"emf clip region", emf([](EmfWriter& e) {
         e.record(75, {48, 5, 32, 1, 0x10000000, 0, 0, 0, 0, 0});
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.enhanced ? drawEmf(c.file) : drawWmf(c.file);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixel(20, 20), kRed));
    EXPECT_TRUE(clear(image, 80, 80));
  }

  // A record whose size runs past the file ends the walk too; the header alone is no picture.
  QByteArray cut = redSquare().rect(0, 0, 50, 50).file();
  cut.chop(6);
  cut += u32(0x7FFFFFFF) + u16(0x041B);
  EXPECT_TRUE(near(drawWmf(cut).pixel(20, 20), kRed));
  EXPECT_FALSE(MetafileDrawing(MetafileDrawing::Format::Windows, cut.first(18)).hasVectors());
  EXPECT_FALSE(MetafileDrawing(MetafileDrawing::Format::Enhanced, EmfWriter().file().first(60))
                   .hasVectors());
}

TEST(PageMetafile, BudgetsEndDrawingsThatWouldNotEnd) {
  // Work that draws little, then the square: drawn after a little of it, not after more than a
  // budget allows, so that a file of endless records, points or layers cannot hold up the page.
  struct Case {
    const char* name;
    std::function<void(WmfWriter&, int)> work;
    int little;
    int much;
  };
  const Case cases[] = {
      {"records",
       [](WmfWriter& w, int n) {
         for (int i = 0; i < n; ++i) w.words(0x0102, {1});
       },
       1000, 210000},
      {"points",
       [](WmfWriter& w, int n) {
         const QByteArray line = u16(65535) + QByteArray(65535 * 4, '\0');
         for (int i = 0; i < n; ++i) w.record(0x0325, line);
       },
       2, 31},
      {"painted area",
       [](WmfWriter& w, int n) {
         for (int i = 0; i < n; ++i) w.rect(0, 0, 100, 100);
       },
       100, 5000},
  };
  for (const Case& c : cases) {
    for (const bool much : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (much ? ", much" : ", little"));
      WmfWriter wmf = redSquare();
      wmf.brush(kGreen);
      c.work(wmf, much ? c.much : c.little);
      wmf.words(0x012D, {1});
      const QImage image = drawWmf(wmf.rect(40, 40, 60, 60).file());
      EXPECT_EQ(!image.isNull() && near(image.pixel(50, 50), kRed), !much);
    }
  }
}

TEST(PageMetafile, PageWithAVectorLogoShowsItDrawn) {
  // A page as WordPad saves it, its logo a Windows metafile of shapes and text: a yellow
  // ellipse with a blue border and the word TAXI, shown at its goal size (3000 x 1500 twips).
  QFile file(QStringLiteral(KORVEL_TEST_DATA "/rtf/corpus/handmade-metafile_logo.rtf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QTextDocument document;
  ReadRtf(file.readAll(), document);
  EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("Bel ons")));
  QImage logo;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
        logo = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                   .value<QImage>();
  ASSERT_EQ(logo.size(), QSize(200, 100));
  EXPECT_TRUE(clear(logo, 2, 2));  // outside the ellipse, the page shows through
  EXPECT_TRUE(near(logo.pixel(30, 50), QColor(255, 215, 0)));
  EXPECT_GT(CountPixels(logo, QRect(0, 40, 8, 20), [](QRgb p) { return near(p, kBlue, 40); }), 5);
  EXPECT_GT(CountPixels(logo, QRect(50, 30, 100, 40), [](QRgb p) { return near(p, kBlack, 60); }),
            150);
}
