/*
 * Turns fonts, headings, columns and string lists into child elements of an XmlNode and back. The
 * class methods nest as the data does: a column hands its heading, fonts and pick list to the
 * methods for those, and both kinds of list go through writeItems and readItems, which share the
 * Count and ItemN scheme. Apart from the name tables no state is kept, so a caller has to pass the
 * same pixelsPerInch for writing and reading, or the stored point size gives another font height.
 */
#include "monitor/core/GridLayoutStorage.h"

#include <QHash>

#include "common/KorvelError.h"
#include "storage/CharsetNames.h"
#include "storage/ColorNames.h"
#include "storage/StorageValues.h"

namespace {
// The position of a name is the value of its enumerator, so each table must keep the order of its
// enum: taCenter has the value 2 and is written as the third name.
constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr const char* kButtonStyleNames[] = {"cbsAuto", "cbsEllipsis", "cbsNone"};
constexpr const char* kImeModeNames[] = {"imDisable", "imClose",   "imOpen",     "imDontCare",
                                         "imSAlpha",  "imAlpha",   "imHira",     "imSKata",
                                         "imKata",    "imChinese", "imSHanguel", "imHanguel"};

void setChild(XmlNode& element, QStringView name, const QString& text) {
  element.EnsureChild(name).SetText(text);
}

// Taking the table as an array reference keeps its length N known, where a plain pointer would
// lose it.
template <typename Enum, size_t N>
void writeEnum(XmlNode& element, QStringView name, const char* const (&names)[N], Enum value) {
  setChild(element, name, EnumToText(names, static_cast<int>(value)));
}

// The value stays as it was both when the child is missing and when its text is not in the table.
template <typename Enum, size_t N>
void readEnum(const XmlNode& element, QStringView name, const char* const (&names)[N],
              Enum& value) {
  if (const XmlNode* child = element.FindChild(name))
    if (const std::optional<int> read = TextToEnum(names, child->Text()))
      value = static_cast<Enum>(*read);
}

// Unlike readEnum, there is no way back to the old value once the child is there: what the
// conversion returns is taken.
void readBoolean(const XmlNode& element, QStringView name, bool& value) {
  if (const XmlNode* child = element.FindChild(name)) value = TextToBoolean(child->Text());
}

void readInteger(const XmlNode& element, QStringView name, int& value) {
  if (const XmlNode* child = element.FindChild(name)) value = TextToInteger(child->Text());
}

void readColor(const XmlNode& element, QStringView name, TColor& value) {
  if (const XmlNode* child = element.FindChild(name)) value = TextToColor(child->Text());
}

void readText(const XmlNode& element, QStringView name, QString& value) {
  if (const XmlNode* child = element.FindChild(name)) value = child->Text();
}

QString itemName(int index) { return QStringLiteral("Item%1").arg(index); }

// Writes n items through writeItem, removes the surplus of the old Count, then writes Count.
void writeItems(XmlNode& element, int count, const std::function<void(XmlNode&, int)>& writeItem) {
  // The old Count has to be read before the end of this function overwrites it. Without one it is
  // taken as 0, and no item is removed.
  const XmlNode* countNode = element.FindChild(u"Count");
  const int oldCount = countNode != nullptr ? TextToInteger(countNode->Text()) : 0;
  for (int i = 0; i < count; ++i) writeItem(element.EnsureChild(itemName(i)), i);
  if (oldCount > count) {
    // Walk the children rather than the numbers: a damaged Count may be huge.
    for (int i = element.ChildCount() - 1; i >= 0; --i) {
      // Going from the last child to the first, a removal does not shift the children still to be
      // visited.
      const QString& name = element.Child(i).Name();
      if (!name.startsWith(u"Item", Qt::CaseInsensitive)) continue;
      // Skips the four letters of "Item", leaving the number.
      const int index = TextToInteger(QStringView(name).sliced(4));
      // With an old Count of 5 and a new one of 3, Item3 and Item4 go, while Item5 stays because
      // the old Count did not cover it. Building the name again from the index spares a child that
      // is merely similar, such as Item04.
      if (index >= count && index < oldCount &&
          itemName(index).compare(name, Qt::CaseInsensitive) == 0)
        element.RemoveChild(i);
    }
  }
  // Written last, so an error while writing an item leaves the old Count in place.
  setChild(element, u"Count", IntegerToText(count));
}

// Calls readItem for every entry 0 .. Count-1 with its Item element or nullptr.
bool readItems(const XmlNode& element, const std::function<void(int)>& reset,
               const std::function<void(const XmlNode*)>& readItem) {
  const XmlNode* countNode = element.FindChild(u"Count");
  if (countNode == nullptr) return false;
  const int count = TextToInteger(countNode->Text());
  // Checked before reset and the first readItem, so the caller's list has not been touched when
  // this is raised.
  if (count > GridLayoutStorage::kMaxItems)
    throw KorvelError(QStringLiteral("Te veel elementen in %1").arg(element.Name()));
  // Lower-case keys make the lookup ignore case, and one pass over the children saves a search for
  // every index.
  QHash<QString, const XmlNode*> items;
  // QHash::insert replaces an earlier value, hence the walk from the end.
  for (int i = element.ChildCount() - 1; i >= 0; --i)  // the first of a name wins
    items.insert(element.Child(i).Name().toLower(), &element.Child(i));
  // A negative Count, say -3, acts as 0: reset gets 0, which keeps reserve from a huge unsigned
  // size, the loop does not run, and the result is an empty list that counts as found.
  reset(std::max(count, 0));
  // Only numbers below Count are looked up: with Count 2 and the children Item0 and Item2, the
  // calls get Item0 and nullptr, and Item2 is ignored.
  for (int i = 0; i < count; ++i) readItem(items.value(itemName(i).toLower(), nullptr));
  return true;
}
}  // namespace

