#pragma once

#include <functional>
#include <vector>

#include "monitor/core/GridLayout.h"
#include "storage/StoredProperty.h"

// A font object; pixelsPerInch converts between Height and Size.
class FontProperty : public StoredProperty {
 public:
  FontProperty(std::function<TFont()> getter, std::function<void(const TFont&)> setter,
               int pixelsPerInch = 96);
  void WriteValue(XmlNode& element) const override;
  void ReadValue(const XmlNode& element) override;

 private:
  std::function<TFont()> getter_;
  std::function<void(const TFont&)> setter_;
  int pixelsPerInch_;
};

// A grid's column collection. newColumn gives the defaults of a column the file does not
// describe (an ItemN missing under Count); without it a default TColumn.
class ColumnsProperty : public StoredProperty {
 public:
  ColumnsProperty(std::function<std::vector<TColumn>()> getter,
                  std::function<void(const std::vector<TColumn>&)> setter, int pixelsPerInch = 96,
                  std::function<TColumn()> newColumn = nullptr);
  void WriteValue(XmlNode& element) const override;
  void ReadValue(const XmlNode& element) override;

 private:
  std::function<std::vector<TColumn>()> getter_;
  std::function<void(const std::vector<TColumn>&)> setter_;
  int pixelsPerInch_;
  std::function<TColumn()> newColumn_;
};
