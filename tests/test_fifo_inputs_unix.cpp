// A FIFO with no writer where a file is expected: the feed, a page, the checker's input, a
// settings file. Opening one the ordinary way would wait for a writer forever; each reader
// must give up at once. Windows has no such files, so this program is for Unix only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextDocument>

#include "common/KorvelError.h"
#include "feed/Brello.h"
#include "feed/FeedFileError.h"
#include "feed/FeedReader.h"
#include "pages/RtfReader.h"
#include "storage/XmlFileStorage.h"
#include "support/DisplayCycleFixture.h"
#include "support/FifoFiles_unix.h"
#include "support/TempProgramFolder.h"

namespace {

const QLocale kNl(QStringLiteral("nl_NL"));
const QString kChecker = QStringLiteral(KORVEL_BINARY_DIR "/src/korvel-feedcheck");

// A FIFO in the feed's place (no writer): an error at once, never a wait for a writer.
TEST(ReadFeed, FifoInPlaceOfTheFeedRaisesAtOnce) {
  TempProgramFolder folder;
  const QString path = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  ASSERT_TRUE(MakeFifo(path));
  QString message;
  EXPECT_TRUE(ReturnsPromptly(path, [&] {
    Brello table;
    try {
      ReadFeedIntoTable(path, table, kNl);
    } catch (const FeedFileError& error) {
      message = error.message();
    }
  }));
  EXPECT_TRUE(message.startsWith(
      QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(path))))
      << message.toStdString();
}

// A FIFO page (no writer) is a page that cannot be loaded, at once.
TEST(RtfPageFile, AFifoRaisesAnErrorAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TV_KORVEL_PUB_1.RTF"));
  ASSERT_TRUE(MakeFifo(path));
  bool raised = false;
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

TEST(FeedCheckFiles, FifoGivesStatusTwoAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  ASSERT_TRUE(MakeFifo(path));
  // A checker waiting for a writer is ended when the run's time is up, and fails the test.
  QProcess checker;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LANG"), QStringLiteral("nl_NL.UTF-8"));
  checker.setProcessEnvironment(env);
  checker.start(kChecker, {path});
  EXPECT_TRUE(checker.waitForFinished(30000)) << "checker did not finish";
  EXPECT_EQ(checker.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(checker.exitCode(), 2);
  const QByteArray err = checker.readAllStandardError();
  EXPECT_TRUE(err.startsWith("Cannot open file \"" + path.toUtf8() + "\". ")) << err.data();
}

// A FIFO in place of the file: the window is built at once with the defaults, and the FIFO, which
// could not be set aside, is left as it is.
TEST(StorageFile, FifoInPlaceOfTheFileIsPassedByAtOnce) {
  TempProgramFolder folder;
  const QString fifo = folder.path(QStringLiteral("KorvelTV.xml"));
  ASSERT_TRUE(MakeFifo(fifo));
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  EXPECT_TRUE(ReturnsPromptly(fifo, [&] { storage.LoadFile(); }));
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_EQ(storage.Document().Root().ChildCount(), 0);
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_TRUE(IsFifo(fifo)) << "not replaced";
  EXPECT_FALSE(QFile::exists(fifo + QStringLiteral(".bak")));
}

// A FIFO as page (no writer): it exists, so it is a page, one that cannot be loaded and is passed
// by at once.
TEST_F(DisplayCycleTest, FifoPageIsPassedBy) {
  writeFeed({1});
  writePages({2});
  const QString fifo = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL_PUB_1.RTF"));
  ASSERT_TRUE(MakeFifo(fifo));
  // Should the load wait for a writer, this fails instead of hanging the ticks below.
  ASSERT_TRUE(ReturnsPromptly(fifo, [&] {
    QTextDocument document;
    try {
      LoadPageFile(fifo, document);
    } catch (const KorvelError&) {
    }
  }));
  views.loadFiles = true;
  EXPECT_EQ(ticks(4), "R R P2 R");
}

}  // namespace
