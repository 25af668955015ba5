#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/PeerProcess.h"
#include "support/StorageTestFiles.h"

#include "common/KorvelError.h"
#include "common/TextEncodings.h"
#include "storage/XmlFileStorage.h"
#include "storage/XmlReader.h"
#include "storage/XmlWriter.h"

// File bytes print as text, so a difference in a golden comparison reads at a glance.
namespace {
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

QByteArray roundTrip(const QString& text) { return XmlWriter::Write(XmlReader::Read(text)); }

QString readBack(const QByteArray& bytes) {
  return XmlReader::Read(DecodeWindows1252(bytes)).Root().Child(0).Text();
}
}  // namespace

TEST(StorageXml, PrologIsKeptInOrderWithItsOwnDeclaration) {
  const QString file = QStringLiteral(
      "<!-- before -->\n"
      "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<!--second\nline-->\n"
      "<?keep this?>\n"
      "<Settings><A>1</A></Settings>\n");
  // The encoding value is the one the bytes have, and the declaration comes first, where XML
  // wants it.
  EXPECT_EQ(roundTrip(file),
            crlf("<?xml version=\"1.1\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n"
                 "<!-- before -->\n"
                 "<!--second\nline-->\n"
                 "<?keep this?>\n"
                 "<Settings>\n"
                 "  <A>1</A>\n"
                 "</Settings>\n"));
}

