/*
 * Tests FormStorage, which carries property values between a window and the document of an
 * XmlFileStorage. MainWindow copies the wiring of the real main window: its constructor registers
 * the properties, loads the file and restores, and End saves into the document and then writes the
 * file. Later tests drive a FormStorage directly to follow its Restored and Saved states through
 * show, close and destroy. Values pass through getter and setter functions, and an element is
 * named after its component and property, as in AutoBrello_Checked below Hoofdscherm.
 */
#include <gtest/gtest.h>

#include "support/StorageTestFiles.h"

#include <QFile>

#include "common/KorvelError.h"
#include "storage/FormStorage.h"
#include "support/TempProgramFolder.h"

// File bytes print as text, so a difference in a golden comparison reads at a glance.
namespace {
// Texts in this file go through here whole, declaration included, so they are typed with bare \n
// throughout.
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// The six settings of the main window as its controls hold them, with the window's pair of
// storage components wired as the window does it.
struct MainWindow {
  // These starting values are the defaults: a first run writes them, and they stay when the file
  // has no usable value for a control.
  bool AutoBrello = false;
  bool EnkelReklame = false;
  bool NooitReklame = false;
  bool Internationaal = false;
  int BrelloUpdate = 1;
  int BrelloPubUpdate = 15;

  // Declared before the form storage, which keeps a pointer to it. Members are destroyed in
  // reverse order, so the file storage outlives its user.
  XmlFileStorage JvAppXMLFileStorage1;
  FormStorage JvFormStorage1;

  // The order matters. Components are registered before Loaded, which drops stored entries whose
  // component is unknown, and the file is read before RestoreSettings, which would otherwise find
  // an empty document and leave the defaults.
  MainWindow() {
    JvAppXMLFileStorage1.SetFileName(QStringLiteral("KorvelTV.xml"));
    JvFormStorage1.SetAppStorage(&JvAppXMLFileStorage1);
    JvFormStorage1.SetFormName(QStringLiteral("Hoofdscherm"));
    addCheckBox(QStringLiteral("AutoBrello"), AutoBrello);
    addCheckBox(QStringLiteral("EnkelReklame"), EnkelReklame);
    addCheckBox(QStringLiteral("NooitReklame"), NooitReklame);
    addCheckBox(QStringLiteral("Internationaal"), Internationaal);
    addTrackBar(QStringLiteral("BrelloUpdate"), BrelloUpdate, 1, 10);
    addTrackBar(QStringLiteral("BrelloPubUpdate"), BrelloPubUpdate, 15, 60);
    // A component without stored properties; it is registered but does not appear in the list
    // below.
    JvFormStorage1.AddComponent(QStringLiteral("Label1"));
    // The order of this list is also the order in which missing elements are appended to the file.
    JvFormStorage1.SetStoredProps(
        {QStringLiteral("AutoBrello.Checked"), QStringLiteral("EnkelReklame.Checked"),
         QStringLiteral("NooitReklame.Checked"), QStringLiteral("Internationaal.Checked"),
         QStringLiteral("BrelloUpdate.Position"), QStringLiteral("BrelloPubUpdate.Position")});
    // Built: the file is read, then the creation handler restores.
    JvFormStorage1.Loaded();
    JvAppXMLFileStorage1.LoadFile();
    JvFormStorage1.RestoreSettings();
  }

  // A normal end: the destroy event, then the file storage goes with the window.
  void End() {
    // FormDestroy puts the values in the document and WriteFile puts the document on disk. The
    // other way round, changes made in the window would miss the file.
    JvFormStorage1.FormDestroy();
    JvAppXMLFileStorage1.WriteFile();
  }

