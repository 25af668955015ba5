#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <optional>

#include "common/KorvelError.h"
#include "monitor/RtfPageView.h"
#include "pages/ReadableColours.h"
#include "support/CorpusPages.h"

// Renders the corpus pages in the page view as the wall shows them (1920x1080, black, text in
// white) and checks by pixel what the word processor showed. With KORVEL_RTF_RENDER_DIR set the
// renders are saved there, to be looked at beside the word processor's own.
namespace {
void processEventsUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool near(QRgb pixel, QColor colour, int tolerance = 24) {
  return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
         std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

int gray(QRgb pixel) { return qGray(pixel); }
}  // namespace

TEST(RtfPage, LibreOfficePageShowsShadingBordersHighlightTabsTablesAndItsLogo) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("libreoffice-office_page"));
  RtfPageView& view = *shown.view;
  const QImage& image = shown.image;
  const QColor banner(0x1f, 0x3a, 0x93), orange(0xff, 0x80, 0x00), green(0x00, 0xa0, 0x50);

  // The banner: white text on its dark blue shading, in an orange box.
  const QRect title = RectOfText(view, QStringLiteral("Taxi Korvel")).toRect();
  EXPECT_GT(CountPixels(image, title, [&](QRgb p) { return near(p, banner); }),
            title.width() * title.height() / 3);
  EXPECT_GT(CountPixels(image, title, [](QRgb p) { return gray(p) > 200; }), 50);
  const QRect aboveTitle(0, 0, 1920, title.top());
  EXPECT_GT(CountPixels(image, aboveTitle, [&](QRgb p) { return near(p, orange, 40); }), 1500);

  // The highlighted word: dark text on yellow.
  const QRect marked = RectOfText(view, QStringLiteral("Gemarkeerd")).toRect();
  EXPECT_GT(CountPixels(image, marked, [](QRgb p) { return near(p, QColor(255, 255, 0)); }),
            marked.width() * marked.height() / 2);
  EXPECT_GT(CountPixels(image, marked, [](QRgb p) { return gray(p) < 80; }), 40);

  // The logo floats at the right margin beside the paragraph it is anchored to: red left half,
  // blue right half, 4 x 3 cm.
  const QRect paragraph = RectOfText(view, QStringLiteral("Wij rijden")).toRect();
  const QRect logo(1920 - 151, paragraph.top(), 151, 113);
  EXPECT_TRUE(near(image.pixel(logo.left() + 20, logo.center().y()), QColor(255, 0, 0)));
  EXPECT_TRUE(near(image.pixel(logo.right() - 20, logo.center().y()), QColor(0, 0, 255)));

  // Justified: the first line runs from the left margin to the logo.
  int rightmost = 0;
  for (int y = paragraph.top(); y <= paragraph.bottom(); ++y)
    for (int x = 0; x < logo.left() - 2; ++x)
      if (gray(image.pixel(x, y)) > 128) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, logo.left() - 30);

  // Tab stops: centred, right-aligned and decimal columns line up.
  EXPECT_NEAR(RectOfText(view, QStringLiteral("Centrum")).center().x(),
              RectOfText(view, QStringLiteral("Terminal 1")).center().x(), 2);
  EXPECT_NEAR(RectOfText(view, QStringLiteral("Prijs")).right(),
              RectOfText(view, QStringLiteral("Vast tarief")).right(), 2);
  EXPECT_NEAR(RectOfText(view, QStringLiteral(",50")).left(),
              RectOfText(view, QStringLiteral(",00")).left(), 2);
  EXPECT_GT(RectOfText(view, QStringLiteral("Centrum")).left(), 150);
  // The right tab's dotted leader fills the room before "Prijs", the centred tab has none.
  const QRectF centre = RectOfText(view, QStringLiteral("Centrum"));
  const QRectF price = RectOfText(view, QStringLiteral("Prijs"));
  const QRect leader(int(centre.right()) + 4, int(centre.top()),
                     int(price.left() - centre.right()) - 8, int(centre.height()));
  EXPECT_GT(CountPixels(image, leader, [](QRgb p) { return gray(p) > 128; }), 20);
  const QRect noLeader(40, int(centre.top()), int(centre.left()) - 50, int(centre.height()));
  EXPECT_EQ(CountPixels(image, noLeader, [](QRgb p) { return gray(p) > 128; }), 0);

  // The table: green cells, the first spanning the two columns below it, and the red-bordered
  // cell on the right spanning both rows.
  const QRectF merged = RectOfText(view, QStringLiteral("Samengevoegd"));
  const QRectF day = RectOfText(view, QStringLiteral("Dag"));
  const QRectF night = RectOfText(view, QStringLiteral("Nacht"));
  const QRectF high = RectOfText(view, QStringLiteral("Hoog"));
  EXPECT_TRUE(near(image.pixel(int(night.right()) + 20, int(night.center().y())), green));
  EXPECT_TRUE(near(image.pixel(int(day.center().x()), int(merged.top()) + 1), green));
  EXPECT_TRUE(near(image.pixel(int(night.center().x()), int(merged.top()) + 1), green));
  EXPECT_FALSE(near(image.pixel(int(day.right()) + 10, int(day.center().y())), green));
  EXPECT_NEAR(night.left() - day.left(), 1710 / 15.0, 6);  // the first cell's \cellx
  const QRect belowNight(int(high.left()), int(night.center().y()), 100, 30);
  EXPECT_GT(CountPixels(image, belowNight, [](QRgb p) { return near(p, QColor(255, 0, 0), 60); }),
            60);
  const QRect besideNight(int(high.left()) + 10, int(night.top()), 100, int(night.height()));
  EXPECT_EQ(CountPixels(image, besideNight, [](QRgb p) { return near(p, QColor(255, 0, 0), 60); }),
            0);
}

