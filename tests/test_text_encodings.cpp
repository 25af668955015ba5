/*
 * Feeds byte strings to the text decoders and compares the results: marked UTF-8 and UTF-16 in
 * both byte orders, unmarked Windows-1252, and empty input.
 */
#include <gtest/gtest.h>

#include "common/TextEncodings.h"

TEST(TextEncodings, ByteOrderMarks) {
  struct Case {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("\xEF\xBB\xBF"
                  "Jos\xC3\xA9"),
       QStringLiteral(u"José")},
      {QByteArray("\xFF\xFEJ\0o\0s\0\xE9\0", 10), QStringLiteral(u"José")},
      {QByteArray("\xFE\xFF\0J\0o\0s\0\xE9", 10), QStringLiteral(u"José")},
      {QByteArray("Jos\xE9 \x80"), QStringLiteral(u"José €")},
      {QByteArray(), QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeByByteOrderMark(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TextEncodings, Windows1252RoundTrip) {
  // All 256 byte values must survive decoding and encoding again; a character outside the code
  // page, such as Ω, becomes a question mark.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(EncodeWindows1252(DecodeWindows1252(all)), all);
  EXPECT_EQ(EncodeWindows1252(u"Ω"), QByteArray("?"));
}
