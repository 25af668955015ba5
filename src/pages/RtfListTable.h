#pragma once

#include <QHash>
#include <QString>
#include <vector>

// The numbering that \listtable and \listoverridetable define. Word processors also write the
// resulting marker as \listtext, but not always correctly (AbiWord leaves numbers out), so when a
// list table exists the markers are made here.
class RtfListTable {
 public:
  struct Level {
    int format = 0;  // \levelnfc
    int startAt = 1;
    QString text;   // \leveltext after its length byte; chars below 9 stand for level numbers
    int font = -1;  // \f: the bullet's font, -1 for the paragraph's
  };
  struct Marker {
    QString text;
    int font = -1;
  };

  bool empty() const { return lists_.isEmpty(); }

  // Building, in the order the tables are read.
  void beginList() {
    current_ = {};
    currentId_ = 0;
  }
  void beginLevel() { current_.emplace_back(); }
  Level* currentLevel() { return current_.empty() ? nullptr : &current_.back(); }
  void setListId(int id) { currentId_ = id; }
  void endList();
  void beginOverride() { overrideList_ = 0; }
  void setOverrideList(int listId) { overrideList_ = listId; }
  void setOverrideNumber(int ls) { overrides_.insert(ls, overrideList_); }

  // The marker of the next paragraph of list \ls at level \ilvl, counting it; empty when the list
  // is not defined.
  Marker nextMarker(int ls, int level);

 private:
  static QString formatNumber(int format, int number);

  QHash<int, std::vector<Level>> lists_;
  QHash<int, int> overrides_;
  QHash<int, std::vector<int>> counters_;  // per list id, per level
  std::vector<Level> current_;
  int currentId_ = 0;
  int overrideList_ = 0;
};
