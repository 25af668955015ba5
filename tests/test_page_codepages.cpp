#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "pages/RtfCharsets.h"
#include "pages/RtfCodePages.h"
#include "pages/RtfReader.h"

namespace {
// One decoder serves the whole string, because a lead byte has to be remembered until the call
// that brings its trail: 93 gives nothing until FA follows. A new decoder for each string keeps an
// unfinished lead out of the next case.
QString decodeBytes(int codePage, QByteArrayView bytes) {
  RtfByteDecoder decoder;
  QString text;
  // Where char is signed, 0x93 would count as -109; the cast makes it 147.
  for (const char byte : bytes) decoder.decode(codePage, static_cast<unsigned char>(byte), text);
  return text;
}

// Trimming takes white space off both ends, so a case can check spaces only between characters.
QString readText(const QByteArray& rtf) {
  QTextDocument document;
  ReadRtf(rtf, document);
  return document.toPlainText().trimmed();
}
}  // namespace

TEST(PageCodePages, BytesOfEachCodePageBecomeTheirCharacters) {
  struct Case {
    int codePage;
    QByteArray bytes;
    const char16_t* text;
  };
  // A \x escape takes in every hex digit after it, so a literal is split where a plain A or d
  // follows one. In the second 932 case B1 is a character by itself, 83 41 gives U+30A2 and 83 5C
  // gives U+30BD, although 5C alone is a backslash. For 1258 the tone mark is expected as a
  // separate U+0309 after its vowel, not composed with it.
  const Case cases[] = {
      {932, "\x93\xfa\x96\x7b\x82\xa0", u"\u65E5\u672C\u3042"},
      {932,
       "\xb1\x83"
       "A\x83\\",
       u"\uFF71\u30A2\u30BD"},  // a trail byte may be plain ASCII
      {932,
       "\x82"
       "A",
       u"A"},  // a lead byte whose trail makes no character is dropped
      {936, "\xc4\xe3\xba\xc3", u"\u4F60\u597D"},
      {949, "\xc7\xd1\xb1\xdb", u"\uD55C\uAE00"},
      {950, "\xa4\xa4\xa4\xe5", u"\u4E2D\u6587"},
      {874, "\xca\xc7\xd1\xca\xb4\xd5", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
      {1250,
       "\xa3\xf3"
       "d\x9f",
       u"\u0141\u00F3d\u017A"},
      {1251, "\xcf\xf0\xe8\xe2\xe5\xf2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {1252, "\x80 \xe9", u"\u20AC \u00E9"},
      {1253, "\xe1\xe2\xe3\xc4", u"\u03B1\u03B2\u03B3\u0394"},
      {1254, "\xfe\xf0\xdd", u"\u015F\u011F\u0130"},
      {1255, "\xf9\xec\xe5\xed", u"\u05E9\u05DC\u05D5\u05DD"},
      {1256, "\xe3\xd1\xcd\xc8\xc7", u"\u0645\u0631\u062D\u0628\u0627"},
      {1257, "\xe8\xf0\xfe", u"\u010D\u0161\u017E"},
      {1258, "Vi\xd2t \xd0\xf5\xfd", u"Vi\u0309t \u0110\u01A1\u01B0"},
      {10000, "\x8e\xa5\xdb", u"\u00E9\u2022\u20AC"},
      {10006, "\xe1\xe2", u"\u03B1\u03B2"},
      {10007, "\x8f\xe0", u"\u041F\u0430"},
      {65001, "\x80", u"\u20AC"},  // a page this program does not read is Windows-1252
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBytes(c.codePage, c.bytes), QString::fromUtf16(c.text)) << c.codePage;
}

// Charsets 0 and 1 and the unlisted 3 give 0, no code page of their own; text in a charset 0 font
// then follows the document's \ansicpg.
TEST(PageCodePages, CharsetsNameTheirCodePages) {
  const std::pair<int, int> cases[] = {{0, 0},      {1, 0},      {2, kRtfSymbolCodePage},
                                       {77, 10000}, {85, 10006}, {89, 10007},
                                       {128, 932},  {129, 949},  {134, 936},
                                       {136, 950},  {161, 1253}, {162, 1254},
                                       {163, 1258}, {177, 1255}, {178, 1256},
                                       {186, 1257}, {204, 1251}, {222, 874},
                                       {238, 1250}, {3, 0}};
  for (const auto& [charset, codePage] : cases)
    EXPECT_EQ(RtfCodePageOfCharset(charset), codePage) << charset;
}

TEST(PageCodePages, PagesDecodeByTheirFontsAndTheDocument) {
  struct Case {
    const char* rtf;
    const char16_t* text;
  };
  const Case cases[] = {
      // The ANSI charset is the document's code page.
      {"{\\rtf1\\ansi\\ansicpg1255{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'f9\\'ec\\'e5\\'ed}",
       u"\u05E9\u05DC\u05D5\u05DD"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS "
       "Mincho;}}{\\f1 \\'93\\'fa\\'96\\'7b} {\\f0 \\'e9}}",
       u"\u65E5\u672C \u00E9"},
      // A lead byte's trail as \'hh, as a plain character and as an escaped one.
      {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'83A"
       "\\'83\\\\\\'82\n\\'a0}",
       u"\u3042\u30A2\u30BD\u3042"},
      // A control word between lead and trail ends the character.
      {"{\\rtf1\\ansi\\ansicpg932\\f0 \\'82\\b \\'b1x}", u"\uFF71x"},
      // \u with its fallback of two bytes, as Word writes it on double-byte pages.
      {"{\\rtf1\\ansi\\ansicpg936\\uc2\\u20320\\'c4\\'e3\\'ba\\'c3}", u"\u4F60\u597D"},
      {"{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\f0 \\'c7\\'d1}", u"\uD55C"},
      {"{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a4\\'a4}",
       u"\u4E2D"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset222 Tahoma;}}\\f0 \\'ca\\'c7}", u"\u0E2A\u0E27"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset178 Arial;}}\\f0 \\'e3\\'d1}", u"\u0645\u0631"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset163 Arial;}}\\f0 \\'d0}", u"\u0110"},
      {"{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset77 Helvetica;}}\\f0 \\'8e\\'a5}", u"\u00E9\u2022"},
      {"{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Geneva;}}\\'8e}", u"\u00E9"},
      {"{\\rtf1\\pc \\'82}", u"\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(readText(c.rtf), QString::fromUtf16(c.text)) << c.rtf;
}

// The document is in 1252, so the name comes out right only if the charset in the same font entry
// decodes it.
TEST(PageCodePages, FontNamesOnDoubleBytePagesAreDecoded) {
  QTextDocument document;
  ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset128 \\'82\\'6c\\'82\\'72 "
      "\\'96\\'be\\'92\\'a9;}}\\f1 x}",
      document);
  QTextCursor cursor(document.begin());
  // charFormat tells of the character before the cursor, so one step right reads the x.
  cursor.movePosition(QTextCursor::Right);
  // value(0) gives an empty string for an empty list, so a missing family fails the comparison and
  // does not index out of range.
  EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0),
            QString::fromUtf16(u"\uFF2D\uFF33 \u660E\u671D"));
}
