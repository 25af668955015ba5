/*
 * Checks how a grid's columns, title font and colour travel to and from the settings XML. Half of
 * the tests take the whole path: inside a temporary program folder they build a MonitorWindow,
 * which loads the file, call FormShow to bring the stored layout into the grid, and call End to
 * save it. The others call GridLayoutStorage directly on an XmlNode, to pin down how Count,
 * missing items and unreadable values are treated. A folder and any prepared file must exist
 * before the window is built.
 */
#include <gtest/gtest.h>

#include "support/StorageTestFiles.h"

#include <QFile>

#include "monitor/core/GridLayoutProperties.h"
#include "monitor/core/GridLayoutStorage.h"
#include "storage/FormStorage.h"
#include "storage/XmlReader.h"
#include "storage/XmlWriter.h"
#include "support/TempProgramFolder.h"

// File bytes print as text, so a difference in a golden comparison reads at a glance.
namespace {

constexpr int kOpmerkingWidth = 402;
constexpr int kRitnummerWidth = 118;

// The monitor window's grid layout with its pair of storage components.
struct MonitorWindow {
  // The property callbacks capture this, so a MonitorWindow must stay where it was built and not
  // be copied or moved. The declaration order counts too: members are destroyed in reverse, so
  // JvFormStorage1 goes before the file storage it points to and the grid its callbacks use.
  GridLayout DBGrid1 = DefaultGridLayout(kOpmerkingWidth, kRitnummerWidth);
  XmlFileStorage JvAppXMLFileStorage1;
  FormStorage JvFormStorage1;

  MonitorWindow() {
    JvAppXMLFileStorage1.SetFileName(QStringLiteral("KorvelTVTitels.xml"));
    JvFormStorage1.SetAppStorage(&JvAppXMLFileStorage1);
    JvFormStorage1.SetFormName(QStringLiteral("TVMonitor"));
    JvFormStorage1.AddProperty(
        QStringLiteral("DBGrid1"), QStringLiteral("Columns"),
        std::make_unique<ColumnsProperty>(
            [this] { return DBGrid1.Columns; },
            [this](const std::vector<TColumn>& columns) { DBGrid1.Columns = columns; }, 96,
            [this] {
              // The template for a new column takes its colour and title font from the grid when
              // it is called, not when it is registered, so it follows later changes to DBGrid1.
              TColumn column;
              column.Color = DBGrid1.Color;
              column.Title.Font = DBGrid1.TitleFont;
              return column;
            }));
    JvFormStorage1.AddProperty(
        QStringLiteral("DBGrid1"), QStringLiteral("TitleFont"),
        std::make_unique<FontProperty>([this] { return DBGrid1.TitleFont; },
                                       [this](const TFont& font) { DBGrid1.TitleFont = font; }));
    JvFormStorage1.AddProperty(
        QStringLiteral("DBGrid1"), QStringLiteral("Color"),
        std::make_unique<ColorProperty>([this] { return DBGrid1.Color; },
                                        [this](TColor color) { DBGrid1.Color = color; }));
    // Each entry joins the two names given to AddProperty with a dot. In the file the same pair is
    // joined with an underscore, as in DBGrid1_Columns.
    JvFormStorage1.SetStoredProps({QStringLiteral("DBGrid1.Columns"),
                                   QStringLiteral("DBGrid1.TitleFont"),
                                   QStringLiteral("DBGrid1.Color")});
    JvFormStorage1.Loaded();
    // Loading fills the XML storage and leaves DBGrid1 alone; the grid keeps its built-in layout
    // until FormShow.
    JvAppXMLFileStorage1.LoadFile();
  }

