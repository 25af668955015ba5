#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <functional>

#include "monitor/RtfPageView.h"
#include "pages/RtfBlockProperties.h"
#include "pages/RtfReader.h"
#include "pages/SymbolFonts.h"
#include "support/CorpusPages.h"

// What Word pages ask for beyond the first corpus pages: printed pages, default tab stops,
// borders without a style, tables and their rows' alignment, list overrides, nested tables that
// reach the page's width and a dark logo without a ground. Shown at 1920x1080 as the wall shows
// them, beside LibreOffice's rendering in the corpus's reference folder.
namespace {

bool light(QRgb pixel) { return qGray(pixel) > 128; }

QString textOf(QByteArrayView rtf) {
  QTextDocument document;
  ReadRtf(rtf, document);
  return document.toPlainText().trimmed();
}
}  // namespace

TEST(RtfWordPages, OnlyTheFirstPrintedPageIsShown) {
  const struct {
    const char* rtf;
    const char16_t* shown;
  } cases[] = {
      {"{\\rtf1 Een\\par\\page Twee\\par}", u"Een"},
      {"{\\rtf1 Een\\page Twee\\par}", u"Een"},
      {"{\\rtf1 Een\\par\\sect\\sectd Twee\\par}", u"Een"},
      // A continuous section break, or one to the next column, stays on the page.
      {"{\\rtf1 Een\\sect\\sectd\\sbknone Twee\\par}", u"Een\nTwee"},
      {"{\\rtf1 Een\\sect\\sectd\\sbkcol Twee\\par}", u"Een\nTwee"},
      {"{\\rtf1 Een\\par\\pard\\pagebb Twee\\par}", u"Een"},
      // A break before anything is shown opens the page that is shown.
      {"{\\rtf1\\pard\\pagebb Een\\par\\pard Twee\\par}", u"Een\nTwee"},
      {"{\\rtf1\\page Een\\par}", u"Een"},
  };
  for (const auto& c : cases) EXPECT_EQ(textOf(c.rtf), QString::fromUtf16(c.shown)) << c.rtf;

  // Word's \page, and LibreOffice's \pagebb on the paragraph after its page break.
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  const QString text = shown.view->document()->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Einde van de eerste pagina")));
  EXPECT_FALSE(text.contains(QStringLiteral("Tweede pagina")));
  ShownPage office = ShowCorpusPage(QStringLiteral("libreoffice-breaks_page"));
  const QString officeText = office.view->document()->toPlainText();
  EXPECT_TRUE(officeText.contains(QStringLiteral("Laatste regel van de eerste bladzijde")));
  EXPECT_FALSE(officeText.contains(QStringLiteral("Bladzijde twee")));
}

TEST(RtfWordPages, DefaultTabStopsFallEveryDeftabFromTheMargin) {
  QTextDocument document;
  ReadRtf("{\\rtf1 Een\\tab twee\\par}", document);
  EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 720 / 15.0);

  // \deftab709: stops at 709, 1418, 2127 twips from the margin, whatever the indent.
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  RtfPageView& view = *shown.view;
  const double margin = RectOfText(view, QStringLiteral("Dag")).left();
  EXPECT_NEAR(RectOfText(view, QStringLiteral("12,50")).left() - margin, 709 / 15.0, 2);
  EXPECT_NEAR(RectOfText(view, QStringLiteral("7,00")).left() - margin, 1418 / 15.0, 2);
  EXPECT_NEAR(RectOfText(view, QStringLiteral("8,00")).left() - margin, 2127 / 15.0, 2);
  // After a longer text: the next default stop it reaches, whichever the font's widths make that.
  const double stop = 709 / 15.0;
  const double nine = RectOfText(view, QStringLiteral("9,00")).left() - margin;
  EXPECT_GE(nine, 3 * stop - 2);
  EXPECT_NEAR(nine / stop, std::round(nine / stop), 2 / stop);

  // LibreOffice's default stops of 1.25 cm, \deftab709 too.
  ShownPage office = ShowCorpusPage(QStringLiteral("libreoffice-breaks_page"));
  RtfPageView& officeView = *office.view;
  const double officeMargin = RectOfText(officeView, QStringLiteral("Ma")).left();
  EXPECT_NEAR(RectOfText(officeView, QStringLiteral("Di")).left() - officeMargin, 709 / 15.0, 2);
  EXPECT_NEAR(RectOfText(officeView, QStringLiteral("12,50")).left() - officeMargin, 1418 / 15.0,
              2);
}

