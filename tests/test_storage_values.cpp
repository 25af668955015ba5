/*
 * Pins down how single values turn into the text of the settings file and back: booleans, whole
 * numbers, colours, character sets and enumerations. Most tests run tables of text and expected
 * value through the conversion functions, including text that cannot be read. What such text
 * yields differs by type: false for a boolean, -1 for a number, colour or character set, and no
 * value for an enumeration. Callers rely on these differences, so a change here alters how
 * existing files load.
 */
#include <gtest/gtest.h>

#include "storage/CharsetNames.h"
#include "storage/ColorNames.h"
#include "storage/StorageValues.h"

// Words count in either case, and a number is true when it is not zero, so -3 and 2.5 are true.
// Everything else is false, including Dutch words and "TRUE " with its blank, since the text is
// not trimmed.
TEST(StorageValues, BooleanWords) {
  EXPECT_EQ(BooleanToText(true), QStringLiteral("TRUE"));
  EXPECT_EQ(BooleanToText(false), QStringLiteral("FALSE"));
  struct Case {
    const char* text;
    bool value;
  } cases[] = {
      {"TRUE", true},  {"true", true},   {"yes", true},  {"Y", true},      {"y", true},
      {"1", true},     {"-3", true},     {"2.5", true},  {"FALSE", false}, {"no", false},
      {"N", false},    {"0", false},     {"0.0", false}, {"", false},      {"ja", false},
      {"waar", false}, {"TRUE ", false}, {"on", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToBoolean(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The whole text must be a number within the int range; blanks, trailing letters and fractions
// give -1. A caller cannot tell that result from a stored -1.
TEST(StorageValues, WholeNumbers) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"15", 15},
      {"-29", -29},
      {"+7", 7},
      {"0", 0},
      {"abc", -1},
      {"", -1},
      {"-", -1},
      {"1.5", -1},
      {" 15", -1},
      {"15x", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -1},
      {"99999999999999999999", -1},
  };
  // The lowest int is spelled -2147483647 - 1 in the table because 2147483648 by itself does not
  // fit an int.
  for (const Case& c : cases)
    EXPECT_EQ(TextToInteger(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(IntegerToText(-29), QStringLiteral("-29"));
  EXPECT_EQ(ClampToRange(0, 1, 10), 1);
  EXPECT_EQ(ClampToRange(25, 1, 10), 10);
  EXPECT_EQ(ClampToRange(7, 1, 10), 7);
}

TEST(StorageValues, ColoursByNameOrNumber) {
  EXPECT_EQ(ColorToText(clBlack), QStringLiteral("clBlack"));
  EXPECT_EQ(ColorToText(clWindowText), QStringLiteral("clWindowText"));
  EXPECT_EQ(ColorToText(clBtnFace), QStringLiteral("clBtnFace"));
  EXPECT_EQ(ColorToText(clInfoText), QStringLiteral("clInfoText"));
  EXPECT_EQ(ColorToText(clSilver), QStringLiteral("clSilver"));
  EXPECT_EQ(ColorToText(static_cast<TColor>(0xFF000000u)), QStringLiteral("clScrollBar"));
  EXPECT_EQ(ColorToText(static_cast<TColor>(0xFF000018u)), QStringLiteral("clInfoBk"));
  // A colour without a name is written in decimal: 0x123456 is 1193046.
  EXPECT_EQ(ColorToText(0x123456), QStringLiteral("1193046"));
  EXPECT_EQ(ColorToText(-1), QStringLiteral("-1"));

  EXPECT_EQ(TextToColor(u"clLime"), clLime);
  EXPECT_EQ(TextToColor(u"CLRED"), clRed);
  // Several names may read to one colour, but one is written: clSilver, as checked above.
  EXPECT_EQ(TextToColor(u"clLtGray"), clSilver);
  EXPECT_EQ(TextToColor(u"clBtnFace"), clBtnFace);
  // Red is the lowest byte of a colour, so 255 is pure red.
  EXPECT_EQ(TextToColor(u"255"), clRed);
  // An unknown name gives -1, the same value that the text "-1" stands for.
  EXPECT_EQ(TextToColor(u"rood"), -1);
  // Every name written reads back to its colour.
  for (TColor color :
       {clBlack, clGray, clSilver, clRed, clLime, clWhite, clWindowText, clBtnFace, clInfoText,
        static_cast<TColor>(0xFF00001Eu), static_cast<TColor>(0x1FFFFFFF)})
    EXPECT_EQ(TextToColor(ColorToText(color)), color) << ColorToText(color).toStdString();
}

TEST(StorageValues, CharacterSets) {
  struct Case {
    int value;
    const char* name;
  } cases[] = {{0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
               {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
               {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
               {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
               {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
               {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
               {255, "OEM_CHARSET"}};
  // Each pair is checked in both directions, so a name that is written also reads back.
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetToText(c.value), QString::fromLatin1(c.name));
    EXPECT_EQ(TextToCharset(QString::fromLatin1(c.name)), c.value);
  }
  // A value without a name is written as its number, and numbers are accepted for named sets too,
  // as 204 shows.
  EXPECT_EQ(CharsetToText(3), QStringLiteral("3"));
  EXPECT_EQ(TextToCharset(u"ansi_charset"), 0);
  EXPECT_EQ(TextToCharset(u"204"), 204);
  EXPECT_EQ(TextToCharset(u"latin"), -1);
}

TEST(StorageValues, Enumerations) {
  // The position in this array is the value, so reordering the names would change the meaning of
  // stored numbers.
  constexpr const char* names[] = {"taLeftJustify", "taRightJustify", "taCenter"};
  EXPECT_EQ(EnumToText(names, 2), QStringLiteral("taCenter"));
  EXPECT_EQ(TextToEnum(names, u"taCenter"), 2);
  EXPECT_EQ(TextToEnum(names, u"TACENTER"), 2);
  EXPECT_EQ(TextToEnum(names, u"1"), 1);
  EXPECT_EQ(TextToEnum(names, u"0"), 0);
  // Neither a name nor a member's number: the property stays as it was.
  EXPECT_EQ(TextToEnum(names, u"3"), std::nullopt);
  // Returning no value instead of -1 lets the caller keep the old setting, as ButtonStyle does in
  // the grid tests.
  EXPECT_EQ(TextToEnum(names, u"-1"), std::nullopt);
  EXPECT_EQ(TextToEnum(names, u"midden"), std::nullopt);
  EXPECT_EQ(TextToEnum(names, u""), std::nullopt);
  EXPECT_EQ(TextToEnum(names, u" 1"), std::nullopt);
}