TEST(RtfPage, WordStylePageShowsShapesMetafilesListsAndMergedCells) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("handmade-word_page"));
  RtfPageView& view = *shown.view;
  const QImage& image = shown.image;

  // Light shading: the automatic colour turns black on it; a red rule below the paragraph.
  const QRect shaded = RectOfText(view, QStringLiteral("Lichte arcering")).toRect();
  EXPECT_GT(CountPixels(image, shaded, [](QRgb p) { return near(p, QColor(255, 240, 160)); }),
            shaded.width() * shaded.height() / 2);
  EXPECT_GT(CountPixels(image, shaded, [](QRgb p) { return gray(p) < 80; }), 40);
  EXPECT_EQ(CountPixels(image, shaded, [](QRgb p) { return gray(p) > 250; }), 0);
  const QRect below(0, shaded.bottom() + 1, 1920, 8);
  EXPECT_GT(CountPixels(image, below, [](QRgb p) { return near(p, QColor(200, 0, 0), 40); }), 1500);

  // The shape's picture floats left of its paragraph (1800 x 1200 twips), and is shown once:
  // its fallback result is not.
  const QRect anchored = RectOfText(view, QStringLiteral("Een logo")).toRect();
  EXPECT_TRUE(near(image.pixel(20, anchored.top() + 20), QColor(255, 0, 0)));
  EXPECT_TRUE(near(image.pixel(100, anchored.top() + 20), QColor(0, 0, 255)));
  EXPECT_GE(anchored.left(), 120);
  EXPECT_EQ(view.toPlainText().count(QChar::ObjectReplacementCharacter), 4);

  // The shape inside a group floats right at its size (2600 x 600 twips).
  const QRect grouped = RectOfText(view, QStringLiteral("Groep met")).toRect();
  EXPECT_TRUE(near(image.pixel(1920 - 20, grouped.top() + 20), QColor(0, 200, 0)));
  EXPECT_TRUE(near(image.pixel(1920 - 170, grouped.top() + 20), QColor(0, 200, 0)));
  EXPECT_FALSE(near(image.pixel(1920 - 180, grouped.top() + 20), QColor(0, 200, 0)));

  // The EMF's bitmap at the picture's size (32 x 16); the vector-only metafile drawn: its
  // rectangle in the default white brush fills the picture (80 x 40).
  const QRect emf = RectOfText(view, QStringLiteral("EMF:")).toRect();
  const QRect afterEmf(emf.right(), emf.top() - 20, 60, emf.height() + 30);
  EXPECT_GT(CountPixels(image, afterEmf, [](QRgb p) { return near(p, QColor(255, 0, 255)); }), 400);
  const QRect vectors = RectOfText(view, QStringLiteral("vectoren:")).toRect();
  const QRect afterVectors(vectors.right(), vectors.top() - 40, 100, vectors.height() + 50);
  EXPECT_GT(
      CountPixels(image, afterVectors, [](QRgb p) { return near(p, QColor(255, 255, 255), 8); }),
      2500);

  // \pntext markers as written.
  EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("\u2022\tEerste punt")));

  // \clmgf spans the first two columns, \clvmgf the two rows; \clshdng darkens the green.
  const QRectF wide = RectOfText(view, QStringLiteral("Breed"));
  const QRectF middle = RectOfText(view, QStringLiteral("Midden"));
  const QRectF high = RectOfText(view, QStringLiteral("Hoog"));
  EXPECT_TRUE(
      near(image.pixel(int(middle.center().x()), int(wide.center().y())), QColor(0, 32, 96)));
  EXPECT_TRUE(
      near(image.pixel(int(high.center().x()), int(middle.center().y())), QColor(0, 100, 0)));
  const QRect between(int(middle.right()) + 1, int(wide.top()), 40,
                      int(middle.bottom() - wide.top()));
  EXPECT_GT(CountPixels(image, between, [](QRgb p) { return near(p, QColor(0, 120, 200), 40); }),
            15);
}

