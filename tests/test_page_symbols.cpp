/*
 * Checks that characters stored in symbol fonts reach a page as ordinary Unicode characters that
 * look alike. The first tests take the two lookups apart, one from a font and a code to a
 * character, the other from a font's name to the font. The later ones run small RTF texts through
 * ReadRtf and compare the plain text, and for a list bullet its character format too.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "pages/RtfReader.h"
#include "pages/SymbolFonts.h"

namespace {
// A cursor's charFormat is that of the character before it, so the cursor goes one past the wanted
// position: for the character at 0 it stands at 1. The const_cast is there because QTextCursor
// takes a non-const document; nothing is changed through it.
QTextCharFormat formatAt(const QTextDocument& document, int position) {
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}
}  // namespace

// A code counts the same as a bare byte and moved into the private-use area at 0xF000: 0xB7 and
// 0xF0B7 in Symbol both give the bullet 0x2022. A code that is already Unicode, such as 0x2022,
// passes through, and without a symbol font even 0xF0B7 stays as it is.
TEST(PageSymbols, SymbolFontCharactersAreTheirUnicodeLookAlikes) {
  struct Case {
    SymbolFont font;
    char32_t code;
    // Zero is expected where the font has no look-alike for the code, as for 0x80 in Symbol.
    char32_t shown;
  };
  const Case cases[] = {
      {SymbolFont::Symbol, 0xB7, 0x2022},      {SymbolFont::Symbol, 0xF0B7, 0x2022},
      {SymbolFont::Symbol, 0x61, 0x03B1},      {SymbolFont::Symbol, 0x57, 0x03A9},
      {SymbolFont::Symbol, 0xA8, 0x2666},      {SymbolFont::Symbol, 0xAE, 0x2192},
      {SymbolFont::Symbol, 0xD6, 0x221A},      {SymbolFont::Symbol, 0xE5, 0x2211},
      {SymbolFont::Symbol, 0xF0A5, 0x221E},    {SymbolFont::Symbol, 0x31, 0x0031},
      {SymbolFont::Symbol, 0x80, 0},           {SymbolFont::Symbol, 0x2022, 0x2022},
      {SymbolFont::Wingdings, 0xF0A7, 0x25AA}, {SymbolFont::Wingdings, 0xD8, 0x27A2},
      {SymbolFont::Wingdings, 0x76, 0x2756},   {SymbolFont::Wingdings, 0xFC, 0x2714},
      {SymbolFont::Wingdings, 0x71, 0x2751},   {SymbolFont::Wingdings, 0x6C, 0x25CF},
      {SymbolFont::Wingdings, 0x6E, 0x25A0},   {SymbolFont::Wingdings, 0x75, 0x25C6},
      {SymbolFont::Wingdings, 0x9F, 0x2022},   {SymbolFont::Wingdings, 0xE8, 0x2794},
      {SymbolFont::Wingdings, 0xF0, 0x21E8},   {SymbolFont::Wingdings, 0xAB, 0x2605},
      {SymbolFont::Wingdings, 0x4A, 0x263A},   {SymbolFont::Wingdings, 0x81, 0x2460},
      {SymbolFont::Wingdings, 0x3A, 0x1F5B3},  {SymbolFont::Wingdings2, 0x50, 0x2713},
      {SymbolFont::Wingdings2, 0x52, 0x2611},  {SymbolFont::Wingdings2, 0xA3, 0x2610},
      {SymbolFont::Wingdings2, 0x41, 0},       {SymbolFont::Wingdings3, 0x73, 0x25B6},
      {SymbolFont::Wingdings3, 0x22, 0x2192},  {SymbolFont::Webdings, 0x61, 0x2713},
      {SymbolFont::Webdings, 0x34, 0x25B6},    {SymbolFont::None, 0xF0B7, 0xF0B7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SymbolFontCharacter(c.font, c.code), c.shown)
        << int(c.font) << " " << std::hex << uint32_t(c.code);
}

// Case and a trailing blank do not matter, but the whole name must match: "OpenSymbol" ends in a
// symbol font's name and is still none.
TEST(PageSymbols, FontNamesSayWhichSymbolFont) {
  const std::pair<const char16_t*, SymbolFont> cases[] = {
      {u"Symbol", SymbolFont::Symbol},
      {u"symbol ", SymbolFont::Symbol},
      {u"Wingdings", SymbolFont::Wingdings},
      {u"Wingdings 2", SymbolFont::Wingdings2},
      {u"WINGDINGS 3", SymbolFont::Wingdings3},
      {u"Webdings", SymbolFont::Webdings},
      {u"Arial", SymbolFont::None},
      {u"OpenSymbol", SymbolFont::None},
  };
  for (const auto& [name, font] : cases)
    EXPECT_EQ(SymbolFontOfName(QString::fromUtf16(name)), font)
        << QString::fromUtf16(name).toStdString();
}

TEST(PageSymbols, PagesShowSymbolFontCharacters) {
  struct Case {
    const char* rtf;
    const char16_t* text;
  };
  const Case cases[] = {
      // AbiWord's bullet: a byte in Symbol, in the text and in \listtext.
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fnil\\fcharset2 "
       "Symbol;}}{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\f0 een {\\f1\\'b7}\\par}",
       u"\u2022\teen \u2022"},
      // Named Symbol without its charset, on a page whose code page would read it otherwise.
      {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f1\\fcharset0 Symbol;}}\\f1 \\'b7\\'e0}",
       u"\u2022\u25CA"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Wingdings;}}\\f1 \\'d8\\u-3844?\\u-3978?}",
       u"\u27A2\u2714\u2756"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Wingdings 2;}}\\f1 PR}", u"\u2713\u2611"},
      // A font of letters keeps private-use characters as they are.
      {"{\\rtf1\\ansi{\\fonttbl{\\f1 Arial;}}\\f1 \\u-3913?}", u"\uF0B7"},
      // LibreOffice's bullets in Symbol and Wingdings, their fonts missing from the font table.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc23"
       "{\\leveltext \\'01\\u61623 ?;}{\\levelnumbers;}\\f9}\\listid1}{\\list{\\listlevel"
       "\\levelnfc23{\\leveltext \\'01\\u61656 ?;}{\\levelnumbers;}\\f10}\\listid2}}"
       "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
       "{\\listtext\\pard\\plain \\u61623\\'3f\\tab}\\pard\\ls1\\f0 een\\par"
       "{\\listtext\\pard\\plain \\u61656\\'3f\\tab}\\pard\\ls2\\f0 twee\\par}",
       u"\u2022\teen\n\u2022\ttwee"},
  };
  // Each case needs a fresh document, and trimming keeps the empty paragraph after a final \par
  // out of the comparison.
  for (const Case& c : cases) {
    QTextDocument document;
    ReadRtf(c.rtf, document);
    EXPECT_EQ(document.toPlainText().trimmed(), QString::fromUtf16(c.text)) << c.rtf;
  }
}

TEST(PageSymbols, WordListBulletsShowInAFontThatHasThemAtTheParagraphSize) {
  QTextDocument document;
  ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
      "{\\f3\\froman\\fcharset2 Symbol;}{\\f10\\fnil\\fcharset2 Wingdings;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0"
      "\\levelfollow0\\levelstartat1{\\leveltext\\leveltemplateid67698689\\'01\\u-3913 ?;}"
      "{\\levelnumbers;}\\f3\\fbias0 \\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext"
      "\\'01\\u-3880 ?;}{\\levelnumbers;}\\f10\\fi-360\\li1440}\\listid5}}"
      "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
      "\\pard\\fi-360\\li720\\ls1\\fs28 {\\super 1}ste\\par"
      "\\pard\\fi-360\\li1440\\ls1\\ilvl1 twee\\par}",
      document);
  EXPECT_EQ(document.begin().text(), QString::fromUtf16(u"\u2022\t1ste"));
  EXPECT_EQ(document.begin().next().text(), QString::fromUtf16(u"\u27A2\ttwee"));
  // Position 0 is the bullet, 1 the tab and 2 the superscript "1". The bullet must not take over
  // the superscript of the text that follows it.
  const QTextCharFormat bullet = formatAt(document, 0);
  EXPECT_EQ(bullet.verticalAlignment(), QTextCharFormat::AlignNormal);
  // \fs counts half points, so \fs28 is 14 points.
  EXPECT_DOUBLE_EQ(bullet.fontPointSize(), 14.0);
  EXPECT_EQ(bullet.fontFamilies().toStringList().value(0), QString::fromUtf16(kSymbolFontFamily));
  EXPECT_EQ(formatAt(document, 2).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}
