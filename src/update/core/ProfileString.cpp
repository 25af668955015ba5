#include "update/core/ProfileString.h"

#include "common/TextEncodings.h"

namespace {

QString DecodeProfileBytes(QByteArrayView bytes) {
  if (bytes.startsWith("\xFF\xFE")) {
    const QByteArrayView body = bytes.sliced(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.data()), body.size() / 2);
  }
  // Editors that save "UTF-8" often put a mark first; without it the text is the ANSI code page.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.sliced(3));
  return DecodeWindows1252(bytes);
}

// Blanks as the profile functions see them: spaces and tabs.
QStringView TrimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.sliced(begin, end - begin);
}

// The section name of a heading line, or a null view when the line is no heading.
QStringView SectionName(QStringView line) {
  const QStringView trimmed = TrimBlanks(line);
  if (!trimmed.startsWith(u'[')) return {};
  const qsizetype close = trimmed.indexOf(u']');
  if (close < 0) return {};
  return TrimBlanks(trimmed.sliced(1, close - 1));
}

}  // namespace

TProfileFile::TProfileFile(QByteArrayView bytes) {
  QString text = DecodeProfileBytes(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  lines_ = text.split(u'\n');
}

QString TProfileFile::ReadString(const QString& section, const QString& key) const {
  qsizetype index = 0;
  // The first section of that name.
  for (; index < lines_.size(); ++index) {
    const QStringView name = SectionName(lines_[index]);
    if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0) break;
  }
  for (++index; index < lines_.size(); ++index) {
    const QStringView line = lines_[index];
    if (!SectionName(line).isNull()) break;  // the next section begins
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    if (TrimBlanks(line.first(equals)).compare(key, Qt::CaseInsensitive) != 0) continue;
    QStringView value = TrimBlanks(line.sliced(equals + 1));
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
      value = value.sliced(1, value.size() - 2);
    return value.first(std::min<qsizetype>(value.size(), MaxValueLength)).toString();
  }
  return {};
}
