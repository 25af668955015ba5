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
#include "feed/FeedWarnings.h"
#include "feed/RideDisplay.h"
#include "platform/SafeFileIO.h"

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

const char kHelp[] =
    "Usage: korvel-feedcheck FILE\n"
    "\n"
    "Reads a Korvel TV ride feed (KorvelTV/XML/TV_KORVEL.XML) with the same code and the same\n"
    "regional settings (LANG, LC_TIME) as the display, and prints one line per ride on standard\n"
    "output: Ritnummer, Reiziger, Wagen, Datum, Tijdstip, Verwacht and Opmerking as the ride list\n"
    "shows them, then the colour of the expected time (lime: on time, red: late). Fields are\n"
    "separated by a TAB; backslash, TAB, CR and LF in a value are written as \\\\, \\t, \\r, \\n.\n"
    "\n"
    "On standard error it names what the display would pass over without a word, one line each\n"
    "starting with \"warning: \": no <KorvelInfoBlok>, no rides, an unclosed last ride, tags that\n"
    "are not one of the seven field names (names are case-sensitive), entities such as &amp;\n"
    "(shown as written), UTF-8 without a byte-order mark (read as Windows-1252), and dates that\n"
    "do not fit the regional settings (with the format they expect, such as dd-MM-yyyy HH:mm).\n"
    "\n"
    "Exit status: 0 when every ride was read (warnings or not); 1 when a value cannot be\n"
    "converted (the rides before it are printed; the error names the ride's position and the\n"
    "field); 2 when the file cannot be read or the command line is wrong.\n"
    "\n"
    "Example: LANG=nl_NL.UTF-8 korvel-feedcheck TV_KORVEL.XML\n";

// What the display passes over without a word, said after the rides. The file is read again:
// the reader does not hand its bytes out, and a feed is small.
FeedInspection Inspect(const QString& path, const QLocale& locale) {
  QByteArray bytes;
  if (!ReadRegularFile(path, &bytes)) return {};
  return InspectFeed(bytes, locale);
}

void PrintWarnings(const FeedInspection& inspection) {
  for (const QString& warning : inspection.warnings)
    PrintError(QStringLiteral("warning: ") + warning);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 2 && (args.at(1) == u"--help" || args.at(1) == u"-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() != 2) {
    PrintError(QStringLiteral("usage: korvel-feedcheck FILE (--help explains it)"));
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
      const FeedInspection inspection = Inspect(args.at(1), locale);
      // The ride counts from 1 in the order of the file; its field is found by converting again.
      // An error that is not a value's (none is found there) keeps its message alone.
      const int position = static_cast<int>(table.rides().size()) + 1;
      if (inspection.faultRide == position)
        PrintError(QStringLiteral("ride %1, field '%2': %3")
                       .arg(QString::number(position), inspection.faultField, error.message()));
      else
        PrintError(error.message());
      PrintWarnings(inspection);
      return 1;
    }
    PrintRides(table, locale);
    PrintWarnings(Inspect(args.at(1), locale));
    return 0;
  } catch (const std::bad_alloc&) {
    PrintError(QStringLiteral("Cannot read file \"%1\". Out of memory").arg(shownPath));
  } catch (const std::exception& error) {
    PrintError(QStringLiteral("Cannot read file \"%1\". %2")
                   .arg(shownPath, QString::fromLocal8Bit(error.what())));
  }
  return 2;
}
