/*
 * Feeds RTF, from string literals and from fixture files, to ReadRtf and LoadPageFile and checks
 * the QTextDocument that comes out: its text, character and block formats, tables, pictures and
 * floating shapes. Literals mostly go through read(), which keeps one shared document and replaces
 * it on the next call, while fixtures are loaded into a document local to the test. Checks find
 * their place by searching for a word of the text, so a word must not occur earlier in the same
 * document, not even inside a longer one. RTF lengths are in twips and the document's in pixels,
 * at 15 twips to the pixel: 1500 twips give 100.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <optional>

#include "common/KorvelError.h"
#include "pages/ReadableColours.h"
#include "pages/RtfBlockProperties.h"
#include "pages/RtfDocumentBuilder.h"
#include "pages/RtfReader.h"
#include "support/FifoFiles.h"

namespace {
// KORVEL_TEST_DATA has to be defined by the build as a string literal, since it is joined to the
// next literal at compile time. The closing slash lets file names be appended directly.
const QString kData = QStringLiteral(KORVEL_TEST_DATA "/rtf/");

// A file that cannot be opened is recorded as a failure but does not stop the test: the caller
// gets an empty array and goes on with that.
QByteArray readData(const QString& name) {
  QFile file(kData + name);
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name.toStdString();
  return file.readAll();
}

// The reference texts are what a word processor's own text export gives. They agree with the
// document's text line for line once the layout-only differences are set aside: list markers are
// followed by a tab here and indented with blanks there, pictures are an object character here and
// nothing there, and empty paragraphs (around tables and pictures) are counted differently. So each
// line is compared with tabs as blanks, without the object character, trimmed, and empty lines are
// left out.
QStringList comparableLines(QString text) {
  // trimmed() does not take U+FEFF for a blank, so a byte order mark would stay stuck to the first
  // word and make that line differ.
  text.remove(QChar(0xFEFF));
  text.remove(QChar::ObjectReplacementCharacter);
  text.replace(QChar::Nbsp, u' ');
  text.replace(u'\t', u' ');
  QStringList lines;
  // A reference file with CR LF line ends compares equal as well, because trimmed() also takes off
  // the CR that split() leaves at the end of a line.
  for (const QString& line : text.split(u'\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  return lines;
}

// The document belongs to this function and lives until the next call, which deletes it. Any
// pointer, cursor, table or block taken from it is dangling from then on, so a test finishes with
// one document before it reads another. Tests that need a document prepared beforehand, or
// deferred pictures, call ReadRtf themselves.
QTextDocument* read(QByteArrayView rtf) {
  static QTextDocument* document = nullptr;
  delete document;
  document = new QTextDocument;
  ReadRtf(rtf, *document);
  return document;
}

// Writes the document as the monitor shows it (black, text in white) when a folder is named, so a
// person can look at it next to the word processor's picture.
void renderIfAsked(QTextDocument& document, const QString& name) {
  const QString folder = qEnvironmentVariable("KORVEL_RTF_RENDER_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  // Font and width are set before size() is asked, because the height is the result of laying the
  // text out with them. A size in pixels keeps the layout independent of the resolution of the
  // device.
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  document.setDefaultFont(font);
  document.setTextWidth(1920);
  const QSizeF size = document.size();
  // The picture is 20 pixels higher than the text and never lower than 200: a page 500 high gives
  // 520, one 50 high gives 200.
  QImage image(1920, std::max(200, int(size.height()) + 20), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  // Text without a colour of its own is drawn in the palette's text colour, which has to be set to
  // white here to show on the black background.
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::white);
  document.documentLayout()->draw(&painter, context);
  painter.end();
  image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// `name` is the key under which the document holds the picture as a resource. `size` is the size
// the text format asks for, which may differ from the picture's own number of pixels.
struct ImageInfo {
  QString name;
  QSizeF size;
};

// Walks the blocks in document order, those in table cells included, and takes one entry for each
// fragment with an image format. Characters next to each other with an identical format form a
// single fragment, so the same picture twice in a row would be counted once.
std::vector<ImageInfo> imagesOf(const QTextDocument& document) {
  std::vector<ImageInfo> images;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QTextImageFormat image = format.toImageFormat();
      images.push_back({image.name(), QSizeF(image.width(), image.height())});
    }
  }
  return images;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text) {
  // The search ignores case and also matches inside words, and the first hit counts. When nothing
  // is found the failure is recorded and an empty format is returned, so the caller's own checks
  // still run.
  const QTextCursor found = document.find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor at(found);
  // A cursor reports the format of the character before it, so it has to stand one past the start
  // of the match. At the start itself it would give the format of the preceding text.
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat();
}
}  // namespace

// The parameter is a fixture's name without its extension. A new name needs both the .rtf file in
// the data folder and a .txt file of the same name in its reference folder.
class RtfSampleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RtfSampleTest, TextMatchesTheWordProcessorsExport) {
  const QString name = QString::fromLatin1(GetParam());
  QTextDocument document;
  ReadRtf(readData(name + QStringLiteral(".rtf")), document);
  // Rendering changes the default font and the text width of the document but not its text, so it
  // does not influence the comparison that follows.
  renderIfAsked(document, name);
  const QString reference =
      QString::fromUtf8(readData(QStringLiteral("reference/") + name + QStringLiteral(".txt")));
  // The lines are joined into one string again so that a failure shows the two texts as a whole,
  // with the differing lines, rather than two lists.
  EXPECT_EQ(comparableLines(document.toPlainText()).join(u'\n').toStdString(),
            comparableLines(reference).join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Producers, RtfSampleTest,
                         ::testing::Values("abiword-ad_basic", "libreoffice-ad_basic",
                                           "handmade-wordpad_style", "handmade-codepages",
                                           "handmade-unicode_skips"),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in the name
                           // of a parameterised test, so "abiword-ad_basic" becomes
                           // "abiword_ad_basic". Two fixtures that differ only in a hyphen and an
                           // underscore would end up with the same name, which it refuses.
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Blanks, line ends and a UTF-8 byte order mark may come before the group, and the version number
// may be missing. The brace and the control word must follow each other directly, and ordinary
// text in front makes the whole thing plain text.
TEST(RtfReader, LooksLikeRtfOnlyForAnRtfGroupAtTheStart) {
  struct Case {
    const char* bytes;
    bool rtf;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi x}", true},
      {"  \r\n\t{\\rtf1 x}", true},
      {"\xEF\xBB\xBF{\\rtf1 x}", true},
      {"{\\rtf", true},
      {"", false},
      {"{\\rtx1 x}", false},
      {"Gewone tekst {\\rtf1}", false},
      {"\\rtf1 x", false},
      {"{ \\rtf1 x}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeRtf(c.bytes), c.rtf) << c.bytes;
}

// Each word stands in a group of its own, so its format ends at the closing brace and cannot reach
// the next word. The words run together without blanks in the document, which is why none of them
// may turn up where two others meet.
TEST(RtfReader, CharacterFormatsReachTheDocument) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Courier New;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\b vet}{\\i schuin}{\\ul onder}{\\uldb dubbel}{\\ulwave golf}{\\strike door}"
      "{\\super hoog}{\\sub laag}{\\up6 op}{\\caps kap}{\\scaps klein}{\\fs40 groot}"
      "{\\cf1 rood}{\\cf0 auto}{\\cb2 achter}{\\highlight2 mark}{\\chcbpat1 pat}{\\f1 mono}"
      "{\\b\\b0 uit}{\\ul\\ulnone geen}{\\b\\plain gewoon}\\par}");
  EXPECT_EQ(formatOf(doc, "vet").fontWeight(), QFont::Bold);
  EXPECT_TRUE(formatOf(doc, "schuin").fontItalic());
  EXPECT_EQ(formatOf(doc, "onder").underlineStyle(), QTextCharFormat::SingleUnderline);
  // Only the presence of an underline is asked for a double one, since QTextCharFormat has no
  // double underline style to compare with.
  EXPECT_NE(formatOf(doc, "dubbel").underlineStyle(), QTextCharFormat::NoUnderline);
  EXPECT_EQ(formatOf(doc, "golf").underlineStyle(), QTextCharFormat::WaveUnderline);
  EXPECT_TRUE(formatOf(doc, "door").fontStrikeOut());
  EXPECT_EQ(formatOf(doc, "hoog").verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(formatOf(doc, "laag").verticalAlignment(), QTextCharFormat::AlignSubScript);
  EXPECT_EQ(formatOf(doc, "op").verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(formatOf(doc, "kap").fontCapitalization(), QFont::AllUppercase);
  EXPECT_EQ(formatOf(doc, "klein").fontCapitalization(), QFont::SmallCaps);
  // \fs counts half points, so \fs40 is 20 points.
  EXPECT_DOUBLE_EQ(formatOf(doc, "groot").fontPointSize(), 20.0);
  // The colour table opens with an empty entry, which is number 0 and stands for the automatic
  // colour. The first colour written out, red, is therefore number 1, and blue is number 2.
  EXPECT_EQ(formatOf(doc, "rood").foreground().color(), QColor(255, 0, 0));
  // The automatic colour leaves the text to the view's own colour.
  EXPECT_FALSE(formatOf(doc, "auto").hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_FALSE(formatOf(doc, "vet").hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_EQ(formatOf(doc, "achter").background().color(), QColor(0, 0, 255));
  EXPECT_EQ(formatOf(doc, "mark").background().color(), QColor(0, 0, 255));
  EXPECT_EQ(formatOf(doc, "pat").background().color(), QColor(255, 0, 0));
  EXPECT_EQ(formatOf(doc, "mono").fontFamilies().toStringList(),
            (QStringList{"Courier New", "Liberation Mono"}));
  // This word names no font, and the text has no \deff either. It still gets the font numbered 0,
  // followed by that font's fallback.
  EXPECT_EQ(formatOf(doc, "vet").fontFamilies().toStringList(),
            (QStringList{"Arial", "Liberation Sans"}));
  // The check is for "not bold" rather than for a normal weight, so it holds whether the reader
  // sets a weight again or leaves the property out.
  EXPECT_NE(formatOf(doc, "uit").fontWeight(), QFont::Bold);
  EXPECT_EQ(formatOf(doc, "geen").underlineStyle(), QTextCharFormat::NoUnderline);
  EXPECT_NE(formatOf(doc, "gewoon").fontWeight(), QFont::Bold);
  // Text without a size of its own keeps the view's.
  EXPECT_FALSE(formatOf(doc, "vet").hasProperty(QTextFormat::FontPointSize));
}

// Each paragraph starts with \pard, which resets what the previous one had set; without it the
// indents and alignments would add up from one paragraph to the next.
TEST(RtfReader, ParagraphFormatsReachTheDocument) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi\\pard\\qc midden\\par\\pard\\qr rechts\\par\\pard\\qj uitgevuld\\par"
      "\\pard\\li1500\\ri300\\fi-300\\sb150\\sa450 inspring\\par"
      "\\pard\\sl360\\slmult1 anderhalf\\par\\pard\\sl-300\\slmult0 precies\\par"
      "\\pard links\\par\\pard\\rtlpar\\qr rtl-rechts\\par\\pard\\rtlpar\\ql rtl-links\\par"
      "\\pard\\rtlpar rtl-begin\\par}");
  // Looks the paragraph up by the first hit. "rechts" and "links" also occur in "rtl-rechts" and
  // "rtl-links", so the paragraphs with the short words have to come first in the text.
  auto block = [&](const char* text) { return doc.find(text).block().blockFormat(); };
  EXPECT_EQ(block("midden").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(block("uitgevuld").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  // \ql and \qr are the page's left and right in either direction; without them a paragraph
  // starts where its direction begins, and it is left-to-right unless it says otherwise.
  const struct {
    const char* text;
    Qt::Alignment alignment;
    Qt::LayoutDirection direction;
  } sides[] = {
      {"rechts", Qt::AlignRight | Qt::AlignAbsolute, Qt::LeftToRight},
      {"links", Qt::AlignLeading, Qt::LeftToRight},
      {"rtl-rechts", Qt::AlignRight | Qt::AlignAbsolute, Qt::RightToLeft},
      {"rtl-links", Qt::AlignLeft | Qt::AlignAbsolute, Qt::RightToLeft},
      {"rtl-begin", Qt::AlignLeading, Qt::RightToLeft},
  };
  for (const auto& side : sides) {
    EXPECT_EQ(block(side.text).alignment() & Qt::AlignHorizontal_Mask, side.alignment) << side.text;
    EXPECT_EQ(block(side.text).layoutDirection(), side.direction) << side.text;
  }
  // At 15 twips to the pixel, \li1500 gives 100, \ri300 gives 20, \fi-300 gives -20, \sb150 gives
  // 10 and \sa450 gives 30.
  const QTextBlockFormat indented = block("inspring");
  EXPECT_DOUBLE_EQ(indented.leftMargin(), 100);
  EXPECT_DOUBLE_EQ(indented.rightMargin(), 20);
  EXPECT_DOUBLE_EQ(indented.textIndent(), -20);
  EXPECT_DOUBLE_EQ(indented.topMargin(), 10);
  EXPECT_DOUBLE_EQ(indented.bottomMargin(), 30);
  // With \slmult1 the line spacing is counted in 240ths of a single line: 360 / 240 is 150
  // percent.
  EXPECT_EQ(block("anderhalf").lineHeightType(), QTextBlockFormat::ProportionalHeight);
  EXPECT_DOUBLE_EQ(block("anderhalf").lineHeight(), 150);
  // A negative \sl asks for exactly that height, whatever the text needs: 300 twips are 20 pixels.
  EXPECT_EQ(block("precies").lineHeightType(), QTextBlockFormat::FixedHeight);
  EXPECT_DOUBLE_EQ(block("precies").lineHeight(), 20);
  // Ten paragraphs are written, and the last \par opens an eleventh, empty block.
  EXPECT_EQ(doc.blockCount(), 11);
}

// \line, \page and a backslash before a line end all read back as a newline here. The blank after
// a control word belongs to that word and disappears, while the one after an escaped backslash is
// text and stays. The non-breaking blank of \~ comes back as a plain one, because toPlainText()
// converts it.
TEST(RtfReader, TextControlsSymbolsAndHiddenText) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi a\\tab b\\line c\\page d\\~e\\_f\\{\\}\\\\ \\bullet\\endash\\emdash"
      "\\lquote\\rquote\\ldblquote\\rdblquote{\\v verborgen} zichtbaar\\\ng}");
  EXPECT_EQ(doc.toPlainText(),
            QString::fromUtf8("a\tb\nc\nd e\u2011f{}\\ \u2022\u2013\u2014\u2018\u2019\u201C\u201D"
                              " zichtbaar\ng"));
}

// An unknown destination marked with \* is dropped together with the groups nested in it. Of a
// field the instruction goes and the result stays. The two blanks in the expected text are those
// before and after the first dropped group, which shows that nothing around it is lost.
TEST(RtfReader, SkipsDestinationsButKeepsTheTextAroundThem) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi voor {\\*\\onbekend geheim {\\genest ook}} midden "
      "{\\info{\\title titel}}{\\stylesheet{\\s0 Normal;}}{\\header kop}{\\footnote voet}"
      "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt{\\ul link}}} na"
      "{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}} eind}");
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("voor  midden link na eind"));
}

TEST(RtfReader, UnicodeFallbackIsSkippedByCountUpToTheGroupEnd) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi\\uc1 a\\u8364?b{\\uc3\\u8364 xyzc}d\\u8364\\'80e{\\u8364}f"
      "\\uc0\\u55357\\u56832 g\\u-4064?h}");
  EXPECT_EQ(doc.toPlainText(),
            QString::fromUtf8("a\u20ACb\u20ACcd\u20ACe\u20ACf\U0001F600g\uF020?h"));
}

// The same kind of byte is read differently for each font: charsets 238, 161, 162 and 186 select
// the Central European, Greek, Turkish and Baltic code pages, and charset 2 the Symbol font's own
// characters. A font without a charset, and also one with charset 0, falls back on the document's
// code page. That is why \'80 gives the Cyrillic U+0402 of 1251 and not the euro sign of 1252.
TEST(RtfReader, CodePagesFollowTheFontCharsetAndTheDocument) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Doc;}{\\f1\\fcharset238 CE;}"
      "{\\f2\\fcharset161 Gr;}{\\f3\\fcharset2 Symbol;}{\\f4\\fcharset0 West;}"
      "{\\f5\\fcharset162 Tr;}{\\f6\\fcharset186 Balt;}}"
      "\\'cf {\\f1\\'a3\\'9f} {\\f2\\'c1\\'e2} {\\f3\\'b7\\'61} {\\f4\\'80} {\\f5\\'fe} "
      "{\\f6\\'e8}}");
  EXPECT_EQ(
      doc.toPlainText(),
      QString::fromUtf8("\u041F \u0141\u017A \u0391\u03B2 \u2022\u03B1 \u0402 \u015F \u010D"));
}

// The outer level counts in letters from 3, so it starts at "c". The inner level's text holds
// placeholders for both levels, giving "d.i." and "d.ii." under the second item. Returning to the
// outer level continues with "e" instead of starting again. The first byte of a \leveltext is its
// length, which keeps the closing semicolon out of the marker. The written-out marker "fout" must
// not appear, since the list table supplies one.
TEST(RtfReader, ListMarkersComeFromTheListTableWhenThereIsOne) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat3"
      "{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc2"
      "{\\leveltext\\'04\\'00.\\'01.;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
      "{\\listtext fout\\tab}\\pard\\ls1 een\\par\\pard\\ls1 twee\\par"
      "\\pard\\ls1\\ilvl1 diep\\par\\pard\\ls1\\ilvl1 dieper\\par\\pard\\ls1 drie\\par"
      "\\pard gewoon\\par}");
  EXPECT_EQ(doc.toPlainText(),
            QStringLiteral("c)\teen\nd)\ttwee\nd.i.\tdiep\nd.ii.\tdieper\ne)\tdrie\ngewoon\n"));
}

// Without a list table the marker the writer put in the text is the only one there is, so it is
// shown. The older \pntext form and \listtext are treated alike, and the bullet byte is read
// through the Symbol font, giving U+2022. The \pn group describes the same bullet once more and
// must not add a second one.
TEST(RtfReader, ListTextIsShownWithoutAListTable) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Symbol;}}"
      "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\fi-360\\li720 een\\par"
      "{\\listtext 2.\\tab}twee\\par}");
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("\u2022\teen\n2.\ttwee\n"));
}

TEST(RtfReader, SimpleTablesBecomeTextTables) {
  // The border on the first cell and the second row's lack of a \pard between its cells are there
  // to show that neither gets in the way of building one table from two rows.
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi voor\\par\\trowd\\clbrdrt\\brdrs\\cellx1500\\cellx3000"
      "\\pard\\intbl a1\\cell\\pard\\intbl b1\\cell\\row"
      "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a2\\cell b2\\cell\\row"
      "\\pard na\\par}");
  QTextTable* table = doc.find("a1").currentTable();
  // Stops the test when there is no table, since everything below goes through this pointer.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  // Selects from the first to the last position within one cell, so text that had landed in a
  // neighbouring cell would show up as a difference.
  auto cellText = [&](int row, int column) {
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(),
                       QTextCursor::KeepAnchor);
    return cursor.selectedText();
  };
  EXPECT_EQ(cellText(0, 0), "a1");
  EXPECT_EQ(cellText(0, 1), "b1");
  EXPECT_EQ(cellText(1, 0), "a2");
  EXPECT_EQ(cellText(1, 1), "b2");
  // \cellx gives the right edge of a cell, so the first width is 1500 twips from the left edge, or
  // 100 pixels.
  EXPECT_DOUBLE_EQ(table->format().columnWidthConstraints().value(0).rawValue(), 100);
  // The paragraphs before and after stand outside the table: \pard without \intbl ends it.
  EXPECT_EQ(doc.find("na").currentTable(), nullptr);
  EXPECT_EQ(doc.find("voor").currentTable(), nullptr);
}

// The TV shows a page's first screen only: a page far longer than any screen is built up to a
// bound of lines one below the other (paragraphs, table rows) or of characters, and no further.
TEST(RtfReader, PageIsBuiltNoFurtherThanFarBelowTheScreen) {
  // The limits come from the builder itself, so changing them there does not need a change here.
  // The inputs that have to be cut off are made three times as long as the line limit.
  constexpr int kLines = RtfDocumentBuilder::kMaxStackedLines;
  struct Case {
    const char* name;
    QByteArray line;
    int repeats;
    // For the paragraphs it is one block per line and one more. A table row counts as one line but
    // has four cells with a block each, hence four times the limit with 8 to spare. The long
    // paragraph, of 3072000 characters, has few lines and is meant to meet the character limit
    // instead.
    int expectedBlocks;  // at most, in the document
  } cases[] = {
      {"paragraphs", "regel\\par\n", 3 * kLines, kLines + 1},
      {"table rows of four cells",
       "\\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl a\\cell b\\cell "
       "c\\cell d\\cell\\row\n",
       3 * kLines, 4 * kLines + 8},
      {"one long paragraph", QByteArray(1000, 'x'), 3 * 1024, 2},
  };
  for (const Case& c : cases) {
    QByteArray rtf = "{\\rtf1\\ansi EERSTE\\par\n";
    for (int i = 0; i < c.repeats; ++i) rtf += c.line;
    rtf += "\\pard LAATSTE\\par}";
    QTextDocument& doc = *read(rtf);
    EXPECT_FALSE(doc.find("EERSTE").isNull()) << c.name;
    EXPECT_TRUE(doc.find("LAATSTE").isNull()) << c.name;
    EXPECT_LE(doc.blockCount(), c.expectedBlocks) << c.name;
    // Leaves room for 64 Ki characters beyond the limit, so the builder need not stop at exactly
    // that character.
    EXPECT_LE(doc.characterCount(), RtfDocumentBuilder::kMaxCharacters + 64 * 1024) << c.name;
  }
  // Below the bound, the end of the page is there.
  QByteArray rtf = "{\\rtf1\\ansi EERSTE\\par\n";
  // With the first and the last line this makes the limit less 8 lines, so the last line has to be
  // there. It guards against a builder that cuts off too early.
  for (int i = 0; i < kLines - 10; ++i) rtf += "regel\\par\n";
  EXPECT_FALSE(read(rtf + "LAATSTE\\par}")->find("LAATSTE").isNull());
}

TEST(RtfReader, PicturesAreShownAtTheirGoalAndScaleSize) {
  QTextDocument doc;
  ReadRtf(readData("libreoffice-ad_basic.rtf"), doc);
  const std::vector<ImageInfo> images = imagesOf(doc);
  // Two \shppict pictures (PNG, JPEG); their \nonshppict metafile copies are not shown.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].size, QSizeF(240, 120));  // 3600 × 1800 twips at 100 %
  EXPECT_EQ(images[1].size, QSizeF(120, 60));   // the same at 50 %
  for (const ImageInfo& image : images) {
    // The document keeps the picture with all its own pixels, also the one shown at 50 percent.
    // Scaling is left to the size in the text format, so 240 by 120 pixels are drawn at 120 by 60.
    const QImage data =
        doc.resource(QTextDocument::ImageResource, QUrl(image.name)).value<QImage>();
    EXPECT_EQ(data.size(), QSize(240, 120)) << image.name.toStdString();
  }
}

TEST(RtfReader, WordPadMetafilePictureShowsItsBitmap) {
  QTextDocument doc;
  ReadRtf(readData("handmade-wordpad_style.rtf"), doc);
  const std::vector<ImageInfo> images = imagesOf(doc);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].size, QSizeF(240, 120));
  const QImage bitmap =
      doc.resource(QTextDocument::ImageResource, QUrl(images[0].name)).value<QImage>();
  // Stops the test on a wrong size, because QImage gives no defined result for a pixel outside the
  // picture.
  ASSERT_EQ(bitmap.size(), QSize(240, 120));
  // Left half red square, right half white with a blue circle: the rows are not upside down.
  EXPECT_EQ(QColor(bitmap.pixel(10, 10)).red(), QColor(bitmap.pixel(10, 110)).red());
  // The colours are compared with a threshold, not exactly. The first point lies in the square on
  // the left half, the second in the circle on the right half.
  EXPECT_GT(QColor(bitmap.pixel(60, 60)).red(), 200);
  EXPECT_GT(QColor(bitmap.pixel(180, 60)).blue(), 150);
}

// Each picture is cut short or not even hexadecimal. The exact text also proves that no object
// character is left where a picture would have been, and the last check that no image format is.
TEST(RtfReader, PicturesThatCannotBeDecodedLeaveTheTextAlone) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi a{\\pict\\pngblip 89504e470d0a1a0a0000}b{\\pict\\jpegblip zz}c"
      "{\\pict\\wmetafile8 0100090000}d{\\pict\\emfblip 0102}e}");
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("abcde"));
  EXPECT_TRUE(imagesOf(doc).empty());
}

// The texts are searched for parts and not compared whole, since what matters for broken input is
// that loading ends and that the readable text is there. Groups that are never closed still show
// their text, while text after a brace that closes the document too early is left out.
TEST(RtfReader, HostileFilesLoadAndShowWhatTheyHold) {
  struct Case {
    const char* file;
    QStringList shown;
    QStringList notShown;
  };
  const Case cases[] = {
      {"deep_nesting.rtf", {"diep"}, {}},
      {"bad_tokens.rtf", {"a", "e", "f"}, {"xxxxxxxx"}},
      {"bin_overrun.rtf", {"voor"}, {}},
      {"unbalanced_open.rtf", {"vet", "cursief", "nooit gesloten"}, {}},
      {"unbalanced_close.rtf", {"tekst"}, {"na het einde"}},
      // Nested tables in a table merged whole, which then gets more cells than it defined.
      {"nested_merged_table.rtf", {"diep", "a2", "c2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QTextDocument doc;
    LoadPageFile(kData + "hostile/" + c.file, doc);
    const QString text = doc.toPlainText();
    for (const QString& part : c.shown) EXPECT_TRUE(text.contains(part)) << text.toStdString();
    for (const QString& part : c.notShown) EXPECT_FALSE(text.contains(part)) << text.toStdString();
  }
}

TEST(RtfReader, ControlWordsAndNumbersAreBounded) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red300\\green-4\\blue99999999999;}"
      "{\\fs-4 a}{\\fs999999999 b}{\\cf1 c}{\\cf-1 d}{\\f99999 e}{\\uc-3\\u70 f}\\li-99999999 "
      "g\\par"
      "\\trowd\\cellx-5\\cellx99999999999\\intbl h\\cell\\row}");
  EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("abcdeFfg\n")))
      << doc.toPlainText().toStdString();
  EXPECT_TRUE(doc.toPlainText().contains(u'h'));
  EXPECT_LE(formatOf(doc, "b").fontPointSize(), 1638.0);
  // The colour parts are clamped to 0 to 255: 300 becomes 255, -4 becomes 0, and a number too
  // large for an int becomes 255 as well.
  EXPECT_EQ(formatOf(doc, "c").foreground().color(), QColor(255, 0, 255));
}

TEST(RtfReader, ReadingReplacesTheDocumentsContent) {
  QTextDocument doc;
  doc.setPlainText("oud");
  ReadRtf("{\\rtf1 nieuw}", doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("nieuw"));
  // Empty input empties the document too, so a page that has become empty does not leave the
  // previous text standing.
  ReadRtf("", doc);
  EXPECT_EQ(doc.toPlainText(), QString());
}

TEST(RtfPageFile, PlainTextFilesAreShownAsText) {
  QTextDocument doc;
  LoadPageFile(kData + "hostile/not_rtf.txt", doc);
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(readData("hostile/not_rtf.txt")));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The encodings in turn: no mark and not valid UTF-8, read as Windows-1252 where 0x80 is the
  // euro sign; UTF-8 with its mark; UTF-16 with its mark; and RTF behind a mark and blanks. The
  // UTF-16 bytes are given with their length because they contain zeros. Literals are split after
  // an escape where the next letter, such as "c", would otherwise be read as another hexadecimal
  // digit.
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"caf\xE9 \x80", QString::fromUtf8("café €")},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       QString::fromUtf8("café")},
      {QByteArray("\xFF\xFE"
                  "c\0a\0",
                  6),
       QStringLiteral("ca")},
      {"\xEF\xBB\xBF  {\\rtf1 {\\b rtf}}", QStringLiteral("rtf")},
  };
  for (const auto& c : cases) {
    // The same name is used each time, with an extension that says RTF, so the contents alone
    // decide how the file is read.
    QFile file(dir.filePath("page.RTF"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    // Closing writes out what is still buffered; loading before that could find a shorter file.
    file.close();
    LoadPageFile(file.fileName(), doc);
    EXPECT_EQ(doc.toPlainText(), c.text);
  }
}

// Two ways to fail: a name that does not exist in an existing folder, and a path that exists but
// is a folder. Both have to raise the same type of error.
TEST(RtfPageFile, AMissingOrUnreadableFileRaisesAnError) {
  QTextDocument doc;
  QTemporaryDir dir;
  EXPECT_THROW(LoadPageFile(dir.filePath("TV_KORVEL_PUB_1.RTF"), doc), KorvelError);
  EXPECT_THROW(LoadPageFile(dir.path(), doc), KorvelError);
}

// A FIFO page (no writer) is a page that cannot be loaded, at once.
TEST(RtfPageFile, AFifoRaisesAnErrorAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TV_KORVEL_PUB_1.RTF"));
  ASSERT_TRUE(MakeFifo(path));
  bool raised = false;
  // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody does
  // here. The error is caught inside the function that is timed, and only the flag comes out, so
  // returning promptly and raising the error are checked separately.
  EXPECT_TRUE(ReturnsPromptly(path, [&] {
    QTextDocument doc;
    try {
      LoadPageFile(path, doc);
    } catch (const KorvelError&) {
      raised = true;
    }
  }));
  EXPECT_TRUE(raised);
}

// The picture that has to be left out is 9000 wide but a single pixel high, so it has only 9000
// pixels in all. It is the length of a side that is limited here, not the area.
TEST(RtfReader, PicturesBeyondTheSizeCapAreLeftOut) {
  // Encodes a plain red picture as PNG and writes it as the hexadecimal digits that \pict holds.
  // No goal size is given, so the picture is shown at one pixel per pixel, 100 by 2 for the second
  // one.
  auto pictureOf = [](int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QByteArray("{\\pict\\pngblip ") + png.toHex() + '}';
  };
  QTextDocument doc;
  ReadRtf(QByteArray("{\\rtf1 a") + pictureOf(9000, 1) + "b" + pictureOf(100, 2) + "c}", doc);
  const std::vector<ImageInfo> images = imagesOf(doc);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].size, QSizeF(100, 2));
}

// The font is set before loading, and replacing the content must not reset it, for RTF nor for
// plain text. It is given in pixels, so a point size on the text would override it; hence the last
// check.
TEST(RtfPageFile, TheViewsDefaultFontStaysForTextWithoutFormat) {
  QTextDocument doc;
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  doc.setDefaultFont(tahoma);
  LoadPageFile(kData + "handmade-codepages.rtf", doc);
  EXPECT_EQ(doc.defaultFont(), tahoma);
  LoadPageFile(kData + "hostile/not_rtf.txt", doc);
  EXPECT_EQ(doc.defaultFont(), tahoma);
  EXPECT_FALSE(doc.begin().charFormat().hasProperty(QTextFormat::FontPointSize));
}

// \plain does not go back to the view's font size but sets 12 points. That differs from text that
// never had a size, which carries no size property at all. The first \plain is undone by the end
// of its group, the second one holds for the rest.
TEST(RtfReader, PlainGivesTheDefaultTwelvePoints) {
  QTextDocument& doc = *read("{\\rtf1\\ansi\\fs40 groot {\\plain gewoon}\\plain\\b vet}");
  EXPECT_DOUBLE_EQ(formatOf(doc, "groot").fontPointSize(), 20);
  EXPECT_DOUBLE_EQ(formatOf(doc, "gewoon").fontPointSize(), 12);
  EXPECT_DOUBLE_EQ(formatOf(doc, "vet").fontPointSize(), 12);
}

// The automatic colour stays the view's own on the page's background, and becomes whichever of
// black and white stands out on a highlight, a paragraph's shading or a cell's.
TEST(RtfReader, AutomaticColourContrastsWithWhatIsBehindIt) {
  struct Case {
    const char* rtf;
    std::optional<QColor> expected;  // nullopt: no colour of its own
  };
  // Number 1 is a light yellow that needs black text, number 2 a dark blue that needs white, and
  // number 3 a red used as an explicit text colour. An explicit colour is kept as it is, also on a
  // highlight.
  const char* colours =
      "{\\colortbl;\\red255\\green255\\blue0;\\red0\\green0\\blue128;\\red200\\green0\\blue0;}";
  const Case cases[] = {
      {"gewoon", std::nullopt},
      {"\\highlight1 gewoon", QColor(Qt::black)},
      {"\\cb2 gewoon", QColor(Qt::white)},
      {"\\cf3\\highlight1 gewoon", QColor(200, 0, 0)},
      {"\\pard\\cbpat1 gewoon", QColor(Qt::black)},
      {"\\pard\\cbpat2 gewoon", QColor(Qt::white)},
      {"\\pard\\shading2000 gewoon", QColor(Qt::black)},  // 20 % black over white
      {"\\pard\\shading9000\\cfpat2 gewoon", QColor(Qt::white)},
      {"\\trowd\\clcbpat1\\cellx2000\\pard\\intbl gewoon\\cell\\row", QColor(Qt::black)},
      {"\\trowd\\cellx1000\\clcbpat2\\cellx2000\\pard\\intbl a\\cell gewoon\\cell\\row",
       QColor(Qt::white)},
  };
  // Each case ends in a \par of its own, also after a table row. The word looked for is in the
  // last cell in the table cases, so the final one checks that the second cell's shading is used
  // and not the first cell's.
  for (const Case& c : cases) {
    QTextDocument& doc = *read(QByteArray("{\\rtf1\\ansi") + colours + c.rtf + "\\par}");
    const QTextCharFormat format = formatOf(doc, "gewoon");
    if (c.expected)
      EXPECT_EQ(format.foreground().color(), *c.expected) << c.rtf;
    else
      EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << c.rtf;
  }
}

TEST(RtfReader, ParagraphShadingAndBordersReachTheBlock) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue128;\\red255\\green0\\blue0;}"
      "\\pard\\cbpat1\\box\\brdrs\\brdrw30\\brdrcf2 doos\\par"
      "\\pard\\brdrb\\brdrdb\\brdrw15 onder\\par\\pard\\brdrt\\brdrnone geen\\par}");
  // \box stands for all four sides at once, and the width and colour after it apply to each of
  // them. 30 twips are 2 pixels.
  const QTextBlockFormat box = doc.find("doos").block().blockFormat();
  EXPECT_EQ(box.background().color(), QColor(0, 0, 128));
  // QTextBlockFormat has no borders of its own, so the pens are stored under the reader's own
  // property numbers, one for each side. A side without a border has no property at all, which is
  // also what \brdrnone has to give.
  for (int side : {kRtfBorderTop, kRtfBorderLeft, kRtfBorderBottom, kRtfBorderRight}) {
    EXPECT_EQ(box.penProperty(side).color(), QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(box.penProperty(side).widthF(), 2);
  }
  const QTextBlockFormat under = doc.find("onder").block().blockFormat();
  EXPECT_FALSE(under.hasProperty(kRtfBorderTop));
  EXPECT_DOUBLE_EQ(under.penProperty(kRtfBorderBottom).widthF(), 3);  // double: three lines' room
  // Without a colour of its own: the automatic colour, white on the black screen.
  EXPECT_EQ(under.penProperty(kRtfBorderBottom).color(), QColor(Qt::white));
  EXPECT_FALSE(doc.find("geen").block().blockFormat().hasProperty(kRtfBorderTop));
}

TEST(RtfReader, TabStopsKeepTheirKindAndPlaceFromTheIndent) {
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi\\pard\\li300\\tx1500\\tqc\\tx3000\\tqr\\tldot\\tx4500\\tqdec\\tx6000"
      " a\\tab b\\tab c\\tab d\\tab 1,5\\par\\pard\\fi-300\\li300 lijst\\par"
      "\\pard\\fi-431\\li720\\tx720 punt\\par}");
  // Tab stops are written from the margin but stored from the indent, here 300 twips or 20 pixels.
  // So 1500 becomes 100 - 20 = 80, 3000 becomes 180, 4500 becomes 280 and 6000 becomes 380.
  const QList<QTextOption::Tab> tabs = doc.find("a").block().blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 4);
  EXPECT_EQ(tabs[0], QTextOption::Tab(80, QTextOption::LeftTab));
  EXPECT_EQ(tabs[1], QTextOption::Tab(180, QTextOption::CenterTab));
  EXPECT_EQ(tabs[2], QTextOption::Tab(280, QTextOption::RightTab));
  // Type and position are compared apart from each other, because comparing whole tabs would
  // include the delimiter character, which is not fixed here.
  EXPECT_EQ(tabs[3].type, QTextOption::DelimiterTab);
  EXPECT_EQ(tabs[3].position, 380);
  // One character for each tab stop, in the same order, with a blank for a stop without a leader.
  // Only the third has dots.
  EXPECT_EQ(doc.find("a").block().blockFormat().property(kRtfTabLeaders).toString(),
            QStringLiteral("  . "));
  // Without tab stops of its own, a hanging indent's tab still reaches the text.
  EXPECT_EQ(doc.find("lijst").block().blockFormat().tabPositions(),
            (QList<QTextOption::Tab>{QTextOption::Tab(20, QTextOption::LeftTab)}));
  // With one at the indent, as AbiWord writes its bullets: Qt counts from where the first line
  // starts, left of the others.
  EXPECT_EQ(doc.find("punt").block().blockFormat().tabPositions(),
            (QList<QTextOption::Tab>{QTextOption::Tab(431 / 15.0, QTextOption::LeftTab)}));
}

// A script name at the end of a font name is taken off before the fallback is looked up, as fonts
// are no longer split up by script. A name that consists of nothing else stays whole, and a font
// without a known counterpart, like Tahoma, gets no second family.
TEST(RtfReader, FontNamesGetTheirMetricCompatibleFallback) {
  const std::pair<const char*, QStringList> cases[] = {
      {"Arial CE", {"Arial", "Liberation Sans"}},
      {"Arial Cyr", {"Arial", "Liberation Sans"}},
      {"Times New Roman Greek", {"Times New Roman", "Liberation Serif"}},
      {"Courier New Baltic", {"Courier New", "Liberation Mono"}},
      {"Calibri", {"Calibri", "Carlito"}},
      {"Cambria", {"Cambria", "Caladea"}},
      {"Tahoma", {"Tahoma"}},
      {"CE", {"CE"}},
  };
  for (const auto& [name, families] : cases) {
    QTextDocument& doc =
        *read(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1 ") + name + ";}}\\f1 tekst}");
    EXPECT_EQ(formatOf(doc, "tekst").fontFamilies().toStringList(), families) << name;
  }
}

TEST(RtfReader, TableCellsTakeShadingBordersWidthsAndMerges) {
  // A cell that is merged into another still has its own \cell, without text. That is why the
  // first row has an empty cell after "breed" and the second row one at its end; leaving them out
  // would shift the texts to the wrong columns.
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\colortbl;\\red0\\green160\\blue80;\\red255\\green0\\blue0;}"
      "\\trowd\\clcbpat1\\clbrdrb\\brdrs\\brdrw30\\brdrcf2\\clmgf\\cellx1500\\clmrg\\cellx3000"
      "\\clvmgf\\cellx4500\\pard\\intbl breed\\cell\\cell hoog\\cell\\row"
      "\\trowd\\cellx750\\cellx3000\\clvmrg\\cellx4500"
      "\\pard\\intbl links\\cell rechts\\cell\\cell\\row}");
  QTextTable* table = doc.find("breed").currentTable();
  ASSERT_NE(table, nullptr);
  // The second row's edge at 750 twips cuts a column of its own.
  EXPECT_EQ(table->columns(), 4);
  EXPECT_EQ(table->rows(), 2);
  const QTextTableCell wide = table->cellAt(doc.find("breed"));
  EXPECT_EQ(wide.columnSpan(), 3);
  const QTextTableCellFormat format = wide.format().toTableCellFormat();
  EXPECT_EQ(format.background().color(), QColor(0, 160, 80));
  EXPECT_DOUBLE_EQ(format.bottomBorder(), 2);
  // Red hardly shows on the green: drawn darker.
  EXPECT_EQ(format.bottomBorderBrush().color(),
            ReadableColour(QColor(255, 0, 0), QColor(0, 160, 80)));
  EXPECT_DOUBLE_EQ(format.topBorder(), 0);
  EXPECT_EQ(table->cellAt(doc.find("hoog")).rowSpan(), 2);
  EXPECT_EQ(table->cellAt(doc.find("links")).column(), 0);
  EXPECT_EQ(table->cellAt(doc.find("rechts")).column(), 1);
  EXPECT_EQ(table->cellAt(doc.find("rechts")).columnSpan(), 2);
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 4);
  // The widths are the distances between the edges: 750, 750 and 1500 twips, so 50, 50 and 100
  // pixels.
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 50);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 50);
  EXPECT_DOUBLE_EQ(widths[2].rawValue(), 100);
}

// With the third argument ReadRtf puts the pictures in that list instead of decoding them. The
// text already reserves the space, and the name in the list is the one in the text format, so the
// caller can add the decoded picture to the document under that name later.
TEST(RtfReader, DeferredPicturesAreLeftForTheCallerAtTheirShownSize) {
  const auto encoded = [](QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  const QByteArray jpeg = encoded(QSize(4000, 3000), "JPEG");
  const QByteArray png = encoded(QSize(2400, 1600), "PNG");
  QTextDocument doc;
  RtfDeferredPictures deferred;
  ReadRtf(QByteArray("{\\rtf1\\ansi a{\\pict\\jpegblip\\picwgoal6000\\pichgoal4500 ") +
              jpeg.toHex() + "}b{\\pict\\pngblip " + png.toHex() + "}c}",
          doc, &deferred);
  ASSERT_EQ(deferred.size(), 2u);
  const std::vector<ImageInfo> images = imagesOf(doc);
  ASSERT_EQ(images.size(), 2u);
  // The goal of 6000 by 4500 twips gives 400 by 300, although the JPEG has 4000 by 3000 pixels.
  // The PNG has no goal and so keeps its 2400 by 1600.
  EXPECT_EQ(images[0].size, QSizeF(400, 300));
  EXPECT_EQ(images[1].size, QSizeF(2400, 1600));
  EXPECT_EQ(deferred[0].name, images[0].name);
  EXPECT_EQ(deferred[0].size, QSize(400, 300));
  // Decoded at the shown size, and never larger than the screen.
  const QSize screen(1920, 1080);
  EXPECT_EQ(DecodeRtfDeferredPicture(deferred[0], screen).size(), QSize(400, 300));
  const QImage large = DecodeRtfDeferredPicture(deferred[1], screen);
  // The height is the tighter fit: 1080 / 1600 is 0.675 against 1920 / 2400 or 0.8 for the width.
  // 2400 times 0.675 is 1620, so the proportions are kept.
  EXPECT_EQ(large.size(), QSize(1620, 1080));
  // The colour is compared on the PNG, which stores it exactly; JPEG may change it slightly.
  EXPECT_EQ(QColor(large.pixel(800, 500)), QColor(10, 200, 30));
}

namespace {
// How many tables the text stands in, the outermost counted too; 0 for none.
int tableDepthOf(const QTextDocument& document, const QString& text) {
  const QTextCursor found = document.find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  int depth = 0;
  // Goes outwards from the innermost frame to the root. The root and other frames that are not
  // tables are passed without counting.
  for (QTextFrame* frame = found.currentFrame(); frame != nullptr; frame = frame->parentFrame())
    if (qobject_cast<QTextTable*>(frame) != nullptr) ++depth;
  return depth;
}
}  // namespace

TEST(RtfReader, NestedTablesAreTablesInTheirOuterCell) {
  // Word's form: the nested row's cells first, its definition after them.
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi{\\colortbl;\\red255\\green215\\blue0;\\red0\\green0\\blue255;}"
      "\\trowd\\cellx3000\\cellx6000"
      "\\pard\\intbl\\itap1 voor\\par"
      "\\pard\\intbl\\itap2 {a1\\nestcell}{b1\\nestcell}"
      "\\pard\\intbl\\itap2 {\\*\\nesttableprops\\trowd\\clcbpat1\\clbrdrb\\brdrs\\brdrw30\\brdrcf2"
      "\\cellx1000\\cellx2500\\nestrow}{\\nonesttables a1\\tab b1\\par}"
      "\\pard\\intbl\\itap2 a2\\nestcell\\nestcell"
      "{\\*\\nesttableprops\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2500\\nestrow}"
      "\\pard\\intbl\\itap1 na\\cell rechts\\cell"
      "\\pard\\intbl\\itap1 {\\trowd\\cellx3000\\cellx6000\\row}"
      "\\pard na de tabel\\par}");
  // currentTable() gives the innermost table around a text, so "voor" leads to the outer one and
  // "a1" to the nested one.
  QTextTable* outer = doc.find("voor").currentTable();
  QTextTable* inner = doc.find("a1").currentTable();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner, outer);
  EXPECT_EQ(inner->parentFrame(), outer);
  EXPECT_EQ(outer->rows(), 1);
  EXPECT_EQ(outer->columns(), 2);
  EXPECT_EQ(outer->cellAt(inner->firstPosition()).column(), 0);
  EXPECT_EQ(inner->rows(), 2);
  EXPECT_EQ(inner->columns(), 2);
  EXPECT_EQ(inner->cellAt(doc.find("b1")).column(), 1);
  EXPECT_EQ(inner->cellAt(doc.find("a2")).row(), 1);
  // The definition with the merge comes only after the cells of its row. Their text has to be held
  // back or the cells merged afterwards for "a2" to span both columns.
  EXPECT_EQ(inner->cellAt(doc.find("a2")).columnSpan(), 2);
  // The nested row's own widths, shading and border.
  const QList<QTextLength> widths = inner->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  // The edges are 1000 and 2500, so the second cell is 1500 twips wide.
  EXPECT_NEAR(widths[0].rawValue(), 1000 / 15.0, 0.01);
  EXPECT_NEAR(widths[1].rawValue(), 1500 / 15.0, 0.01);
  const QTextTableCellFormat shaded = inner->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(shaded.background().color(), QColor(255, 215, 0));
  EXPECT_DOUBLE_EQ(shaded.bottomBorder(), 2);
  EXPECT_EQ(shaded.bottomBorderBrush().color(), QColor(0, 0, 255));
  EXPECT_EQ(inner->cellAt(0, 1).format().background().style(), Qt::NoBrush);
  // The automatic colour turns black on the shaded nested cell only.
  EXPECT_EQ(formatOf(doc, "a1").foreground().color(), QColor(Qt::black));
  EXPECT_EQ(formatOf(doc, "b1").foreground().style(), Qt::NoBrush);
  // After the nested table: the outer cell's text, the outer table's next cell, the page.
  EXPECT_EQ(doc.find("na").currentTable(), outer);
  // The text after the nested table must follow it within the outer cell, not end up in front of
  // it.
  EXPECT_GT(doc.find("na").position(), inner->lastPosition());
  EXPECT_EQ(outer->cellAt(doc.find("rechts")).column(), 1);
  EXPECT_EQ(doc.find("na de tabel").currentTable(), nullptr);
  // The text for readers without nested tables is not shown as well.
  EXPECT_EQ(doc.toPlainText().count(QStringLiteral("a1")), 1);
}

// The same structure from two writers has to give the same tables: one row of two cells nested in
// the outer table's cell, with the outer cell's text resuming below it.
TEST(RtfReader, CorpusPagesHoldTheirNestedTable) {
  for (const char* name : {"corpus/handmade-word_page.rtf", "corpus/libreoffice-office_page.rtf"}) {
    SCOPED_TRACE(name);
    QTextDocument doc;
    LoadPageFile(kData + QLatin1String(name), doc);
    QTextTable* outer = doc.find("Buitencel").currentTable();
    QTextTable* inner = doc.find("Binnen geel").currentTable();
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parentFrame(), outer);
    EXPECT_EQ(inner->rows(), 1);
    EXPECT_EQ(inner->columns(), 2);
    EXPECT_EQ(inner->cellAt(doc.find("Binnen twee")).column(), 1);
    EXPECT_EQ(inner->cellAt(0, 0).format().background().color(), QColor(255, 215, 0));
    EXPECT_EQ(doc.find("Onder binnen").currentTable(), outer);
    EXPECT_EQ(outer->cellAt(doc.find("Rechts buiten")).column(), 1);
    EXPECT_EQ(doc.find("Na de geneste tabel").currentTable(), nullptr);
    EXPECT_EQ(doc.toPlainText().count(QStringLiteral("Binnen geel")), 1);
  }
}

// The corpus pages in every script they are written in, with the bullets of their symbol fonts,
// as the word processors wrote them.
TEST(RtfReader, CorpusPagesShowTheirTextInEveryScriptAndTheirBullets) {
  // Each fragment is a piece that has to occur somewhere in the page's text. In the list pages it
  // starts with the marker and a tab, so a bullet that came out as another character would be
  // noticed: "o\took" is the marker "o", a tab and the word "ook".
  const struct {
    const char* page;
    std::vector<const char16_t*> fragments;
  } pages[] = {
      {"libreoffice-scripts_page",
       // LibreOffice leaves the bullets' fonts out of its font table.
       {u"\u2022\tBagage en rolstoel", u"\u2022\tVaste prijs naar de luchthaven",
        u"\u05DE\u05D5\u05E0\u05D9\u05EA \u05DC\u05E9\u05D3\u05D4",
        u"\u0633\u064A\u0627\u0631\u0629 \u0623\u062C\u0631\u0629",
        u"\u03A4\u03B1\u03BE\u03AF \u03B3\u03B9\u03B1", u"\u51FA\u79DF\u8F66", u"Luchthaven"}},
      {"abiword-multilingual_page",
       {u"\u2022\tBagage en rolstoel",
        u"\u03A4\u03B1\u03BE\u03AF \u03B3\u03B9\u03B1 \u03CC\u03BB\u03BF\u03C5\u03C2",
        u"\u05DE\u05D5\u05E0\u05D9\u05EA \u05DC\u05DB\u05D5\u05DC\u05DD",
        u"\u0633\u064A\u0627\u0631\u0629 \u0623\u062C\u0631\u0629", u"12,50"}},
      {"handmade-word_list",
       {u"\u2022\tHulp met de bagage", u"o\took met de rolstoel", u"\u2714\ten met de kinderwagen",
        u"\u2022\tEen vaste prijs"}},
      // The fonts say \fcharset0: the page's own code page, 1255, reads the bytes.
      {"handmade-hebrew_page",
       {u"\u05DE\u05D5\u05E0\u05D9\u05D5\u05EA \u05E7\u05D5\u05E8\u05D1\u05DC Taxi Korvel",
        u"\u05DE\u05D7\u05D9\u05E8 \u05E7\u05D1\u05D5\u05E2: 45", u"Nederlands"}},
      {"handmade-dbcs_page",
       {u"Taxi Korvel \u30BF\u30AF\u30B7\u30FC",
        u"\u7A7A\u6E2F\u3078\u3001\u4E8C\u5341\u56DB\u6642\u9593",
        u"\u6599\u91D1: 3000\u5186 \u30BF\u30AF\u30B7\u30FC",
        u"\u51FA\u79DF\u8F66\u968F\u65F6\u9001\u60A8\u53BB\u673A\u573A", u"Nederlands"}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    QTextDocument doc;
    LoadPageFile(
        kData + QStringLiteral("corpus/") + QLatin1String(page.page) + QStringLiteral(".rtf"), doc);
    const QString text = doc.toPlainText();
    for (const char16_t* fragment : page.fragments)
      EXPECT_TRUE(text.contains(QString::fromUtf16(fragment)))
          << QString::fromUtf16(fragment).toStdString() << " in " << text.toStdString();
  }
}

// Right-to-left letters show at the associated size (\afs, as LibreOffice writes it), the rest
// of the run at \fs.
TEST(RtfReader, RightToLeftScriptsShowAtTheirAssociatedSize) {
  // \afs28 is 14 points and \fs24 is 12. One run is therefore split: its Hebrew and Arabic letters
  // get 14 and the digits between them 12. Latin text ignores \afs36 altogether, and an associated
  // size of 0 falls back on \fs.
  QTextDocument& doc = *read(
      "{\\rtf1\\ansi\\fs24 {\\ltrch\\rtlch\\afs28 \\u1502?\\u1493? 12 \\u1587?\\u1610?}"
      " {\\afs36 latijn} {\\afs0 \\u1488?}}");
  EXPECT_DOUBLE_EQ(formatOf(doc, QString::fromUtf16(u"\u05DE")).fontPointSize(), 14);
  EXPECT_DOUBLE_EQ(formatOf(doc, QStringLiteral("12")).fontPointSize(), 12);
  EXPECT_DOUBLE_EQ(formatOf(doc, QString::fromUtf16(u"\u0633")).fontPointSize(), 14);
  EXPECT_DOUBLE_EQ(formatOf(doc, QStringLiteral("latijn")).fontPointSize(), 12);
  EXPECT_DOUBLE_EQ(formatOf(doc, QString::fromUtf16(u"\u05D0")).fontPointSize(), 12);
}

TEST(RtfReader, TablesNestedDeeperThanTheLimitAreLinesInTheDeepestCell) {
  // Every level opens with its name as a paragraph, and the levels are closed from the inside out,
  // each with a cell, its definition and a row end. The definition gives level times 1000 twips as
  // the width, so a table that got another level's definition can be told by its width.
  QByteArray rtf = "{\\rtf1\\ansi\\trowd\\cellx9000\\pard\\intbl\\itap1 niveau1\\par";
  // Levels 2 to 6, each a cell with its name, then the cell holding the next level.
  for (int level = 2; level <= 6; ++level)
    rtf += "\\pard\\intbl\\itap" + QByteArray::number(level) + " niveau" +
           QByteArray::number(level) + "\\par";
  for (int level = 6; level >= 2; --level)
    rtf += "\\pard\\intbl\\itap" + QByteArray::number(level) + " eind" + QByteArray::number(level) +
           "\\nestcell{\\*\\nesttableprops\\trowd\\cellx" + QByteArray::number(level * 1000) +
           "\\nestrow}";
  rtf += "\\pard\\intbl\\itap1 terug\\cell\\row}";
  QTextDocument& doc = *read(rtf);
  // Four tables is the deepest, the outer one included. The texts of levels 5 and 6 stay at depth
  // 4, and the levels that close after them still return to their own tables.
  EXPECT_EQ(tableDepthOf(doc, "niveau1"), 1);
  EXPECT_EQ(tableDepthOf(doc, "niveau3"), 3);
  EXPECT_EQ(tableDepthOf(doc, "niveau4"), 4);
  EXPECT_EQ(tableDepthOf(doc, "niveau6"), 4);
  EXPECT_EQ(tableDepthOf(doc, "eind6"), 4);
  EXPECT_EQ(tableDepthOf(doc, "eind4"), 4);
  EXPECT_EQ(tableDepthOf(doc, "eind3"), 3);
  EXPECT_EQ(tableDepthOf(doc, "terug"), 1);
  // The level-5 and 6 rows, written as text in the deepest cell: a line each.
  EXPECT_EQ(doc.find("eind6").block().text(), QStringLiteral("eind6\t"));
  EXPECT_EQ(doc.find("eind5").block().text(), QStringLiteral("eind5\t"));
  // Each level's own width.
  EXPECT_NEAR(
      doc.find("eind3").currentTable()->format().columnWidthConstraints().value(0).rawValue(),
      3000 / 15.0, 0.01);
}

TEST(RtfReader, NestedTablesBeyondTheLimitAreLinesOfText) {
  // Puts 300 separate nested tables in one outer cell, with a paragraph between them so that they
  // do not become rows of one table. The numbers are padded to three digits, as a search for "n25"
  // would otherwise also hit "n250".
  QByteArray rtf = "{\\rtf1\\ansi\\trowd\\cellx4000\\pard\\intbl ";
  for (int i = 0; i < 300; ++i)
    rtf += QByteArray("\\pard\\intbl\\itap2 n") + QByteArray::number(i).rightJustified(3, '0') +
           "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\\pard\\intbl\\itap1 o\\par";
  rtf += "\\cell\\row}";
  QTextDocument& doc = *read(rtf);
  QTextTable* outer = doc.find("o").currentTable();
  ASSERT_NE(outer, nullptr);
  // The first 256, n000 to n255, become tables. From n256 on the rows are text in the outer cell,
  // written as a line with a tab for the cell's end.
  EXPECT_EQ(outer->childFrames().size(), 256);
  EXPECT_EQ(tableDepthOf(doc, "n255"), 2);
  EXPECT_EQ(tableDepthOf(doc, "n256"), 1);
  EXPECT_EQ(doc.find("n299").block().text(), QStringLiteral("n299\t"));
}

TEST(RtfReader, MalformedNestedTablesKeepAllTheirText) {
  struct Case {
    const char* name;
    QByteArray rtf;
    QStringList shown;
  };
  // Opens the document and a row of two cells but closes neither. Each case has to close them
  // itself, and some leave them open on purpose.
  const QByteArray outer = "{\\rtf1\\ansi\\trowd\\cellx4000\\cellx8000\\pard\\intbl ";
  const QByteArray props = "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}";
  const Case cases[] = {
      {"a nested cell's end outside any table",
       "{\\rtf1\\ansi voor\\nestcell na\\par}",
       {"voor\tna"}},
      {"a nested row without cells",
       outer + "links" + props + "midden\\cell rechts\\cell\\row\\pard daarna}",
       {"links", "midden", "rechts", "daarna"}},
      {"a nested row's definition outside a table",
       "{\\rtf1\\ansi voor" + props + " na\\par}",
       {"voor", "na"}},
      {"a jump from level 1 to 5",
       outer + "buiten\\par\\pard\\intbl\\itap5 diep1\\nestcell diep2\\nestcell" + props +
           "\\pard\\intbl\\itap1 terug\\cell\\cell\\row}",
       {"buiten", "diep1\tdiep2", "terug"}},
      {"a nested table never closed", outer + "\\itap2 open1\\nestcell open2", {"open1", "open2"}},
      {"a nested table left by the outer cell's end",
       outer +
           "\\itap2 binnen\\nestcell\\pard\\intbl\\itap1 buiten\\cell rechts\\cell\\row\\pard na}",
       {"binnen", "buiten", "rechts", "na"}},
      {"an outer row's end inside a nested table",
       outer + "\\itap2 binnen\\nestcell\\row verder\\par}",
       {"binnen", "verder"}},
      {"a nested row's definition never closed",
       outer + "\\itap2 binnen\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000",
       {"binnen"}},
      {"level 0 inside a nested cell",
       outer + "\\itap2 binnen\\nestcell\\itap0 buiten\\par" + props + " einde}",
       {"binnen", "buiten", "einde"}},
      {"a nested cell's end at level 1", outer + "een\\nestcell twee\\cell\\row}", {"een\ttwee"}},
  };
  // Only the text is checked, not where it lands, as there is no single right layout for such
  // input. Where a nested cell's end has no nested table to belong to, a tab is expected between
  // the two texts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = read(c.rtf)->toPlainText();
    for (const QString& part : c.shown) EXPECT_TRUE(text.contains(part)) << text.toStdString();
  }
}

TEST(RtfReader, AShapeFloatsBesideItsWholeParagraphWhereverItsAnchorStands) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // The shape starts 7200 twips into a text area of 11905 - 2 * 1440 = 9025, so it stands at the
  // right-hand side. Its picture is given as a shape property, and AbiWord's own frame settings
  // follow inside the shape's group.
  const QByteArray shape =
      "{\\shp{\\*\\shpinst\\shpbxmargin\\shpbypara\\shpleft7200\\shptop0\\shpright9360"
      "\\shpbottom1500{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw8\\pich8 " +
      png.toHex() + "}}}{\\abiframeprops xpos:5.0in; frame-type:image}}}";
  const QString text = QStringLiteral(
      "Een alinea die lang genoeg is om naast het plaatje over meer dan een regel te lopen, zodat "
      "te zien is dat het plaatje naast de hele alinea staat en niet eronder.");
  // AbiWord writes the shape after the paragraph's text, Word before it, and the anchor may stand
  // anywhere between.
  const struct {
    const char* writer;
    QByteArray paragraph;
  } cases[] = {
      {"after the text", text.toLatin1() + shape},
      {"before the text", shape + text.toLatin1()},
      {"inside the text", text.left(20).toLatin1() + shape + text.mid(20).toLatin1()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    QTextDocument& doc = *read("{\\rtf1\\ansi\\paperw11905\\margl1440\\margr1440 Erboven\\par " +
                               c.paragraph + "\\par Eronder}");
    // AbiWord's frame settings are not text.
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("xpos")));
    // A search stays within one block, so finding the whole text proves that the shape neither
    // split the paragraph nor left a character inside it, also when its anchor stands after the
    // twentieth letter.
    const QTextCursor found = doc.find(text);
    ASSERT_FALSE(found.isNull());
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0]->frameFormat().position(), QTextFrameFormat::FloatRight);
    // A width is needed before positions can be asked for, and 600 pixels is narrow enough for the
    // text to run over several lines beside the picture.
    doc.setTextWidth(600);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QRectF paragraph = layout->blockBoundingRect(found.block());
    const QRectF beside = layout->frameBoundingRect(frames[0]);
    // The top of the frame has to match the top of the paragraph whatever the place of the anchor,
    // with a pixel of tolerance for rounding. A shape placed at its anchor would come lower when
    // it is written after the text.
    EXPECT_NEAR(beside.top(), paragraph.top(), 1);
    // Nothing empty is left between the paragraph and the one above it.
    EXPECT_NEAR(paragraph.top(), layout->blockBoundingRect(doc.find("Erboven").block()).bottom(),
                1);
  }
}