TEST(RtfWordPages, BorderWordsWithoutAStyleDrawNoBorder) {
  const struct {
    const char* words;
    int property;
    double width;  // 0: no border on that side
  } cases[] = {
      {"\\brdrb", kRtfBorderBottom, 0},
      {"\\brdrt\\brdrw30", kRtfBorderTop, 0},
      {"\\box", kRtfBorderLeft, 0},
      {"\\brdrb\\brdrs", kRtfBorderBottom, 1},
      {"\\box\\brdrs\\brdrw30", kRtfBorderRight, 2},
      {"\\brdrl\\brdrdb", kRtfBorderLeft, 3},
      // A bar's or a between border's words change no other side.
      {"\\brdrb\\brdrs\\brdrbar\\brdrs\\brdrw90", kRtfBorderBottom, 1},
      {"\\brdrb\\brdrs\\brdrbtw\\brdrs\\brdrw90", kRtfBorderBottom, 1},
      {"\\brdrbar\\brdrs\\brdrw90", kRtfBorderLeft, 0},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    ReadRtf(QByteArray("{\\rtf1\\pard") + c.words + " Tekst\\par}", document);
    const QTextBlockFormat format = document.begin().blockFormat();
    const double width =
        format.hasProperty(c.property) ? format.penProperty(c.property).widthF() : 0;
    EXPECT_DOUBLE_EQ(width, c.width) << c.words;
  }

  // Cells: sides named without a style have no border.
  QTextDocument cells;
  ReadRtf(
      "{\\rtf1\\trowd\\clbrdrt\\clbrdrl\\clbrdrb\\clbrdrr\\cellx2000"
      "\\clbrdrt\\brdrs\\clbrdrb\\cellx4000\\pard\\intbl Een\\cell Twee\\cell\\row}",
      cells);
  QTextCursor cursor(&cells);
  cursor.movePosition(QTextCursor::NextBlock);
  const QTextTable* table = cursor.currentTable();
  ASSERT_NE(table, nullptr);
  const QTextTableCellFormat bare = table->cellAt(0, 0).format().toTableCellFormat();
  const QTextTableCellFormat styled = table->cellAt(0, 1).format().toTableCellFormat();
  EXPECT_EQ(bare.topBorder(), 0);
  EXPECT_EQ(bare.leftBorder(), 0);
  EXPECT_GT(styled.topBorder(), 0);
  EXPECT_EQ(styled.bottomBorder(), 0);

  // On the page nothing frames the paragraph that names its sides without a style, nor the one
  // with a bar beside it.
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  RtfPageView& view = *shown.view;
  for (const char* text : {"Zonder rand", "Een streep naast"}) {
    const QRect at = RectOfText(view, QString::fromUtf8(text)).toRect();
    const QRect right(1000, at.top() - 6, 920, at.height() + 12);
    EXPECT_EQ(CountPixels(shown.image, right, light), 0) << text;
    const QRect left(0, at.top() - 6, at.left() - 1, at.height() + 12);
    EXPECT_EQ(CountPixels(shown.image, left, light), 0) << text;
  }
}

TEST(RtfWordPages, AnEmptyParagraphAfterATableIsABlankLine) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  RtfPageView& view = *shown.view;
  const QRectF station = RectOfText(view, QStringLiteral("Station"));
  const QRectF airport = RectOfText(view, QStringLiteral("Luchthaven"));
  // The two tables' rows stand a line apart: the empty paragraph's, at 14 points.
  EXPECT_GT(airport.top() - station.bottom(), 18 + 4);
  EXPECT_LT(airport.top() - station.bottom(), 2 * (18 + 8));
}

TEST(RtfWordPages, RowsStandCentredOrAtTheRight) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  RtfPageView& view = *shown.view;
  // Two cells of 2500 twips: 333 pixels, centred on the 1920 of the screen or at its right.
  const double width = 5000 / 15.0;
  EXPECT_NEAR(RectOfText(view, QStringLiteral("Midden")).left(), (1920 - width) / 2, 12);
  EXPECT_NEAR(RectOfText(view, QStringLiteral("Rechts")).left(), 1920 - width, 12);
  EXPECT_LT(RectOfText(view, QStringLiteral("Station")).left(), 12);

  // LibreOffice's tables of 8 cm (4535 twips), centred and at the right, an empty line apart.
  ShownPage office = ShowCorpusPage(QStringLiteral("libreoffice-breaks_page"));
  RtfPageView& officeView = *office.view;
  const double officeWidth = 4535 / 15.0;
  const QRectF centred = RectOfText(officeView, QStringLiteral("Centraal"));
  const QRectF right = RectOfText(officeView, QStringLiteral("Rechterkant"));
  EXPECT_NEAR(centred.left(), (1920 - officeWidth) / 2, 12);
  EXPECT_NEAR(right.left(), 1920 - officeWidth, 12);
  EXPECT_GT(right.top() - centred.bottom(), 18 + 4);
}

