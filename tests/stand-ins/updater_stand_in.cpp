// Stands in for the updater in the download tests: writes its argument count and arguments, one a
// line, into "updater-args" beside itself. The file is renamed into place once whole, so that a
// test that sees it reads all of it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  const QDir folder(QCoreApplication::applicationDirPath());
  const QString partial = folder.filePath(QStringLiteral("updater-args.tmp"));
  QFile file(partial);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  file.write(QByteArray::number(arguments.size()) + '\n');
  for (const QString& argument : arguments) file.write(QFile::encodeName(argument) + '\n');
  if (!file.flush()) return 1;
  file.close();
  return QFile::rename(partial, folder.filePath(QStringLiteral("updater-args"))) ? 0 : 1;
}