 private:
  // The two functions keep a reference to the window's own field, so the window must stay at the
  // same address while its form storage is in use.
  void addCheckBox(const QString& name, bool& checked) {
    JvFormStorage1.AddProperty(
        name, QStringLiteral("Checked"),
        std::make_unique<BooleanProperty>([&checked] { return checked; },
                                          [&checked](bool value) { checked = value; }));
  }
  // The setter stores what it gets; holding the value between minimum and maximum is left to
  // TrackBarPositionProperty.
  void addTrackBar(const QString& name, int& position, int minimum, int maximum) {
    JvFormStorage1.AddProperty(name, QStringLiteral("Position"),
                               std::make_unique<TrackBarPositionProperty>(
                                   [&position] { return position; },
                                   [&position](int value) { position = value; }, minimum, maximum));
  }
};

// The arguments are inserted as raw text, so a test can store words or empty text where a number
// belongs. The three other check boxes are fixed at TRUE, FALSE and Y, which makes it visible
// whether stored values were applied.
QByteArray settingsFile(const char* formVersion, const char* autoBrello, const char* update,
                        const char* pubUpdate) {
  // Starts from a QByteArray because two plain string pointers cannot be added.
  return crlf(QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                         "<Configuration>\n"
                         "  <Hoofdscherm>\n"
                         "    <FormVersion>") +
              formVersion +
              "</FormVersion>\n"
              "    <AutoBrello_Checked>" +
              autoBrello +
              "</AutoBrello_Checked>\n"
              "    <EnkelReklame_Checked>TRUE</EnkelReklame_Checked>\n"
              "    <NooitReklame_Checked>FALSE</NooitReklame_Checked>\n"
              "    <Internationaal_Checked>Y</Internationaal_Checked>\n"
              "    <BrelloUpdate_Position>" +
              update +
              "</BrelloUpdate_Position>\n"
              "    <BrelloPubUpdate_Position>" +
              pubUpdate +
              "</BrelloPubUpdate_Position>\n"
              "  </Hoofdscherm>\n"
              "</Configuration>\n");
}
}  // namespace

// Saving does not depend on a change: the untouched defaults are written to a file that did not
// exist before.
TEST(StorageForm, FirstRunWithNothingChangedWritesTheDefaults) {
  TempProgramFolder folder;
  {
    MainWindow window;
    EXPECT_FALSE(window.AutoBrello);
    EXPECT_EQ(window.BrelloUpdate, 1);
    EXPECT_EQ(window.BrelloPubUpdate, 15);
    window.End();
  }
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml"))), golden("KorvelTV.xml"));
}

TEST(StorageForm, StoredValuesComeBackAndChangesReachTheFile) {
  TempProgramFolder folder;
  {
    // The first window ends inside this block, so the second one can get the values just from the
    // file. All four differ from the defaults.
    MainWindow window;
    window.AutoBrello = true;
    window.Internationaal = true;
    window.BrelloUpdate = 7;
    window.BrelloPubUpdate = 45;
    window.End();
  }
  MainWindow window;
  EXPECT_TRUE(window.AutoBrello);
  EXPECT_FALSE(window.EnkelReklame);
  EXPECT_FALSE(window.NooitReklame);
  EXPECT_TRUE(window.Internationaal);
  EXPECT_EQ(window.BrelloUpdate, 7);
  EXPECT_EQ(window.BrelloPubUpdate, 45);
}

// One stored text serves both sliders, whose ranges are 1 to 10 and 15 to 60. So "25" gives 10 and
// 25, "5" gives 5 and 15, and "-7" gives both minimums. The text "abc" is no number and leaves the
// defaults, which here equal the minimums.
TEST(StorageForm, TrackBarPositionsAreHeldWithinTheirRange) {
  struct Case {
    const char* stored;
    int brelloUpdate;
    int brelloPubUpdate;
  } cases[] = {{"0", 1, 15},    {"25", 10, 25}, {"abc", 1, 15}, {"5", 5, 15},
               {"100", 10, 60}, {"20", 10, 20}, {"-7", 1, 15}};
  for (const Case& c : cases) {
    TempProgramFolder folder;
    folder.write(QStringLiteral("KorvelTV.xml"), settingsFile("0", "FALSE", c.stored, c.stored));
    MainWindow window;
    EXPECT_EQ(window.BrelloUpdate, c.brelloUpdate) << c.stored;
    EXPECT_EQ(window.BrelloPubUpdate, c.brelloPubUpdate) << c.stored;
  }
}