void GridLayoutStorage::WriteFont(XmlNode& element, const TFont& font, int pixelsPerInch) {
  setChild(element, u"Charset", CharsetToText(font.Charset));
  setChild(element, u"Color", ColorToText(font.Color));
  setChild(element, u"Height", IntegerToText(font.Height));
  setChild(element, u"Name", font.Name);
  setChild(element, u"Orientation", IntegerToText(font.Orientation));
  writeEnum(element, u"Pitch", kPitchNames, font.Pitch);
  // Derived from Height: -29 at 96 pixels per inch gives 29 * 72 / 96 = 21.75, written as 22.
  setChild(element, u"Size", IntegerToText(font.Size(pixelsPerInch)));
  XmlNode& style = element.EnsureChild(u"Style");
  setChild(style, u"fsBold", BooleanToText(font.Style.fsBold));
  setChild(style, u"fsItalic", BooleanToText(font.Style.fsItalic));
  setChild(style, u"fsUnderline", BooleanToText(font.Style.fsUnderline));
  setChild(style, u"fsStrikeOut", BooleanToText(font.Style.fsStrikeOut));
}

// Fields are assigned one by one, so an error halfway leaves the earlier ones changed.
void GridLayoutStorage::ReadFont(const XmlNode& element, TFont& font, int pixelsPerInch) {
  if (const XmlNode* child = element.FindChild(u"Charset"))
    font.Charset = TextToCharset(child->Text());
  readColor(element, u"Color", font.Color);
  readInteger(element, u"Height", font.Height);
  readText(element, u"Name", font.Name);
  readInteger(element, u"Orientation", font.Orientation);
  readEnum(element, u"Pitch", kPitchNames, font.Pitch);
  // Must stay after Height, which would otherwise overrule it. With Height -29 and Size 10 at 96
  // pixels per inch, the characters end up about 10 * 96 / 72 = 13 pixels high, not 29.
  if (const XmlNode* child = element.FindChild(u"Size"))
    font.SetSize(TextToInteger(child->Text()), pixelsPerInch);
  if (const XmlNode* style = element.FindChild(u"Style")) {
    // A set holds the members whose child reads on; a missing child is a member left out.
    TFontStyles styles;
    readBoolean(*style, u"fsBold", styles.fsBold);
    readBoolean(*style, u"fsItalic", styles.fsItalic);
    readBoolean(*style, u"fsUnderline", styles.fsUnderline);
    readBoolean(*style, u"fsStrikeOut", styles.fsStrikeOut);
    // Replaces the whole set, so a font that was bold loses it when Style has no fsBold child.
    // Without a Style element the old set stays.
    font.Style = styles;
  }
}

void GridLayoutStorage::WriteTitle(XmlNode& element, const TColumnTitle& title, int pixelsPerInch) {
  writeEnum(element, u"Alignment", kAlignmentNames, title.Alignment);
  setChild(element, u"Caption", title.Caption);
  setChild(element, u"Color", ColorToText(title.Color));
  WriteFont(element.EnsureChild(u"Font"), title.Font, pixelsPerInch);
}

void GridLayoutStorage::ReadTitle(const XmlNode& element, TColumnTitle& title, int pixelsPerInch) {
  readEnum(element, u"Alignment", kAlignmentNames, title.Alignment);
  readText(element, u"Caption", title.Caption);
  readColor(element, u"Color", title.Color);
  // Reads over the font the title already has, so defaults set by the caller survive for the
  // fields the element lacks.
  if (const XmlNode* font = element.FindChild(u"Font")) ReadFont(*font, title.Font, pixelsPerInch);
}