  // Order matters: FormDestroy hands the grid's current values to the XML storage, and WriteFile
  // then puts that storage on disk. The other way round, the file would miss the last changes.
  void End() {
    JvFormStorage1.FormDestroy();
    JvAppXMLFileStorage1.WriteFile();
  }
};

// The lines of one element of a written file, its indentation removed.
QByteArray elementLines(const QByteArray& file, const QByteArray& startTag, int indent) {
  const QByteArray start = QByteArray(indent, ' ') + startTag + "\r\n";
  const QByteArray end = QByteArray(indent, ' ') + "</" + startTag.mid(1);
  const qsizetype from = file.indexOf(start);
  const qsizetype to = file.indexOf(end, from);
  if (from < 0 || to < 0) return QByteArray("<not found>");
  QByteArray out;
  // The extra 2 takes in the CRLF after the end tag. The text then ends in a line feed, and split
  // gives one empty last piece, which the check below drops.
  for (const QByteArray& line : file.mid(from, to + end.size() + 2 - from).split('\n')) {
    if (!line.isEmpty()) out += line.mid(indent) + '\n';
  }
  return out;
}
}  // namespace

TEST(StorageGrid, MonitorNeverShownWritesFormVersionAlone) {
  TempProgramFolder folder;
  {
    MonitorWindow window;
    // FormShow is left out on purpose. That is the one difference from the next test, so the two
    // golden files set apart what a showing adds.
    window.End();
  }
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTVTitels.xml"))),
            golden("KorvelTVTitels_never_shown.xml"));
}

TEST(StorageGrid, FirstShownLayoutIsWrittenAsTheExampleShows) {
  TempProgramFolder folder;
  {
    MonitorWindow window;
    window.JvFormStorage1.FormShow();
    window.End();
  }
  const QByteArray file = readAll(folder.path(QStringLiteral("KorvelTVTitels.xml")));
  // Item0 sits three levels down (Configuration, TVMonitor, DBGrid1_Columns) at two blanks each,
  // hence 6. Comparing this one element first gives a short difference before the whole file is
  // compared.
  EXPECT_EQ(elementLines(file, "<Item0>", 6), golden("Item0.xml"));
  EXPECT_EQ(file, golden("KorvelTVTitels_first_start.xml"));
}

TEST(StorageGrid, StoredLayoutReplacesTheColumnsOnFirstShow) {
  TempProgramFolder folder;
  GridLayout changed = DefaultGridLayout(kOpmerkingWidth, kRitnummerWidth);
  // The edits below use the positions after this swap. Of the seven default columns pop_back drops
  // index 6, so the ImeMode set on index 5 survives in the last stored column.
  std::swap(changed.Columns[0], changed.Columns[3]);
  changed.Columns[1].Width = 80;
  changed.Columns[2].Title.Caption = QStringLiteral("Expected");
  changed.Columns[2].PickList = {QStringLiteral("a"), QStringLiteral("b & c")};
  changed.Columns[4].Visible = false;
  changed.Columns[4].Font.Style.fsItalic = true;
  changed.Columns[4].Font.Name = QStringLiteral("Tahoma");
  changed.Columns[5].ImeMode = TImeMode::imHanguel;
  changed.Columns.pop_back();
  changed.TitleFont.SetSize(18);
  changed.TitleFont.Color = clInfoText;
  changed.Color = clGray;
  {
    MonitorWindow window;
    window.JvFormStorage1.FormShow();
    // Set after FormShow, as a user would change a grid on screen, so End has to pick up the live
    // values.
    window.DBGrid1 = changed;
    window.End();
  }
  MonitorWindow window;
  // Built with the form's layout; the stored one comes with the first showing.
  EXPECT_EQ(window.DBGrid1, DefaultGridLayout(kOpmerkingWidth, kRitnummerWidth));
  window.JvFormStorage1.FormShow();
  EXPECT_EQ(window.DBGrid1, changed);
}

TEST(StorageGrid, ColumnsWithoutCountAreLeftAsTheFormHasThem) {
  TempProgramFolder folder;
  // Written before the window exists, because its constructor loads the file. Item0 alone, without
  // a Count, must not change any column, while the colour after it is still applied.
  folder.write(QStringLiteral("KorvelTVTitels.xml"),
               "<Configuration><TVMonitor><DBGrid1_Columns><Item0><Width>5</Width></Item0>"
               "</DBGrid1_Columns><DBGrid1_Color>clSilver</DBGrid1_Color></TVMonitor>"
               "</Configuration>");
  MonitorWindow window;
  window.JvFormStorage1.FormShow();
  EXPECT_EQ(window.DBGrid1.Columns, DefaultGridLayout(kOpmerkingWidth, kRitnummerWidth).Columns);
  EXPECT_EQ(window.DBGrid1.Color, clSilver);
}