// The box starts unchecked, so the rows expecting false cannot tell a word read as false from a
// value that was not applied. The Dutch "ja" is not among the words for true.
TEST(StorageForm, CheckBoxWords) {
  struct Case {
    const char* stored;
    bool checked;
  } cases[] = {{"yes", true}, {"Y", true},  {"true", true}, {"1", true},
               {"no", false}, {"0", false}, {"ja", false},  {"", false}};
  for (const Case& c : cases) {
    TempProgramFolder folder;
    folder.write(QStringLiteral("KorvelTV.xml"), settingsFile("0", c.stored, "1", "15"));
    MainWindow window;
    // An empty element holds no value, so the default (off) stays.
    EXPECT_EQ(window.AutoBrello, c.checked) << c.stored;
  }
}

// A FormVersion that is negative, not a number or empty blocks the whole window, not just its own
// element.
TEST(StorageForm, UnusableFormVersionAppliesNothingAndTheDefaultsAreWritten) {
  for (const char* formVersion : {"-1", "x", ""}) {
    TempProgramFolder folder;
    // The other values are usable and differ from the defaults, so seeing defaults in the window
    // can be due to FormVersion alone.
    folder.write(QStringLiteral("KorvelTV.xml"), settingsFile(formVersion, "TRUE", "5", "30"));
    MainWindow window;
    EXPECT_FALSE(window.AutoBrello) << formVersion;
    EXPECT_FALSE(window.EnkelReklame) << formVersion;
    EXPECT_FALSE(window.Internationaal) << formVersion;
    EXPECT_EQ(window.BrelloUpdate, 1) << formVersion;
    EXPECT_EQ(window.BrelloPubUpdate, 15) << formVersion;
    // The restore counts as done although nothing was applied. That lets the end of the run save,
    // which replaces the stored values with the defaults.
    EXPECT_TRUE(window.JvFormStorage1.Restored());
    window.End();
    EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml"))), golden("KorvelTV.xml"))
        << formVersion;
  }
}

// An absent FormVersion is treated differently from an empty one: here the stored 4 is applied,
// while the empty element in the test above blocks everything.
TEST(StorageForm, MissingFormVersionCountsAsZero) {
  TempProgramFolder folder;
  folder.write(QStringLiteral("KorvelTV.xml"),
               "<Configuration><Hoofdscherm><BrelloUpdate_Position>4</BrelloUpdate_Position>"
               "</Hoofdscherm></Configuration>");
  MainWindow window;
  EXPECT_EQ(window.BrelloUpdate, 4);
  EXPECT_EQ(window.BrelloPubUpdate, 15);  // missing element: the control keeps its value
}