// A field added to TColumn needs a line here and one in ReadColumn, or it falls back to its
// default at the next reading.
void GridLayoutStorage::WriteColumn(XmlNode& element, const TColumn& column, int pixelsPerInch) {
  writeEnum(element, u"Alignment", kAlignmentNames, column.Alignment);
  writeEnum(element, u"ButtonStyle", kButtonStyleNames, column.ButtonStyle);
  setChild(element, u"Color", ColorToText(column.Color));
  setChild(element, u"DropDownRows", IntegerToText(column.DropDownRows));
  setChild(element, u"Expanded", BooleanToText(column.Expanded));
  setChild(element, u"FieldName", column.FieldName);
  WriteFont(element.EnsureChild(u"Font"), column.Font, pixelsPerInch);
  writeEnum(element, u"ImeMode", kImeModeNames, column.ImeMode);
  setChild(element, u"ImeName", column.ImeName);
  WriteStringList(element.EnsureChild(u"PickList"), column.PickList);
  setChild(element, u"ReadOnly", BooleanToText(column.ReadOnly));
  WriteTitle(element.EnsureChild(u"Title"), column.Title, pixelsPerInch);
  setChild(element, u"Width", IntegerToText(column.Width));
  setChild(element, u"Visible", BooleanToText(column.Visible));
}

void GridLayoutStorage::ReadColumn(const XmlNode& element, TColumn& column, int pixelsPerInch) {
  readEnum(element, u"Alignment", kAlignmentNames, column.Alignment);
  readEnum(element, u"ButtonStyle", kButtonStyleNames, column.ButtonStyle);
  readColor(element, u"Color", column.Color);
  readInteger(element, u"DropDownRows", column.DropDownRows);
  readBoolean(element, u"Expanded", column.Expanded);
  readText(element, u"FieldName", column.FieldName);
  if (const XmlNode* font = element.FindChild(u"Font")) ReadFont(*font, column.Font, pixelsPerInch);
  readEnum(element, u"ImeMode", kImeModeNames, column.ImeMode);
  readText(element, u"ImeName", column.ImeName);
  // The result is not needed: a PickList without Count leaves the column's list alone. One with
  // too large a Count raises an error that ends the reading of this column.
  if (const XmlNode* pickList = element.FindChild(u"PickList"))
    ReadStringList(*pickList, column.PickList);
  readBoolean(element, u"ReadOnly", column.ReadOnly);
  if (const XmlNode* title = element.FindChild(u"Title"))
    ReadTitle(*title, column.Title, pixelsPerInch);
  readInteger(element, u"Width", column.Width);
  readBoolean(element, u"Visible", column.Visible);
}

void GridLayoutStorage::WriteStringList(XmlNode& element, const QStringList& list) {
  writeItems(element, static_cast<int>(list.size()),
             [&list](XmlNode& item, int i) { item.SetText(list[i]); });
}

void GridLayoutStorage::WriteColumns(XmlNode& element, const std::vector<TColumn>& columns,
                                     int pixelsPerInch) {
  writeItems(element, static_cast<int>(columns.size()), [&](XmlNode& item, int i) {
    WriteColumn(item, columns[static_cast<size_t>(i)], pixelsPerInch);
  });
}

// Collects into a list of its own, so an error on the way leaves the caller's list whole. A
// missing item becomes an empty string, which keeps the later entries at their index.
bool GridLayoutStorage::ReadStringList(const XmlNode& element, QStringList& list) {
  QStringList read;
  const bool found = readItems(
      element, [&read](int count) { read.reserve(count); },
      [&read](const XmlNode* item) { read.append(item != nullptr ? item->Text() : QString()); });
  if (found) list = read;
  return found;
}

bool GridLayoutStorage::ReadColumns(const XmlNode& element, std::vector<TColumn>& columns,
                                    int pixelsPerInch, const std::function<TColumn()>& newColumn) {
  std::vector<TColumn> read;
  const bool found = readItems(
      element, [&read](int count) { read.reserve(static_cast<size_t>(count)); },
      [&](const XmlNode* item) {
        // Every entry starts from fresh defaults, so nothing carries over from the column before
        // it. This stands outside the try: an error in newColumn leaves the caller's columns as
        // they were.
        TColumn column = newColumn ? newColumn() : TColumn{};
        try {
          if (item != nullptr) ReadColumn(*item, column, pixelsPerInch);
        } catch (...) {
          // The columns were replaced already: what was read so far stays.
          read.push_back(std::move(column));
          // If Item2 of five fails, the caller gets three columns: two complete ones and the third
          // as far as it was read. The error then goes on to the caller, and the remaining items
          // are not read.
          columns = std::move(read);
          throw;
        }
        read.push_back(std::move(column));
      });
  // Reached only when no item failed. Without a Count the caller's columns stay.
  if (found) columns = std::move(read);
  return found;
}