// With Count at 3, entries 0 to 2 are read. Item0 and Item2 are absent and become plain TColumn
// values, not the columns passed in, and Item3 lies past the count and is ignored.
TEST(StorageGrid, CountDecidesTheColumnsAndMissingItemsTakeDefaults) {
  XmlNode element(u"DBGrid1_Columns");
  XmlNode& item1 = element.AppendChild(u"Item1");
  item1.AppendChild(u"FieldName").SetText(QStringLiteral("Wagen"));
  item1.AppendChild(u"Alignment").SetText(QStringLiteral("2"));
  item1.AppendChild(u"ButtonStyle").SetText(QStringLiteral("knop"));  // no member: kept
  // Unlike an unknown enumeration word, text that is no number does not keep the old width: it
  // reads as -1.
  item1.AppendChild(u"Width").SetText(QStringLiteral("breed"));
  element.AppendChild(u"Item3").AppendChild(u"FieldName").SetText(QStringLiteral("buiten Count"));
  element.AppendChild(u"Count").SetText(QStringLiteral("3"));
  std::vector<TColumn> columns = DefaultGridLayout(1, 1).Columns;
  ASSERT_TRUE(GridLayoutStorage::ReadColumns(element, columns));
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0], TColumn{});
  EXPECT_EQ(columns[1].FieldName, QStringLiteral("Wagen"));
  EXPECT_EQ(columns[1].Alignment, TAlignment::taCenter);
  EXPECT_EQ(columns[1].ButtonStyle, TColumnButtonStyle::cbsAuto);
  EXPECT_EQ(columns[1].Width, -1);
  EXPECT_EQ(columns[2], TColumn{});

  // A Count that is no number asks for no entries at all.
  element.FindChild(u"Count")->SetText(QStringLiteral("veel"));
  // The read still succeeds and empties the list, whereas a missing Count leaves the columns
  // alone.
  ASSERT_TRUE(GridLayoutStorage::ReadColumns(element, columns));
  EXPECT_TRUE(columns.empty());
}

TEST(StorageGrid, CountAboveTheLimitLeavesTheColumnsAndTheNextPropertyFollows) {
  TempProgramFolder folder;
  // 2000000000 still fits an int, whose maximum is 2147483647, so the limit on columns is what is
  // tested here. A number too big for an int would read as -1 and take the path of an unreadable
  // Count.
  folder.write(QStringLiteral("KorvelTVTitels.xml"),
               "<Configuration><TVMonitor><DBGrid1_Columns><Count>2000000000</Count>"
               "</DBGrid1_Columns><DBGrid1_Color>clWhite</DBGrid1_Color></TVMonitor>"
               "</Configuration>");
  MonitorWindow window;
  window.JvFormStorage1.FormShow();
  EXPECT_EQ(window.DBGrid1.Columns.size(), 7u);
  EXPECT_EQ(window.DBGrid1.Color, clWhite);
}

