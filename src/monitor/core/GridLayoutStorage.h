#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "monitor/core/GridLayout.h"
#include "storage/XmlNode.h"

// The compound values of the grid layout in a settings element: fonts, column headings, columns
// and the lists that hold them. Writing overwrites field by field, so anything inside an element
// that no field writes stays. Reading takes the fields that are present and leaves the others as
// they were.
class GridLayoutStorage {
 public:
  // A list whose Count asks for more entries than this is not read at all: a damaged or hostile
  // file must not make the program build millions of columns.
  static constexpr int kMaxItems = 1024;

  static void WriteFont(XmlNode& element, const TFont& font, int pixelsPerInch = 96);
  // Size follows Height, so when both are present Size decides the character height.
  static void ReadFont(const XmlNode& element, TFont& font, int pixelsPerInch = 96);

  static void WriteTitle(XmlNode& element, const TColumnTitle& title, int pixelsPerInch = 96);
  static void ReadTitle(const XmlNode& element, TColumnTitle& title, int pixelsPerInch = 96);

  // The fields of a column in their fixed order; PopupMenu is an empty reference, never written.
  static void WriteColumn(XmlNode& element, const TColumn& column, int pixelsPerInch = 96);
  static void ReadColumn(const XmlNode& element, TColumn& column, int pixelsPerInch = 96);

  // Item0 ... ItemN-1 and Count. Items beyond the new count that the old Count covered are
  // removed.
  static void WriteStringList(XmlNode& element, const QStringList& list);
  static void WriteColumns(XmlNode& element, const std::vector<TColumn>& columns,
                           int pixelsPerInch = 96);
  // Only an element with a Count child is read; the list is then replaced entirely, an entry
  // whose Item element is missing taking the defaults. False when there is no Count. Raises
  // KorvelError, leaving the list untouched, when Count is above kMaxItems.
  static bool ReadStringList(const XmlNode& element, QStringList& list);
  static bool ReadColumns(const XmlNode& element, std::vector<TColumn>& columns,
                          int pixelsPerInch = 96,
                          const std::function<TColumn()>& newColumn = nullptr);
};
