// Reads a ride feed file the way the monitor does and prints the rides as the grid shows them,
// one line a ride, so a feed can be checked without the display.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <new>

#include "feed/Brello.h"
#include "feed/FeedFileError.h"
#include "feed/FeedReader.h"
#include "feed/RideDisplay.h"

namespace {

// Backslash, TAB, CR and LF are escaped so that one ride stays one line of TAB-separated values.
QString Escaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    switch (c.unicode()) {
      case u'\\':
        out += QStringLiteral("\\\\");
        break;
      case u'\t':
        out += QStringLiteral("\\t");
        break;
      case u'\r':
        out += QStringLiteral("\\r");
        break;
      case u'\n':
        out += QStringLiteral("\\n");
        break;
      default:
        out += c;
    }
  }
  return out;
}

constexpr BrelloField kPrintOrder[] = {
    BrelloField::Ritnummer, BrelloField::Reiziger, BrelloField::Wagen,    BrelloField::Datum,
    BrelloField::Tijdstip,  BrelloField::Verwacht, BrelloField::Opmerking};

void PrintRides(const Brello& table, const QLocale& locale) {
  for (const Ride& ride : table.rides()) {
    QStringList fields;
    for (BrelloField field : kPrintOrder) fields << Escaped(DisplayText(ride, field, locale));
    fields << (IsOnTime(ride) ? QStringLiteral("lime") : QStringLiteral("red"));
    const QByteArray line = fields.join(u'\t').toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  }
  std::fflush(stdout);
}

void PrintError(const QString& message) {
  QString line = message;
  line.replace(u'\r', u' ').replace(u'\n', u' ');
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    PrintError(QStringLiteral("usage: korvel-feedcheck FILE"));
    return 2;
  }
  const QLocale locale = QLocale::system();
  const QString shownPath = QDir::toNativeSeparators(args.at(1));
  // A feed too large to hold ends like any feed that cannot be read: a message and status 2,
  // never an abort.
  try {
    Brello table;
    try {
      ReadFeedIntoTable(args.at(1), table, locale);
    } catch (const FeedFileError& error) {
      PrintError(error.message());
      return 2;
    } catch (const KorvelError& error) {
      PrintRides(table, locale);
      PrintError(error.message());
      return 1;
    }
    PrintRides(table, locale);
    return 0;
  } catch (const std::bad_alloc&) {
    PrintError(QStringLiteral("Cannot read file \"%1\". Out of memory").arg(shownPath));
  } catch (const std::exception& error) {
    PrintError(QStringLiteral("Cannot read file \"%1\". %2")
                   .arg(shownPath, QString::fromLocal8Bit(error.what())));
  }
  return 2;
}
