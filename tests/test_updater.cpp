#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include <signal.h>
#include <sys/resource.h>

#include "platform/SingleInstanceLock.h"
#include "support/ReleaseSigningKey.h"
#include "updater/core/ReleaseInstaller.h"
#include "updater/core/UpdaterLog.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
  file.close();
  QFile::Permissions permissions =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable) permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  file.setPermissions(permissions);
}

// Every file under a folder with its contents.
QMap<QString, QByteArray> Snapshot(const QString& root, const QStringList& skip) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!skip.contains(QFileInfo(path).fileName())) files.insert(path, ReadAll(path));
  }
  return files;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QThread::msleep(20);
  return done();
}

// A stand-in for the program: notes its tag, process id and working folder, then either keeps
// running (a program that started well) or ends at once (one that failed to start).
QByteArray StandIn(const QByteArray& tag, const QString& record, bool keepsRunning) {
  return "#!/bin/sh\necho \"" + tag + " $$ $(pwd)\" >> '" + QFile::encodeName(record) + "'\n" +
         (keepsRunning ? "exec sleep 30\n" : "exit 3\n");
}

struct Started {
  QString tag;
  qint64 pid = 0;
  QString folder;
};

class UpdaterProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    folder_ = root_.path() + QStringLiteral("/program");
    downloads_ = root_.path() + QStringLiteral("/downloads");
    record_ = root_.path() + QStringLiteral("/started.txt");
    ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/KorvelTV/XML")));
    ASSERT_TRUE(QDir().mkpath(downloads_));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_UPDATER_TEST_BINARY), In("KorvelUpdater")));
    QFile::setPermissions(In("KorvelUpdater"), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther);
    oldProgram_ = StandIn("old", record_, true);
    WriteFile(In("KorvelTV.bin"), oldProgram_, true);
    WriteFile(In("korvel-feedcheck"), "old feedcheck\n", true);
    WriteFile(In("README.md"), "old readme\n");
    WriteFile(In("KorvelTV.xml"), "<settings>kept</settings>\n");
    WriteFile(In("KorvelTVTitels.xml"), "<layout>kept</layout>\n");
    WriteFile(In("KorvelTV/XML/TV_KORVEL.XML"), "<KorvelInfoBlok></KorvelInfoBlok>\n");
    archive_ = downloads_ + QStringLiteral("/KorvelTV-1.0.0.1-linux-x86_64.korvel");
  }

  // The stand-ins that still run are ours; one that ended may have left its id to another process.
  void TearDown() override {
    for (const Started& started : StartedPrograms()) {
      const QByteArray command = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(started.pid));
      if (command.startsWith("sleep")) ::kill(static_cast<pid_t>(started.pid), SIGKILL);
    }
  }

  QString In(const char* relative) const { return folder_ + u'/' + QString::fromUtf8(relative); }

  QList<ReleaseEntry> NewRelease(bool keepsRunning) const {
    QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("1.0.0.1");
    entries[0].bytes = StandIn("new", record_, keepsRunning);
    return entries;
  }

  QProcessEnvironment Environment(int waitMs = 5000) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"), key_.PublicKeyHex());
    environment.insert(QStringLiteral("KORVEL_UPDATER_WAIT_MS"), QString::number(waitMs));
    environment.insert(QStringLiteral("KORVEL_UPDATER_WATCH_MS"), QStringLiteral("1500"));
    return environment;
  }

  void StartUpdater(QProcess* updater, const QProcessEnvironment& environment) const {
    updater->setProcessEnvironment(environment);
    // The programs it starts inherit its output; a pipe would outlive it.
    updater->setStandardOutputFile(QProcess::nullDevice());
    updater->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater->start(In("KorvelUpdater"), {u'\'' + archive_ + u'\''});
  }

  int RunUpdater(const QProcessEnvironment& environment) const {
    QProcess updater;
    StartUpdater(&updater, environment);
    if (!updater.waitForFinished(60000)) return -1;
    return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -2;
  }

  QList<Started> StartedPrograms() const {
    QList<Started> started;
    for (const QByteArray& line : ReadAll(record_).split('\n')) {
      const QList<QByteArray> fields = line.split(' ');
      if (fields.size() == 3)
        started.append(
            {QString::fromUtf8(fields[0]), fields[1].toLongLong(), QString::fromUtf8(fields[2])});
    }
    return started;
  }

  QStringList StartedTags(qsizetype count) const {
    WaitUntil([&] { return StartedPrograms().size() >= count; });
    QStringList tags;
    for (const Started& started : StartedPrograms()) tags << started.tag;
    return tags;
  }

  QString Log() const { return QString::fromUtf8(ReadAll(In("KorvelUpdater.log"))); }

  QMap<QString, QByteArray> Everything() const {
    return Snapshot(root_.path(), {QStringLiteral("KorvelUpdater.log"),
                                   QStringLiteral("started.txt"), QStringLiteral("KorvelTV.lock")});
  }

  QTemporaryDir root_;
  QString folder_;
  QString downloads_;
  QString record_;
  QString archive_;
  QByteArray oldProgram_;
  ReleaseSigningKey key_;
};

