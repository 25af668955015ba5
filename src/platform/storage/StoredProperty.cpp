#include "platform/storage/StoredProperty.h"

#include "platform/storage/ColorNames.h"
#include "platform/storage/GridLayoutStorage.h"
#include "platform/storage/StorageValues.h"

BooleanProperty::BooleanProperty(std::function<bool()> getter, std::function<void(bool)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

void BooleanProperty::WriteValue(XmlNode& element) const {
  element.SetText(BooleanToText(getter_()));
}

void BooleanProperty::ReadValue(const XmlNode& element) { setter_(TextToBoolean(element.Text())); }

IntegerProperty::IntegerProperty(std::function<int()> getter, std::function<void(int)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

IntegerProperty::IntegerProperty(std::function<int()> getter, std::function<void(int)> setter,
                                 int minimum, int maximum)
    : getter_(std::move(getter)),
      setter_(std::move(setter)),
      clamped_(true),
      minimum_(minimum),
      maximum_(maximum) {}

void IntegerProperty::WriteValue(XmlNode& element) const {
  element.SetText(IntegerToText(getter_()));
}

void IntegerProperty::ReadValue(const XmlNode& element) {
  const int value = TextToInteger(element.Text());
  // With a range of 0 to 10, "25" sets 10 and "abc", read as -1, sets 0. Without a range the
  // setter receives -1 itself.
  setter_(clamped_ ? ClampToRange(value, minimum_, maximum_) : value);
}

ColorProperty::ColorProperty(std::function<TColor()> getter, std::function<void(TColor)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

void ColorProperty::WriteValue(XmlNode& element) const { element.SetText(ColorToText(getter_())); }

// Text that is neither a colour name nor a number reaches the setter as -1.
void ColorProperty::ReadValue(const XmlNode& element) { setter_(TextToColor(element.Text())); }

FontProperty::FontProperty(std::function<TFont()> getter, std::function<void(const TFont&)> setter,
                           int pixelsPerInch)
    : getter_(std::move(getter)), setter_(std::move(setter)), pixelsPerInch_(pixelsPerInch) {}

void FontProperty::WriteValue(XmlNode& element) const {
  GridLayoutStorage::WriteFont(element, getter_(), pixelsPerInch_);
}

void FontProperty::ReadValue(const XmlNode& element) {
  TFont font = getter_();
  GridLayoutStorage::ReadFont(element, font, pixelsPerInch_);
  setter_(font);
}

ColumnsProperty::ColumnsProperty(std::function<std::vector<TColumn>()> getter,
                                 std::function<void(const std::vector<TColumn>&)> setter,
                                 int pixelsPerInch, std::function<TColumn()> newColumn)
    : getter_(std::move(getter)),
      setter_(std::move(setter)),
      pixelsPerInch_(pixelsPerInch),
      newColumn_(std::move(newColumn)) {}

void ColumnsProperty::WriteValue(XmlNode& element) const {
  GridLayoutStorage::WriteColumns(element, getter_(), pixelsPerInch_);
}

void ColumnsProperty::ReadValue(const XmlNode& element) {
  std::vector<TColumn> columns = getter_();
  try {
    if (!GridLayoutStorage::ReadColumns(element, columns, pixelsPerInch_, newColumn_)) return;
  } catch (...) {
    setter_(columns);  // the columns read before the failure stay, as with any property
    throw;
  }
  setter_(columns);
}
