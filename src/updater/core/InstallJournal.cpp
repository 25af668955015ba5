#include "updater/core/InstallJournal.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "updater/core/ReleaseArchive.h"

namespace {

constexpr char kMagicLine[] = "KORVELTV-JOURNAL 1";
constexpr qsizetype kMaxJournalBytes = 4096;
constexpr qsizetype kMaxVersionLength = 32;

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QByteArray StepWord(InstallJournal::Step step) {
  switch (step) {
    case InstallJournal::Step::Stage:
      return "stage";
    case InstallJournal::Step::Install:
      return "install";
    case InstallJournal::Step::RollBack:
      return "rollback";
  }
  return QByteArray();
}

// Digits and full stops, as a release's version line.
bool ValidVersion(const QByteArray& text) {
  if (text.isEmpty() || text.size() > kMaxVersionLength) return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

QString JournalPath(const QString& programFolder) {
  return QDir(programFolder).filePath(InstallJournal::FileName());
}

}  // namespace

QByteArray InstallJournal::ToText() const {
  QByteArray text = QByteArray(kMagicLine) + '\n';
  text += "step " + StepWord(step) + '\n';
  text += "version " + version.toUtf8() + '\n';
  for (const JournalEntry& file : files)
    text += (file.existed ? "existed " : "absent ") + file.name.toUtf8() + '\n';
  return text + "end\n";
}

bool InstallJournal::FromText(const QByteArray& text, InstallJournal* out, QString* error) {
  if (text.size() > kMaxJournalBytes) return Fail(error, QStringLiteral("the journal is too long"));
  if (!text.endsWith('\n')) return Fail(error, QStringLiteral("the journal is cut short"));
  const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
  if (lines.size() < 4 || lines.first() != kMagicLine || lines.last() != "end")
    return Fail(error, QStringLiteral("not a journal of this updater"));

  InstallJournal journal;
  const QByteArray& stepLine = lines[1];
  if (stepLine == "step stage")
    journal.step = Step::Stage;
  else if (stepLine == "step install")
    journal.step = Step::Install;
  else if (stepLine == "step rollback")
    journal.step = Step::RollBack;
  else
    return Fail(error, QStringLiteral("an unknown step in the journal"));

  const QByteArray& versionLine = lines[2];
  if (!versionLine.startsWith("version ") || !ValidVersion(versionLine.sliced(8)))
    return Fail(error, QStringLiteral("no valid version in the journal"));
  journal.version = QString::fromLatin1(versionLine.sliced(8));

  QSet<QString> seen;
  for (qsizetype i = 3; i < lines.size() - 1; ++i) {
    const QByteArray& line = lines[i];
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.first(space);
    const QString name = space < 0 ? QString() : QString::fromUtf8(line.sliced(space + 1));
    // Only release names: a journal that names anything else never makes us rename it.
    if ((word != "existed" && word != "absent") || !ReleaseArchive::ReleaseFiles().contains(name) ||
        seen.contains(name))
      return Fail(error, QStringLiteral("a damaged file line in the journal"));
    seen.insert(name);
    journal.files.append({name, word == "existed"});
  }
  if (journal.files.isEmpty()) return Fail(error, QStringLiteral("the journal names no files"));
  *out = std::move(journal);
  return true;
}

bool InstallJournal::WriteTo(const QString& programFolder, QString* error) const {
  const QString path = JournalPath(programFolder);
  const QString staged = StagedName(path);
  QString reason;
  if (!JournalFiles::WriteSynced(staged, ToText(), 0644, &reason))
    return Fail(error, QStringLiteral("cannot write the journal: ") + reason);
  if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
    const int code = errno;
    ::unlink(QFile::encodeName(staged).constData());
    return Fail(error, QStringLiteral("cannot write the journal: ") + SystemError(code));
  }
  JournalFiles::SyncFolder(programFolder);
  return true;
}

bool InstallJournal::RemoveFrom(const QString& programFolder, QString* error) {
  if (::unlink(QFile::encodeName(JournalPath(programFolder)).constData()) != 0 && errno != ENOENT)
    return Fail(error, QStringLiteral("cannot remove the journal: ") + SystemError(errno));
  JournalFiles::SyncFolder(programFolder);
  return true;
}

namespace JournalFiles {

bool WriteSynced(const QString& path, const QByteArray& bytes, int permissions, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  // A fresh file: never one that is there already, nor where a link planted at the name points.
  if (::unlink(name.constData()) != 0 && errno != ENOENT) return Fail(error, SystemError(errno));
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        static_cast<mode_t>(permissions));
  if (fd < 0) return Fail(error, SystemError(errno));
  int code = 0;
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0 && code == 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      code = written < 0 ? errno : ENOSPC;
    } else {
      data += written;
      left -= written;
    }
  }
  // fchmod: the umask may have taken bits away that the release file must have.
  if (code == 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) {
    ::unlink(name.constData());
    return Fail(error, SystemError(code));
  }
  return true;
}

void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void RemoveStaged(const QString& programFolder) {
  const QDir folder(programFolder);
  QStringList names = {InstallJournal::StagedName(InstallJournal::FileName())};
  for (const QString& name : ReleaseArchive::ReleaseFiles())
    names << InstallJournal::StagedName(name) << InstallJournal::StagedPreviousName(name);
  for (const QString& name : names) ::unlink(QFile::encodeName(folder.filePath(name)).constData());
}

}  // namespace JournalFiles