TEST(RtfWordPages, ListOverridesChangeTheBaseListsMarkersAndStart) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_overrides"));
  RtfPageView& view = *shown.view;
  const QString text = view.document()->toPlainText();
  for (const char16_t* line : {u"\u2022\tHulp met de bagage", u"o\took met de rolstoel",
                               u"\u2022\tEen vaste prijs", u"5.\tStation", u"6.\tLuchthaven"})
    EXPECT_TRUE(text.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString();
  EXPECT_FALSE(text.contains(u'*'));
}

TEST(RtfWordPages, ALevelsFontNamedThroughItsAssociatedFontsIsFollowed) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_overrides"));
  RtfPageView& view = *shown.view;
  QTextCursor bullet(view.document()->find(QStringLiteral("\u2022")));
  ASSERT_FALSE(bullet.isNull());
  EXPECT_EQ(bullet.charFormat().fontFamilies().toStringList().value(0),
            QString::fromUtf16(kSymbolFontFamily));
  QTextCursor circle(view.document()->find(QStringLiteral("o\took")));
  ASSERT_FALSE(circle.isNull());
  circle.setPosition(circle.selectionStart() + 1);
  EXPECT_EQ(circle.charFormat().fontFamilies().toStringList().value(0),
            QStringLiteral("Courier New"));

  // The sub-list's text starts at its hanging indent (1170 twips), not at the next default stop;
  // its tab stop at 720 lies before the marker's end and is passed.
  const double items = RectOfText(view, QStringLiteral("Hulp met")).left();
  EXPECT_NEAR(RectOfText(view, QStringLiteral("ook met")).left() - items, (1170 - 720) / 15.0, 2);
}

TEST(RtfWordPages, ContextualSpacingLeavesNoRoomBetweenParagraphsOfOneStyle) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_overrides"));
  RtfPageView& view = *shown.view;
  const QRectF first = RectOfText(view, QStringLiteral("Hulp met"));
  const QRectF second = RectOfText(view, QStringLiteral("ook met"));
  const QRectF third = RectOfText(view, QStringLiteral("Een vaste"));
  const QRectF other = RectOfText(view, QStringLiteral("Onze ritten"));
  EXPECT_LT(second.top() - first.bottom(), 6);
  EXPECT_LT(third.top() - second.bottom(), 6);
  // A paragraph of another style keeps its space before and the list's after: 240 twips each
  // way, of which the larger counts, or both.
  EXPECT_GT(other.top() - third.bottom(), 240 / 15.0);
}

TEST(RtfWordPages, NestedTablesThatReachThePageWidthFitTheirOuterCells) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_nested_logo"));
  RtfPageView& view = *shown.view;
  for (const char* text :
       {"Links twee", "Midden twee", "Midden vier", "Diep twee", "Rechts twee", "Onder rechts"}) {
    const QRectF at = RectOfText(view, QString::fromUtf8(text));
    EXPECT_LT(at.right(), 1920) << text;
    // Drawn: light and dark both there, text and what it stands on.
    EXPECT_GT(CountPixels(shown.image, at.toRect(), [](QRgb p) { return qGray(p) > 180; }), 10)
        << text;
    EXPECT_GT(CountPixels(shown.image, at.toRect(), [](QRgb p) { return qGray(p) < 60; }), 10)
        << text;
  }
  // Each outer cell keeps its third of the row; the nested ones share it.
  EXPECT_NEAR(RectOfText(view, QStringLiteral("Onder midden")).left() -
                  RectOfText(view, QStringLiteral("Onder links")).left(),
              3212 / 15.0, 8);
  EXPECT_GT(RectOfText(view, QStringLiteral("Links twee")).left(),
            RectOfText(view, QStringLiteral("Links een")).right());
  EXPECT_LT(RectOfText(view, QStringLiteral("Links twee")).right(),
            RectOfText(view, QStringLiteral("Midden een")).left());
}

