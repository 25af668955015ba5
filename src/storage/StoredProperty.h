#pragma once

#include <functional>
#include <vector>

#include "common/TColor.h"
#include "storage/XmlNode.h"

// One stored property of a window: how its current value goes into a settings element and how an
// element goes back into the property. The window supplies getters and setters, so the storage
// needs no widgets.
class StoredProperty {
 public:
  virtual ~StoredProperty() = default;
  virtual void WriteValue(XmlNode& element) const = 0;
  // May raise; the form storage then ends this property's reading and goes on with the next.
  virtual void ReadValue(const XmlNode& element) = 0;
};

// A check box's Checked and the like.
class BooleanProperty : public StoredProperty {
 public:
  BooleanProperty(std::function<bool()> getter, std::function<void(bool)> setter);
  void WriteValue(XmlNode& element) const override;
  void ReadValue(const XmlNode& element) override;

 private:
  std::function<bool()> getter_;
  std::function<void(bool)> setter_;
};

// A whole number; with a range it is a track bar's Position, held within the bar's range.
class IntegerProperty : public StoredProperty {
 public:
  IntegerProperty(std::function<int()> getter, std::function<void(int)> setter);
  IntegerProperty(std::function<int()> getter, std::function<void(int)> setter, int minimum,
                  int maximum);
  void WriteValue(XmlNode& element) const override;
  void ReadValue(const XmlNode& element) override;

 private:
  std::function<int()> getter_;
  std::function<void(int)> setter_;
  bool clamped_ = false;
  int minimum_ = 0;
  int maximum_ = 0;
};

// A track bar's Position: a whole number held within the bar's range on reading.
class TrackBarPositionProperty : public IntegerProperty {
 public:
  TrackBarPositionProperty(std::function<int()> getter, std::function<void(int)> setter,
                           int minimum, int maximum)
      : IntegerProperty(std::move(getter), std::move(setter), minimum, maximum) {}
};

class ColorProperty : public StoredProperty {
 public:
  ColorProperty(std::function<TColor()> getter, std::function<void(TColor)> setter);
  void WriteValue(XmlNode& element) const override;
  void ReadValue(const XmlNode& element) override;

 private:
  std::function<TColor()> getter_;
  std::function<void(TColor)> setter_;
};