// Saving updates the elements it finds in place and appends those that are missing. Here
// FormVersion and two of the six properties exist, so four are added after FormVersion, in the
// order of the stored list.
TEST(StorageForm, ElementOrderIsKeptAndUnknownElementsSurvive) {
  TempProgramFolder folder;
  // The prolog has a standalone attribute and a comment, which show that the loaded prolog is
  // written back and not replaced by the default declaration. The entity in Onbekend has to be
  // escaped again on writing.
  const QByteArray stored = crlf(
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n"
      "<!-- met de hand -->\n"
      "<Configuration>\n"
      "  <Ander>\n"
      "    <X>1</X>\n"
      "  </Ander>\n"
      "  <Hoofdscherm>\n"
      "    <BrelloPubUpdate_Position>30</BrelloPubUpdate_Position>\n"
      "    <Onbekend>blijft &amp; staat</Onbekend>\n"
      "    <AutoBrello_Checked>FALSE</AutoBrello_Checked>\n"
      "    <FormVersion>0</FormVersion>\n"
      "  </Hoofdscherm>\n"
      "</Configuration>\n");
  folder.write(QStringLiteral("KorvelTV.xml"), stored);
  {
    MainWindow window;
    EXPECT_EQ(window.BrelloPubUpdate, 30);
    window.AutoBrello = true;
    window.End();
  }
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml"))),
            crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n"
                 "<!-- met de hand -->\n"
                 "<Configuration>\n"
                 "  <Ander>\n"
                 "    <X>1</X>\n"
                 "  </Ander>\n"
                 "  <Hoofdscherm>\n"
                 "    <BrelloPubUpdate_Position>30</BrelloPubUpdate_Position>\n"
                 "    <Onbekend>blijft &amp; staat</Onbekend>\n"
                 "    <AutoBrello_Checked>TRUE</AutoBrello_Checked>\n"
                 "    <FormVersion>0</FormVersion>\n"
                 "    <EnkelReklame_Checked>FALSE</EnkelReklame_Checked>\n"
                 "    <NooitReklame_Checked>FALSE</NooitReklame_Checked>\n"
                 "    <Internationaal_Checked>FALSE</Internationaal_Checked>\n"
                 "    <BrelloUpdate_Position>1</BrelloUpdate_Position>\n"
                 "  </Hoofdscherm>\n"
                 "</Configuration>\n"));
}

// Two windows in turn meet the same read-only file. Both restore from it, and neither an explicit
// save nor a normal end changes it.
TEST(StorageForm, ReadOnlyFileKeepsItsContentWhateverChanges) {
  TempProgramFolder folder;
  const QByteArray stored = settingsFile("0", "TRUE", "3", "20");
  folder.write(QStringLiteral("KorvelTV.xml"), stored);
  const QString path = folder.path(QStringLiteral("KorvelTV.xml"));
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  for (int run = 0; run < 2; ++run) {
    MainWindow window;
    EXPECT_TRUE(window.AutoBrello);
    EXPECT_EQ(window.BrelloUpdate, 3);
    window.AutoBrello = false;
    window.BrelloUpdate = 9;
    // Called directly before End, so the check below looks at the document after a save but before
    // any attempt to write the file.
    window.JvFormStorage1.SaveSettings();
    // The document is untouched too.
    EXPECT_EQ(window.JvAppXMLFileStorage1.ReadInteger(u"Hoofdscherm\\BrelloUpdate_Position", 0), 3);
    window.End();
    EXPECT_EQ(readAll(path), stored);
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A load that failed still leads to a completed restore, with the defaults. The end of the run may
// then replace the broken file, because its bytes are in the .bak copy.
TEST(StorageForm, BrokenFileStartsWithDefaultsAndIsKeptAside) {
  TempProgramFolder folder;
  const QByteArray broken = "<Configuration><Hoofdscherm>";
  folder.write(QStringLiteral("KorvelTV.xml"), broken);
  {
    MainWindow window;
    EXPECT_EQ(window.BrelloUpdate, 1);
    EXPECT_TRUE(window.JvFormStorage1.Restored());
    window.End();
  }
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), broken);
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml"))), golden("KorvelTV.xml"));
}