TEST_F(UpdaterProcess, ASignedReleaseIsInstalledAndStarted) {
  const QList<ReleaseEntry> release = NewRelease(true);
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", release));
  const QByteArray oldUpdater = ReadAll(In("KorvelUpdater"));

  EXPECT_EQ(RunUpdater(Environment()), 0) << Log().toStdString();

  for (const ReleaseEntry& entry : release) {
    const QString path = folder_ + u'/' + entry.name;
    EXPECT_EQ(ReadAll(path), entry.bytes) << entry.name.toStdString();
    EXPECT_EQ(QFileInfo(path).isExecutable(), entry.name != QStringLiteral("README.md"));
  }
  EXPECT_EQ(ReadAll(In("KorvelTV.bin.previous")), oldProgram_);
  EXPECT_EQ(ReadAll(In("KorvelUpdater.previous")), oldUpdater);
  EXPECT_EQ(ReadAll(In("korvel-feedcheck.previous")), "old feedcheck\n");
  EXPECT_EQ(ReadAll(In("README.md.previous")), "old readme\n");
  EXPECT_TRUE(QFileInfo(In("KorvelTV.bin.previous")).isExecutable());
  // Settings, layout and the data folder are the office's: never touched.
  EXPECT_EQ(ReadAll(In("KorvelTV.xml")), "<settings>kept</settings>\n");
  EXPECT_EQ(ReadAll(In("KorvelTVTitels.xml")), "<layout>kept</layout>\n");
  EXPECT_EQ(ReadAll(In("KorvelTV/XML/TV_KORVEL.XML")), "<KorvelInfoBlok></KorvelInfoBlok>\n");
  EXPECT_FALSE(QFileInfo::exists(archive_));

  EXPECT_EQ(StartedTags(1), QStringList{QStringLiteral("new")});
  ASSERT_FALSE(StartedPrograms().isEmpty());
  EXPECT_EQ(QFileInfo(StartedPrograms().first().folder).canonicalFilePath(),
            QFileInfo(folder_).canonicalFilePath());
  EXPECT_TRUE(Log().contains(QStringLiteral("update to 1.0.0.1 complete")));
  // The lock is free again for the new program.
  SingleInstanceLock lock(folder_);
  EXPECT_TRUE(lock.TryLock());
}

struct RefusalCase {
  const char* label;
  std::function<QByteArray(const ReleaseSigningKey&, const QList<ReleaseEntry>&)> archive;
  const char* keyOverride;  // nullptr: the test key
  const char* reason;       // a part of the logged reason
};

// Each kind of hostile entry is refused by the reader (test_release_archive); here the program
// shows that a refusal, whatever its reason, changes nothing and brings the old program back.
TEST_F(UpdaterProcess, RefusedFilesChangeNothingAndTheOldProgramStartsAgain) {
  const RefusalCase cases[] = {
      {"tampered program",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         QByteArray archive = key.SignedArchive("1.0.0.1", release);
         return archive.replace("exec sleep 30", "exec sleep 31");
       },
       nullptr, "signature does not match"},
      {"another signer",
       [](const ReleaseSigningKey&, const QList<ReleaseEntry>& release) {
         return ReleaseSigningKey().SignedArchive("1.0.0.1", release);
       },
       nullptr, "signature does not match"},
      {"unsigned",
       [](const ReleaseSigningKey&, const QList<ReleaseEntry>& release) {
         return ReleaseArchive::SignedPart("1.0.0.1", release);
       },
       nullptr, "signature does not match"},
      {"entry outside the folder",
       [](const ReleaseSigningKey& key, QList<ReleaseEntry> release) {
         release[3].name = QStringLiteral("../README.md");
         return key.SignedArchive("1.0.0.1", release);
       },
       nullptr, "\"..\""},
      {"same version again",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         return key.SignedArchive("1.0.0.0", release);
       },
       nullptr, "not newer than the installed 1.0.0.0"},
      {"build without key",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         return key.SignedArchive("1.0.0.1", release);
       },
       "", "no update public key"},
  };
  for (const RefusalCase& test : cases) {
    WriteFile(archive_, test.archive(key_, NewRelease(true)));
    const QMap<QString, QByteArray> before = Everything();
    const qsizetype startedBefore = StartedPrograms().size();
    QProcessEnvironment environment = Environment();
    if (test.keyOverride != nullptr)
      environment.insert(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"),
                         QString::fromUtf8(test.keyOverride));

    EXPECT_EQ(RunUpdater(environment), 1) << test.label;
    EXPECT_EQ(Everything(), before) << test.label;
    EXPECT_FALSE(QFileInfo::exists(root_.path() + QStringLiteral("/README.md"))) << test.label;
    EXPECT_TRUE(Log().contains(QStringLiteral("refused"))) << test.label;
    EXPECT_TRUE(Log().contains(QString::fromUtf8(test.reason))) << test.label << "\n"
                                                                << Log().toStdString();
    const QStringList tags = StartedTags(startedBefore + 1);
    EXPECT_EQ(tags.size(), startedBefore + 1) << test.label;
    EXPECT_EQ(tags.value(startedBefore), QStringLiteral("old")) << test.label;
    QFile::remove(In("KorvelUpdater.log"));
  }
}