TEST(RtfPage, NestedTablesShowTheirShadedCellAndBorderInsideTheOuterCell) {
  for (const char* name : {"libreoffice-office_page", "handmade-word_page"}) {
    SCOPED_TRACE(name);
    ShownPage shown = ShowCorpusPage(QLatin1String(name));
    RtfPageView& view = *shown.view;
    const QImage& image = shown.image;
    const QColor yellow(255, 215, 0), blue(0, 0, 255);

    // The outer cell reaches from its first line to its last, and stops where the next begins.
    const QRectF first = RectOfText(view, QStringLiteral("Buitencel"));
    const QRectF last = RectOfText(view, QStringLiteral("Onder binnen"));
    const QRectF next = RectOfText(view, QStringLiteral("Rechts buiten"));
    const QRect outerCell(QPoint(int(first.left()) - 10, int(first.top()) - 10),
                          QPoint(int(next.left()) - 1, int(last.bottom()) + 10));

    // The inner cell's shading: all of it in the outer cell, above the outer cell's last line,
    // and wide as its \cellx says (1417 and 1700 twips).
    QRect shaded;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (near(image.pixel(x, y), yellow, 8)) shaded |= QRect(x, y, 1, 1);
    ASSERT_FALSE(shaded.isEmpty());
    EXPECT_TRUE(outerCell.contains(shaded))
        << shaded.x() << "," << shaded.y() << " " << shaded.width() << "x" << shaded.height();
    EXPECT_GT(shaded.width(), 80);
    EXPECT_LT(shaded.width(), 120);
    EXPECT_GT(shaded.height(), 12);
    EXPECT_LT(shaded.bottom(), last.top());
    EXPECT_TRUE(
        shaded.contains(RectOfText(view, QStringLiteral("Binnen geel")).center().toPoint()));

    // Its blue border: a line under the whole cell, and one at its left.
    const QRect under(shaded.left(), shaded.bottom() + 1, shaded.width(), 4);
    EXPECT_GT(CountPixels(image, under, [&](QRgb p) { return near(p, blue, 60); }),
              shaded.width() * 3 / 4);
    const QRect left(shaded.left() - 4, shaded.top(), 4, shaded.height());
    EXPECT_GT(CountPixels(image, left, [&](QRgb p) { return near(p, blue, 60); }),
              shaded.height() * 3 / 4);

    // The text after the nested table, in its cell and on the page, is still shown.
    const QRect lastLine = last.toRect();
    EXPECT_GT(CountPixels(image, lastLine, [](QRgb p) { return gray(p) > 200; }), 20);
    const QRect after = RectOfText(view, QStringLiteral("Na de geneste tabel")).toRect();
    EXPECT_GT(after.top(), outerCell.bottom() - 10);
    EXPECT_GT(CountPixels(image, after, [](QRgb p) { return gray(p) > 200; }), 40);
  }
}

