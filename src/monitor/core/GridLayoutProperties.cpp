/*
 * Connects a live font or column set to its stored XML through a getter and a setter. Writing
 * passes the getter's value to GridLayoutStorage; reading starts from that same current value,
 * lets the storage code change a copy, and hands the copy to the setter.
 */
#include "monitor/core/GridLayoutProperties.h"

#include "monitor/core/GridLayoutStorage.h"

FontProperty::FontProperty(std::function<TFont()> getter, std::function<void(const TFont&)> setter,
                           int pixelsPerInch)
    : getter_(std::move(getter)), setter_(std::move(setter)), pixelsPerInch_(pixelsPerInch) {}

void FontProperty::WriteValue(XmlNode& element) const {
  GridLayoutStorage::WriteFont(element, getter_(), pixelsPerInch_);
}

void FontProperty::ReadValue(const XmlNode& element) {
  // Settings the element leaves out keep their current value; if ReadFont throws, the setter is
  // not reached.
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
    // Without a Count nothing was read, so the setter is not called.
    if (!GridLayoutStorage::ReadColumns(element, columns, pixelsPerInch_, newColumn_)) return;
  } catch (...) {
    setter_(columns);  // the columns read before the failure stay, as with any property
    throw;
  }
  setter_(columns);
}