// Follows one form storage through its events. Restored tells whether a restore has taken place
// and Saved whether a save has followed it; together they decide what closing and destroying
// write.
TEST(StorageForm, RestoredAndSavedFollowTheWindowEvents) {
  TempProgramFolder folder;
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTVTitels.xml"));
  storage.LoadFile();
  // An element below the same window that is not in the stored list; saving must not remove it.
  storage.WriteString(u"TVMonitor\\Vreemd", QStringLiteral("blijft"));
  int value = 4;
  // Counts calls of the setter, so a second restore would show even if it brought the same value.
  int restores = 0;
  FormStorage form;
  form.SetAppStorage(&storage);
  form.SetFormName(QStringLiteral("TVMonitor"));
  form.AddProperty(QStringLiteral("DBGrid1"), QStringLiteral("Color"),
                   std::make_unique<IntegerProperty>([&value] { return value; },
                                                     [&](int v) {
                                                       value = v;
                                                       ++restores;
                                                     }));
  form.SetStoredProps({QStringLiteral("DBGrid1.Color")});
  form.Loaded();
  EXPECT_FALSE(form.Restored());
  EXPECT_FALSE(form.Saved());

  // Closed before it was ever shown: FormVersion only, nothing else touched.
  form.FormCloseQuery(true);
  EXPECT_TRUE(form.Saved());
  EXPECT_FALSE(form.Restored());
  // The default -5 differs from 0, so the result proves that the element is there.
  EXPECT_EQ(storage.ReadInteger(u"TVMonitor\\FormVersion", -5), 0);
  // Nothing has been restored yet, so saving the property would replace a stored value with
  // whatever the unshown window happened to hold.
  EXPECT_EQ(storage.FindNode(u"TVMonitor\\DBGrid1_Color"), nullptr);
  EXPECT_EQ(storage.ReadString(u"TVMonitor\\Vreemd", QString()), QStringLiteral("blijft"));

  // Puts a stored value in the document that differs from the 4 in the control, so the first
  // showing has something to bring in.
  storage.WriteInteger(u"TVMonitor\\DBGrid1_Color", 8);
  // The first showing restores and clears Saved, which the earlier close had set.
  form.FormShow();
  EXPECT_TRUE(form.Restored());
  EXPECT_FALSE(form.Saved());
  EXPECT_EQ(value, 8);
  form.FormShow();  // later showings restore nothing
  EXPECT_EQ(restores, 1);

  value = 9;
  // The argument tells whether the window may close. With false the 9 stays in the control and the
  // document keeps 8.
  form.FormCloseQuery(false);  // close refused: nothing saved
  EXPECT_FALSE(form.Saved());
  EXPECT_EQ(storage.ReadInteger(u"TVMonitor\\DBGrid1_Color", 0), 8);
  form.FormCloseQuery(true);
  EXPECT_TRUE(form.Saved());
  EXPECT_EQ(storage.ReadInteger(u"TVMonitor\\DBGrid1_Color", 0), 9);

  // Shown again and changed, but not closed again: the destroy event does not save.
  form.FormShow();
  // Saved is still true from the last close, as showing the window again restored nothing.
  // FormDestroy therefore skips the save and the 10 does not reach the document.
  value = 10;
  form.FormDestroy();
  EXPECT_EQ(storage.ReadInteger(u"TVMonitor\\DBGrid1_Color", 0), 9);

  // Only a restore clears Saved.
  form.RestoreSettings();
  EXPECT_FALSE(form.Saved());
  // The restore overwrites the 10 in the control with the stored 9.
  EXPECT_EQ(value, 9);
  value = 11;
  // With Saved cleared by the restore, the destroy event does save this time, and 11 is stored.
  form.FormDestroy();
  EXPECT_TRUE(form.Saved());
  EXPECT_EQ(storage.ReadInteger(u"TVMonitor\\DBGrid1_Color", 0), 11);
}

