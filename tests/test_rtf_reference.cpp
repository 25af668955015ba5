/*
 * Counts the pixels that lie inside areas of a given colour, once in a committed reference picture
 * and once in our own rendering of the same page, and requires a minimum in both. A table of page
 * and colour pairs drives this, one test case to a row, and both pictures come through caches, so
 * the rows of one page share them within a process. A second test goes the other way, from the
 * corpus folder to the table, so that a page added without a picture or a row fails.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <map>
#include <string>

#include "support/CorpusPages.h"

// The colours that carry a corpus page (shading, cell backgrounds, pictures, highlights) must
// show as areas both in LibreOffice's rendering of the page, committed beside it by
// make-corpus.sh, and in ours. A colour missing from the reference means the corpus page does not
// say what its checks think it says; missing from ours, the reader lost it.
namespace {
// KORVEL_TEST_DATA has to be a string literal, as it is joined to the path at compile time. File
// names are appended directly, hence the slash at the end.
const QString kCorpus = QStringLiteral(KORVEL_TEST_DATA "/rtf/corpus/");

struct FeatureColour {
  // The file name without its suffix: it finds the .png and is compared with the names of the .rtf
  // files.
  const char* page;
  QColor colour;
  const char* what;
  int referencePixels;  // at least this many in LibreOffice's page at 60 dots per inch
  int ownPixels;        // at least this many in our 1920x1080 render
};

const FeatureColour kFeatureColours[] = {
    {"libreoffice-office_page", QColor(0x1f, 0x3a, 0x93), "banner shading", 6000, 60000},
    {"libreoffice-office_page", QColor(0x00, 0xa0, 0x50), "green cells", 3000, 7000},
    {"libreoffice-office_page", QColor(0xff, 0x00, 0x00), "logo, red half", 2100, 5700},
    {"libreoffice-office_page", QColor(0x00, 0x00, 0xff), "logo, blue half", 2100, 5700},
    {"libreoffice-office_page", QColor(0xff, 0xff, 0x00), "highlight", 200, 1000},
    {"handmade-word_page", QColor(0xff, 0xf0, 0xa0), "light paragraph shading", 1500, 25000},
    {"handmade-word_page", QColor(0xff, 0x00, 0x00), "shape picture, red half", 1150, 3100},
    {"handmade-word_page", QColor(0x00, 0x00, 0xff), "shape picture, blue half", 1150, 3100},
    {"handmade-word_page", QColor(0x00, 0xc8, 0x00), "grouped shape picture", 1750, 4500},
    {"handmade-word_page", QColor(0xff, 0x00, 0xff), "EMF bitmap", 110, 290},
    {"handmade-word_page", QColor(0x00, 0x20, 0x60), "merged cell shading", 1000, 3500},
    {"handmade-word_page", QColor(0x00, 0x64, 0x00), "patterned cell shading", 1050, 3800},
    {"abiword-advert_page", QColor(0x14, 0x50, 0x3c), "banner shading", 5500, 60000},
    {"abiword-advert_page", QColor(0xc0, 0x00, 0xc0), "inline picture, magenta half", 2100, 5700},
    {"abiword-advert_page", QColor(0x00, 0xc0, 0xc0), "inline picture, cyan half", 2100, 5700},
    {"abiword-advert_page", QColor(0xe0, 0x70, 0x00), "framed picture, orange half", 1650, 4500},
    {"abiword-advert_page", QColor(0x30, 0x30, 0xa0), "framed picture, indigo half", 1650, 4500},
    // Beyond the rule under the banner, which has the colour too.
    {"abiword-advert_page", QColor(0xf0, 0xb4, 0x28), "amber cells", 2100, 12000},
    {"abiword-advert_page", QColor(0x8c, 0xc8, 0xf0), "light blue cell", 850, 3100},
    {"abiword-advert_page", QColor(0xff, 0xff, 0x00), "highlight", 190, 700},
    {"libreoffice-scripts_page", QColor(0xd9, 0xe2, 0xf3), "heading cells", 4350, 10600},
    {"abiword-multilingual_page", QColor(0xe2, 0xef, 0xd9), "heading cells", 2000, 6700},
    {"handmade-word_list", QColor(0x1f, 0x38, 0x64), "banner shading", 4900, 51000},
    {"handmade-hebrew_page", QColor(0xff, 0xf2, 0xcc), "banner shading", 4450, 52800},
    {"handmade-dbcs_page", QColor(0xcc, 0xe8, 0xff), "banner shading", 5200, 53700},
    {"handmade-metafile_logo", QColor(0xff, 0xd7, 0x00), "the logo's ellipse", 3600, 9800},
    {"handmade-word_breaks", QColor(0x00, 0x60, 0x40), "banner shading", 4000, 40000},
    {"libreoffice-breaks_page", QColor(0x80, 0x30, 0x00), "banner shading", 4000, 40000},
    {"handmade-word_overrides", QColor(0x60, 0x20, 0x60), "banner shading", 4000, 40000},
    {"handmade-word_nested_logo", QColor(0x78, 0x3c, 0x00), "banner shading", 4000, 40000},
    {"handmade-word_nested_logo", QColor(0xff, 0xd7, 0x00), "nested cells", 500, 1500},
};

bool near(QRgb pixel, const QColor& colour) {
  // Per channel, and all three must agree. The palest heading cells (226, 239, 217) are 38 from
  // white in blue, so a tolerance of 38 or more would count white as their colour.
  constexpr int kTolerance = 24;
  return std::abs(qRed(pixel) - colour.red()) <= kTolerance &&
         std::abs(qGreen(pixel) - colour.green()) <= kTolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= kTolerance;
}

// Pixels of the colour whose four neighbours have it too: the inside of an area of it, without
// the blended edges of text and lines that happen to come near it.
int areaPixels(const QImage& image, const QColor& colour) {
  int count = 0;
  // The outermost pixels are skipped because they lack a neighbour. A solid 10x10 square inside
  // the picture counts 8x8 = 64, a line two pixels thick counts nothing, and so does a null image.
  for (int y = 1; y + 1 < image.height(); ++y)
    for (int x = 1; x + 1 < image.width(); ++x)
      if (near(image.pixel(x, y), colour) && near(image.pixel(x - 1, y), colour) &&
          near(image.pixel(x + 1, y), colour) && near(image.pixel(x, y - 1), colour) &&
          near(image.pixel(x, y + 1), colour))
        ++count;
  return count;
}

// The reference returned stays valid while other pages are loaded, since a std::map doesn't move
// its elements.
const QImage& reference(const QString& page) {
  static std::map<QString, QImage> loaded;
  auto found = loaded.find(page);
  if (found == loaded.end()) {
    QImage image(kCorpus + QStringLiteral("reference/") + page + QStringLiteral(".png"));
    // A file that can't be read gives a null image, which stays null when converted and is kept
    // like any other; the caller has to check for it.
    found = loaded.emplace(page, image.convertToFormat(QImage::Format_RGB32)).first;
  }
  return found->second;
}

const QImage& ours(const QString& page) {
  static std::map<QString, QImage> shown;
  auto found = shown.find(page);
  // The look-up comes first because emplace's arguments are evaluated even when the key is
  // present, which would show the page again for each of its rows.
  if (found == shown.end()) found = shown.emplace(page, ShowCorpusPage(page).image).first;
  return found->second;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FeatureColour's
// namespace; without it a failing row is printed as raw bytes.
void PrintTo(const FeatureColour& feature, std::ostream* out) {
  *out << feature.page << ": " << feature.what;
}

class RtfReference : public testing::TestWithParam<FeatureColour> {};
}  // namespace

TEST_P(RtfReference, ColourShowsAsAnAreaInLibreOfficesPageAndInOurs) {
  const FeatureColour& feature = GetParam();
  const QString page = QString::fromLatin1(feature.page);
  SCOPED_TRACE(std::string(feature.page) + ": " + feature.what);
  const QImage& theirs = reference(page);
  ASSERT_FALSE(theirs.isNull()) << "no reference picture; make-corpus.sh makes it";
  // Neither check stops the test, so a failure tells whether the colour is missing from the
  // reference, from ours or from both.
  EXPECT_GE(areaPixels(theirs, feature.colour), feature.referencePixels);
  EXPECT_GE(areaPixels(ours(page), feature.colour), feature.ownPixels);
}

INSTANTIATE_TEST_SUITE_P(CorpusPages, RtfReference, testing::ValuesIn(kFeatureColours),
                         [](const testing::TestParamInfo<FeatureColour>& info) {
                           // A page has several rows and test names must be unique, so the row's
                           // index leads: row 0 becomes 0_libreoffice_office_page. A row inserted
                           // higher up renumbers those after it.
                           std::string name = std::to_string(info.index) + '_' + info.param.page;
                           // GoogleTest takes only letters, digits and underscores in these names.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RtfReferencePictures, EveryCorpusPageHasASmallReferenceAndColoursToFindInIt) {
  const QFileInfoList pages =
      QDir(kCorpus).entryInfoList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
  // A wrong folder gives an empty list, with which the loop would pass without checking anything.
  ASSERT_FALSE(pages.isEmpty());
  for (const QFileInfo& page : pages) {
    SCOPED_TRACE(page.fileName().toStdString());
    const QFileInfo picture(kCorpus + QStringLiteral("reference/") + page.completeBaseName() +
                            QStringLiteral(".png"));
    EXPECT_TRUE(picture.isFile());
    // In bytes, so below 153600. A missing file has size 0 and would pass here, which is why
    // isFile is checked too.
    EXPECT_LT(picture.size(), 150 * 1024);
    EXPECT_TRUE(std::any_of(std::begin(kFeatureColours), std::end(kFeatureColours),
                            [&page](const FeatureColour& feature) {
                              return page.completeBaseName() == QLatin1String(feature.page);
                            }));
  }
}
