/*
 * Connects a window's getters and setters to settings elements for booleans, whole numbers and
 * colours. Writing asks the getter and stores its value as text; reading converts the text and
 * hands the result to the setter, so the bindings hold no copy of the value.
 */
#include "storage/StoredProperty.h"

#include "storage/ColorNames.h"
#include "storage/StorageValues.h"

BooleanProperty::BooleanProperty(std::function<bool()> getter, std::function<void(bool)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

void BooleanProperty::WriteValue(XmlNode& element) const {
  element.SetText(BooleanToText(getter_()));
}

void BooleanProperty::ReadValue(const XmlNode& element) { setter_(TextToBoolean(element.Text())); }

IntegerProperty::IntegerProperty(std::function<int()> getter, std::function<void(int)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

// Giving a range is what switches clamping on.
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
  // With a range of 1 to 10, "15" sets 10, while unreadable text becomes -1 and so sets 1.
  setter_(clamped_ ? ClampToRange(value, minimum_, maximum_) : value);
}

ColorProperty::ColorProperty(std::function<TColor()> getter, std::function<void(TColor)> setter)
    : getter_(std::move(getter)), setter_(std::move(setter)) {}

void ColorProperty::WriteValue(XmlNode& element) const { element.SetText(ColorToText(getter_())); }

// Unknown text still reaches the setter, as -1.
void ColorProperty::ReadValue(const XmlNode& element) { setter_(TextToColor(element.Text())); }
