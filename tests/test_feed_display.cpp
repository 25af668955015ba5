// What the ride grid shows of a ride, the lateness rule and the item model over the table.
#include <gtest/gtest.h>

#include "feed/Brello.h"
#include "feed/BrelloModel.h"
#include "feed/RideDisplay.h"

namespace {

// A fixed locale keeps the expected texts independent of the machine's settings.
const QLocale kNl(QStringLiteral("nl_NL"));

// The values are chosen to expose unwanted tidying: outer spaces, a leading zero, a line break and
// a negative number must survive. The 59 seconds show that times are cut to the minute, not
// rounded, and Verwacht carries a time on ZeroDate() only.
Ride FullRide() {
  Ride ride;
  ride.Ritnummer = -42;
  ride.Reiziger = QStringLiteral(" Jansen ");
  ride.Wagen = QStringLiteral("00");
  ride.Datum = QDate(2024, 3, 5);
  ride.Tijdstip = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 59), Qt::UTC);
  ride.Verwacht = QDateTime(ZeroDate(), QTime(23, 0), Qt::UTC);
  ride.Opmerking = QStringLiteral("a\r\nb");
  return ride;
}

TEST(DisplayText, FormatsEveryField) {
  const Ride ride = FullRide();
  EXPECT_EQ(DisplayText(ride, BrelloField::Ritnummer, kNl), QStringLiteral("-42"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Reiziger, kNl), QStringLiteral(" Jansen "));
  EXPECT_EQ(DisplayText(ride, BrelloField::Wagen, kNl), QStringLiteral("00"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Datum, kNl), QStringLiteral("05-03"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Tijdstip, kNl), QStringLiteral("09:05"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Verwacht, kNl), QStringLiteral("23:00"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Opmerking, kNl), QStringLiteral("a\r\nb"));
}

TEST(DisplayText, DateKeepsItsDashAndTimeTakesTheLocaleSeparator) {
  const Ride ride = FullRide();
  const QLocale be(QStringLiteral("nl_BE"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Datum, be), QStringLiteral("05-03"));
  // Finnish separates hours and minutes with a dot, so 09:05 becomes 09.05, while the date pattern
  // above does not follow its locale.
  const QLocale fi(QStringLiteral("fi_FI"));
  EXPECT_EQ(DisplayText(ride, BrelloField::Tijdstip, fi), QStringLiteral("09.05"));
}

// A default Ride holds no values. Display leaves them blank, whereas IsOnTime reads a missing
// moment as the zero date at midnight.
TEST(DisplayText, NoValueShowsEmpty) {
  const Ride empty;
  for (int i = 0; i < kBrelloFieldCount; ++i)
    EXPECT_EQ(DisplayText(empty, static_cast<BrelloField>(i), kNl), QString()) << i;
}

TEST(IsOnTime, ComparesFullDateTimes) {
  // Returns an optional because the ride's moments are optional; UTC on both sides keeps the
  // machine's time zone out of the comparison.
  const auto at = [](QDate d, int h, int m, int s = 0) {
    return std::optional<QDateTime>(QDateTime(d, QTime(h, m, s), Qt::UTC));
  };
  const QDate day(2024, 3, 5);
  Ride ride;
  ride.Tijdstip = at(day, 9, 15);
  ride.Verwacht = at(day, 9, 15);
  EXPECT_TRUE(IsOnTime(ride));  // equal is on time
  ride.Verwacht = at(day, 9, 10);
  EXPECT_TRUE(IsOnTime(ride));
  ride.Verwacht = at(day, 9, 15, 1);  // seconds count though not shown
  EXPECT_FALSE(IsOnTime(ride));
  // By the clock alone 00:05 comes before 23:50 and would pass as on time; the next day's date
  // makes it late.
  ride.Tijdstip = at(day, 23, 50);
  ride.Verwacht = at(day.addDays(1), 0, 5);  // dates count too
  EXPECT_FALSE(IsOnTime(ride));
  ride.Tijdstip = at(day, 0, 5);
  ride.Verwacht = at(ZeroDate(), 23, 0);  // a time alone lies long before any dated one
  EXPECT_TRUE(IsOnTime(ride));
}

