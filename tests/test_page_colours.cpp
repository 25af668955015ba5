/*
 * Checks how page colours are chosen, from the arithmetic up to a whole page. Luminance and
 * contrast are pinned to known numbers first, because the later tests judge their results with
 * those same two functions. The automatic colour and the mending of faint colours are then tried
 * on bare colour pairs, and one RTF page goes through the reader so that the formats left in the
 * QTextDocument can be inspected. Pictures are tested apart, pixel by pixel. The tests share only
 * constants and a lookup helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <optional>

#include "pages/ReadableColours.h"
#include "pages/RtfBlockProperties.h"
#include "pages/RtfReader.h"

// The colours a page is drawn in on the black screen: the automatic colour of text, borders and
// leaders, and author colours that would hardly show on what is behind them.
namespace {
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kYellow(255, 255, 0);

// Searches for the first match, so each text looked up must occur once in the page. A missing text
// is reported but does not stop the test.
QTextCharFormat formatOf(QTextDocument& document, const char* text) {
  QTextCursor found = document.find(QString::fromUtf8(text));
  EXPECT_FALSE(found.isNull()) << text;
  // A cursor's charFormat() is that of the character before it; one past the start gives the first
  // letter's own format, not that of the text in front.
  found.setPosition(found.selectionStart() + 1);
  return found.charFormat();
}
}  // namespace

TEST(PageColours, ContrastIsMeasuredFromRelativeLuminance) {
  // White has luminance 1 and black 0, and 0.05 is added to each: 1.05 / 0.05 = 21. The order of
  // the arguments must not matter.
  EXPECT_DOUBLE_EQ(ContrastRatio(kBlack, kWhite), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kWhite, kBlack), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kYellow, kYellow), 1.0);
  // Channels are linearised before they are weighted, so the middle grey gives about 0.22, not
  // 0.5.
  EXPECT_NEAR(RelativeLuminance(QColor(128, 128, 128)), 0.2159, 0.0001);
  EXPECT_NEAR(RelativeLuminance(QColor(0, 0, 255)), 0.0722, 0.0001);
}

TEST(PageColours, AutomaticColourIsBlackOrWhiteWhicheverStandsOutMore) {
  // Middle grey goes to black: 0.2659 / 0.05 is 5.3:1, while white gives only 1.05 / 0.2659, about
  // 3.9:1.
  const std::pair<QColor, QColor> cases[] = {
      {kBlack, kWhite},
      {kYellow, kBlack},
      {QColor(0, 0, 128), kWhite},   // navy
      {QColor(0, 160, 80), kBlack},  // a bright green, on which white shows only 3.4:1
      {QColor(255, 0, 0), kBlack},   // red: 5.3:1 against 4:1
      {QColor(128, 128, 128), kBlack},
  };
  for (const auto& [behind, expected] : cases)
    EXPECT_EQ(AutomaticColour(behind), expected) << behind.name().toStdString();
}

TEST(PageColours, AColourThatHardlyShowsIsMadeReadableInItsOwnHue) {
  enum class Change { None, Lighter, Darker };
  const struct {
    const char* what;
    QColor colour;
    QColor behind;
    Change change;
    // Set for greys, black and white, which have no hue to keep and go all the way to black or
    // white.
    std::optional<QColor> exactly;
  } cases[] = {
      {"pure black on black", kBlack, kBlack, Change::Lighter, kWhite},
      {"dark grey on black", QColor(67, 67, 67), kBlack, Change::Lighter, kWhite},
      {"dark blue on black", QColor(0, 0, 128), kBlack, Change::Lighter, std::nullopt},
      {"link blue on black", QColor(0, 0x40, 0xc0), kBlack, Change::Lighter, std::nullopt},
      {"dark red on a navy shading", QColor(128, 0, 0), QColor(0, 0, 128), Change::Lighter,
       std::nullopt},
      {"white on white shading", kWhite, kWhite, Change::Darker, kBlack},
      {"light yellow on a yellow highlight", QColor(255, 255, 160), kYellow, Change::Darker,
       std::nullopt},
      {"red on a green cell", QColor(255, 0, 0), QColor(0, 160, 80), Change::Darker, std::nullopt},
      {"dark red on black, 3.5:1", QColor(200, 0, 0), kBlack, Change::None, std::nullopt},
      {"yellow on black", kYellow, kBlack, Change::None, std::nullopt},
      {"navy on a light shading", QColor(0, 0, 128), QColor(255, 240, 160), Change::None,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QColor drawn = ReadableColour(c.colour, c.behind);
    // The limit for stepping in is lower than the 4.5 asked of a changed colour: dark red at 3.5:1
    // must come back untouched.
    if (c.change == Change::None) {
      EXPECT_EQ(drawn, c.colour);
      continue;
    }
    EXPECT_GE(ContrastRatio(drawn, c.behind), 4.5);
    if (c.change == Change::Lighter)
      EXPECT_GT(RelativeLuminance(drawn), RelativeLuminance(c.colour));
    else
      EXPECT_LT(RelativeLuminance(drawn), RelativeLuminance(c.colour));
    if (c.exactly) {
      EXPECT_EQ(drawn, *c.exactly);
      // White on black reaches 21:1, which would break the upper bound below.
      continue;
    }
    // Its own hue, changed no further than it takes.
    EXPECT_NEAR(drawn.hsvHueF(), c.colour.hsvHueF(), 2.0 / 360);
    EXPECT_LT(ContrastRatio(drawn, c.behind), 4.7);
  }
}

// Through the reader: text, borders and leaders take these colours; highlights and shadings keep
// their own.
TEST(PageColours, TheReaderDrawsTextAndBordersReadableAndKeepsHighlightsAndShadings) {
  QTextDocument document;
  // Entry 0 of the colour table is the empty, automatic one, so \cf1 is black, 2 is yellow and 3
  // is navy. Each \cellx closes a cell's definition, so only the second cell is shaded.
  ReadRtf(
      "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;"
      "\\red0\\green0\\blue128;}"
      "\\pard\\box\\brdrs\\cf1 zwart {\\cf3 blauw} {\\highlight2\\cf2 gemarkeerd}\\par"
      "\\pard\\cbpat2\\brdrb\\brdrs\\brdrw30 gearceerd\\par"
      "\\pard\\brdrt\\brdrs\\brdrcf1 lijn\\par"
      "\\trowd\\clbrdrb\\brdrs\\cellx2000\\clcbpat2\\clbrdrb\\brdrs\\cellx4000"
      "\\pard\\intbl\\cf1 kaal\\cell\\cf1 geel\\cell\\row}",
      document);
  EXPECT_EQ(formatOf(document, "zwart").foreground().color(), kWhite);
  const QColor blue = formatOf(document, "blauw").foreground().color();
  EXPECT_GE(ContrastRatio(blue, kBlack), 4.5);
  EXPECT_EQ(blue.hsvHue(), 240);
  const QTextCharFormat marked = formatOf(document, "gemarkeerd");
  EXPECT_EQ(marked.background().color(), kYellow);
  EXPECT_GE(ContrastRatio(marked.foreground().color(), kYellow), 4.5);
  // The same \cf1 that turned white on the bare page stays black here, since the cell's yellow is
  // what lies behind it.
  EXPECT_EQ(formatOf(document, "geel").foreground().color(), kBlack);

  const auto pen = [&document](const char* text, int side) {
    return document.find(QString::fromUtf8(text)).block().blockFormat().penProperty(side).color();
  };
  EXPECT_EQ(pen("zwart", kRtfBorderLeft), kWhite);
  // This border names no colour; it is measured against the paragraph's yellow shading, not the
  // screen.
  EXPECT_EQ(pen("gearceerd", kRtfBorderBottom), kBlack);
  EXPECT_EQ(document.find("gearceerd").block().blockFormat().background().color(), kYellow);
  // \brdrcf1 asks for black outright, and is still lifted to white on the black screen.
  EXPECT_EQ(pen("lijn", kRtfBorderTop), kWhite);

  QTextTable* table = document.find("kaal").currentTable();
  ASSERT_NE(table, nullptr);
  const QTextTableCellFormat bare = table->cellAt(0, 0).format().toTableCellFormat();
  const QTextTableCellFormat shaded = table->cellAt(0, 1).format().toTableCellFormat();
  EXPECT_EQ(bare.bottomBorderBrush().color(), kWhite);
  EXPECT_EQ(shaded.bottomBorderBrush().color(), kBlack);
  EXPECT_EQ(shaded.background().color(), kYellow);
}

TEST(PageColours, APictureWhoseInkWouldNotShowOnItsGroundIsLaidOnAPlate) {
  // A 20 x 20 picture: its left `inked` columns in `ink`, the rest clear (or, opaque, white).
  const auto picture = [](QColor ink, int inked, bool opaque) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(opaque ? kWhite : QColor(Qt::transparent));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < inked; ++x) image.setPixelColor(x, y, ink);
    // RGB32 has no alpha channel, so this picture brings its own ground.
    return opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
  };
  const struct {
    const char* what;
    QImage image;
    // Whether the corner at (19, 19), which no ink reaches, must turn white. The opaque picture is
    // white there already, so the check also looks at the original pixel.
    bool plated;
  } cases[] = {
      {"black ink on no ground", picture(kBlack, 5, false), true},
      {"dark blue ink", picture(QColor(0, 0, 128), 5, false), true},
      {"yellow ink", picture(kYellow, 5, false), false},
      {"no ink at all", picture(kBlack, 0, false), false},
      {"black on its own white ground", picture(kBlack, 5, true), false},
  };
  for (const auto& c : cases) {
    const QImage shown = OnAReadableGround(c.image, kBlack);
    EXPECT_EQ(shown.size(), c.image.size()) << c.what;
    // The clear corner: a white plate, or still the picture's own.
    EXPECT_EQ(shown.pixelColor(19, 19) == kWhite && c.image.pixelColor(19, 19) != kWhite, c.plated)
        << c.what;
    // The plate goes behind the ink: the inked corner keeps its colour.
    EXPECT_EQ(shown.pixelColor(0, 0), c.image.pixelColor(0, 0)) << c.what;
  }
}
