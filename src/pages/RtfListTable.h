#pragma once

#include <QHash>
#include <QString>
#include <optional>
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
    // \af after \loch or \hich, as some writers name the bullet's font; \f goes first.
    int associatedFont = -1;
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
  // The level being read: a list's, or the one an override's \listoverrideformat gives.
  Level* currentLevel();
  void setListId(int id) { currentId_ = id; }
  void endList();
  void beginOverride();
  void setOverrideList(int listId);
  void setOverrideNumber(int ls);
  // An \lfolevel: the next level of the override, counted from the list's first.
  void beginOverrideLevel();
  void overrideStartAt();                // \listoverridestartat
  void setOverrideStartAt(int startAt);  // its \levelstartat
  void overrideFormat();                 // \listoverrideformat
  void beginOverrideFormat();            // the \listlevel in an \lfolevel
  void endOverrideLevel() { readingOverrideFormat_ = false; }

  // The marker of the next paragraph of list \ls at level \ilvl, counting it; empty when the list
  // is not defined.
  Marker nextMarker(int ls, int level);

 private:
  static QString formatNumber(int format, int number);

  // What an override changes in one level of its list.
  struct LevelOverride {
    bool startAtSet = false;
    bool formatSet = false;
    std::optional<int> startAt;  // the \levelstartat given with \listoverridestartat
    std::optional<Level> format;
  };
  struct Override {
    int listId = 0;
    std::vector<LevelOverride> levels;  // by level
  };

  QHash<int, std::vector<Level>> lists_;
  std::vector<Override> overrideList_;  // in the order read
  QHash<int, size_t> overrides_;        // \ls -> its override
  // Per list id, per level; a list whose override changes its levels counts apart, per \ls.
  QHash<int, std::vector<int>> counters_;
  QHash<int, std::vector<int>> overrideCounters_;
  std::vector<Level> current_;
  int currentId_ = 0;
  bool readingOverrideFormat_ = false;
};