TEST(RtfWordPages, ADarkLogoWithoutAGroundShowsOnALightPlate) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_nested_logo"));
  RtfPageView& view = *shown.view;
  const QRectF above = RectOfText(view, QStringLiteral("Ons logo"));
  const QRectF below = RectOfText(view, QStringLiteral("Bel ons"));
  // 3000 x 1500 twips, centred.
  const QRect logo(960 - 100, int(above.bottom()) + 1, 200, int(below.top() - above.bottom()) - 2);
  const int area = logo.width() * logo.height();
  EXPECT_GT(CountPixels(shown.image, logo, [](QRgb p) { return qGray(p) > 220; }), area / 2);
  EXPECT_GT(CountPixels(shown.image, logo, [](QRgb p) { return qGray(p) < 60; }), area / 20);

  // A logo whose ink shows on the black screen keeps its transparent ground.
  ShownPage yellow = ShowCorpusPage(QStringLiteral("handmade-metafile_logo"));
  const QRectF title = RectOfText(*yellow.view, QStringLiteral("Taxi Korvel"));
  EXPECT_EQ(qGray(yellow.image.pixel(960 - 97, int(title.bottom()) + 4)), 0);
}

TEST(RtfWordPages, FootnoteMarksAreNumberedAndTheirTextLeftOut) {
  EXPECT_EQ(textOf("{\\rtf1 Een{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Noot}"
                   " twee{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Noot} drie\\par}"),
            QStringLiteral("Een1 twee2 drie"));
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_breaks"));
  EXPECT_TRUE(
      shown.view->document()->toPlainText().contains(QStringLiteral("Alle prijzen1 zijn vast.")));
}

TEST(RtfWordPages, OnlyWholeLinesShowAboveTheViewsBottomEdge) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("lang.rtf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\f0\\fs28 ";
  for (int line = 1; line <= 80; ++line) rtf += "Regel " + QByteArray::number(line) + "\\par ";
  file.write(rtf + "}");
  file.close();
  ShownPage shown = ShowPageFile(path);
  RtfPageView& view = *shown.view;
  const int bottom = shown.image.height();
  int cut = 0;
  for (int line = 1; line <= 80; ++line) {
    const QRect at = RectOfText(view, QStringLiteral("Regel %1").arg(line)).toRect();
    if (at.bottom() < bottom) {
      EXPECT_GT(CountPixels(shown.image, at, light), 10) << line;
    } else if (at.top() < bottom) {
      cut = line;
      EXPECT_EQ(CountPixels(shown.image, QRect(0, at.top(), 400, bottom - at.top()), light), 0);
    }
  }
  EXPECT_GT(cut, 0);
}

TEST(RtfWordPages, AListNumberInARightToLeftParagraphStandsApartFromItsText) {
  QTextDocument document;
  ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1255{\\fonttbl{\\f0 Arial;}}\\pard\\rtlpar\\fi-360\\li0\\ri720"
      "\\f0\\fs28 {\\listtext 1.\\tab}\\u1513?\\u1500?\\u1493?\\u1501?\\par}",
      document);
  document.setTextWidth(800);
  const QTextBlock item = document.begin();
  document.documentLayout()->blockBoundingRect(item);
  const QTextLine line = item.layout()->lineAt(0);
  ASSERT_TRUE(line.isValid());
  // From right to left: the number, the tab's room, the text.
  const qreal numberEnd = line.cursorToX(2);
  const qreal textStart = line.cursorToX(3);
  EXPECT_GT(numberEnd - textStart, 4);
}

TEST(RtfWordPages, RowsAreAtLeastTheirHeight) {
  const struct {
    const char* height;
    double atLeast;  // from the row's text to the paragraph after the table, in pixels
    double below;
  } cases[] = {
      {"", 0, 40},
      {"\\trrh1200", 1200 / 15.0, 1200 / 15.0 + 10},
      {"\\trrh-900", 900 / 15.0, 900 / 15.0 + 10},  // exact: at least that too
      {"\\trrh150", 0, 40},                         // lower than the text: the text's
  };
  for (const auto& c : cases) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rij.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\trowd") +
               c.height +
               "\\clbrdrb\\brdrs\\cellx3000\\cellx6000\\pard\\intbl\\f0\\fs28 Hoog\\cell Twee"
               "\\cell\\row\\pard\\f0\\fs28 Na de tabel\\par}");
    file.close();
    ShownPage shown = ShowPageFile(path);
    const QRectF row = RectOfText(*shown.view, QStringLiteral("Hoog"));
    const QRectF after = RectOfText(*shown.view, QStringLiteral("Na de tabel"));
    EXPECT_GE(after.top() - row.top(), c.atLeast) << c.height;
    EXPECT_LT(after.top() - row.top(), c.below) << c.height;
    // The text stands at the top of its row, beside the second cell's.
    EXPECT_NEAR(row.top(), RectOfText(*shown.view, QStringLiteral("Twee")).top(), 1) << c.height;
    EXPECT_LT(row.top(), 12) << c.height;
  }
}
