#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

// The fields of the ride table, in table order.
enum class BrelloField { Ritnummer, Reiziger, Wagen, Datum, Tijdstip, Verwacht, Opmerking };
inline constexpr int kBrelloFieldCount = 7;

// The zero date-time of the dispatch world: a time read without a date lies on this day, and a
// date-time field without a value reads as midnight of it.
inline QDate ZeroDate() { return QDate(1899, 12, 30); }

// One ride. A field without a value is an empty optional (numbers, dates) or an empty text.
struct Ride {
  std::optional<qint32> Ritnummer;
  QString Reiziger;  // at most ReizigerSize characters
  QString Wagen;     // at most WagenSize characters
  std::optional<QDate> Datum;
  std::optional<QDateTime> Tijdstip;  // planned time; a time alone lies on ZeroDate()
  std::optional<QDateTime> Verwacht;  // expected time; likewise
  QString Opmerking;                  // at most OpmerkingSize characters

  bool operator==(const Ride&) const = default;
};

// The in-memory ride table: records in the order of the feed, no index, no sorting. It starts
// closed and empty; closing discards every record.
class Brello : public QObject {
  Q_OBJECT
 public:
  static constexpr int ReizigerSize = 100;
  static constexpr int WagenSize = 5;
  static constexpr int OpmerkingSize = 254;

  using QObject::QObject;

  bool Active() const { return active_; }
  void Open();
  void Close();
  // Posts a record as the last ride of the table; the table must be open.
  void Append(Ride ride);
  // Replaces the whole content by the other table's, which is left closed and empty: a reading
  // into a table of its own reaches a shown table in one step.
  void TakeContentsOf(Brello& other);

  int RecordCount() const { return static_cast<int>(rides_.size()); }
  const Ride& ride(int index) const { return rides_.at(static_cast<size_t>(index)); }
  const std::vector<Ride>& rides() const { return rides_; }

  // The current record, 1-based; 0 when there is none.
  int RecNo() const { return recNo_; }
  void First();

 Q_SIGNALS:
  // Opening and closing replace the whole content; appending adds one row at the end.
  void aboutToReset();
  void reset();
  void aboutToAppend(int row);
  void appended(int row);

 private:
  bool active_ = false;
  std::vector<Ride> rides_;
  int recNo_ = 0;
};