TEST(RtfPage, AnUnchangedPageIsShownFromTheDocumentAlreadyBuilt) {
  QTemporaryDir folder;
  const QString one = folder.filePath(QStringLiteral("een.rtf"));
  const QString two = folder.filePath(QStringLiteral("twee.rtf"));
  const auto write = [](const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write(one, "{\\rtf1\\ansi een}");
  write(two, "{\\rtf1\\ansi twee}");
  RtfPageView view;
  view.ShowPage(one);
  QTextDocument* first = view.document();
  view.ShowPage(two);
  EXPECT_NE(view.document(), first);
  view.ShowPage(one);
  EXPECT_EQ(view.document(), first);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("een"));

  // Changed (another size): read anew.
  write(one, "{\\rtf1\\ansi een, gewijzigd}");
  view.ShowPage(one);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("een, gewijzigd"));

  // A page that cannot be read shows nothing and says so.
  EXPECT_THROW(view.ShowPage(folder.filePath(QStringLiteral("weg.rtf"))), KorvelError);
  EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST(RtfPage, KeptPagesHoldNoMorePictureBytesThanAllowed) {
  QTemporaryDir folder;
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  picture.save(&png, "PNG");
  const auto write = [&folder](const QString& name, const QByteArray& text) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return folder.filePath(name);
  };
  const QString withPicture =
      write(QStringLiteral("foto.rtf"),
            "{\\rtf1\\ansi {\\pict\\pngblip\\picw64\\pich64 " + png.data().toHex() + "}}");
  const QString plain = write(QStringLiteral("tekst.rtf"), "{\\rtf1\\ansi tekst}");

  for (const bool roomy : {true, false}) {
    SCOPED_TRACE(roomy ? "room for the picture" : "no room for the picture");
    RtfPageView view;
    if (!roomy) view.CachedPictureBytes = 1;
    view.ShowPage(withPicture);
    processEventsUntil([&view] { return !view.PicturesPending(); });
    const QPointer<QTextDocument> first = view.document();
    view.ShowPage(plain);
    view.ShowPage(withPicture);
    // Kept: the same document; dropped for its picture's bytes: built anew (a new document may
    // take the place in memory of the one that went).
    EXPECT_EQ(!first.isNull() && view.document() == first.data(), roomy);
  }
}