TEST_F(UpdaterProcess, AMissingInstallationFileIsRefused) {
  const QMap<QString, QByteArray> before = Everything();
  EXPECT_EQ(RunUpdater(Environment()), 1);
  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(Log().contains(QStringLiteral("cannot read the installation file")));
  EXPECT_EQ(StartedTags(1), QStringList{QStringLiteral("old")});
}

TEST_F(UpdaterProcess, AProgramThatDoesNotEndInTimeLeavesEverythingAsItWas) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(true)));
  const QMap<QString, QByteArray> before = Everything();
  SingleInstanceLock runningProgram(folder_);
  ASSERT_TRUE(runningProgram.TryLock());

  EXPECT_EQ(RunUpdater(Environment(300)), 2);
  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(StartedPrograms().isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("the program still runs after 0.3 s")));
}

TEST_F(UpdaterProcess, TheUpdaterWaitsForTheProgramToEnd) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(true)));
  SingleInstanceLock runningProgram(folder_);
  ASSERT_TRUE(runningProgram.TryLock());
  QProcess updater;
  StartUpdater(&updater, Environment(30000));
  ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("started for")); }));
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), oldProgram_);
  runningProgram.Unlock();

  ASSERT_TRUE(updater.waitForFinished(60000));
  EXPECT_EQ(updater.exitCode(), 0) << Log().toStdString();
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), NewRelease(true)[0].bytes);
}

TEST_F(UpdaterProcess, ANewProgramThatEndsAtOnceIsRolledBack) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(false)));
  const QByteArray oldUpdater = ReadAll(In("KorvelUpdater"));

  EXPECT_EQ(RunUpdater(Environment()), 3) << Log().toStdString();
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), oldProgram_);
  EXPECT_TRUE(QFileInfo(In("KorvelTV.bin")).isExecutable());
  EXPECT_EQ(ReadAll(In("KorvelUpdater")), oldUpdater);
  EXPECT_EQ(ReadAll(In("korvel-feedcheck")), "old feedcheck\n");
  EXPECT_EQ(ReadAll(In("README.md")), "old readme\n");
  EXPECT_EQ(ReadAll(In("KorvelTV.xml")), "<settings>kept</settings>\n");
  EXPECT_EQ(StartedTags(2), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
  EXPECT_TRUE(Log().contains(QStringLiteral("ended within 1.5 s (exit status 3)")));
  EXPECT_TRUE(Log().contains(QStringLiteral("the previous files are back in place")));
}

TEST(ReleaseInstaller, AFullDiskLeavesTheOldFilesWhole) {
  QTemporaryDir folder;
  QMap<QString, QByteArray> old;
  for (const QString& name : ReleaseArchive::ReleaseFiles()) {
    old.insert(name, "old " + name.toUtf8());
    WriteFile(folder.filePath(name), old.value(name), name != QStringLiteral("README.md"));
  }
  // The last file does not fit: the ones before it were already replaced and must come back.
  QList<ReleaseEntry> release = ReleaseSigningKey::Entries("new");
  release.last().bytes = QByteArray(256 * 1024, 'R');

  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {64 * 1024, limit.rlim_max};
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ReleaseInstaller installer(folder.path());
  QString error;
  const bool installed = installer.Install(release, &error);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(installed);
  EXPECT_TRUE(error.contains(QStringLiteral("README.md"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("back in place"))) << error.toStdString();
  for (const QString& name : ReleaseArchive::ReleaseFiles())
    EXPECT_EQ(ReadAll(folder.filePath(name)), old.value(name)) << name.toStdString();
  // No half-written file is left beside them.
  for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
    EXPECT_TRUE(old.contains(name) || name.endsWith(QStringLiteral(".previous")))
        << name.toStdString();
}

TEST(UpdaterLog, KeepsItsLastLinesWithinTheLimit) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("KorvelUpdater.log"));
  UpdaterLog log(path, 1000);
  for (int i = 0; i < 100; ++i) log.Write(QStringLiteral("line %1").arg(i));
  const QByteArray contents = ReadAll(path);
  EXPECT_LE(contents.size(), 1000);
  EXPECT_GT(contents.size(), 500);
  EXPECT_TRUE(contents.endsWith(" line 99\n"));
  // Whole lines only, each with its time stamp.
  for (const QByteArray& line : contents.trimmed().split('\n'))
    EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(line.split(' ').first()), Qt::ISODateWithMs)
                    .isValid())
        << line.toStdString();
}

}  // namespace