TEST(IsOnTime, MissingValuesReadAsTheZeroDateTime) {
  Ride ride;
  // Both moments are missing, so both read as the same zero moment, and equal counts as on time.
  // One minute past it in Verwacht is then late, while the same minute in Tijdstip is not.
  EXPECT_TRUE(IsOnTime(ride));
  ride.Verwacht = QDateTime(ZeroDate(), QTime(0, 1), Qt::UTC);
  EXPECT_FALSE(IsOnTime(ride));
  ride.Verwacht.reset();
  ride.Tijdstip = QDateTime(ZeroDate(), QTime(0, 1), Qt::UTC);
  EXPECT_TRUE(IsOnTime(ride));
  EXPECT_EQ(DateTimeOrZero(std::nullopt), QDateTime(ZeroDate(), QTime(0, 0), Qt::UTC));
}

TEST(FieldNames, RoundTripInTableOrder) {
  // The position in this list must equal the enum value, since the loop casts the index to
  // BrelloField. The model's columns rely on the same order.
  const QStringList names = {"Ritnummer", "Reiziger", "Wagen",    "Datum",
                             "Tijdstip",  "Verwacht", "Opmerking"};
  for (int i = 0; i < kBrelloFieldCount; ++i) {
    const auto field = static_cast<BrelloField>(i);
    EXPECT_EQ(FieldName(field), names[i]);
    EXPECT_EQ(FieldByName(names[i]), field);
  }
  // Lookup ignores letter case but needs the whole name: "Rit", though it begins "Ritnummer",
  // finds nothing.
  EXPECT_EQ(FieldByName(QStringLiteral("wagen")), BrelloField::Wagen);
  EXPECT_EQ(FieldByName(QStringLiteral("Rit")), std::nullopt);
  EXPECT_EQ(FieldByName(QString()), std::nullopt);
}

TEST(BrelloModel, FollowsTheTable) {
  // The table is declared first so that it outlives the model built on it.
  Brello table;
  BrelloModel model(table);
  model.Locale = kNl;
  // Every change must be announced before it happens, with the rows the table will hold after it.
  std::vector<QString> events;
  QObject::connect(
      &model, &QAbstractItemModel::rowsAboutToBeInserted,
      [&](const QModelIndex&, int first, int last) {
        // The row count is read inside the signal to prove the timing: the first append must
        // report row 0 while the model still counts 0 rows, and 1 only once rowsInserted arrives.
        events.push_back(
            QStringLiteral("insert %1-%2 at %3").arg(first).arg(last).arg(model.rowCount()));
      });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int, int) {
    events.push_back(QStringLiteral("inserted %1").arg(model.rowCount()));
  });
  QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset,
                   [&] { events.push_back(QStringLiteral("reset")); });
  QObject::connect(&model, &QAbstractItemModel::modelReset,
                   [&] { events.push_back(QStringLiteral("was reset %1").arg(model.rowCount())); });

  // The columns exist before the table is opened; only the rows depend on it.
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), kBrelloFieldCount);
  table.Open();
  table.Append(FullRide());
  table.Append(Ride());
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0, static_cast<int>(BrelloField::Datum))).toString(),
            QStringLiteral("05-03"));
  EXPECT_EQ(model.data(model.index(0, static_cast<int>(BrelloField::Verwacht))).toString(),
            QStringLiteral("23:00"));
  // A ride without values still takes up a row, with blank text in it.
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString());
  // The model answers for display only; the edit role gets an invalid QVariant.
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
  EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Tijdstip"));
  EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Verwacht"));

  table.Close();
  EXPECT_EQ(model.rowCount(), 0);
  // Opening and closing each give one reset pair, and each append one insert pair. Comparing the
  // whole list also catches a repeated, missing or misplaced signal among the four recorded kinds.
  const std::vector<QString> expected = {
      QStringLiteral("reset"),           QStringLiteral("was reset 0"),
      QStringLiteral("insert 0-0 at 0"), QStringLiteral("inserted 1"),
      QStringLiteral("insert 1-1 at 1"), QStringLiteral("inserted 2"),
      QStringLiteral("reset"),           QStringLiteral("was reset 0")};
  EXPECT_EQ(events, expected);
}

}  // namespace