TEST(RtfPage, AbiWordPageShowsBannerPicturesHighlightTabsAndTable) {
  ShownPage shown = ShowCorpusPage(QStringLiteral("abiword-advert_page"));
  RtfPageView& view = *shown.view;
  const QImage& image = shown.image;
  const QColor banner(0x14, 0x50, 0x3c), amber(0xf0, 0xb4, 0x28), sky(0x8c, 0xc8, 0xf0);
  // The cell borders' blue (0040c0) stands out only 2.5:1 from the black screen: drawn lighter.
  const QColor rule = ReadableColour(QColor(0x00, 0x40, 0xc0), Qt::black);

  // The banner: white Calibri on its dark green shading (\cbpat without \shading), an amber rule
  // below it.
  const QRect title = RectOfText(view, QStringLiteral("Taxi Korvel")).toRect();
  EXPECT_GT(CountPixels(image, title, [&](QRgb p) { return near(p, banner); }),
            title.width() * title.height() / 3);
  EXPECT_GT(CountPixels(image, title, [](QRgb p) { return gray(p) > 200; }), 50);
  const QRect belowTitle(0, title.bottom(), 1920, 20);
  EXPECT_GT(CountPixels(image, belowTitle, [&](QRgb p) { return near(p, amber); }), 1500);

  // The Windows font names as the page names them, with their metric-compatible fallbacks.
  const std::pair<const char*, QStringList> fonts[] = {
      {"Taxi Korvel", {"Calibri", "Carlito"}},
      {"staat op", {"Arial", "Liberation Sans"}},  // "Arial CE"
      {"Tarief", {"Arial", "Liberation Sans"}},
  };
  for (const auto& [text, families] : fonts) {
    QTextCursor at = view.document()->find(QString::fromUtf8(text));
    at.setPosition(at.selectionStart() + 1);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), families) << text;
  }

  // The inline picture (\shppict, 64 x 48 pixels at 72 dots per inch, scaled to 4 x 3 cm) stands
  // on the line after "Ons logo": magenta, then cyan.
  const QRect before = RectOfText(view, QStringLiteral("Ons logo")).toRect();
  const QRect picture(before.right() + 4, before.bottom() - 113, 151, 113);
  EXPECT_GT(CountPixels(image, picture.adjusted(0, 0, -76, 0),
                        [](QRgb p) { return near(p, QColor(0xc0, 0x00, 0xc0)); }),
            6000);
  EXPECT_GT(CountPixels(image, picture.adjusted(76, 0, 0, 0),
                        [](QRgb p) { return near(p, QColor(0x00, 0xc0, 0xc0)); }),
            6000);

  // Justified: the picture's line reaches the right margin.
  int rightmost = 0;
  for (int y = before.top(); y <= before.bottom(); ++y)
    for (int x = 1000; x < 1920; ++x)
      if (gray(image.pixel(x, y)) > 128) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 1900);

  // The highlighted word: dark text on yellow.
  const QRect marked = RectOfText(view, QStringLiteral("Markering")).toRect();
  EXPECT_GT(CountPixels(image, marked, [](QRgb p) { return near(p, QColor(255, 255, 0)); }),
            marked.width() * marked.height() / 2);
  EXPECT_GT(CountPixels(image, marked, [](QRgb p) { return gray(p) < 80; }), 40);

  // Tab stops at 4 cm (left) and 14 cm (right, dotted leader), the amounts with their euro sign.
  const QRectF airport = RectOfText(view, QStringLiteral("Luchthaven"));
  const QRectF hospital = RectOfText(view, QStringLiteral("Ziekenhuis"));
  const QRectF fortyFive = RectOfText(view, QStringLiteral("\u20ac 45,00"));
  const QRectF twelve = RectOfText(view, QStringLiteral("\u20ac 12,50"));
  EXPECT_NEAR(airport.left(), hospital.left(), 2);
  EXPECT_NEAR(airport.left() - before.left(), 2268 / 15.0, 3);
  EXPECT_NEAR(fortyFive.right(), twelve.right(), 2);
  EXPECT_NEAR(fortyFive.right() - before.left(), 7937 / 15.0, 3);
  const QRect leader(int(airport.right()) + 4, int(airport.top()),
                     int(fortyFive.left() - airport.right()) - 8, int(airport.height()));
  EXPECT_GT(CountPixels(image, leader, [](QRgb p) { return gray(p) > 128; }), 20);

  // The table: amber heading cells, one light blue cell, the rest unshaded; blue cell borders.
  const struct {
    const char* text;
    std::optional<QColor> behind;
  } cells[] = {{"Tarief", amber},      {"Overdag", amber},
               {"Nacht", amber},       {"Per kilometer", std::nullopt},
               {"2,40", std::nullopt}, {"2,90", sky}};
  for (const auto& cell : cells) {
    const QRectF text = RectOfText(view, QString::fromUtf8(cell.text));
    const QRgb beside = image.pixel(int(text.right()) + 8, int(text.center().y()));
    if (cell.behind)
      EXPECT_TRUE(near(beside, *cell.behind)) << cell.text;
    else
      EXPECT_EQ(gray(beside), 0) << cell.text;
  }
  const QRectF perKm = RectOfText(view, QStringLiteral("Per kilometer"));
  const QRectF price = RectOfText(view, QStringLiteral("2,40"));
  const QRect between(int(perKm.right()) + 1, int(perKm.top()), int(price.left() - perKm.right()),
                      int(perKm.height()));
  EXPECT_GT(CountPixels(image, between, [&](QRgb p) { return near(p, rule, 40); }), 20);

  // The framed picture floats at the right margin beside the whole paragraph AbiWord anchors it
  // to (it writes the anchor after the text), at the frame's size (1.5 x 1 inch); the frame's own
  // settings AbiWord writes beside it are not text.
  const QRect anchored = RectOfText(view, QStringLiteral("Nieuw:")).toRect();
  const QRect frame(1920 - 144, anchored.top() - 20, 144, 140);
  EXPECT_GT(CountPixels(image, frame, [](QRgb p) { return near(p, QColor(0xe0, 0x70, 0x00)); }),
            144 * 48 * 9 / 10);
  EXPECT_GT(CountPixels(image, frame, [](QRgb p) { return near(p, QColor(0x30, 0x30, 0xa0)); }),
            144 * 48 * 9 / 10);
  EXPECT_TRUE(near(image.pixel(1920 - 20, anchored.top() + 4), QColor(0xe0, 0x70, 0x00)));
  EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("frame-type")));
}