TEST(StorageGrid, ShrinkingRemovesSurplusItemsAndKeepsWhatNoFieldWrites) {
  XmlNode element(u"DBGrid1_Columns");
  GridLayoutStorage::WriteColumns(element, DefaultGridLayout(1, 2).Columns);
  // Seven items and the Count element.
  ASSERT_EQ(element.ChildCount(), 8);
  element.Child(0).AppendChild(u"Eigen").SetText(QStringLiteral("blijft"));
  element.AppendChild(u"Item9").SetText(QStringLiteral("buiten Count, blijft"));
  std::vector<TColumn> five = DefaultGridLayout(1, 2).Columns;
  five.resize(5);
  five[0].Width = 77;
  // Existing items are updated in place, which is why the foreign Eigen child survives. Item5 and
  // Item6 go, but Item9 was never within the old count of 7 and stays.
  GridLayoutStorage::WriteColumns(element, five);
  QStringList names;
  for (int i = 0; i < element.ChildCount(); ++i) names << element.Child(i).Name();
  EXPECT_EQ(names, (QStringList{"Item0", "Item1", "Item2", "Item3", "Item4", "Count", "Item9"}));
  EXPECT_EQ(element.FindChild(u"Count")->Text(), QStringLiteral("5"));
  EXPECT_EQ(element.Child(0).FindChild(u"Width")->Text(), QStringLiteral("77"));
  EXPECT_EQ(element.Child(0).FindChild(u"Eigen")->Text(), QStringLiteral("blijft"));

  // Growing again appends the new items after Count, where new elements go.
  GridLayoutStorage::WriteColumns(element, DefaultGridLayout(1, 2).Columns);
  // The order is now Item0 to Item4, Count, Item9, Item5, Item6, so Item5 has index 7. Readers
  // must find items by name, not by position.
  EXPECT_EQ(element.Child(5).Name(), QStringLiteral("Count"));
  EXPECT_EQ(element.Child(7).Name(), QStringLiteral("Item5"));
  EXPECT_EQ(element.FindChild(u"Count")->Text(), QStringLiteral("7"));
}

TEST(StorageGrid, FontSizeDecidesOverHeight) {
  const XmlDocument document = XmlReader::Read(QStringLiteral(
      "<Font><Charset>DEFAULT_CHARSET</Charset><Color>clRed</Color><Height>-40</Height>"
      "<Name>Tahoma</Name><Pitch>fpFixed</Pitch><Size>12</Size>"
      "<Style><fsBold>TRUE</fsBold><fsUnderline>yes</fsUnderline></Style></Font>"));
  TFont font;
  // Set beforehand to show that a Style element decides the whole set: it has no fsItalic, so
  // italic ends up off.
  font.Style.fsItalic = true;
  GridLayoutStorage::ReadFont(document.Root(), font);
  // Size 12 gives 12 * 96 / 72 = 16, stored as a negative height; the -40 in the same element
  // loses.
  EXPECT_EQ(font.Height, -16);
  EXPECT_EQ(font.Charset, DEFAULT_CHARSET);
  EXPECT_EQ(font.Color, clRed);
  EXPECT_EQ(font.Name, QStringLiteral("Tahoma"));
  EXPECT_EQ(font.Pitch, TFontPitch::fpFixed);
  EXPECT_EQ(font.Style, (TFontStyles{true, false, true, false}));

  TFont big;
  // The third argument replaces the 96 in that sum: 12 * 120 / 72 = 20.
  GridLayoutStorage::ReadFont(document.Root(), big, 120);
  EXPECT_EQ(big.Height, -20);

  // Height alone is taken as it stands; fields not present keep their values.
  TFont heightOnly;
  GridLayoutStorage::ReadFont(XmlReader::Read(QStringLiteral("<F><Height>-40</Height></F>")).Root(),
                              heightOnly);
  EXPECT_EQ(heightOnly.Height, -40);
  EXPECT_EQ(heightOnly.Name, QStringLiteral("Arial"));
  EXPECT_EQ(heightOnly.Style, TFontStyles{});
}

TEST(StorageGrid, PickListRoundTrip) {
  XmlNode element(u"PickList");
  GridLayoutStorage::WriteStringList(element,
                                     {QStringLiteral("een"), QString(), QStringLiteral("drie")});
  // The old entry must vanish, and the empty string in the middle must keep its place.
  QStringList read = {QStringLiteral("oud")};
  EXPECT_TRUE(GridLayoutStorage::ReadStringList(element, read));
  EXPECT_EQ(read, (QStringList{QStringLiteral("een"), QString(), QStringLiteral("drie")}));
  GridLayoutStorage::WriteStringList(element, {});
  // One child remains after writing an empty list, enough for the read to succeed and clear the
  // target.
  EXPECT_EQ(element.ChildCount(), 1);
  EXPECT_TRUE(GridLayoutStorage::ReadStringList(element, read));
  EXPECT_TRUE(read.isEmpty());
}