TEST(StorageXml, DocumentWithoutDeclarationGetsOneBeforeItsOtherPrologItems) {
  EXPECT_EQ(roundTrip(QStringLiteral("<!--c--><Configuration/>")),
            crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<!--c-->\n<Configuration/>\n"));
  EXPECT_EQ(XmlWriter::Write(XmlDocument()),
            crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<Configuration/>\n"));
  // What was written reads back to the same bytes.
  EXPECT_EQ(roundTrip(DecodeWindows1252(roundTrip(QStringLiteral("<!--c--><C/>")))),
            roundTrip(QStringLiteral("<!--c--><C/>")));
}

TEST(StorageXml, LayoutOfValuesChildrenAndEmptyElements) {
  XmlDocument document;
  XmlNode& window = document.Root().AppendChild(u"Hoofdscherm");
  window.AppendChild(u"Leeg");
  window.AppendChild(u"Waarde").SetText(QStringLiteral("15"));
  window.AppendChild(u"Diep").AppendChild(u"Dieper").AppendChild(u"Diepst").SetText(
      QStringLiteral("x"));
  EXPECT_EQ(XmlWriter::Write(document), crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                             "<Configuration>\n"
                                             "  <Hoofdscherm>\n"
                                             "    <Leeg/>\n"
                                             "    <Waarde>15</Waarde>\n"
                                             "    <Diep>\n"
                                             "      <Dieper>\n"
                                             "        <Diepst>x</Diepst>\n"
                                             "      </Dieper>\n"
                                             "    </Diep>\n"
                                             "  </Hoofdscherm>\n"
                                             "</Configuration>\n"));
}

TEST(StorageXml, ValuesAreEscapedEncodedAndReadBack) {
  struct Case {
    QString text;
    QByteArray written;
  } cases[] = {
      {QStringLiteral("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {QStringLiteral(u"Café"), "Caf\xE9"},  // in iso-8859-1: one byte
      // In the code page, but at a byte that iso-8859-1 gives a control character.
      {QStringLiteral(u"Š\u2019"), "&#x160;&#x2019;"},
      // Control characters that XML allows as references.
      {QStringLiteral(u"\u0085\r"), "&#x85;&#xD;"},
      {QStringLiteral(u"\u2122 \u20AC \u20AB"), "&#x2122; &#x20AC; &#x20AB;"},  // see below
      {QStringLiteral(u"\u03A9"), "&#x3A9;"},              // not in the code page
      {QString::fromUcs4(U"\U0001F600", 1), "&#x1F600;"},  // one reference for the pair
      {QStringLiteral(u"\uFEFFx"), "&#xFEFF;x"},           // not taken for a byte-order mark
      {QStringLiteral("a\nb\tc"), "a&#xA;b\tc"},
      {QStringLiteral(" "), "&#x20;"},  // blanks alone would read back as nothing
      {QStringLiteral(" Arial "), " Arial "},
  };
  // U+2122 and U+20AC are in the code page but above U+20AB, so they are references; U+20AB
  // itself is not in the code page.
  for (const Case& c : cases) {
    EXPECT_EQ(XmlWriter::EscapeText(c.text), c.written) << c.text.toStdString();
    XmlDocument document;
    document.Root().AppendChild(u"V").SetText(c.text);
    EXPECT_EQ(readBack(XmlWriter::Write(document)), c.text) << c.text.toStdString();
  }
}

TEST(StorageXml, ReadingDecodesReferencesAndToleratesLayout) {
  const XmlDocument document = XmlReader::Read(
      QStringLiteral("\n  <Root>\r\n\t<A>x &amp; &lt;&gt;&quot;&apos; &#65;&#x42;&#x20ac;</A>\n"
                     "  <!-- dropped -->\n"
                     "  <B attr='1'>  kept  </B>\n"
                     "  <C><![CDATA[<raw&>]]></C>\n"
                     "  <D>\r\n  </D>\n"
                     "  <E>a\r\nb</E>\n"
                     "</Root>  \n<!-- after -->\n"));
  const XmlNode& root = document.Root();
  EXPECT_EQ(root.Name(), QStringLiteral("Root"));
  ASSERT_EQ(root.ChildCount(), 5);
  EXPECT_EQ(root.Child(0).Text(), QStringLiteral(u"x & <>\"' AB€"));
  EXPECT_EQ(root.Child(1).Text(), QStringLiteral("  kept  "));
  EXPECT_EQ(root.Child(2).Text(), QStringLiteral("<raw&>"));
  EXPECT_EQ(root.Child(3).Text(), QString());
  EXPECT_FALSE(root.Child(3).HasValue());
  EXPECT_EQ(root.Child(4).Text(), QStringLiteral("a\nb"));
  EXPECT_TRUE(root.Text().isEmpty());
}

TEST(StorageXml, MalformedTextIsRefused) {
  const char* cases[] = {
      "",
      "   ",
      "<!-- only a comment -->",
      "<A>",
      "<A></B>",
      "<A><B></A></B>",
      "<A/><B/>",
      "text<A/>",
      "<A/>text",
      "<A>&unknown;</A>",
      "<A>a & b</A>",
      "<A>&#0;</A>",
      "<A>&#xD800;</A>",
      "<A>&#x110000;</A>",
      "<A>&#xZZ;</A>",
      "<A>&#;</A>",
      "<A x=1/>",
      "<A x='<'/>",
      "<1A/>",
      "<A>\x01</A>",
      "<A><!-- unterminated </A>",
      "<A><![CDATA[ unterminated </A>",
      "<?xml version=\"1.0\"",
  };
  for (const char* text : cases)
    EXPECT_THROW(XmlReader::Read(QString::fromLatin1(text)), KorvelError) << text;
}

TEST(StorageXml, DepthIsBounded) {
  QString deep;
  for (int i = 0; i < XmlReader::kMaxDepth; ++i) deep += QStringLiteral("<a>");
  for (int i = 0; i < XmlReader::kMaxDepth; ++i) deep += QStringLiteral("</a>");
  EXPECT_NO_THROW(XmlReader::Read(deep));
  EXPECT_THROW(XmlReader::Read(QStringLiteral("<a>") + deep + QStringLiteral("</a>")), KorvelError);
}

TEST(StorageXml, NamesOutsideTheAllowedCharactersBecomeUnderscores) {
  EXPECT_EQ(XmlNode::SanitizeName(u"AutoBrello_Checked"), QStringLiteral("AutoBrello_Checked"));
  EXPECT_EQ(XmlNode::SanitizeName(u"a b/c-d.e:f"), QStringLiteral("a_b_c-d.e:f"));
  EXPECT_EQ(XmlNode::SanitizeName(u"1st"), QStringLiteral("_st"));
  EXPECT_EQ(XmlNode::SanitizeName(u""), QStringLiteral("_"));
  // A name read from a file is written with the same rule, so the file always reads back.
  EXPECT_EQ(roundTrip(QStringLiteral(u"<Größe>1</Größe>")),
            crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<Gr__e>1</Gr__e>\n"));
}

TEST(StorageXml, MixedContentKeepsItsText) {
  const QByteArray once = roundTrip(QStringLiteral("<A> text <B/> more </A>"));
  EXPECT_EQ(once, crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                       "<A>text  more\n"
                       "  <B/>\n"
                       "</A>\n"));
  EXPECT_EQ(roundTrip(DecodeWindows1252(once)), once);
}

// Every file written must be read by other XML readers too, with the same values: the bytes are
// what the declaration says they are, and nothing is in them that XML forbids.
TEST(StorageXml, OtherXmlReadersReadEveryFileWritten) {
  QTemporaryDir dir;
  QStringList files;
  const auto keep = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    files << file.fileName();
  };
  // The seeds of the settings file fuzzer, as the program reads and writes them back.
  const QDir seeds(QStringLiteral(KORVEL_TEST_DATA "/fuzz/fuzz_storage_xml"));
  for (const QString& seed : seeds.entryList(QDir::Files)) {
    QFile file(seeds.filePath(seed));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray written;
    try {
      written = XmlWriter::Write(XmlReader::Read(XmlFileStorage::DecodeFileText(file.readAll())));
    } catch (const KorvelError&) {
      continue;
    }
    keep(seed, written);
    // What was written reads back to the same bytes.
    EXPECT_EQ(roundTrip(DecodeWindows1252(written)), written) << seed.toStdString();
  }
  ASSERT_GE(files.size(), 5);

  // Values of every kind of character, read back by Python's reader and compared with ours;
  // prolog items that XML would not take as they were read.
  const QStringList values = {
      QStringLiteral(u"Café"),          QStringLiteral(u"Š€™’…"),
      QStringLiteral(u"\u0085\u0092"),  QStringLiteral(u"a\001b\037c"),
      QStringLiteral(u"\uFFFEx\uFFFF"), QString(QChar(0xD800)),
      QStringLiteral(u"Ω\U0001F600"),   QStringLiteral("a\r\nb\tc"),
      QStringLiteral("<&>\"'"),
  };
  XmlDocument document = XmlReader::Read(
      QStringLiteral("<!-- Š’ -- - --><?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
                     "<?XmL Š?><?Š x?><?a\u0085b c?><!DOCTYPE C [<!ELEMENT C ANY>]><C/>"));
  for (const QString& value : values) document.Root().AppendChild(u"V").SetText(value);
  const QByteArray written = XmlWriter::Write(document);
  keep(QStringLiteral("values.xml"), written);
  EXPECT_EQ(roundTrip(DecodeWindows1252(written)), written);
  const XmlDocument ours = XmlReader::Read(DecodeWindows1252(written));
  QStringList expected;
  for (int i = 0; i < ours.Root().ChildCount(); ++i) expected << ours.Root().Child(i).Text();

  QStringList hostFiles;
  for (const QString& file : files) hostFiles << HostPath(file);
  PeerProcess xmllint;
  xmllint.Start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + hostFiles);
  ASSERT_TRUE(xmllint.WaitForFinished(30000));
  EXPECT_EQ(xmllint.ExitCode(), 0) << xmllint.StandardError().toStdString();

  PeerProcess python;
  python.Start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\n"
                               "from xml.etree import ElementTree as etree\n"
                               "root = etree.parse(sys.argv[1]).getroot()\n"
                               "sys.stdout.buffer.write('\\0'.join(e.text or '' for e in root)"
                               ".encode('utf-8', 'surrogatepass'))\n"),
                HostPath(dir.filePath(QStringLiteral("values.xml")))});
  ASSERT_TRUE(python.WaitForFinished(30000));
  EXPECT_EQ(python.ExitCode(), 0) << python.StandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(python.StandardOutput()).split(QChar(0)), expected);
}