// A page as LibreOffice writes one: its table's borders without a colour of their own, every run
// in an explicit black, a dark blue heading. On the black screen the borders, the rule and the
// leader show light, the text white and the heading a lighter blue.
TEST(RtfPage, AutomaticBordersAndExplicitBlackShowLightOnTheBlackScreen) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("tarieven.rtf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const char* sides =
      "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
      "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
  file.write(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}"
                        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;}"
                        "\\pard\\plain\\f0\\fs48\\cf2 Tarieven\\par"
                        "\\pard\\plain\\f0\\fs28\\cf1\\brdrb\\brdrs\\brdrw15 Met een lijn\\par"
                        "\\pard\\plain\\f0\\fs28\\cf1\\tqr\\tldot\\tx6000 Centrum\\tab 12,50\\par"
                        "\\trowd") +
             sides + "\\cellx3000" + sides +
             "\\cellx6000\\pard\\intbl\\plain\\f0\\fs28\\cf1 Dag\\cell"
             "\\pard\\intbl\\plain\\f0\\fs28\\cf1 Nacht\\cell\\row"
             "\\pard\\plain\\f0\\fs28\\cf1 Na de tabel\\par}");
  file.close();
  ShownPage shown = ShowPageFile(path);
  RtfPageView& view = *shown.view;
  const QImage& image = shown.image;
  const auto light = [](QRgb p) { return gray(p) > 128; };

  // The text in white, the heading in a blue that stands out.
  for (const char* text : {"Met een lijn", "Centrum", "Dag", "Nacht", "Na de tabel"}) {
    const QRect at = RectOfText(view, QString::fromUtf8(text)).toRect();
    EXPECT_GT(CountPixels(image, at, [](QRgb p) { return gray(p) > 200; }), 20) << text;
  }
  const QRect heading = RectOfText(view, QStringLiteral("Tarieven")).toRect();
  EXPECT_GT(
      CountPixels(image, heading, [](QRgb p) { return qBlue(p) > qRed(p) + 40 && gray(p) > 90; }),
      100);

  // The rule under its paragraph reaches across the page; the dotted leader fills the tab.
  const QRect ruled = RectOfText(view, QStringLiteral("Met een lijn")).toRect();
  EXPECT_GT(CountPixels(image, QRect(0, ruled.bottom() + 1, 1920, 8), light), 1500);
  const QRectF centre = RectOfText(view, QStringLiteral("Centrum"));
  const QRectF price = RectOfText(view, QStringLiteral("12,50"));
  const QRect leader(int(centre.right()) + 4, int(centre.top()),
                     int(price.left() - centre.right()) - 8, int(centre.height()));
  EXPECT_GT(CountPixels(image, leader, light), 20);

  // The cell borders: a line above the first cell, and one between the two cells.
  const QRectF day = RectOfText(view, QStringLiteral("Dag"));
  const QRectF night = RectOfText(view, QStringLiteral("Nacht"));
  const QRect above(int(day.left()), int(day.top()) - 8, int(night.right() - day.left()), 8);
  EXPECT_GT(CountPixels(image, above, light), above.width() * 3 / 4);
  const QRect between(int(day.right()) + 2, int(day.top()), int(night.left() - day.right()) - 4,
                      int(day.height()));
  EXPECT_GE(CountPixels(image, between, light), between.height() * 3 / 4);
  // The screen itself stays black.
  EXPECT_EQ(gray(image.pixel(1900, 1060)), 0);
}