// Checks how entries of the form "component.property" are matched: without regard to case and with
// the spaces around both parts ignored.
TEST(StorageForm, StoredPropsAreResolvedLikeTheFormDoes) {
  bool checked = false;
  FormStorage form;
  XmlFileStorage storage;
  form.SetAppStorage(&storage);
  form.SetFormName(QStringLiteral("Hoofdscherm"));
  form.AddProperty(QStringLiteral("AutoBrello"), QStringLiteral("Checked"),
                   std::make_unique<BooleanProperty>([&checked] { return checked; },
                                                     [&checked](bool v) { checked = v; }));
  form.AddComponent(QStringLiteral("Label1"));
  // Four entries for four outcomes: a loosely typed match, an unknown component, a known component
  // without that property, and an entry without a dot. Loaded drops the second and the fourth.
  form.SetStoredProps({QStringLiteral(" autobrello . CHECKED "), QStringLiteral("Weg.Checked"),
                       QStringLiteral("Label1.Caption"), QStringLiteral("ZonderPunt")});
  form.Loaded();
  // Entries of components the window does not own are dropped; an unknown property of an owned
  // component stays in the list and is simply not stored.
  EXPECT_EQ(form.StoredProps(), (QStringList{QStringLiteral(" autobrello . CHECKED "),
                                             QStringLiteral("Label1.Caption")}));
  // Restores before saving, because a form closed without a restore is expected to store
  // FormVersion alone.
  form.RestoreSettings();
  checked = true;
  form.SaveSettings();
  const XmlNode* window = storage.FindNode(u"Hoofdscherm");
  ASSERT_NE(window, nullptr);
  // Two children: Label1.Caption is still in the list but has no registered property, so no
  // element is made for it.
  ASSERT_EQ(window->ChildCount(), 2);
  EXPECT_EQ(window->Child(0).Name(), QStringLiteral("FormVersion"));
  // The element takes the registered spelling, not the " autobrello . CHECKED " of the list.
  EXPECT_EQ(window->Child(1).Name(), QStringLiteral("AutoBrello_Checked"));
  EXPECT_EQ(window->Child(1).Text(), QStringLiteral("TRUE"));
}

// Without a path of its own the window is stored below its form name. A given path has its first
// placeholder replaced, whatever its case, and a second one stays as text.
TEST(StorageForm, WindowPathReplacesTheFirstPlaceholder) {
  FormStorage form;
  form.SetFormName(QStringLiteral("Hoofdscherm"));
  EXPECT_EQ(form.WindowPath(), QStringLiteral("Hoofdscherm\\"));
  form.SetAppStoragePath(QStringLiteral("Vensters\\%form_name%\\%FORM_NAME%"));
  EXPECT_EQ(form.WindowPath(), QStringLiteral("Vensters\\Hoofdscherm\\%FORM_NAME%\\"));

  XmlFileStorage storage;
  form.SetAppStorage(&storage);
  // Has a doubled separator inside and one at the end. Both are harmless: the save still lands in
  // Vensters\Hoofdscherm.
  form.SetAppStoragePath(QStringLiteral("Vensters\\\\%FORM_NAME%\\"));
  // No properties are registered, and yet FormVersion is written.
  form.SaveSettings();
  EXPECT_EQ(storage.ReadInteger(u"Vensters\\Hoofdscherm\\FormVersion", -1), 0);
}

// An exception from a setter stays within RestoreSettings, which goes on with the next property
// and still marks the form as restored.
TEST(StorageForm, AFailingPropertyEndsOnlyItsOwnReading) {
  XmlFileStorage storage;
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteInteger(u"Hoofdscherm\\A_Position", 3);
  storage.WriteInteger(u"Hoofdscherm\\B_Position", 4);
  int b = 0;
  FormStorage form;
  form.SetAppStorage(&storage);
  form.SetFormName(QStringLiteral("Hoofdscherm"));
  // Stands before B in the list below, so its setter throws first. In the opposite order B would
  // have its value already and the test would prove nothing.
  form.AddProperty(QStringLiteral("A"), QStringLiteral("Position"),
                   std::make_unique<IntegerProperty>(
                       [] { return 0; }, [](int) { throw KorvelError(QStringLiteral("kapot")); }));
  form.AddProperty(QStringLiteral("B"), QStringLiteral("Position"),
                   std::make_unique<IntegerProperty>([&b] { return b; }, [&b](int v) { b = v; }));
  form.SetStoredProps({QStringLiteral("A.Position"), QStringLiteral("B.Position")});
  EXPECT_NO_THROW(form.RestoreSettings());
  EXPECT_EQ(b, 4);
  EXPECT_TRUE(form.Restored());
}