// The corpus pages in many scripts, as LibreOffice, AbiWord and Word write them: text in explicit
// black and borders without a colour of their own show light on the black screen, dark blue
// headings in a lighter blue, and right-to-left paragraphs aligned right stand at the right edge.
TEST(RtfPage, ScriptPagesShowTextBordersAndHeadingsReadableAndRightToLeftAtTheRight) {
  const struct {
    const char* page;
    std::vector<const char16_t*> light;  // drawn white
    const char16_t* bordered;            // a cell on the black screen: its borders show light
    const char16_t* heading;             // dark blue
    std::vector<const char16_t*> right;  // right-to-left, aligned right
  } pages[] = {
      {"libreoffice-scripts_page",
       {u"Wij rijden", u"Station", u"Bagage", u"\u03A4\u03B1\u03BE\u03AF"},
       u"Luchthaven",
       u"Taxi Korvel",
       {u"\u05DE\u05D5\u05E0\u05D9\u05EA", u"\u0633\u064A\u0627\u0631\u0629"}},
      {"abiword-multilingual_page",
       {u"Vaste prijzen", u"Station", u"Bagage", u"\u03A4\u03B1\u03BE\u03AF"},
       u"Station",
       u"Taxi Korvel",
       {u"\u05DE\u05D5\u05E0\u05D9\u05EA", u"\u0633\u064A\u0627\u0631\u0629"}},
      {"handmade-word_list",
       {u"Bij elke rit", u"Hulp met", u"Station"},
       u"Luchthaven",
       nullptr,
       {}},
      {"handmade-hebrew_page",
       {u"Nederlands", u"\u05DE\u05D5\u05E0\u05D9\u05EA \u05DC\u05E9\u05D3\u05D4"},
       nullptr,
       nullptr,
       {u"\u05DE\u05D5\u05E0\u05D9\u05EA \u05DC\u05E9\u05D3\u05D4", u"\u05DE\u05D7\u05D9\u05E8"}},
      {"handmade-dbcs_page", {u"Nederlands", u"\u7A7A\u6E2F"}, nullptr, nullptr, {}},
  };
  const auto white = [](QRgb p) { return gray(p) > 200; };
  const auto light = [](QRgb p) { return gray(p) > 128; };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    ShownPage shown = ShowCorpusPage(QLatin1String(page.page));
    RtfPageView& view = *shown.view;
    const QImage& image = shown.image;
    for (const char16_t* text : page.light) {
      const QRect at = RectOfText(view, QString::fromUtf16(text)).normalized().toRect();
      EXPECT_GT(CountPixels(image, at, white), 20) << QString::fromUtf16(text).toStdString();
    }
    if (page.bordered != nullptr) {
      const QRect cell = RectOfText(view, QString::fromUtf16(page.bordered)).toRect();
      const QRect above(cell.left(), cell.top() - 12, cell.width(), 12);
      const QRect before(cell.left() - 12, cell.top(), 12, cell.height());
      EXPECT_GE(CountPixels(image, above, light), cell.width() * 3 / 4);
      EXPECT_GE(CountPixels(image, before, light), cell.height() * 3 / 4);
    }
    if (page.heading != nullptr) {
      const QRect heading = RectOfText(view, QString::fromUtf16(page.heading)).toRect();
      EXPECT_GT(CountPixels(image, heading,
                            [](QRgb p) { return qBlue(p) > qRed(p) + 30 && gray(p) > 90; }),
                100);
    }
    for (const char16_t* text : page.right) {
      SCOPED_TRACE(QString::fromUtf16(text).toStdString());
      const QRect line = RectOfText(view, QString::fromUtf16(text)).normalized().toRect();
      int leftmost = 1920, rightmost = 0;
      for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = 0; x < 1920; ++x)
          if (white(image.pixel(x, y))) {
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
          }
      EXPECT_GT(rightmost, 1900);
      EXPECT_GT(leftmost, 960);
    }
  }
}

// Nested rows and merges after which Qt's table grid holds a cell whose end stands before its
// start (found by the fuzzer): the page is built and shown at once, not walked without end.
TEST(RtfPage, ATableWhoseGridQtLosesIsShownAtOnce) {
  const ShownPage shown =
      ShowPageFile(QStringLiteral(KORVEL_TEST_DATA "/rtf/hostile/lost_table_grid.rtf"));
  EXPECT_TRUE(shown.view->toPlainText().contains(QStringLiteral("voor")));
  EXPECT_FALSE(shown.image.isNull());
}

// An empty paragraph at the start of a cell keeps the cell's own character format, which Qt
// holds the cell by (found by the fuzzer: the grid was lost, and a later cell was not there).
TEST(RtfPage, AnEmptyParagraphInACellKeepsTheCell) {
  const ShownPage shown =
      ShowPageFile(QStringLiteral(KORVEL_TEST_DATA "/rtf/hostile/cell_format_kept.rtf"));
  EXPECT_FALSE(shown.image.isNull());
}
